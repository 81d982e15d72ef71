#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace brakmoor {

// One file of the web build, stored as a single Brotli stream.
struct EmbeddedAsset {
    std::string_view path;  // "/index.html", "/assets/index-x.js"
    const std::uint8_t* data;
    std::size_t size;
};

// The hashes of one HTML file's inline scripts ("'sha256-…'").
struct InlineScriptHashes {
    std::string_view html_path;
    std::span<const std::string_view> hashes;
};

// Read-only, sorted by path; compiled into the executable.
struct AssetTable {
    std::span<const EmbeddedAsset> files;
    std::span<const std::string_view> script_hashes;  // every ".js" file, in path order
    std::span<const InlineScriptHashes> inline_hashes;
};

// The web client this executable was built with.
const AssetTable& embedded_assets();

}  // namespace brakmoor
