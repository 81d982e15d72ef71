/*
 * Builds tar.gz archives in memory with libarchive. Each public method passes its entry through
 * add, which writes the header, and then writes the content if there is any. libarchive hands the
 * compressed bytes to collect, which appends them to the builder's vector. Only finish makes that
 * vector a complete archive, so it has to be the last call.
 */
#include "support/tar_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace update::testing_support {
namespace {

struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Statuses are zero or negative and get lower with severity. ARCHIVE_WARN (-20) passes, while
// ARCHIVE_FAILED (-25) and ARCHIVE_FATAL (-30) throw.
void require(int status, archive* writer) {
    if (status < ARCHIVE_WARN)
        throw std::runtime_error(std::string("archive write: ") + archive_error_string(writer));
}

// The return value tells libarchive how many bytes were taken; a smaller number would make it
// offer the rest again.
la_ssize_t collect(archive*, void* sink, const void* data, size_t size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(sink);
    bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data),
                  static_cast<const std::uint8_t*>(data) + size);
    return static_cast<la_ssize_t>(size);
}

}  // namespace

TarBuilder::TarBuilder() : writer_(archive_write_new()) {
    require(archive_write_set_format_pax_restricted(writer_), writer_);
    require(archive_write_add_filter_gzip(writer_), writer_);
    // No zero padding after the compressed stream: the archive ends where gzip ends.
    require(archive_write_set_bytes_in_last_block(writer_, 1), writer_);
    // Format and filter have to be set before opening. The writer keeps the address of bytes_ from
    // here on, so the builder must stay where it is, which is why it cannot be copied.
    require(archive_write_open(writer_, &bytes_, nullptr, collect, nullptr), writer_);
}

// Freeing a writer that was not finished closes it first, which can still call collect; bytes_ is
// alive until this body ends.
TarBuilder::~TarBuilder() { archive_write_free(writer_); }

// The size goes into the header ahead of the data, so callers must know it up front and then write
// that many bytes. The link text is stored as a hard link or a symbolic link depending on hard.
void TarBuilder::add(const std::string& name, unsigned type, unsigned mode, std::uint64_t size,
                     const std::string& link, bool hard) {
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), mode);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    if (hard) archive_entry_set_hardlink(entry.get(), link.c_str());
    if (!hard && !link.empty()) archive_entry_set_symlink(entry.get(), link.c_str());
    require(archive_write_header(writer_, entry.get()), writer_);
}

TarBuilder& TarBuilder::folder(const std::string& name, unsigned mode) {
    add(name, AE_IFDIR, mode, 0, "", false);
    return *this;
}

TarBuilder& TarBuilder::file(const std::string& name, const std::string& content, unsigned mode) {
    add(name, AE_IFREG, mode, content.size(), "", false);
    // Passing ARCHIVE_FATAL makes require throw with the writer's own error text.
    if (archive_write_data(writer_, content.data(), content.size()) < 0)
        require(ARCHIVE_FATAL, writer_);
    return *this;
}

TarBuilder& TarBuilder::zeros(const std::string& name, std::uint64_t size) {
    add(name, AE_IFREG, 0644, size, "", false);
    const std::vector<char> block(std::size_t{64} * 1024, '\0');
    for (std::uint64_t left = size; left > 0;) {
        // The last piece may be short: 150000 bytes go out as 65536, 65536 and 18928. Size 0
        // writes just the header.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        if (archive_write_data(writer_, block.data(), n) < 0) require(ARCHIVE_FATAL, writer_);
        left -= n;
    }
    return *this;
}

TarBuilder& TarBuilder::symlink(const std::string& name, const std::string& target) {
    add(name, AE_IFLNK, 0777, 0, target, false);
    return *this;
}

// A hard link is a regular-file entry of size 0; its content is that of the target entry.
TarBuilder& TarBuilder::hard_link(const std::string& name, const std::string& target) {
    add(name, AE_IFREG, 0644, 0, target, true);
    return *this;
}

TarBuilder& TarBuilder::fifo(const std::string& name) {
    add(name, AE_IFIFO, 0644, 0, "", false);
    return *this;
}

TarBuilder& TarBuilder::char_device(const std::string& name) {
    add(name, AE_IFCHR, 0644, 0, "", false);
    return *this;
}

std::vector<std::uint8_t> TarBuilder::finish() {
    // Closing writes the end of the tar and gzip streams through collect, so the bytes may only be
    // copied afterwards.
    require(archive_write_close(writer_), writer_);
    return bytes_;
}

// Folders come before their contents, but current and bin/share come before the folders they point
// to, so code that unpacks this meets links whose targets do not exist yet. The version is written
// into the program and library texts, which lets a test tell two releases apart.
TarBuilder& add_release(TarBuilder& tar, const std::string& version) {
    const std::string folder = "brakmoor-voice/versions/" + version + "/";
    return tar.folder("brakmoor-voice/")
        .file("brakmoor-voice/brakmoor-voice", "#!/bin/sh\necho launcher from the tarball\n", 0755)
        .symlink("brakmoor-voice/current", "versions/" + version)
        .folder("brakmoor-voice/versions/")
        .folder(folder)
        .folder(folder + "bin/")
        .file(folder + "bin/brakmoor-voice", "#!/bin/sh\necho " + version + "\n", 0755)
        .folder(folder + "lib/")
        .file(folder + "lib/libvoice.so.1.0", "library " + version, 0644)
        .symlink(folder + "lib/libvoice.so.1", "libvoice.so.1.0")
        .symlink(folder + "bin/share", "../share")
        .folder(folder + "share/")
        .file(folder + "share/notes.txt", "notes of " + version);
}

}  // namespace update::testing_support
