#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace update {

// One open file descriptor, closed when it goes.
class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    // Closing can report a late write error, so writers close explicitly and check.
    int close() { return ::close(std::exchange(fd_, -1)); }

  private:
    int fd_;
};

// Throws UpdateError naming `path` and errno's text.
[[noreturn]] void fail_on(const std::string& what, const std::filesystem::path& path);

// Writes all of `bytes` to `fd` (retrying short writes); throws UpdateError naming `path`.
void write_all_to(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path);

// Makes the real folder `path` (mode 0755 less the umask) unless one is already there; a file or a
// link in its place is refused, so nothing is ever written through a link.
void make_real_folder(const std::filesystem::path& path);

// Flushes the folder's entries (renames, new links) to disk.
void sync_folder(const std::filesystem::path& path);

}  // namespace update
