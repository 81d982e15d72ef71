#pragma once
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "ptt_hook/hook_platform.h"

namespace brakmoor::ptt {

// Tells a deaf keyboard hook from a live one. Windows removes a low-level hook without notice when
// its callback was once too slow, and after some desktop switches; from then on the keyboard no
// longer reaches it. An armed key's physical state disagreeing with what the hook last saw of that
// key, at two checks in a row, means the hook has gone deaf. One check alone may catch a key event
// on its way to the hook. Each key slot is followed on its own. Used on the hook thread only.
class HookWatchdog {
  public:
    // From the hook procedure: a key went down or up.
    void saw(std::uint32_t vk_code, bool down);
    // Once a second per slot: true when the hook must be reinstalled. `armed_vk` 0 means nothing
    // is armed in `slot`.
    bool check(std::uint32_t armed_vk, bool physically_down, std::size_t slot = 0);
    // After a reinstall: the physical state is what the new hook starts from.
    void reinstalled(std::uint32_t armed_vk, bool physically_down, std::size_t slot = 0);

    static constexpr int checks_to_fail = 2;

  private:
    std::bitset<256> seen_down_;
    std::array<std::uint32_t, key_slot_count> watched_vk_{};
    std::array<int, key_slot_count> disagreements_{};
};

}  // namespace brakmoor::ptt
