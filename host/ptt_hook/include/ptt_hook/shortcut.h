#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "ptt_hook/key_codes.h"
#include "ptt_hook/key_table.h"

namespace brakmoor::ptt {

// The armed key combination. A modifier flag that is false means that modifier must be up.
struct PttShortcut {
    std::uint32_t vk_code = 0;  // Windows virtual-key code of the main key (or mouse button)
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool win = false;  // either Windows key
    // A number-pad key also answers to the code it reports with NumLock off (then without the
    // extended flag, which tells it from the navigation key of that code); 0 for none.
    std::uint32_t numlock_off_vk = 0;
    // Non-zero: the physical key is matched by this scan code alone (punctuation keys, whatever the
    // layout calls them).
    std::uint32_t scan_code = 0;
    Extended extended = Extended::any;
    // The main key is itself a modifier: its own class is then asked of the other side's key only.
    Modifier modifier_key = Modifier::none;

    friend bool operator==(const PttShortcut&, const PttShortcut&) = default;
};

// Whether a key event is the shortcut's main key (modifiers not looked at).
bool is_main_key(const PttShortcut& target, const PhysicalKey& key);

// Either the parsed shortcut or the one error text the page receives.
using ShortcutParse = std::variant<PttShortcut, std::string>;

// Reads a shortcut text such as "Control+Shift+R". Pure: no side effects. On failure the error is
// "unsupported PTT key: " followed by `text` exactly as given.
ShortcutParse parse_shortcut(std::string_view text);

}  // namespace brakmoor::ptt
