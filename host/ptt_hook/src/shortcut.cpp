#include "ptt_hook/shortcut.h"

#include <array>
#include <optional>
#include <string>

#include "ptt_hook/key_codes.h"
#include "unicode_trim.h"

namespace brakmoor::ptt {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
std::uint32_t letter_code(char c) {
    return vk::letter_a + static_cast<std::uint32_t>(ascii_lower(c) - 'a');
}
std::uint32_t digit_code(char c) { return vk::digit_0 + static_cast<std::uint32_t>(c - '0'); }

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Sets the flag that `part` names; false when the part is no modifier name.
bool apply_modifier(std::string_view part, PttShortcut& shortcut) {
    auto is = [part](std::string_view name) { return equals_ignoring_ascii_case(part, name); };
    bool* flag = nullptr;
    if (is("ctrl") || is("control")) flag = &shortcut.ctrl;
    if (is("alt")) flag = &shortcut.alt;
    if (is("shift")) flag = &shortcut.shift;
    if (is("win") || is("cmd") || is("meta") || is("super") || is("command")) flag = &shortcut.win;
    if (flag) *flag = true;
    return flag != nullptr;
}

std::optional<std::uint32_t> named_key_code(std::string_view key) {
    struct Named {
        std::string_view name;
        std::uint32_t code;
    };
    static constexpr std::array<Named, 7> names{{{"Esc", vk::escape},
                                                 {"Escape", vk::escape},
                                                 {"Tab", vk::tab},
                                                 {"Enter", vk::enter},
                                                 {"Return", vk::enter},
                                                 {"Space", vk::space},
                                                 {"CapsLock", vk::capital}}};
    for (const auto& named : names)
        if (equals_ignoring_ascii_case(key, named.name)) return named.code;
    return std::nullopt;
}

// "F1" … "F24", the number read as an unsigned decimal (leading zeros allowed).
std::optional<std::uint32_t> function_key_code(std::string_view key) {
    if (key.size() < 2 || (key[0] != 'F' && key[0] != 'f')) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : key.substr(1)) {
        if (!is_ascii_digit(c)) return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        if (number > 24) return std::nullopt;  // also keeps long digit runs from overflowing
    }
    if (number < 1) return std::nullopt;
    return vk::f1 - 1 + number;
}

std::optional<std::uint32_t> key_code(std::string_view key) {
    if (key.empty()) return std::nullopt;
    if (auto code = named_key_code(key)) return code;
    if (auto code = function_key_code(key)) return code;
    if (key.size() == 1) {
        if (is_ascii_letter(key[0])) return letter_code(key[0]);
        if (is_ascii_digit(key[0])) return digit_code(key[0]);
        return std::nullopt;
    }
    if (key.size() == 6 && key.starts_with("Digit") && is_ascii_digit(key[5]))
        return digit_code(key[5]);
    if (key.size() == 4 && key.starts_with("Key") && is_ascii_letter(key[3]))
        return letter_code(key[3]);
    return std::nullopt;
}

std::optional<PttShortcut> parse_parts(std::string_view text) {
    std::string rewritten(trim_unicode_space(text));
    rewritten = replace_all(std::move(rewritten), "CommandOrControl", "Control");
    rewritten = replace_all(std::move(rewritten), "CmdOrControl", "Control");
    if (rewritten.empty()) return std::nullopt;

    PttShortcut shortcut;
    std::optional<std::string_view> key;
    std::string_view rest = rewritten;
    while (true) {
        const auto plus = rest.find('+');
        const auto part = trim_unicode_space(rest.substr(0, plus));
        if (!apply_modifier(part, shortcut))
            key = part;  // an empty part is a key a later one replaces
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    if (!key) return std::nullopt;
    auto code = key_code(trim_unicode_space(*key));
    if (!code) return std::nullopt;
    shortcut.vk_code = *code;
    return shortcut;
}

}  // namespace

ShortcutParse parse_shortcut(std::string_view text) {
    if (auto shortcut = parse_parts(text)) return *shortcut;
    return "unsupported PTT key: " + std::string(text);
}

}  // namespace brakmoor::ptt
