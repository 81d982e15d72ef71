#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace update {

// A release with its web engine runtime is a few hundred megabytes and some thousand files; a
// tarball past these is refused as a decompression bomb.
struct TarLimits {
    std::size_t max_entries = 20000;
    std::uint64_t max_total_bytes = 2ull * 1024 * 1024 * 1024;
};

// Unpacks brakmoor-voice/versions/<version>/ of the gzip-compressed release tarball held in memory
// into the empty folder `target`, by the rules of place_tar_entry; the rest of the install in the
// tarball is skipped. Sizes are counted on the bytes really unpacked. After the last entry, every
// link is resolved on disk and must still end inside `target`. Throws UpdateError; `target` may
// then hold part of the release (the caller removes it).
void unpack_release_tarball(std::span<const std::uint8_t> archive, std::string_view version,
                            const std::filesystem::path& target, const TarLimits& limits);

}  // namespace update
