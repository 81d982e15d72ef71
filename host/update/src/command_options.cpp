/*
 * Turns the JSON arguments of a page's command into the updater's option types. Each reader looks
 * up its keys, checks their types before converting, and throws UpdateError naming the command and
 * key when something does not fit. Settings reserved for the program are refused outright instead
 * of being ignored.
 */
#include "update/command_options.h"

#include "brakmoor/command_args.h"
#include "brakmoor/page_channel.h"
#include "update/error.h"

namespace update {
namespace {

using nlohmann::json;

// A JSON null counts as absent, and so do arguments that are no object. The pointer leads into
// `args` and is valid only as long as they are.
const json* optional_member(const json& args, const char* key) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    return it == args.end() || it->is_null() ? nullptr : &*it;
}

const json& required_member(const json& args, std::string_view command, const char* key) {
    const json* value = optional_member(args, key);
    if (!value)
        throw UpdateError("command " + std::string(command) + " missing required key " + key);
    return *value;
}

[[noreturn]] void invalid(std::string_view command, const char* key, const std::string& problem) {
    throw UpdateError("invalid args `" + std::string(key) + "` for command `" +
                      std::string(command) + "`: " + problem);
}

void expect_type(const json& value, bool ok, std::string_view command, const char* key,
                 std::string_view expected) {
    if (!ok) invalid(command, key, brakmoor::json_type_error(value, expected));
}

const std::string not_for_the_page =
    "the page cannot set this; the program uses its own update settings";

}  // namespace

RequestOptions read_request_options(const json& args, std::string_view command) {
    // Where requests go through and what they carry is the program's decision, never the page's.
    for (const char* key : {"headers", "proxy"}) {
        // {"proxy": null} passes, since it sets nothing; any other value is refused, even an empty
        // one.
        if (optional_member(args, key)) invalid(command, key, not_for_the_page);
    }
    RequestOptions options;
    if (const json* timeout = optional_member(args, "timeout")) {
        // The number test must come first, as get<double> on a text would throw the JSON library's
        // own exception. A timeout of -1 is refused, and 1500.7 becomes 1500.
        expect_type(*timeout, timeout->is_number() && timeout->get<double>() >= 0, command,
                    "timeout", "u64");
        options.timeout_ms = static_cast<long>(timeout->get<double>());
    }
    return options;
}

CheckOptions read_check_options(const json& args, std::string_view command) {
    if (optional_member(args, "allowDowngrades"))
        invalid(command, "allowDowngrades", not_for_the_page);
    CheckOptions options;
    options.request = read_request_options(args, command);
    // Without a target the option stays unset, and choose_entry then uses the program's own target
    // keys.
    if (const json* target = optional_member(args, "target")) {
        expect_type(*target, target->is_string(), command, "target", "a string");
        options.target = target->get<std::string>();
    }
    return options;
}

long long read_rid(const json& args, std::string_view command, const char* key) {
    const json& rid = required_member(args, command, key);
    // 7 is accepted, but 7.0 is not, because the JSON library stores it as a floating-point
    // number.
    expect_type(rid, rid.is_number_integer(), command, key, "u32");
    return rid.get<long long>();
}

long long read_channel(const json& args, std::string_view command, const char* key) {
    const json& value = required_member(args, command, key);
    // PageChannel decides what a channel argument looks like; no id means that the value is not
    // one.
    const auto id = brakmoor::PageChannel::id_from_argument(value);
    if (!id) invalid(command, key, brakmoor::json_type_error(value, "a channel"));
    return *id;
}

}  // namespace update
