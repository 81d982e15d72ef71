#pragma once

namespace brakmoor::ptt {

// Names the calling thread for debuggers and process listings; best effort.
void name_current_thread(const char* name) noexcept;

}  // namespace brakmoor::ptt
