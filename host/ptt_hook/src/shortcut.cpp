#include "ptt_hook/shortcut.h"

#include <optional>
#include <string>

#include "ascii_case.h"
#include "ptt_hook/key_codes.h"
#include "ptt_hook/key_table.h"
#include "unicode_trim.h"

namespace brakmoor::ptt {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Sets the flag that `part` names; false when the part is no modifier name.
bool apply_modifier(std::string_view part, PttShortcut& shortcut) {
    for (const auto& modifier : modifier_names()) {
        if (!equals_ignoring_ascii_case(part, modifier.name)) continue;
        switch (modifier.flag) {
            case Modifier::ctrl:
                shortcut.ctrl = true;
                break;
            case Modifier::alt:
                shortcut.alt = true;
                break;
            case Modifier::shift:
                shortcut.shift = true;
                break;
            case Modifier::win:
                shortcut.win = true;
                break;
            case Modifier::none:
                break;
        }
        return true;
    }
    return false;
}

// "F" or "f" and a decimal number: "F1" … "F24" with leading zeros allowed. nullopt when the key
// is no such text; an empty name when it is one but out of range (refused).
std::optional<std::string> function_key_name(std::string_view key) {
    if (key.size() < 2 || (key[0] != 'F' && key[0] != 'f')) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : key.substr(1)) {
        if (!is_ascii_digit(c)) return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
        if (number > 24) return std::string();  // also keeps long digit runs from overflowing
    }
    if (number < 1) return std::string();
    std::string name(1, 'F');
    if (number >= 10) name.push_back(static_cast<char>('0' + number / 10));
    name.push_back(static_cast<char>('0' + number % 10));
    return name;
}

// The table row of a key name: the "Key" and "Digit" prefixes (written exactly so) name the
// letter or digit after them, a function key may carry leading zeros; every other name is looked
// up among the table's names and aliases without regard to ASCII case.
std::optional<std::size_t> key_row(std::string_view key) {
    if (key.empty()) return std::nullopt;
    if (auto function_key = function_key_name(key)) {
        if (function_key->empty()) return std::nullopt;
        return find_key_row(*function_key);
    }
    if (key.size() == 6 && key.starts_with("Digit") && is_ascii_digit(key[5]))
        return find_key_row(key.substr(5));
    if (key.size() == 4 && key.starts_with("Key") && is_ascii_letter(key[3]))
        return find_key_row(key.substr(3));
    return find_key_row(key);
}

bool apply_key(std::string_view key, PttShortcut& shortcut) {
    const auto index = key_row(key);
    if (!index) return false;
    const KeyRow& row = key_rows()[*index];
    if (row.refused) return false;
    shortcut.vk_code = row.vk;
    shortcut.numlock_off_vk = row.numlock_off_vk;
    shortcut.scan_code = row.by_scan ? row.scan : 0;
    shortcut.extended = row.extended;
    shortcut.modifier_key = row.modifier;
    return true;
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
    if (!apply_key(trim_unicode_space(*key), shortcut)) return std::nullopt;
    return shortcut;
}

}  // namespace

bool is_main_key(const PttShortcut& target, const PhysicalKey& key) {
    // A key event without a scan code (injected by a program that gave none, or the watch's own
    // report of a key's state) is compared by its virtual-key code alone.
    if (key.scan == 0)
        return key.vk == target.vk_code ||
               (target.numlock_off_vk != 0 && key.vk == target.numlock_off_vk);
    if (target.scan_code != 0) return key.scan == target.scan_code && !key.extended;
    if (key.vk == target.vk_code) {
        if (target.extended == Extended::yes) return key.extended;
        if (target.extended == Extended::no) return !key.extended;
        return true;
    }
    return target.numlock_off_vk != 0 && key.vk == target.numlock_off_vk && !key.extended;
}

ShortcutParse parse_shortcut(std::string_view text) {
    if (auto shortcut = parse_parts(text)) return *shortcut;
    return "unsupported PTT key: " + std::string(text);
}

}  // namespace brakmoor::ptt
