#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "update/check.h"

namespace update {

// The page's progress messages: "Started" comes with the first chunk, ahead of its "Progress".
struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> progress;
    std::function<void()> finished;
};

// Downloads the release into memory and checks its signature against the configured key; the
// bytes are returned only when they are exactly what the release's signer signed. Throws
// UpdateError otherwise.
std::vector<std::uint8_t> download_verified(const UpdaterConfig& config, const FoundUpdate& update,
                                            const DownloadEvents& events,
                                            const std::atomic<bool>& cancelled);

}  // namespace update
