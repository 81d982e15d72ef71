/*
 * Picks a content type by comparing the path's ending with a table, and falls back to the leading
 * bytes when no extension fits.
 */
#include <array>
#include <utility>

#include "brakmoor/asset_lookup.h"

namespace brakmoor {
namespace {

// Extensions must be lower case, since ends_with_ci folds only the path. Keep the array size equal
// to the number of rows: a spare row would hold an empty extension, which matches every path. Row
// order does not matter, as the leading dot keeps ".js" from matching "a.mjs".
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> by_extension{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain"},
    {".wav", "audio/wav"},
    {".webmanifest", "application/manifest+json"},
}};

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    auto tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        // Folds ASCII letters by hand, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Prefixes are compared exactly from the first byte, so leading white space or a byte order mark
// prevents a match.
std::string_view sniff(std::string_view bytes) {
    if (bytes.starts_with("\x89PNG")) return "image/png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (bytes.starts_with("GIF8")) return "image/gif";
    if (bytes.starts_with("<!doctype html") || bytes.starts_with("<!DOCTYPE html") ||
        bytes.starts_with("<html"))
        return "text/html";
    if (bytes.starts_with("<svg") || bytes.starts_with("<?xml")) return "image/svg+xml";
    return "application/octet-stream";
}

}  // namespace

std::string_view content_type_for(std::string_view path, std::string_view bytes) {
    for (const auto& [extension, type] : by_extension) {
        if (ends_with_ci(path, extension)) return type;
    }
    return sniff(bytes);
}

}  // namespace brakmoor
