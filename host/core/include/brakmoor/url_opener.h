#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brakmoor {

inline constexpr std::size_t max_openable_url_length = 2048;

// Why `url` may not go to the default browser, as the text the page sees; nothing when it may.
// Allowed: "mailto:", "tel:", "http://" and "https://" (schemes in any case), at most 2,048
// characters, no spaces, control characters or backslashes, and for web addresses a valid host
// and port and no user name or password.
std::optional<std::string> open_url_refusal(std::string_view url);

}  // namespace brakmoor
