#pragma once
#include <cstdint>

namespace brakmoor::ptt {

// Makes the hook of the "ptt-hook" thread `hook_thread_id` deaf the way Windows does after a slow
// callback: the hook is removed and nobody is told. Returns once it is gone (true), or false when
// the thread did not answer. For tests of the watchdog that re-arms it.
bool drop_hook_silently(std::uint32_t hook_thread_id);

}  // namespace brakmoor::ptt
