#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The version a release signature names: the field "version:<version>" among the tab- or
// space-separated fields of its trusted comment, beside minisign's own
// ("timestamp:1765800000\tfile:brakmoor_0.1.8_x64-setup.exe\tversion:0.1.8"). Nothing when
// there is no such field; throws UpdateError when there is more than one.
std::optional<std::string_view> signed_version(std::string_view trusted_comment);

// Throws UpdateError unless the trusted comment names exactly `version`, the manifest's version,
// so that an old signed release cannot be offered as a newer one.
void require_signed_version(std::string_view trusted_comment, const std::string& version);

}  // namespace update
