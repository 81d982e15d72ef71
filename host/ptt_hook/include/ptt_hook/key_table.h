#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The bindable keys and mouse buttons, compiled in from config/keys.json: the one list that the
// parser, the key watches and the page all read.
namespace brakmoor::ptt {

// Whether a key event must carry Windows' extended-key flag: numpad Enter and the arrow block have
// it, the number pad's own keys do not; "any" where the two physical keys mean the same.
enum class Extended : std::uint8_t { any, no, yes };

// The modifier class a lone modifier key belongs to, or a modifier name sets.
enum class Modifier : std::uint8_t { none, ctrl, alt, shift, win };

struct KeyRow {
    std::string_view name;         // what the page writes
    std::uint32_t vk;              // Windows virtual-key code
    std::uint32_t numlock_off_vk;  // what a number-pad key reports with NumLock off; 0 for none
    std::uint32_t scan;            // set-1 scan code of the physical key; 0 when not listed
    Extended extended;
    bool by_scan;       // matched by the physical key alone, whatever the layout
    Modifier modifier;  // a lone modifier key as the main key
    bool refused;       // named, but never bindable (the left and right mouse buttons)
};

struct KeyName {
    std::string_view name;  // compared without regard to ASCII case
    std::size_t row;
};

struct ModifierName {
    std::string_view name;  // compared without regard to ASCII case
    Modifier flag;
};

std::span<const KeyRow> key_rows();
// Every row's name and aliases.
std::span<const KeyName> key_names();
std::span<const ModifierName> modifier_names();

// The row a table name or alias stands for (ASCII case ignored); refused rows included.
std::optional<std::size_t> find_key_row(std::string_view name);

}  // namespace brakmoor::ptt
