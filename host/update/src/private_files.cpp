#include "update/private_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "update/error.h"

namespace update {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closing can report a late write error, so callers that wrote data close explicitly.
    int close() { return ::close(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw UpdateError(what + " " + path.string() + ": " + std::strerror(errno));
}

void write_all(FileDescriptor& fd, std::span<const std::uint8_t> bytes,
               const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail("could not write", path);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    if (fd.close() != 0) fail("could not write", path);
}

}  // namespace

PrivateFolder::PrivateFolder(const std::filesystem::path& root, const std::string& prefix) {
    std::string name = (root / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) fail("could not create a temporary folder in", root);
    path_ = name;
}

PrivateFolder::~PrivateFolder() {
    if (keep_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ensure_private_folder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail("could not create", path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw UpdateError("could not create " + path.string());
}

void write_new_private_file(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) {
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) fail("could not create", path);
    write_all(fd, bytes, path);
}

std::filesystem::path write_private_temp_file(const std::filesystem::path& root,
                                              const std::string& suffix,
                                              std::span<const std::uint8_t> bytes) {
    std::string name = (root / ("brakmoor-update-XXXXXX" + suffix)).string();
    // mkstemps creates the file exclusively with mode 0600.
    FileDescriptor fd(::mkstemps(name.data(), static_cast<int>(suffix.size())));
    if (fd.get() < 0) fail("could not create a temporary file in", root);
    try {
        write_all(fd, bytes, name);
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    return name;
}

}  // namespace update
