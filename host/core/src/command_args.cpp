/*
 * Reads one required string from a command's JSON arguments and words the error when it is absent
 * or mistyped. The outcome is a variant whose index, not its type, tells value from error.
 */
#include "brakmoor/command_args.h"

namespace brakmoor {
namespace {

// Scalars are shown with their JSON text, so 5 gives "integer `5`"; arrays and objects are named
// by kind alone, which keeps their contents out of the message.
std::string describe(const nlohmann::json& value) {
    using T = nlohmann::json::value_t;
    switch (value.type()) {
        case T::null:
            return "null";
        case T::boolean:
            return "boolean `" + value.dump() + "`";
        case T::number_integer:
        case T::number_unsigned:
            return "integer `" + value.dump() + "`";
        case T::number_float:
            return "floating point `" + value.dump() + "`";
        case T::string:
            return "string " + value.dump();
        case T::array:
            return "sequence";
        case T::object:
            return "map";
        default:
            return "value";
    }
}

}  // namespace

std::string json_type_error(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::variant<std::string, std::string> required_string(const nlohmann::json& args,
                                                       std::string_view command,
                                                       std::string_view key) {
    using Result = std::variant<std::string, std::string>;
    const std::string k(key);
    // Null counts as missing, but an empty string is accepted. The object test comes first because
    // `at` throws on other JSON types.
    if (!args.is_object() || !args.contains(k) || args.at(k).is_null()) {
        // Both alternatives are std::string, so the index must be given explicitly; a plain string
        // would be ambiguous.
        return Result(std::in_place_index<arg_error>,
                      "command " + std::string(command) + " missing required key " + k);
    }
    const auto& value = args.at(k);
    if (!value.is_string()) {
        return Result(std::in_place_index<arg_error>,
                      "invalid args `" + k + "` for command `" + std::string(command) +
                          "`: " + json_type_error(value, "a string"));
    }
    return Result(std::in_place_index<arg_value>, value.get<std::string>());
}

}  // namespace brakmoor
