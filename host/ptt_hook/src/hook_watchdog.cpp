#include "hook_watchdog.h"

namespace brakmoor::ptt {

void HookWatchdog::saw(std::uint32_t vk_code, bool down) {
    if (vk_code < seen_down_.size()) seen_down_[vk_code] = down;
}

bool HookWatchdog::check(std::uint32_t armed_vk, bool physically_down, std::size_t slot) {
    if (armed_vk == 0 || armed_vk >= seen_down_.size() || slot >= key_slot_count) return false;
    if (armed_vk != watched_vk_[slot]) {
        // A key held since before the arming was never seen going down: start from what it is.
        reinstalled(armed_vk, physically_down, slot);
        return false;
    }
    disagreements_[slot] = seen_down_[armed_vk] == physically_down ? 0 : disagreements_[slot] + 1;
    return disagreements_[slot] >= checks_to_fail;
}

void HookWatchdog::reinstalled(std::uint32_t armed_vk, bool physically_down, std::size_t slot) {
    if (slot >= key_slot_count) return;
    watched_vk_[slot] = armed_vk;
    disagreements_[slot] = 0;
    if (armed_vk < seen_down_.size()) seen_down_[armed_vk] = physically_down;
}

}  // namespace brakmoor::ptt
