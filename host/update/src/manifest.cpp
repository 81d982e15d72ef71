/*
 * Reads a JSON update description into a Manifest, or throws an UpdateError for the first problem
 * found. Two shapes are accepted: a `platforms` map with a url and signature for each key, or one
 * url and signature at the top level. A named field set to null counts as absent, while one of the
 * wrong type is an error.
 */
#include "update/manifest.h"

#include "brakmoor/command_args.h"
#include "update/error.h"
#include "update/rfc3339.h"

namespace update {
namespace {

using nlohmann::json;

// The result points into `object`, so it is valid only while that document lives unchanged.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string string_value(const json& value) {
    if (!value.is_string()) throw UpdateError(brakmoor::json_type_error(value, "a string"));
    return value.get<std::string>();
}

std::optional<std::string> optional_string(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) return std::nullopt;
    return string_value(*value);
}

std::string required_string(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) throw UpdateError(std::string("missing field `") + key + "`");
    return string_value(*value);
}

// `name` is read only when `version` is absent or null; a `version` that is not a string throws
// instead of falling back. Messages say `version` in both cases.
SemVer read_version(const json& doc) {
    const json* value = member(doc, "version");
    if (!value) value = member(doc, "name");
    if (!value) throw UpdateError("missing field `version`");
    const std::string text = string_value(*value);
    try {
        return parse_version(text);
    } catch (const UpdateError& e) {
        throw UpdateError(std::string("invalid value for `version`: ") + e.what());
    }
}

std::optional<std::string> read_pub_date(const json& doc) {
    auto date = optional_string(doc, "pub_date");
    // The date is only checked; the text is kept exactly as it came.
    if (date) {
        if (auto problem = rfc3339_problem(*date))
            throw UpdateError("invalid value for `pub_date`: " + *problem);
    }
    return date;
}

std::map<std::string, PlatformEntry, std::less<>> read_platforms(const json& value) {
    if (!value.is_object()) throw UpdateError(brakmoor::json_type_error(value, "a map"));
    std::map<std::string, PlatformEntry, std::less<>> platforms;
    for (const auto& [key, entry] : value.items()) {
        // A null entry is refused here, unlike a null field. One bad entry fails the whole
        // manifest, whichever platform it belongs to.
        if (!entry.is_object()) throw UpdateError(brakmoor::json_type_error(entry, "a map"));
        platforms[key] = {required_string(entry, "url"), required_string(entry, "signature")};
    }
    return platforms;
}

// Used when there is no `platforms` map, so both fields are required here although they are read
// as optional; that gives each its own message.
PlatformEntry read_single_entry(const json& doc) {
    auto url = optional_string(doc, "url");
    if (!url) throw UpdateError("the `url` field was not set on the updater response");
    auto signature = optional_string(doc, "signature");
    if (!signature) throw UpdateError("the `signature` field was not set on the updater response");
    return {*url, *signature};
}

}  // namespace

Manifest read_manifest(const json& doc) {
    if (!doc.is_object()) throw UpdateError(brakmoor::json_type_error(doc, "a map"));
    Manifest m;
    m.version = read_version(doc);
    m.notes = optional_string(doc, "notes");
    m.pub_date = read_pub_date(doc);
    // When the map is present, a top-level url and signature are ignored. An empty map still
    // counts as present and gives no entries.
    if (const json* platforms = member(doc, "platforms"))
        m.platforms = read_platforms(*platforms);
    else
        m.single = read_single_entry(doc);
    return m;
}

}  // namespace update
