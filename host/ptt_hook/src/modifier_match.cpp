#include "modifier_match.h"

#include "ptt_hook/key_codes.h"

namespace brakmoor::ptt {
namespace {

// The key of the other side, for a lone modifier key: its own class is asked of that key only,
// so that the main key itself (down or not yet counted as down) never decides.
std::uint32_t other_side(std::uint32_t main_vk) {
    switch (main_vk) {
        case vk::lcontrol:
            return vk::rcontrol;
        case vk::rcontrol:
            return vk::lcontrol;
        case vk::lmenu:
            return vk::rmenu;
        case vk::rmenu:
            return vk::lmenu;
        case vk::lshift:
            return vk::rshift;
        case vk::rshift:
            return vk::lshift;
        case vk::lwin:
            return vk::rwin;
        case vk::rwin:
            return vk::lwin;
        default:
            return 0;
    }
}

}  // namespace

// The state is asked in a fixed order; the right Windows key only when the left one is up.
bool modifiers_match(const PttShortcut& target, const KeyStateReader& keys) {
    const Modifier own = target.modifier_key;
    const std::uint32_t other = other_side(target.vk_code);
    auto state = [&](Modifier modifier, std::uint32_t generic) {
        return own == modifier ? keys.is_down(other) : keys.is_down(generic);
    };
    const bool ctrl = state(Modifier::ctrl, vk::control);
    const bool alt = state(Modifier::alt, vk::menu);
    const bool shift = state(Modifier::shift, vk::shift);
    const bool win = own == Modifier::win ? keys.is_down(other)
                                          : keys.is_down(vk::lwin) || keys.is_down(vk::rwin);
    return ctrl == target.ctrl && alt == target.alt && shift == target.shift && win == target.win;
}

}  // namespace brakmoor::ptt
