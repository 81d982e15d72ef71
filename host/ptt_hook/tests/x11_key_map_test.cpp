/*
 * Checks the tables that turn X11 input into Windows-style key codes. A keysym gives a first code,
 * and the physical key's XKB name then adds the scan code and extended flag and can supply a code
 * the keysym lacked. Mouse buttons have a mapping of their own, and a last check decides which
 * pressed key satisfies a wanted one. Code 0 stands for "no key" throughout.
 */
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
    // Letters give the same code in either case, as XK_a and XK_Z show. Return and keypad Enter
    // share a code here; only the physical key tells them apart.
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
        {XK_BackSpace, 0x08},
        {XK_KP_1, 0x61},
        {XK_KP_Separator, 0x6E},
        {XK_Up, 0x26},
        {XK_Prior, 0x21},
        {XK_Scroll_Lock, 0x91},
        // Punctuation is named by its physical key, never by its symbol; others stay unknown.
        {XK_comma, 0},
        {XK_KP_End, 0},
        {XK_Adiaeresis, 0},
        {0x0, 0},
    };
    for (const auto& [keysym, vk_code] : cases)
        EXPECT_EQ(vk_from_keysym(keysym), vk_code) << std::hex << keysym;
}

TEST(X11KeyMap, PhysicalKeysGiveScanCodeAndExtendedFlag) {
    struct Case {
        std::uint32_t keysym_vk;
        std::string_view xkb_name;
        std::uint32_t vk, scan;
        bool extended;
    };
    // The keysym's code wins when there is one: 0x4D on AC10 stays 0x4D and takes just scan 0x27
    // from the position. With 0, AE11 supplies 0xBD itself. Up and keypad 8 share scan 0x48, so
    // the extended flag has to separate them.
    const std::vector<Case> cases = {
        {0x0D, "KPEN", 0x0D, 0x1C, true},  {0x0D, "RTRN", 0x0D, 0x1C, false},
        {0, "AE11", 0xBD, 0x0C, false},     // ß on a German layout names no key
        {0x4D, "AC10", 0x4D, 0x27, false},  // M where French layouts put it
        {0x26, "UP", 0x26, 0x48, true},    {0x68, "KP8", 0x68, 0x48, false},
        {0x52, "AD04", 0x52, 0, false},  // letters are named by their symbol only
    };
    for (const auto& test : cases) {
        const PhysicalKey key = key_identity(test.keysym_vk, test.xkb_name);
        EXPECT_EQ(key.vk, test.vk) << test.xkb_name;
        EXPECT_EQ(key.scan, test.scan) << test.xkb_name;
        EXPECT_EQ(key.extended, test.extended) << test.xkb_name;
    }
}

TEST(X11KeyMap, ButtonsBindMiddleAndSideButtonsOnly) {
    EXPECT_EQ(vk_of_button(2), vk::mbutton);
    EXPECT_EQ(vk_of_button(8), vk::xbutton1);
    EXPECT_EQ(vk_of_button(9), vk::xbutton2);
    // In X, 1 and 3 are the left and right buttons and 4 to 7 are scrolling; binding those would
    // catch ordinary mouse use.
    for (unsigned int other : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 10u}) EXPECT_EQ(vk_of_button(other), 0u);
}

TEST(X11KeyMap, GenericModifiersCountEitherSideOtherKeysOnlyThemselves) {
    // The wanted key comes first and the pressed key second. A generic code accepts both sides, a
    // sided code only its own.
    EXPECT_TRUE(counts_as(vk::control, vk::rcontrol));
    EXPECT_TRUE(counts_as(vk::menu, vk::lmenu));
    EXPECT_TRUE(counts_as(vk::shift, vk::rshift));
    EXPECT_TRUE(counts_as(vk::lshift, vk::lshift));
    EXPECT_FALSE(counts_as(vk::lshift, vk::rshift));
    EXPECT_FALSE(counts_as(vk::control, vk::lshift));
}

}  // namespace
}  // namespace brakmoor::ptt
