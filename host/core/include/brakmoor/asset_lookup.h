#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "brakmoor/asset_table.h"

namespace brakmoor {

enum class LogLevel { debug, error };
using LogSink = std::function<void(LogLevel, const std::string&)>;

struct FoundAsset {
    std::string key;    // the table path that answered, e.g. "/index.html"
    std::string bytes;  // decompressed
};

// Decompresses one Brotli stream; nullopt when the data is not a complete, valid stream.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data);

std::string percent_decode(std::string_view text);

struct AssetLookup {
    std::optional<FoundAsset> asset;
    std::string error;  // "asset not found: " + path when `asset` is empty
};

// Resolves a request path the way a single-page client expects: unknown paths fall back to the
// page itself, one debug line per fallback tried.
AssetLookup lookup_asset(const AssetTable& table, std::string_view request_path,
                         const LogSink& log);

// The content type from the extension, else from the first bytes.
std::string_view content_type_for(std::string_view path, std::string_view bytes);

}  // namespace brakmoor
