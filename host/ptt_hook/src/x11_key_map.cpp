/*
 * Turns X keysyms, XKB key names and pointer buttons into virtual-key codes. Each small table
 * pairs an X value with a row index into key_rows(), so codes, scan codes and flags come from the
 * shared key table. The lookups are linear and the first matching entry wins.
 */
#include "x11_key_map.h"

#include <X11/keysym.h>

#include "ptt_hook/key_table.h"

namespace brakmoor::ptt {
namespace {

struct KeysymRow {
    unsigned long keysym;
    std::size_t row;
};
constexpr KeysymRow keysym_rows[] = {
#include "x11_keysyms.inc"
};

struct XkbKeyRow {
    std::string_view name;
    std::size_t row;
};
constexpr XkbKeyRow xkb_key_rows[] = {
#include "x11_xkb_keys.inc"
};

struct ButtonRow {
    unsigned int button;
    std::size_t row;
};
constexpr ButtonRow button_rows[] = {
#include "x11_buttons.inc"
};

}  // namespace

std::uint32_t vk_from_keysym(unsigned long keysym) {
    if (keysym == 0) return 0;
    for (const auto& entry : keysym_rows)
        if (entry.keysym == keysym) return key_rows()[entry.row].vk;
    return 0;
}

PhysicalKey key_identity(std::uint32_t keysym_vk, std::string_view xkb_name) {
    for (const auto& entry : xkb_key_rows) {
        if (entry.name != xkb_name) continue;
        const KeyRow& row = key_rows()[entry.row];
        // The keysym's code wins over the row's, while the scan code and extended flag stay with
        // the physical key.
        return {keysym_vk != 0 ? keysym_vk : row.vk, row.scan, row.extended == Extended::yes};
    }
    // No physical key matched: the identity is built from the code alone.
    return keysym_vk;
}

std::uint32_t vk_of_button(unsigned int button) {
    for (const auto& entry : button_rows) {
        if (entry.button != button) continue;
        const KeyRow& row = key_rows()[entry.row];
        // A refused row answers 0, the same as a button with no entry.
        return row.refused ? 0 : row.vk;
    }
    return 0;
}

bool counts_as(std::uint32_t asked, std::uint32_t side_code) {
    switch (asked) {
        case vk::control:
            return side_code == vk::lcontrol || side_code == vk::rcontrol;
        case vk::menu:
            return side_code == vk::lmenu || side_code == vk::rmenu;
        case vk::shift:
            return side_code == vk::lshift || side_code == vk::rshift;
        default:
            return side_code == asked;
    }
}

}  // namespace brakmoor::ptt
