#pragma once
#include <cstdint>

// Windows virtual-key codes and key messages. The hook's state machine speaks these on every
// system, so each platform backend translates its own key events into them.
namespace brakmoor::ptt::vk {

inline constexpr std::uint32_t mbutton = 0x04;
inline constexpr std::uint32_t xbutton1 = 0x05;
inline constexpr std::uint32_t xbutton2 = 0x06;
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
inline constexpr std::uint32_t mousemove = 0x0200;
inline constexpr std::uint32_t mbuttondown = 0x0207;
inline constexpr std::uint32_t mbuttonup = 0x0208;
inline constexpr std::uint32_t xbuttondown = 0x020B;
inline constexpr std::uint32_t xbuttonup = 0x020C;

}  // namespace brakmoor::ptt::msg

namespace brakmoor::ptt {

// One key event as the hook sees it: the virtual-key code, and where known the physical key (its
// scan code, 0 when unknown, and the extended-key flag).
struct PhysicalKey {
    std::uint32_t vk = 0;
    std::uint32_t scan = 0;
    bool extended = false;

    PhysicalKey() = default;
    // A bare virtual-key code: a key event whose physical key is not known.
    PhysicalKey(std::uint32_t vk_code) : vk(vk_code) {}  // NOLINT(google-explicit-constructor)
    PhysicalKey(std::uint32_t vk_code, std::uint32_t scan_code, bool is_extended)
        : vk(vk_code), scan(scan_code), extended(is_extended) {}
};

// A mouse button going down or up, as the key it is bound as; vk 0 for every other mouse message
// (moves and wheel above all), which is the cheap path of the mouse hook.
struct ButtonChange {
    std::uint32_t vk = 0;
    bool down = false;
};

// `mouse_data` is the high word of the hook record's mouseData: which X button (1 or 2).
constexpr ButtonChange mouse_button_change(std::uint32_t message, std::uint32_t mouse_data) {
    switch (message) {
        case msg::mbuttondown:
            return {vk::mbutton, true};
        case msg::mbuttonup:
            return {vk::mbutton, false};
        case msg::xbuttondown:
        case msg::xbuttonup: {
            const bool down = message == msg::xbuttondown;
            if (mouse_data == 1) return {vk::xbutton1, down};
            if (mouse_data == 2) return {vk::xbutton2, down};
            return {};
        }
        default:
            return {};
    }
}

constexpr bool is_mouse_vk(std::uint32_t vk_code) {
    return vk_code == vk::mbutton || vk_code == vk::xbutton1 || vk_code == vk::xbutton2;
}

}  // namespace brakmoor::ptt
