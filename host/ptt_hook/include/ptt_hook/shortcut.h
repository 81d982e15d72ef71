#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace brakmoor::ptt {

// The armed key combination. A modifier flag that is false means that modifier must be up.
struct PttShortcut {
    std::uint32_t vk_code = 0;  // Windows virtual-key code of the main key
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool win = false;  // either Windows key

    friend bool operator==(const PttShortcut&, const PttShortcut&) = default;
};

// Either the parsed shortcut or the one error text the page receives.
using ShortcutParse = std::variant<PttShortcut, std::string>;

// Reads a shortcut text such as "Control+Shift+R". Pure: no side effects. On failure the error is
// "unsupported PTT key: " followed by `text` exactly as given.
ShortcutParse parse_shortcut(std::string_view text);

}  // namespace brakmoor::ptt
