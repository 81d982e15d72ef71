/*
 * Unpacks a release tarball from memory into a folder, one entry at a time in archive order. Each
 * header goes to Unpacker::unpack, where place_tar_entry decides whether and where the entry
 * lands, and write() then creates the folder, link or file. The entry and byte counts run across
 * the whole archive. Links are checked on disk once the last entry is written, since a link may
 * come before the thing it points to. After a throw, whatever was already written is still in the
 * target folder.
 */
#include "update/tar_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "posix_file.h"
#include "update/error.h"
#include "update/tar_rules.h"

namespace update {
namespace {

namespace fs = std::filesystem;

struct ArchiveReadDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadDeleter>;

// The detail text belongs to the reader, so it is copied into the exception while the reader is
// still alive.
[[noreturn]] void damaged(archive* reader) {
    const char* detail = archive_error_string(reader);
    throw UpdateError(std::string("The update archive is damaged: ") +
                      (detail ? detail : "unreadable"));
}

// The reader works directly on `bytes` without a copy, so they must stay valid for as long as it
// is used.
ArchiveReader open_tarball(std::span<const std::uint8_t> bytes) {
    ArchiveReader reader(archive_read_new());
    if (!reader) throw UpdateError("could not read the update archive: out of memory");
    // Only what a release is made of: tar (ustar, pax, GNU), compressed with gzip or not at all.
    if (archive_read_support_filter_gzip(reader.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(reader.get()) != ARCHIVE_OK ||
        archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        damaged(reader.get());
    return reader;
}

TarEntry::Type entry_type(archive_entry* entry) {
    // Asked first because a hard link entry can also carry the file type of a regular file.
    if (archive_entry_hardlink(entry)) return TarEntry::Type::hard_link;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
            return TarEntry::Type::file;
        case AE_IFDIR:
            return TarEntry::Type::folder;
        case AE_IFLNK:
            return TarEntry::Type::symlink;
        // Devices, pipes and sockets end up here.
        default:
            return TarEntry::Type::special;
    }
}

// Unpacks one entry after another, keeping count of what it has written.
class Unpacker {
  public:
    Unpacker(archive* reader, fs::path target, const TarLimits& limits)
        : reader_(reader), target_(std::move(target)), limits_(limits) {}

    void unpack(archive_entry* entry, std::string_view version) {
        // Counted before the entry is judged, so skipped entries use up the limit too. With a
        // limit of 1000, the 1001st header throws.
        if (++entries_ > limits_.max_entries)
            throw UpdateError("The update archive holds more than " +
                              std::to_string(limits_.max_entries) + " entries");
        const char* name = archive_entry_pathname(entry);
        const char* link = archive_entry_symlink(entry);
        if (!name) damaged(reader_);
        // The mask 07777 drops the file type bits and keeps the permissions with setuid, setgid
        // and sticky.
        const TarEntry described{name, entry_type(entry),
                                 static_cast<std::uint32_t>(archive_entry_mode(entry)) & 07777,
                                 link ? link : ""};
        const TarPlacement placement = place_tar_entry(described, version);
        // The data of a skipped entry needs no reading; the next archive_read_next_header passes
        // over it.
        if (!placement.unpack) return;
        write(described, placement.relative);
    }

    // Links resolved on disk, through every other link, must end inside the version's folder.
    void check_links() const {
        std::error_code error;
        const fs::path root = fs::canonical(target_, error);
        if (error) throw UpdateError("could not read back " + target_.string());
        for (const auto& link : links_) {
            // weakly_canonical accepts a path whose last parts do not exist, so a dangling link is
            // judged by where it would lead.
            const fs::path resolved = fs::weakly_canonical(target_ / link, error);
            // Compares whole path parts, not characters: for the root /a/v1, a link to /a/v1/bin
            // matches every root part, while /a/v10 differs at the last one and is refused.
            const auto [end, _] =
                std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
            if (error || end != root.end())
                throw UpdateError(
                    "The update archive holds a link pointing outside the version's folder: " +
                    link.string());
        }
    }

  private:
    void write(const TarEntry& entry, const fs::path& relative) {
        // An archive need not list a folder before the files in it, so missing parents are made
        // first.
        make_parents(relative);
        const fs::path path = target_ / relative;
        switch (entry.type) {
            case TarEntry::Type::folder:
                // An empty relative path is the version's own folder, which is the target itself.
                if (!relative.empty()) make_real_folder(path);
                return;
            case TarEntry::Type::symlink:
                if (::symlink(std::string(entry.link_target).c_str(), path.c_str()) != 0)
                    fail_on("could not create the link", path);
                // Remembered for check_links; a link not listed here would go unchecked.
                links_.push_back(relative);
                return;
            default:
                write_file(path, entry.mode);
        }
    }

    // Only folders made here may hold the next part; a link from the archive never does.
    void make_parents(const fs::path& relative) const {
        // For "lib/x/y.so" this makes target/lib and then target/lib/x, checking at each level
        // before going deeper.
        fs::path folder = target_;
        for (const auto& part : relative.parent_path()) make_real_folder(folder /= part);
    }

    // The final mode is set through the descriptor, so the umask does not alter it: 04777 becomes
    // 0755, and 0444 becomes 0644.
    void write_file(const fs::path& path, std::uint32_t mode) {
        // O_EXCL makes a second entry with the same path fail instead of overwriting the first.
        // Until the content is complete the file is open to its owner alone.
        UniqueFd file(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) fail_on("could not create", path);
        std::array<std::uint8_t, std::size_t{64} * 1024> buffer{};
        while (true) {
            const la_ssize_t n = archive_read_data(reader_, buffer.data(), buffer.size());
            if (n < 0) damaged(reader_);
            if (n == 0) break;
            // Counts unpacked bytes over all files, before they are written, so the chunk that
            // crosses the limit never reaches the disk.
            written_ += static_cast<std::uint64_t>(n);
            if (written_ > limits_.max_total_bytes)
                throw UpdateError("The update archive unpacks to more than " +
                                  std::to_string(limits_.max_total_bytes) + " bytes");
            write_all_to(file.get(), std::span(buffer.data(), static_cast<std::size_t>(n)), path);
        }
        // The program files' own bits, never more than rwxr-xr-x, and always readable by the owner.
        if (::fchmod(file.get(), static_cast<mode_t>((mode & 0755) | 0600)) != 0 ||
            file.close() != 0)
            fail_on("could not write", path);
    }

    // Borrowed from unpack_release_tarball, which keeps the reader alive longer than the Unpacker.
    archive* reader_;
    fs::path target_;
    TarLimits limits_;
    std::size_t entries_ = 0;
    std::uint64_t written_ = 0;
    // Paths relative to target_, in archive order.
    std::vector<fs::path> links_;
};

}  // namespace

void unpack_release_tarball(std::span<const std::uint8_t> archive_bytes, std::string_view version,
                            const fs::path& target, const TarLimits& limits) {
    const ArchiveReader reader = open_tarball(archive_bytes);
    Unpacker unpacker(reader.get(), target, limits);
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // Any status but ARCHIVE_OK ends the loop, so a header read with a mere warning is treated as
    // damage below.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK)
        unpacker.unpack(entry, version);
    if (status != ARCHIVE_EOF) damaged(reader.get());
    unpacker.check_links();
}

}  // namespace update
