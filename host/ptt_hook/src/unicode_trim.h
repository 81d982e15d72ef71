#pragma once
#include <string_view>

namespace brakmoor::ptt {

// Strips leading and trailing Unicode white space from UTF-8 text. Bytes that are not valid UTF-8
// count as text, never as white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace brakmoor::ptt
