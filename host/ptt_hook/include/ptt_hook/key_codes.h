#pragma once
#include <cstdint>

// Windows virtual-key codes and key messages. The hook's state machine speaks these on every
// system, so each platform backend translates its own key events into them.
namespace brakmoor::ptt::vk {

inline constexpr std::uint32_t tab = 0x09;
inline constexpr std::uint32_t enter = 0x0D;
inline constexpr std::uint32_t shift = 0x10;
inline constexpr std::uint32_t control = 0x11;
inline constexpr std::uint32_t menu = 0x12;  // Alt
inline constexpr std::uint32_t capital = 0x14;
inline constexpr std::uint32_t escape = 0x1B;
inline constexpr std::uint32_t space = 0x20;
inline constexpr std::uint32_t digit_0 = 0x30;
inline constexpr std::uint32_t letter_a = 0x41;
inline constexpr std::uint32_t lwin = 0x5B;
inline constexpr std::uint32_t rwin = 0x5C;
inline constexpr std::uint32_t f1 = 0x70;
inline constexpr std::uint32_t lshift = 0xA0;
inline constexpr std::uint32_t rshift = 0xA1;
inline constexpr std::uint32_t lcontrol = 0xA2;
inline constexpr std::uint32_t rcontrol = 0xA3;
inline constexpr std::uint32_t lmenu = 0xA4;
inline constexpr std::uint32_t rmenu = 0xA5;

}  // namespace brakmoor::ptt::vk

namespace brakmoor::ptt::msg {

inline constexpr std::uint32_t keydown = 0x0100;
inline constexpr std::uint32_t keyup = 0x0101;
inline constexpr std::uint32_t syskeydown = 0x0104;
inline constexpr std::uint32_t syskeyup = 0x0105;
inline constexpr std::uint32_t quit = 0x0012;

}  // namespace brakmoor::ptt::msg
