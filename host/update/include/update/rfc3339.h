#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace update {

// Why `text` is not an RFC 3339 date-time ("2024-05-01T12:00:00Z", "...+02:00"), or nothing
// when it is one.
std::optional<std::string> rfc3339_problem(std::string_view text);

}  // namespace update
