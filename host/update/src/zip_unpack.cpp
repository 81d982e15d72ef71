/*
 * Unpacks a ZIP archive held in memory into a folder, within limits on entries and total bytes.
 * Each entry has its name checked first, then its kind, and only then are folders made and the
 * content read and written. The returned paths are those of the files, in archive order, without
 * the folders. A refused entry throws midway, and what was written before it stays on disk for the
 * caller to deal with.
 */
#include "update/zip_unpack.h"

#include <zip.h>

#include <memory>
#include <optional>
#include <string>

#include "update/error.h"
#include "update/private_files.h"

namespace update {
namespace {

// File types in the Unix mode bits that ZIP tools store in the external attributes; the same on
// every system that reads the archive.
constexpr zip_uint32_t unix_type_mask = 0170000;
constexpr zip_uint32_t unix_regular = 0100000;
constexpr zip_uint32_t unix_folder = 0040000;
constexpr zip_uint32_t unix_link = 0120000;

struct ZipDeleter {
    // Discarding closes the archive without trying to write changes back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileDeleter {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDeleter>;
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileDeleter>;

[[noreturn]] void damaged(const std::string& detail) {
    throw UpdateError("The update archive is damaged: " + detail);
}

ZipArchive open_archive(std::span<const std::uint8_t> archive) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data. It is not copied either, so the caller's bytes must
    // outlive the returned archive.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) damaged(zip_error_strerror(&error));
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        // A failed open leaves the source with us; after a successful one the archive owns and
        // frees it.
        zip_source_free(source);
        // Copied first, because the text belongs to `error` and goes away with zip_error_fini.
        const std::string detail = zip_error_strerror(&error);
        zip_error_fini(&error);
        damaged(detail);
    }
    zip_error_fini(&error);
    return ZipArchive(zip);
}

// The entry's path below the target folder, or nothing when the name could point outside it.
// Both separators count, since the installer runs on Windows.
std::optional<std::filesystem::path> safe_relative_path(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    // A colon could name a Windows drive, as in `C:x`, or an alternate stream of a file.
    if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::filesystem::path relative;
    std::size_t start = 0;
    while (start < name.size()) {
        const auto end = name.find_first_of("/\\", start);
        const auto part = name.substr(start, end == std::string_view::npos ? end : end - start);
        // Refused wherever it stands, even in `a/../b`, which would end up inside the folder.
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") relative /= std::string(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // A name such as `./` has no part left and would mean the target folder itself.
    if (relative.empty()) return std::nullopt;
    return relative;
}

enum class EntryKind { file, folder };

EntryKind entry_kind(zip_t* zip, zip_uint64_t index, std::string_view name) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        damaged(zip_strerror(zip));
    // back() needs a non-empty name; unpack_zip has already refused empty ones through
    // safe_relative_path.
    const bool named_folder = name.back() == '/' || name.back() == '\\';
    if (system == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the upper 16 bits. Attributes of 0xA1FF0000 give mode 0120777, and
        // the mask leaves 0120000, a link.
        const auto type = (attributes >> 16) & unix_type_mask;
        if (type == unix_link)
            throw UpdateError("The update archive holds a link: " + std::string(name));
        if (type == unix_folder) return EntryKind::folder;
        // Type 0 means that no type was stored. Such entries and regular ones are then judged by
        // their name, so a trailing slash still makes a folder.
        if (type != 0 && type != unix_regular)
            throw UpdateError("The update archive holds a special file: " + std::string(name));
    }
    return named_folder ? EntryKind::folder : EntryKind::file;
}

void create_folders(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    std::filesystem::path current = folder;
    for (const auto& part : relative) {
        current /= part;
        // Only folders made here may hold the next part; nothing else can be in a fresh folder.
        ensure_private_folder(current);
    }
}

// `budget` is what this entry may still use; `limit` is the total for the whole archive and serves
// only the error text.
std::vector<std::uint8_t> read_entry(zip_t* zip, zip_uint64_t index, std::uint64_t budget,
                                     std::uint64_t limit) {
    ZipEntry entry(zip_fopen_index(zip, index, 0));
    if (!entry) damaged(zip_strerror(zip));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[64 * 1024];
    while (true) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0) damaged(zip_file_strerror(entry.get()));
        if (n == 0) return bytes;
        // Counted on what is really unpacked: the sizes in the archive's directory may lie.
        if (bytes.size() + static_cast<std::uint64_t>(n) > budget)
            throw UpdateError("The update archive unpacks to more than " + std::to_string(limit) +
                              " bytes");
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

}  // namespace

std::vector<std::filesystem::path> unpack_zip(std::span<const std::uint8_t> archive,
                                              const std::filesystem::path& folder,
                                              const ZipLimits& limits) {
    auto zip = open_archive(archive);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Comes before the loop, so an archive with too many entries writes nothing.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_entries)
        throw UpdateError("The update archive holds more than " +
                          std::to_string(limits.max_entries) + " entries");
    std::vector<std::filesystem::path> files;
    std::uint64_t unpacked = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw_name = zip_get_name(zip.get(), i, ZIP_FL_ENC_GUESS);
        if (!raw_name) damaged(zip_strerror(zip.get()));
        const std::string_view name(raw_name);
        const auto relative = safe_relative_path(name);
        if (!relative)
            throw UpdateError("The update archive holds an unsafe entry name: " +
                              std::string(name));
        if (entry_kind(zip.get(), i, name) == EntryKind::folder) {
            create_folders(folder, *relative);
            continue;
        }
        // An archive need not list a file's folders, so they are made here. For a file at the top
        // the parent path is empty and nothing is made.
        create_folders(folder, relative->parent_path());
        const auto bytes =
            read_entry(zip.get(), i, limits.max_total_bytes - unpacked, limits.max_total_bytes);
        // Never exceeds the limit, because read_entry throws first, so the subtraction above
        // cannot wrap. With a limit of 100 and a first entry of 60 bytes, the second may hold 40
        // but not 41.
        unpacked += bytes.size();
        write_new_private_file(folder / *relative, bytes);
        files.push_back(folder / *relative);
    }
    return files;
}

}  // namespace update
