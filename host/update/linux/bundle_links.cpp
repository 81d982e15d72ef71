/*
 * Keeps the entries at the install root that say which version starts: links with the target
 * versions/<version>, and the pending-start file. Writers prepare a `.new` sibling and rename it
 * over the real name, so a failure half-way leaves the earlier entry in place. Readers pass what
 * they find through is_version_folder_name, so a caller gets back a well-formed version or a sign
 * that there is none. The root folder itself is not synced here; switch_to does that once, after
 * its last rename.
 */
#include "bundle_links.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "posix_file.h"
#include "update/bundle_layout.h"
#include "update/error.h"

namespace update {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t pending_start_limit = 256;

// A `.new` entry left by an install that was cut off; anything but a link or file there is refused.
void clear_new_entry(const fs::path& path) {
    // ENOENT is the normal case, as a finished install has renamed its `.new` entry away.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail_on("could not replace", path);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace

// Reads the link's own text and does not look at the folder it names, so a dangling link still
// gives its version. "versions/0.1.8" splits into two parts and gives 0.1.8; an absolute target
// has more parts and gives nothing, as does "versions/v0.1.8".
std::optional<std::string> link_version(const fs::path& root, std::string_view name) {
    std::error_code error;
    const fs::path target = fs::read_symlink(root / name, error);
    if (error) return std::nullopt;
    const std::vector<fs::path> parts(target.begin(), target.end());
    if (parts.size() != 2 || parts[0] != bundle_versions) return std::nullopt;
    const std::string version = parts[1].string();
    if (!is_version_folder_name(version)) return std::nullopt;
    return version;
}

// `version` goes into the target unchecked, so callers must pass a valid folder name. The target
// is relative to the root, so the link still holds when the whole install is moved.
void point_link(const fs::path& root, std::string_view name, const std::string& version) {
    const fs::path link = root / name;
    const fs::path fresh = root / (std::string(name) + ".new");
    clear_new_entry(fresh);
    const std::string target = std::string(bundle_versions) + "/" + version;
    if (::symlink(target.c_str(), fresh.c_str()) != 0) fail_on("could not create", fresh);
    if (::rename(fresh.c_str(), link.c_str()) != 0) {
        // The unlink may overwrite errno, so the cause of the failed rename is put back before
        // fail_on is called.
        const int cause = errno;
        ::unlink(fresh.c_str());
        errno = cause;
        fail_on("could not replace", link);
    }
}

// An empty text is not the same as nothing: confirm_bundle_start sees that it matches neither
// version and removes the unusable file.
std::optional<std::string> read_pending_start(const fs::path& root) {
    const fs::path path = root / bundle_pending_start;
    // With O_NOFOLLOW a link at this name fails to open with an error other than ENOENT, so it is
    // reported and not taken for a missing file.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail_on("could not read", path);
    }
    std::string text(pending_start_limit, '\0');
    const ssize_t n = ::read(file.get(), text.data(), text.size());
    if (n < 0) fail_on("could not read", path);
    // Cutting to the `n` bytes read drops the zero padding, which trimmed() would leave in place.
    text = trimmed(text.substr(0, static_cast<std::size_t>(n)));
    return is_version_folder_name(text) ? text : std::string();
}

void write_pending_start(const fs::path& root, const std::string& version) {
    const fs::path path = root / bundle_pending_start;
    const fs::path fresh = root / (std::string(bundle_pending_start) + ".new");
    clear_new_entry(fresh);
    // O_EXCL insists on a new file, so an entry that appears after clear_new_entry makes this
    // fail.
    UniqueFd file(
        ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.get() < 0) fail_on("could not create", fresh);
    const std::string text = version + "\n";
    try {
        write_all_to(file.get(),
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                     fresh);
        // The content must reach the disk before the rename, or a power cut could leave the final
        // name on an empty file.
        if (::fsync(file.get()) != 0 || file.close() != 0) fail_on("could not write", fresh);
        if (::rename(fresh.c_str(), path.c_str()) != 0) fail_on("could not replace", path);
    } catch (...) {
        ::unlink(fresh.c_str());
        throw;
    }
}

// A missing entry counts as removed, so confirm_bundle_start can run again after an earlier start
// has cleaned up.
void remove_root_entry(const fs::path& root, std::string_view name) {
    const fs::path path = root / name;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail_on("could not remove", path);
}

}  // namespace update
