#include "update/bundle_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "bundle_links.h"
#include "posix_file.h"
#include "update/error.h"
#include "update/log.h"
#include "update/private_files.h"

namespace update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view partial_marker = ".partial-";

// Removes a folder unless released: a version unpacked but not switched to must not stay.
class FolderGuard {
  public:
    explicit FolderGuard(fs::path path) : path_(std::move(path)) {}
    ~FolderGuard() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    void release() { path_.clear(); }

  private:
    fs::path path_;
};

void require_program(const fs::path& version_folder, const std::string& version) {
    const fs::path program = version_folder / "bin" / "brakmoor-voice";
    struct stat info {};
    if (::lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
        throw UpdateError("The update archive holds no program at versions/" + version +
                          "/bin/brakmoor-voice");
}

// A folder of this version left by an earlier try (one that failed to start) is not the update.
void clear_earlier_copy(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) throw UpdateError("could not remove " + folder.string() + ": " + error.message());
}

fs::path unpack_beside(const BundleInstall& bundle, const std::string& version,
                       std::span<const std::uint8_t> tarball, const TarLimits& limits) {
    const fs::path versions = bundle.root / bundle_versions;
    fs::path folder = versions / version;
    clear_earlier_copy(folder);
    PrivateFolder partial(versions, version + std::string(partial_marker));
    unpack_release_tarball(tarball, version, partial.path(), limits);
    require_program(partial.path(), version);
    if (::chmod(partial.path().c_str(), 0755) != 0) fail_on("could not open up", partial.path());
    if (::rename(partial.path().c_str(), folder.c_str()) != 0) fail_on("could not rename", folder);
    partial.keep();
    return folder;
}

// The launcher starts the new version from now on and rolls back to `previous` if it fails.
void switch_to(const BundleInstall& bundle, const std::string& version) {
    try {
        point_link(bundle.root, bundle_previous, bundle.running_version);
        write_pending_start(bundle.root, version);
        point_link(bundle.root, bundle_current, version);
    } catch (...) {
        // `current` still names the running version; the trial's other parts go again.
        ::unlink((bundle.root / bundle_pending_start).c_str());
        ::unlink((bundle.root / bundle_previous).c_str());
        throw;
    }
    try {
        sync_folder(bundle.root);
    } catch (const UpdateError& e) {
        log_line(e.what());  // switched all the same; only its durability is in doubt
    }
}

// Version folders (and half-unpacked ones) that no longer run; anything else is left alone.
bool is_old_version_entry(const std::string& name, const BundleInstall& bundle,
                          const std::optional<std::string>& current) {
    if (name == bundle.running_version || (current && name == *current)) return false;
    const auto partial = name.find(partial_marker);
    return is_version_folder_name(name.substr(0, partial));
}

void remove_old_versions(const BundleInstall& bundle, const std::optional<std::string>& current) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(bundle.root / bundle_versions, error)) {
        const std::string name = entry.path().filename().string();
        if (!is_old_version_entry(name, bundle, current)) continue;
        std::error_code removal;
        fs::remove_all(entry.path(), removal);
        log_line(removal ? "could not remove " + name + ": " + removal.message()
                         : "removed the old version folder " + name);
    }
}

}  // namespace

std::optional<std::string> current_bundle_version(const fs::path& root) {
    return link_version(root, bundle_current);
}

void install_bundle_release(const BundleInstall& bundle, const std::string& version,
                            std::span<const std::uint8_t> tarball, const TarLimits& limits) {
    if (!is_version_folder_name(version))
        throw UpdateError("refusing to install `" + version + "`: not a version");
    if (version == bundle.running_version)
        throw UpdateError("version " + version + " is the one running");
    const auto current = current_bundle_version(bundle.root);
    if (!current)
        throw UpdateError("the install at " + bundle.root.string() +
                          " has no valid `current` link");
    // Installed before and waiting for the restart: nothing to do again.
    if (*current == version) return;

    FolderGuard installed(unpack_beside(bundle, version, tarball, limits));
    switch_to(bundle, version);
    installed.release();
    log_line("installed " + version + " beside " + bundle.running_version +
             "; it runs from the next start");
}

void confirm_bundle_start(const BundleInstall& bundle) {
    const auto current = current_bundle_version(bundle.root);
    if (const auto pending = read_pending_start(bundle.root)) {
        // The old version, still running before its restart, leaves the switch alone.
        if (*pending != bundle.running_version && current && *pending == *current) return;
        remove_root_entry(bundle.root, bundle_pending_start);
    }
    remove_root_entry(bundle.root, bundle_previous);
    remove_old_versions(bundle, current);
}

}  // namespace update
