/*
 * Wraps POSIX file calls so that their failures become UpdateErrors naming the path.
 */
#include "posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "update/error.h"

namespace update {

void fail_on(const std::string& what, const std::filesystem::path& path) {
    // errno is read here, so callers must not make another call that could change it after the
    // failure.
    throw UpdateError(what + " " + path.string() + ": " + std::strerror(errno));
}

void write_all_to(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // Interrupted before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, because the loop would otherwise make no progress.
        if (written <= 0) fail_on("could not write", path);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void make_real_folder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) fail_on("could not create", path);
    struct stat info {};
    // lstat does not follow links, so a link to a folder is refused as well.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UpdateError("could not create the folder " + path.string() +
                          ": something else is in its place");
}

void sync_folder(const std::filesystem::path& path) {
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) fail_on("could not flush", path);
}

}  // namespace update
