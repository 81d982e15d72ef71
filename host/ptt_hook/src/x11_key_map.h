#pragma once
#include <cstdint>

namespace brakmoor::ptt {

// The Windows virtual-key code for an X keysym, for the keys a shortcut can name and the modifiers
// the hook asks about; 0 for every other keysym.
std::uint32_t vk_from_keysym(unsigned long keysym);

}  // namespace brakmoor::ptt
