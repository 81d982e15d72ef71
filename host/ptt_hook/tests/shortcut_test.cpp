#include "ptt_hook/shortcut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmoor::ptt {
namespace {

struct Accepted {
    std::string text;
    PttShortcut expected;
};

PttShortcut key(std::uint32_t code) { return {code, false, false, false, false}; }
PttShortcut ctrl_shift(std::uint32_t code) { return {code, true, false, true, false}; }
PttShortcut with_win(std::uint32_t code) { return {code, false, false, false, true}; }
PttShortcut with_ctrl(std::uint32_t code) { return {code, true, false, false, false}; }
PttShortcut with_alt(std::uint32_t code) { return {code, false, true, false, false}; }

TEST(ParseShortcut, AcceptsTheGrammar) {
    const std::vector<Accepted> cases = {
        {"R", key(0x52)},
        {"r", key(0x52)},
        {"KeyR", key(0x52)},
        {"Keyr", key(0x52)},
        {" R ", key(0x52)},
        {"\u00a0\tR\u3000", key(0x52)},  // white space beyond ASCII
        {"Control+Shift+R", ctrl_shift(0x52)},
        {"ctrl+SHIFT+r", ctrl_shift(0x52)},
        {"R+Shift+Control", ctrl_shift(0x52)},
        {"CommandOrControl+Shift+R", ctrl_shift(0x52)},
        {"Control + Shift + R", ctrl_shift(0x52)},
        {"Control+Control+R", with_ctrl(0x52)},
        {"Alt+F4", with_alt(0x73)},
        {"F1", key(0x70)},
        {"f12", key(0x7B)},
        {"F24", key(0x87)},
        {"F05", key(0x74)},
        {"F0000000000000000000024", key(0x87)},
        {"F", key(0x46)},
        {"f", key(0x46)},
        {"Super+Space", with_win(0x20)},
        {"Win+Space", with_win(0x20)},
        {"Meta+Space", with_win(0x20)},
        {"Cmd+Space", with_win(0x20)},
        {"Command+Space", with_win(0x20)},
        {"CmdOrControl+Space", with_ctrl(0x20)},
        {"Digit5", key(0x35)},
        {"5", key(0x35)},
        {"0", key(0x30)},
        {"Escape", key(0x1B)},
        {"ESC", key(0x1B)},
        {"esc", key(0x1B)},
        {"Return", key(0x0D)},
        {"Enter", key(0x0D)},
        {"CapsLock", key(0x14)},
        {"capslock", key(0x14)},
        {"Tab", key(0x09)},
        {"A+B", key(0x42)},
        {"+R", key(0x52)},
        {"Control++R", with_ctrl(0x52)},
        {"Alt+Shift+Control+Win+Z", {0x5A, true, true, true, true}},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse_shortcut(text);
        ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed))
            << text << " -> " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<PttShortcut>(parsed), expected) << text;
    }
}

TEST(ParseShortcut, RefusesWithTheTextAsReceived) {
    const std::vector<std::string> refused = {
        "",
        "   ",
        "\u2003",
        "Control+Shift",
        "Shift",
        "R+",
        "Control+R+",
        "F25",
        "F0",
        "F00",
        "FR",
        "F-1",
        "F99999999999999999999",
        "digit5",
        "keyR",
        "KeyRR",
        "Key1",
        "Digitx",
        "Backspace",
        "Numpad1",
        "ArrowUp",
        ",",
        "\u00c4",
        "Control+\u00c4",
        "commandorcontrol+R+",  // other case: neither rewritten nor a modifier
        " Control + Backspace ",
    };
    for (const auto& text : refused) {
        auto parsed = parse_shortcut(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_EQ(std::get<std::string>(parsed), "unsupported PTT key: " + text);
    }
}

TEST(ParseShortcut, OtherCaseOfAliasIsAKeyNameNotAModifier) {
    // "commandorcontrol" is not rewritten, so it is the (unknown) key here and R replaces it.
    auto parsed = parse_shortcut("commandorcontrol+R");
    ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed));
    EXPECT_EQ(std::get<PttShortcut>(parsed), key(0x52));
}

TEST(ParseShortcut, MalformedUtf8IsTextNotSpace) {
    const std::string broken = "R\xE2\x80";  // cut-off three-byte sequence
    auto parsed = parse_shortcut(broken);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), "unsupported PTT key: " + broken);
}

}  // namespace
}  // namespace brakmoor::ptt
