/*
 * Turns a request path into the decompressed bytes of a file in the embedded table. The path is
 * cut and percent-decoded, then tried as an exact key and through three fallbacks. Each try builds
 * a key, finds it by binary search and unpacks its Brotli data. The functions keep no state
 * between calls, and a failed try is an empty optional, not an exception.
 */
#include "brakmoor/asset_lookup.h"

#include <brotli/decode.h>

#include <algorithm>

namespace brakmoor {
namespace {

// Binary search, so `table.files` must be sorted by path in byte order; an entry out of place can
// be missed. The pointer refers to the table's own storage.
const EmbeddedAsset* find_entry(const AssetTable& table, std::string_view key) {
    auto it =
        std::lower_bound(table.files.begin(), table.files.end(), key,
                         [](const EmbeddedAsset& a, std::string_view k) { return a.path < k; });
    if (it == table.files.end() || it->path != key) return nullptr;
    return &*it;
}

// Table keys start with "/", while the caller passes paths with the leading slash removed.
// Backslashes, including those decoded from "%5C", become "/": "assets\a.js" gives "/assets/a.js".
std::string make_key(std::string_view path) {
    std::string key = "/";
    key.append(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// A hit whose data does not decompress counts as a miss.
std::optional<FoundAsset> try_key(const AssetTable& table, std::string_view path) {
    std::string key = make_key(path);
    const EmbeddedAsset* entry = find_entry(table, key);
    if (!entry) return std::nullopt;
    auto bytes = brotli_decompress({entry->data, entry->size});
    if (!bytes) return std::nullopt;
    return FoundAsset{std::move(key), std::move(*bytes)};
}

// Returns -1 for a non-digit, which percent_decode takes as a sign to keep the text as written.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::string out;
    const std::uint8_t* next_in = data.data();
    std::size_t avail_in = data.size();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::uint8_t buffer[16384];
    // The whole input is offered at once, so a request for more input means truncated data: it
    // ends the loop and fails the check below. A full buffer gives NEEDS_MORE_OUTPUT and another
    // round.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = buffer;
        std::size_t avail_out = sizeof buffer;
        result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out,
                                               nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
    }
    BrotliDecoderDestroyInstance(state);
    // Trailing bytes after a finished stream mean the entry is not what the build stored.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. "%41" becomes "A", while "%4" and "%zz" stay
        // literal.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// "/about/" becomes "about" and is tried as "/about", "/about.html", "/about/index.html" and
// finally "/index.html". `log` must hold a callable, since calling an empty std::function throws.
AssetLookup lookup_asset(const AssetTable& table, std::string_view request_path,
                         const LogSink& log) {
    std::string_view trimmed = request_path;
    // Cut before decoding, so an encoded slash at the end ("%2F") is kept.
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::string path = percent_decode(trimmed);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }

    if (auto hit = try_key(table, path)) return {std::move(hit), {}};
    const std::string fallbacks[] = {path + ".html", path + "/index.html", "index.html"};
    for (const auto& fallback : fallbacks) {
        std::string message = "asset " + path;
        message += " not found; trying ";
        message += fallback;
        log(LogLevel::debug, message);
        if (auto hit = try_key(table, fallback)) return {std::move(hit), {}};
    }
    std::string error = "asset not found: " + path;
    log(LogLevel::error, error);
    return {std::nullopt, std::move(error)};
}

}  // namespace brakmoor
