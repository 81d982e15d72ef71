#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace update {

struct ZipLimits {
    std::size_t max_entries = 1000;
    std::uint64_t max_total_bytes = 1024ull * 1024 * 1024;
};

// Unpacks a ZIP archive held in memory into the empty private `folder`. Entries that could land
// outside it (absolute paths, "..", drive letters), links and special files are refused, as are
// archives over the limits, counted on the bytes actually unpacked. Returns the unpacked files in
// archive order. Throws UpdateError.
std::vector<std::filesystem::path> unpack_zip(std::span<const std::uint8_t> archive,
                                              const std::filesystem::path& folder,
                                              const ZipLimits& limits);

}  // namespace update
