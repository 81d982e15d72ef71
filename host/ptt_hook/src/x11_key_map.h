#pragma once
#include <cstdint>
#include <string_view>

#include "ptt_hook/key_codes.h"

namespace brakmoor::ptt {

// The Windows virtual-key code for an X keysym, for the keys of the key table (the keys a shortcut
// can name and the modifiers the hook asks about); 0 for every other keysym.
std::uint32_t vk_from_keysym(unsigned long keysym);

// The key event an X key is, as Windows would report it: `keysym_vk` is what its keysyms name
// (vk_from_keysym, 0 for none) and `xkb_name` the XKB name of its physical key ("AE11", "KPEN").
// The physical key gives the scan code and extended flag, and the code where the keysyms name none.
PhysicalKey key_identity(std::uint32_t keysym_vk, std::string_view xkb_name);

// The virtual-key code an X pointer button is bound as; 0 for buttons no shortcut can name (the
// left and right buttons included).
std::uint32_t vk_of_button(unsigned int button);

// Whether a key the server reports as `side_code` counts as the key `asked` for: the generic
// modifiers (Control, Alt, Shift) are down while either of their sides is.
bool counts_as(std::uint32_t asked, std::uint32_t side_code);

}  // namespace brakmoor::ptt
