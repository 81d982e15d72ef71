/*
 * Creates new files and folders that only their owner may access, using POSIX calls. Temporary
 * names are picked and created in one step by the system, and a file at a given path is created
 * exclusively, so an existing file is not overwritten.
 */
#include "update/private_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix_file.h"
#include "update/error.h"

namespace update {
namespace {

// Takes the descriptor by reference: closing leaves -1 in the caller's object, whose destructor
// then does not close it again.
void write_and_close(UniqueFd& fd, std::span<const std::uint8_t> bytes,
                     const std::filesystem::path& path) {
    write_all_to(fd.get(), bytes, path);
    if (fd.close() != 0) fail_on("could not write", path);
}

}  // namespace

PrivateFolder::PrivateFolder(const std::filesystem::path& root, const std::string& prefix) {
    // mkdtemp replaces the six X characters in place, so `name` holds the real path afterwards.
    // The new folder has mode 0700.
    std::string name = (root / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) fail_on("could not create a temporary folder in", root);
    path_ = name;
}

PrivateFolder::~PrivateFolder() {
    if (keep_) return;
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ensure_private_folder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail_on("could not create", path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UpdateError("could not create " + path.string());
}

void write_new_private_file(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) {
    // O_EXCL fails with an error if the name already exists, even as a dangling link.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) fail_on("could not create", path);
    write_and_close(fd, bytes, path);
}

std::filesystem::path write_private_temp_file(const std::filesystem::path& root,
                                              const std::string& suffix,
                                              std::span<const std::uint8_t> bytes) {
    std::string name = (root / ("brakmoor-update-XXXXXX" + suffix)).string();
    // mkstemps creates the file exclusively with mode 0600.
    UniqueFd fd(::mkstemps(name.data(), static_cast<int>(suffix.size())));
    if (fd.get() < 0) fail_on("could not create a temporary file in", root);
    // From here on the file exists, so a failed write removes it before the original error goes
    // on.
    try {
        write_and_close(fd, bytes, name);
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    return name;
}

}  // namespace update
