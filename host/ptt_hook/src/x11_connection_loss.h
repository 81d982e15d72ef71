#pragma once
#include <X11/Xlib.h>

namespace brakmoor::ptt {

// Xlib ends the whole process when a display connection breaks (X server restarted, connection
// killed). For a connection watched here it instead sets `*lost` and lets the failing Xlib call
// return; the owner then closes that display and opens a new one. Other connections of the
// process (Qt's own) keep the handler they had. Call on the thread that uses `display`.
void watch_for_loss(Display* display, bool* lost);

}  // namespace brakmoor::ptt
