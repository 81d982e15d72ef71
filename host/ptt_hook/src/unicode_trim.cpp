#include "unicode_trim.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brakmoor::ptt {
namespace {

// The code points with the Unicode White_Space property.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes one UTF-8 sequence at the start of `bytes`; nullopt when it is malformed.
std::optional<Decoded> decode_first(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) return Decoded{lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    return Decoded{value, length};
}

// Length of the white-space code point that ends `bytes`, or 0 when the last code point is none.
std::size_t trailing_space_length(std::string_view bytes) {
    for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
        const auto lead = static_cast<std::uint8_t>(bytes[bytes.size() - length]);
        if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: the sequence starts earlier
        auto decoded = decode_first(bytes.substr(bytes.size() - length));
        if (decoded && decoded->length == length && is_unicode_space(decoded->code_point))
            return length;
        return 0;
    }
    return 0;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
    while (auto decoded = decode_first(text)) {
        if (!is_unicode_space(decoded->code_point)) break;
        text.remove_prefix(decoded->length);
    }
    while (std::size_t length = trailing_space_length(text)) text.remove_suffix(length);
    return text;
}

}  // namespace brakmoor::ptt
