// libFuzzer target for the shortcut grammar: any text either parses to a key the grammar knows or
// is refused with the one error text that quotes it unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "ptt_hook/key_table.h"
#include "ptt_hook/shortcut.h"

namespace {

// A key of the key table that may be bound.
bool is_grammar_key(std::uint32_t code) {
    for (const auto& row : brakmoor::ptt::key_rows())
        if (!row.refused && row.vk == code) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = brakmoor::ptt::parse_shortcut(text);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        if (*error != "unsupported PTT key: " + text) __builtin_trap();
    } else if (!is_grammar_key(std::get<brakmoor::ptt::PttShortcut>(parsed).vk_code)) {
        __builtin_trap();
    }
    return 0;
}
