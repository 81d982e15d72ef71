#include "x11_key_map.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

#include "ptt_hook/key_codes.h"

namespace brakmoor::ptt {
namespace {

TEST(X11KeyMap, NamesTheGrammarKeysAndModifiersAsWindowsDoes) {
    struct Case {
        unsigned long keysym;
        std::uint32_t vk_code;
    };
    const std::vector<Case> cases = {
        {XK_a, 0x41},
        {XK_r, 0x52},
        {XK_Z, 0x5A},
        {XK_0, 0x30},
        {XK_9, 0x39},
        {XK_F1, 0x70},
        {XK_F12, 0x7B},
        {XK_F24, 0x87},
        {XK_Escape, vk::escape},
        {XK_Tab, vk::tab},
        {XK_ISO_Left_Tab, vk::tab},
        {XK_Return, vk::enter},
        {XK_KP_Enter, vk::enter},
        {XK_space, vk::space},
        {XK_Caps_Lock, vk::capital},
        {XK_Control_L, vk::lcontrol},
        {XK_Control_R, vk::rcontrol},
        {XK_Shift_L, vk::lshift},
        {XK_Shift_R, vk::rshift},
        {XK_Alt_L, vk::lmenu},
        {XK_Meta_L, vk::lmenu},
        {XK_ISO_Level3_Shift, vk::rmenu},
        {XK_Super_L, vk::lwin},
        {XK_Super_R, vk::rwin},
        // Keys no shortcut can name stay unknown.
        {XK_BackSpace, 0},
        {XK_KP_1, 0},
        {XK_Up, 0},
        {XK_comma, 0},
        {XK_Adiaeresis, 0},
        {0x0, 0},
    };
    for (const auto& [keysym, vk_code] : cases)
        EXPECT_EQ(vk_from_keysym(keysym), vk_code) << std::hex << keysym;
}

}  // namespace
}  // namespace brakmoor::ptt
