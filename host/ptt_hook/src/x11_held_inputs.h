#pragma once
#include <X11/Xlib.h>

#include <bitset>

namespace brakmoor::ptt {

// Keycodes down right now, as the server sees them.
std::bitset<256> query_held_keycodes(Display* display);

// Pointer buttons (1 to 31) down right now on the client pointer; none when the server cannot say.
std::bitset<32> query_held_buttons(Display* display);

}  // namespace brakmoor::ptt
