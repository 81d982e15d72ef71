#include "hook_watchdog.h"

namespace brakmoor::ptt {

void HookWatchdog::saw(std::uint32_t vk_code, bool down) {
    if (vk_code < seen_down_.size()) seen_down_[vk_code] = down;
}

bool HookWatchdog::check(std::uint32_t armed_vk, bool physically_down) {
    if (armed_vk == 0 || armed_vk >= seen_down_.size()) return false;
    if (armed_vk != watched_vk_) {
        // A key held since before the arming was never seen going down: start from what it is.
        reinstalled(armed_vk, physically_down);
        return false;
    }
    disagreements_ = seen_down_[armed_vk] == physically_down ? 0 : disagreements_ + 1;
    return disagreements_ >= checks_to_fail;
}

void HookWatchdog::reinstalled(std::uint32_t armed_vk, bool physically_down) {
    watched_vk_ = armed_vk;
    disagreements_ = 0;
    if (armed_vk < seen_down_.size()) seen_down_[armed_vk] = physically_down;
}

}  // namespace brakmoor::ptt
