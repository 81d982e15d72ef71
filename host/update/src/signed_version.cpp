/*
 * Ties an update to the version its signature names. The trusted comment is searched for a
 * `version:` field, and that field and the offered version are parsed and compared as versions,
 * not as text. A missing, repeated, unreadable or different version ends in an UpdateError.
 */
#include "update/signed_version.h"

#include "update/error.h"
#include "update/version.h"

namespace update {
namespace {

constexpr std::string_view field_name = "version:";

// What may safely be repeated in an error text: signed, but still bounded.
std::string shown(std::string_view text) {
    constexpr std::size_t limit = 64;
    return text.size() <= limit ? std::string(text) : std::string(text.substr(0, limit)) + "…";
}

// A text that does not parse counts as a mismatch, so the caller's message names both versions.
// `v0.1.8` matches `0.1.8`, but `0.1.8+1` does not match `0.1.8+2`.
bool names_version(std::string_view signed_text, const std::string& version) {
    try {
        return std::is_eq(compare_versions(parse_version(signed_text), parse_version(version)));
    } catch (const UpdateError&) {
        return false;
    }
}

}  // namespace

std::optional<std::string_view> signed_version(std::string_view trusted_comment) {
    std::optional<std::string_view> found;
    std::size_t start = 0;
    while (start < trusted_comment.size()) {
        const auto end = trusted_comment.find_first_of(" \t", start);
        // In the last field `end` is npos; `end - start` is then still past the end, and substr
        // cuts it to what is left.
        const auto field = trusted_comment.substr(start, end - start);
        if (field.starts_with(field_name)) {
            if (found) throw UpdateError("The update's signature names more than one version");
            found = field.substr(field_name.size());
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return found;
}

void require_signed_version(std::string_view trusted_comment, const std::string& version) {
    const auto signed_text = signed_version(trusted_comment);
    if (!signed_text)
        throw UpdateError(
            "The update's signature does not name its version (no `version:` field "
            "in its trusted comment); refusing to install it as version " +
            version);
    if (!names_version(*signed_text, version))
        throw UpdateError("The update is signed for version " + shown(*signed_text) +
                          ", not for the offered version " + version + "; refusing to install it");
}

}  // namespace update
