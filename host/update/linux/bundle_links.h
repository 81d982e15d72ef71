#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The version a link of the install root names ("versions/<version>"); nothing when the link is
// missing or names anything else.
std::optional<std::string> link_version(const std::filesystem::path& root, std::string_view name);

// Points the link `name` of the install root at versions/<version>: a new link `<name>.new`, then
// renamed over the old one, so a reader sees the old target or the new one, never none.
void point_link(const std::filesystem::path& root, std::string_view name,
                const std::string& version);

// The version `pending-start` names; nothing when there is no such file, and an empty text when
// it holds anything but a version.
std::optional<std::string> read_pending_start(const std::filesystem::path& root);

// Writes `pending-start` naming `version` (a new file renamed into place).
void write_pending_start(const std::filesystem::path& root, const std::string& version);

// Removes the file or link `name` of the install root, if there is one.
void remove_root_entry(const std::filesystem::path& root, std::string_view name);

}  // namespace update
