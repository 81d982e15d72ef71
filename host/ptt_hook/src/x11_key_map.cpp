#include "x11_key_map.h"

#include <X11/keysym.h>

#include "ptt_hook/key_codes.h"

namespace brakmoor::ptt {

std::uint32_t vk_from_keysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z)
        return vk::letter_a + static_cast<std::uint32_t>(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return vk::letter_a + static_cast<std::uint32_t>(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return vk::digit_0 + static_cast<std::uint32_t>(keysym - XK_0);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return vk::f1 + static_cast<std::uint32_t>(keysym - XK_F1);
    switch (keysym) {
        case XK_Escape:
            return vk::escape;
        case XK_Tab:
        case XK_ISO_Left_Tab:  // Tab with Shift held on many layouts
            return vk::tab;
        case XK_Return:
        case XK_KP_Enter:  // Windows reports both Enter keys as VK_RETURN
            return vk::enter;
        case XK_space:
            return vk::space;
        case XK_Caps_Lock:
            return vk::capital;
        case XK_Shift_L:
            return vk::lshift;
        case XK_Shift_R:
            return vk::rshift;
        case XK_Control_L:
            return vk::lcontrol;
        case XK_Control_R:
            return vk::rcontrol;
        case XK_Alt_L:
        case XK_Meta_L:
            return vk::lmenu;
        case XK_Alt_R:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift:  // AltGr, which Windows reports as the right Alt
            return vk::rmenu;
        case XK_Super_L:
            return vk::lwin;
        case XK_Super_R:
            return vk::rwin;
        default:
            return 0;
    }
}

}  // namespace brakmoor::ptt
