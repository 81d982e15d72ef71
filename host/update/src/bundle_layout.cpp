/*
 * Recognises a versioned install from the path of its program, and defines which names count as
 * version folders. The path's shape is checked first and the disk afterwards, so an ordinary
 * program location is ruled out without touching files.
 */
#include "update/bundle_layout.h"

#include <system_error>

#include "update/error.h"
#include "update/version.h"

namespace update {
namespace {

namespace fs = std::filesystem;

// Looks at the entry itself without following it; a missing or unreadable one counts as no link.
bool is_link(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

bool is_plain_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

}  // namespace

bool is_version_folder_name(std::string_view name) {
    try {
        // Only the canonical spelling ("0.1.8", never "v0.1.8"), so one version has one folder.
        return parse_version(name).to_string() == name;
    } catch (const UpdateError&) {
        return false;
    }
}

// /opt/app/versions/0.1.8/bin/brakmoor-voice gives the root /opt/app and the version 0.1.8. A
// relative path starting at "versions" has an empty root and gives nothing.
std::optional<BundleInstall> bundle_install_of(const fs::path& program) {
    const fs::path bin = program.parent_path();
    const fs::path version = bin.parent_path();
    const fs::path versions = version.parent_path();
    const fs::path root = versions.parent_path();
    if (program.filename() != "brakmoor-voice" || bin.filename() != "bin" ||
        versions.filename() != bundle_versions || root.empty() || root == versions)
        return std::nullopt;
    const std::string version_name = version.filename().string();
    if (!is_version_folder_name(version_name)) return std::nullopt;
    // Where `current` points is not checked here; that is left to link_version.
    if (!is_link(root / bundle_current) || !is_plain_file(root / bundle_launcher))
        return std::nullopt;
    return BundleInstall{root, version_name};
}

std::optional<BundleInstall> running_bundle_install() {
#ifdef __linux__
    std::error_code error;
    // The kernel's name for the executable has every link resolved, `current` included.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return bundle_install_of(program);
#else
    return std::nullopt;
#endif
}

}  // namespace update
