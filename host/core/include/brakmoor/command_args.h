#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brakmoor {

// "invalid type: integer `5`, expected a string" — what a JSON reader says of a mistyped value.
std::string json_type_error(const nlohmann::json& value, std::string_view expected);

// Reads the required string member `key` of a command's arguments, or the argument error the page
// sees: "command {} missing required key {}" / "invalid args `{}` for command `{}`: {}".
std::variant<std::string, std::string> required_string(const nlohmann::json& args,
                                                       std::string_view command,
                                                       std::string_view key);
inline constexpr std::size_t arg_value = 0;
inline constexpr std::size_t arg_error = 1;

}  // namespace brakmoor
