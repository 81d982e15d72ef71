// Verifies a file with the updater's check, over the file's bytes mapped into memory (the updater
// holds a download in memory the same way; mapping spares the copy that reading would add).
//   update_verify_tool <file> <minisign public-key file> <signature file>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "update/error.h"
#include "update/minisign.h"

namespace {

std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MappedFile {
  public:
    explicit MappedFile(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) throw update::UpdateError("cannot open the file");
        size_ = static_cast<std::size_t>(info.st_size);
        data_ = size_ ? ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
        ::close(fd);
        if (data_ == MAP_FAILED) throw update::UpdateError("cannot map the file");
        if (data_) ::madvise(data_, size_, MADV_SEQUENTIAL);
    }
    ~MappedFile() {
        if (data_) ::munmap(data_, size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(data_), size_};
    }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file> <public key file> <signature file>\n", argv[0]);
        return 2;
    }
    try {
        update::verify_minisign(update::parse_minisign_public_key(read_text(argv[2])),
                                update::parse_minisign_signature(read_text(argv[3])),
                                MappedFile(argv[1]).bytes());
    } catch (const update::UpdateError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::puts("Signature and comment signature verified");
    return 0;
}
