#include "update/command_options.h"

#include "brakmoor/command_args.h"
#include "brakmoor/page_channel.h"
#include "update/error.h"

namespace update {
namespace {

using nlohmann::json;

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

}  // namespace

RequestOptions read_request_options(const json& args, std::string_view command) {
    RequestOptions options;
    if (const json* headers = optional_member(args, "headers")) {
        expect_type(*headers, headers->is_object(), command, "headers", "a map");
        for (const auto& [name, value] : headers->items()) {
            expect_type(value, value.is_string(), command, "headers", "a string");
            options.headers.emplace_back(name, value.get<std::string>());
        }
    }
    if (const json* timeout = optional_member(args, "timeout")) {
        expect_type(*timeout, timeout->is_number() && timeout->get<double>() >= 0, command,
                    "timeout", "u64");
        options.timeout_ms = static_cast<long>(timeout->get<double>());
    }
    if (const json* proxy = optional_member(args, "proxy")) {
        expect_type(*proxy, proxy->is_string(), command, "proxy", "a string");
        options.proxy = proxy->get<std::string>();
    }
    return options;
}

CheckOptions read_check_options(const json& args, std::string_view command) {
    CheckOptions options;
    options.request = read_request_options(args, command);
    if (const json* target = optional_member(args, "target")) {
        expect_type(*target, target->is_string(), command, "target", "a string");
        options.target = target->get<std::string>();
    }
    if (const json* allow = optional_member(args, "allowDowngrades")) {
        expect_type(*allow, allow->is_boolean(), command, "allowDowngrades", "a boolean");
        options.allow_downgrades = allow->get<bool>();
    }
    return options;
}

long long read_rid(const json& args, std::string_view command, const char* key) {
    const json& rid = required_member(args, command, key);
    expect_type(rid, rid.is_number_integer(), command, key, "u32");
    return rid.get<long long>();
}

long long read_channel(const json& args, std::string_view command, const char* key) {
    const json& value = required_member(args, command, key);
    const auto id = brakmoor::PageChannel::id_from_argument(value);
    if (!id) invalid(command, key, brakmoor::json_type_error(value, "a channel"));
    return *id;
}

}  // namespace update
