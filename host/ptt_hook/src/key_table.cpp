#include "ptt_hook/key_table.h"

#include <array>

namespace brakmoor::ptt {
namespace {

constexpr KeyRow rows[] = {
#include "key_table.inc"
};

constexpr KeyName names[] = {
#include "key_names.inc"
};

constexpr ModifierName modifiers[] = {
#include "modifier_names.inc"
};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace

std::span<const KeyRow> key_rows() { return rows; }
std::span<const KeyName> key_names() { return names; }
std::span<const ModifierName> modifier_names() { return modifiers; }

std::optional<std::size_t> find_key_row(std::string_view name) {
    for (const auto& entry : names)
        if (equals_ignoring_ascii_case(entry.name, name)) return entry.row;
    return std::nullopt;
}

}  // namespace brakmoor::ptt
