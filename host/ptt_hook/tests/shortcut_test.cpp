/*
 * Pins down the shortcut grammar with tables of texts and the key codes they must give.
 * parse_shortcut() returns a variant: a PttShortcut when the text is accepted, or an error string
 * that repeats the text as received. The tests check which alternative came back before they read
 * it, then compare the whole value. One test walks the parser's own key table, so new rows are
 * covered without new cases here, and another passes parsed shortcuts on to is_main_key() to check
 * which physical keys they match.
 */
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

// The values after the code are Control, Alt, Shift and Win, in that order. The helpers below
// differ only in which of these flags they set.
PttShortcut key(std::uint32_t code) { return {code, false, false, false, false}; }
PttShortcut ctrl_shift(std::uint32_t code) { return {code, true, false, true, false}; }
PttShortcut with_win(std::uint32_t code) { return {code, false, false, false, true}; }
PttShortcut with_ctrl(std::uint32_t code) { return {code, true, false, false, false}; }
PttShortcut with_alt(std::uint32_t code) { return {code, false, true, false, false}; }

// The rows fix some rules that are easy to break. The last part that is not a modifier is the key,
// so "A+B" gives B (0x42). A repeated modifier counts once, and an empty part in front of the key
// is skipped. Function keys are read as numbers with leading zeros allowed: "F05" is 0x70 + 5 - 1
// = 0x74, and the long "F000...24" is 0x87, the same as "F24". A lone "F" is the letter.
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
        // The streamed part is evaluated only when the assertion fails. On success the variant
        // holds no string, and this std::get would throw.
        ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed))
            << text << " -> " << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<PttShortcut>(parsed), expected) << text;
    }
}

// An empty part at the end is refused, so "R+" fails although "+R" is accepted. Function key
// numbers outside 1 to 24 are refused, including one too large for 64 bits. The message carries
// the text untouched, outer blanks included, so " Control + Hyper " comes back with its spaces.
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
        ",",
        "\u00c4",
        "Control+\u00c4",
        "commandorcontrol+R+",  // other case: neither rewritten nor a modifier
        " Control + Hyper ",
        "Numpad10",
        "Numpad",
        "KeyNumpad1",
        "DigitNumpad1",
        "F13F",
        "Mouse1",  // the left and right buttons are named but never bound
        "Mouse2",
        "MouseLeft",
        "Shift+MouseRight",
        "Mouse6",
        "Mouse0",
    };
    for (const auto& text : refused) {
        auto parsed = parse_shortcut(text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
        EXPECT_EQ(std::get<std::string>(parsed), "unsupported PTT key: " + text);
    }
}

// Every row of the key table: its name and each alias parse (in any ASCII case) to the row's codes,
// alone and behind modifiers; refused rows are refused.
TEST(ParseShortcut, EveryTableRowParsesToItsCodes) {
    for (const auto& name : key_names()) {
        // A name holds the index of its row, so a key's aliases all lead to the same row and must
        // give the same codes.
        const KeyRow& row = key_rows()[name.row];
        const std::string text(name.name);
        std::string lower;
        // Lowers ASCII letters by hand: 'R' is 0x52, and adding 32 gives 0x72, 'r'. Other bytes
        // stay as they are, and the locale has no say in it.
        for (char c : text) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
        for (const std::string& written : {text, lower, "Shift+" + text, "Control+Alt+" + text}) {
            auto parsed = parse_shortcut(written);
            if (row.refused) {
                ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << written;
                EXPECT_EQ(std::get<std::string>(parsed), "unsupported PTT key: " + written);
                continue;
            }
            ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed)) << written;
            const auto& shortcut = std::get<PttShortcut>(parsed);
            EXPECT_EQ(shortcut.vk_code, row.vk) << written;
            EXPECT_EQ(shortcut.numlock_off_vk, row.numlock_off_vk) << written;
            // The scan code is expected only for rows matched by position. For the others the
            // shortcut must carry 0, even when the row itself has a scan code.
            EXPECT_EQ(shortcut.scan_code, row.by_scan ? row.scan : 0u) << written;
            EXPECT_EQ(shortcut.extended, row.extended) << written;
            EXPECT_EQ(shortcut.modifier_key, row.modifier) << written;
            EXPECT_EQ(shortcut.shift, written.starts_with("Shift+")) << written;
            EXPECT_EQ(shortcut.ctrl && shortcut.alt, written.starts_with("Control+Alt+"))
                << written;
        }
    }
}

// Starts from key(), so all four modifier flags are off, and then sets the fields that tell
// physical keys apart. The parameters left out mean no second code for NumLock off, no match by
// position, and a main key that is not itself a modifier.
PttShortcut physical(std::uint32_t vk_code, Extended extended, std::uint32_t numlock_off = 0,
                     std::uint32_t scan = 0, Modifier modifier = Modifier::none) {
    PttShortcut shortcut = key(vk_code);
    shortcut.extended = extended;
    shortcut.numlock_off_vk = numlock_off;
    shortcut.scan_code = scan;
    shortcut.modifier_key = modifier;
    return shortcut;
}

// Number pad digits carry two codes, one for each NumLock state: "Numpad1" is 0x61, or 0x23 with
// NumLock off. Punctuation keys also carry a scan code, "Minus" being 0x0C. Mouse buttons are
// plain codes, and a modifier in front of one works as it does for a key, as the "Shift+Mouse5"
// case at the end shows.
TEST(ParseShortcut, AcceptsTheWiderKeySet) {
    const std::vector<Accepted> cases = {
        {"Numpad1", physical(0x61, Extended::no, 0x23)},
        {"numpad5", physical(0x65, Extended::no, 0x0C)},
        {"NumpadEnter", physical(0x0D, Extended::yes)},
        {"NumpadAdd", physical(0x6B, Extended::no)},
        {"NumpadDivide", physical(0x6F, Extended::yes)},
        {"ArrowUp", physical(0x26, Extended::yes)},
        {"Delete", physical(0x2E, Extended::yes)},
        {"Backspace", physical(0x08, Extended::no)},
        {"Pause", key(0x13)},
        {"ScrollLock", key(0x91)},
        {"F13", key(0x7C)},
        {"Minus", physical(0xBD, Extended::no, 0, 0x0C)},
        {"IntlBackslash", physical(0xE2, Extended::no, 0, 0x56)},
        {"ControlRight", physical(0xA3, Extended::any, 0, 0, Modifier::ctrl)},
        {"AltLeft", physical(0xA4, Extended::any, 0, 0, Modifier::alt)},
        {"Mouse4", key(0x05)},
        {"XButton2", key(0x06)},
        {"MouseMiddle", key(0x04)},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse_shortcut(text);
        ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed)) << text;
        EXPECT_EQ(std::get<PttShortcut>(parsed), expected) << text;
    }
    auto shifted = parse_shortcut("Shift+Mouse5");
    ASSERT_TRUE(std::holds_alternative<PttShortcut>(shifted));
    EXPECT_EQ(std::get<PttShortcut>(shifted), (PttShortcut{0x06, false, false, true, false}));
}

// A worked pair: number pad 1 with NumLock off arrives as code 0x23 without the extended flag and
// matches "Numpad1", while the End key sends the same code with the flag set and does not. "Minus"
// goes by scan code: 0xDB at 0x0C matches, but 0xBD at 0x35 does not. When the event has no scan
// code, the key code alone decides, so a bare 0x23 still counts as "Numpad1".
TEST(ParseShortcut, MainKeyTellsThePhysicalKeysApart) {
    struct Case {
        std::string shortcut;
        PhysicalKey key;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"Enter", {0x0D, 0x1C, false}, true},
        {"Enter", {0x0D, 0x1C, true}, true},  // either Enter key, as always
        {"NumpadEnter", {0x0D, 0x1C, true}, true},
        {"NumpadEnter", {0x0D, 0x1C, false}, false},
        {"Numpad1", {0x61, 0x4F, false}, true},
        {"Numpad1", {0x23, 0x4F, false}, true},  // NumLock off: End without the extended flag
        {"Numpad1", {0x23, 0x4F, true}, false},  // the End key itself
        {"End", {0x23, 0x4F, true}, true},
        {"End", {0x23, 0x4F, false}, false},
        {"ArrowUp", {0x26, 0x48, false}, false},  // number pad 8 with NumLock off
        {"Enter", {0x0D, 0x1C, true}, true},
        {"Minus", {0xDB, 0x0C, false}, true},   // the same key under another layout's code
        {"Minus", {0xBD, 0x35, false}, false},  // that code on another key
        {"R", {0x52, 0x13, false}, true},
        {"R", {0x52}, true},
        {"Numpad1", {0x23}, true},  // no scan code: the code decides
    };
    for (const auto& test : cases) {
        auto parsed = parse_shortcut(test.shortcut);
        ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed)) << test.shortcut;
        EXPECT_EQ(is_main_key(std::get<PttShortcut>(parsed), test.key), test.matches)
            << test.shortcut << " vk " << test.key.vk << " scan " << test.key.scan;
    }
}

TEST(ParseShortcut, OtherCaseOfAliasIsAKeyNameNotAModifier) {
    // "commandorcontrol" is not rewritten, so it is the (unknown) key here and R replaces it.
    auto parsed = parse_shortcut("commandorcontrol+R");
    ASSERT_TRUE(std::holds_alternative<PttShortcut>(parsed));
    EXPECT_EQ(std::get<PttShortcut>(parsed), key(0x52));
}

TEST(ParseShortcut, MalformedUtf8IsTextNotSpace) {
    // The bytes E2 80 also begin real blanks such as U+2003 (E2 80 83). If trimming took the
    // cut-off sequence for a space, "R" would remain and be accepted, so the refusal shows that
    // the bytes were kept as text.
    const std::string broken = "R\xE2\x80";  // cut-off three-byte sequence
    auto parsed = parse_shortcut(broken);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), "unsupported PTT key: " + broken);
}

}  // namespace
}  // namespace brakmoor::ptt
