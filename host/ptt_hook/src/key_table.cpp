/*
 * Compiles the key, name and modifier tables in as constants, so the spans handed out stay valid
 * for the whole run.
 */
#include "ptt_hook/key_table.h"

#include <array>

#include "ascii_case.h"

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

}  // namespace

std::span<const KeyRow> key_rows() { return rows; }
std::span<const KeyName> key_names() { return names; }
std::span<const ModifierName> modifier_names() { return modifiers; }

std::optional<std::size_t> find_key_row(std::string_view name) {
    // The scan stops at the first match: of two names differing only in ASCII case, the later is
    // never reached.
    for (const auto& entry : names)
        if (equals_ignoring_ascii_case(entry.name, name)) return entry.row;
    return std::nullopt;
}

}  // namespace brakmoor::ptt
