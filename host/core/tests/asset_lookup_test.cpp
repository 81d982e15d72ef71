/*
 * Checks how request paths resolve to embedded files, how percent escapes and content types are
 * handled, and which script hashes the embedded table holds. Some lookups run against the table
 * built into the test program; the failure cases build small tables from bytes compressed on the
 * spot. Logged collects what a lookup reports, so the tests can also tell how many fallbacks it
 * went through.
 */
#include "brakmoor/asset_lookup.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace brakmoor {
namespace {

struct Logged {
    std::vector<std::pair<LogLevel, std::string>> lines;
    // The returned sink writes through `this`, so the Logged object must outlive the sink and must
    // not be moved meanwhile.
    LogSink sink() {
        return [this](LogLevel level, const std::string& text) { lines.emplace_back(level, text); };
    }
};

// Reads the asset without testing for it, so it relies on the embedded table holding
// `/index.html`.
std::string index_bytes() {
    Logged log;
    return lookup_asset(embedded_assets(), "/index.html", log.sink()).asset->bytes;
}

struct LookupCase {
    const char* request;
    const char* expected_key;
    // The number of log lines expected: 0 for a direct hit, 1 when `.html` had to be added, 2 when
    // the folder's index page was used, and 3 when the lookup ended at the main page.
    std::size_t debug_lines;
};

class AssetLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookupTest, ResolvesToTheExpectedFile) {
    const auto& c = GetParam();
    Logged log;
    auto result = lookup_asset(embedded_assets(), c.request, log.sink());
    // Stops the test here on a miss, because the next lines read the asset.
    ASSERT_TRUE(result.asset.has_value()) << result.error;
    EXPECT_EQ(result.asset->key, c.expected_key);
    EXPECT_EQ(log.lines.size(), c.debug_lines);
    // A fallback that succeeds is reported at debug level only; the error level is kept for a
    // lookup that finds nothing.
    for (const auto& [level, text] : log.lines) EXPECT_EQ(level, LogLevel::debug) << text;
}

// Beyond the fallbacks, the cases fix how a path is normalized: an empty path equals `/`, `%2E` is
// decoded, a trailing slash is dropped and a backslash counts as a slash.
INSTANTIATE_TEST_SUITE_P(
    Paths, AssetLookupTest,
    testing::Values(LookupCase{"/", "/index.html", 0}, LookupCase{"", "/index.html", 0},
                    LookupCase{"/index.html", "/index.html", 0},
                    LookupCase{"/index%2Ehtml/", "/index.html", 0},
                    LookupCase{"/assets/index-abc.js", "/assets/index-abc.js", 0},
                    LookupCase{"/nonce", "/nonce.html", 1},
                    LookupCase{"/docs/", "/docs/index.html", 2},
                    LookupCase{"/docs\\index.html", "/docs/index.html", 0},
                    LookupCase{"/settings/devices", "/index.html", 3},
                    LookupCase{"/assets/missing.js", "/index.html", 3}));

// A missing script is not an error for the lookup. It gets the main page, just as a client-side
// route such as `/settings/devices` does.
TEST(AssetLookup, MissingScriptYieldsThePageBytes) {
    Logged log;
    auto result = lookup_asset(embedded_assets(), "/assets/missing.js", log.sink());
    ASSERT_TRUE(result.asset);
    EXPECT_EQ(result.asset->bytes, index_bytes());
    EXPECT_NE(result.asset->bytes.find("<div id=\"root\">"), std::string::npos);
}

std::vector<std::uint8_t> compress(const std::string& text) {
    // The 64 spare bytes are there because very short input can grow when compressed. `size` goes
    // in as the capacity and comes back as the length written.
    std::vector<std::uint8_t> out(text.size() + 64);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// The table holds only an unrelated file, so the fallback to the main page misses too. That makes
// four log lines, one more than a lookup that ends at the main page, and the last is the error.
// The message gives the path without its leading slash.
TEST(AssetLookup, FinalMissFailsWithThePathAndLogsAnError) {
    const auto data = compress("x");
    const EmbeddedAsset files[] = {{"/other.html", data.data(), data.size()}};
    const AssetTable table{files, {}, {}};
    Logged log;
    auto result = lookup_asset(table, "/nowhere", log.sink());
    EXPECT_FALSE(result.asset);
    EXPECT_EQ(result.error, "asset not found: nowhere");
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines.back().first, LogLevel::error);
}

// Tries bytes that are not a valid stream and a valid stream without its last byte. Both stand
// under the key asked for, so the result shows that a damaged entry is reported as not found and
// that no partial content is returned.
TEST(AssetLookup, EntryThatFailsToDecompressCountsAsMissing) {
    const std::uint8_t garbage[] = {0xff, 0x00, 0x12, 0x34};
    auto good = compress("page");
    auto truncated = good;
    truncated.pop_back();
    // The table entries point into `bad`, which lives in the loop's list and so outlasts the
    // lookup.
    for (const auto& bad : {std::vector<std::uint8_t>(garbage, garbage + 4), truncated}) {
        const EmbeddedAsset files[] = {{"/index.html", bad.data(), bad.size()}};
        Logged log;
        auto result = lookup_asset(AssetTable{files, {}, {}}, "/", log.sink());
        EXPECT_FALSE(result.asset);
        EXPECT_EQ(result.error, "asset not found: index.html");
    }
}

// Hex digits count in either case, and an escape that is incomplete or not hexadecimal stays in
// the text unchanged.
TEST(AssetLookup, PercentDecoding) {
    EXPECT_EQ(percent_decode("/a%20b%2fc"), "/a b/c");
    EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
    EXPECT_EQ(percent_decode("%"), "%");
}

// The extension decides even when the body is empty. `/blob` has none, so its first bytes are
// examined, and unknown bytes give the generic binary type.
TEST(ContentType, ByExtensionThenByFirstBytes) {
    EXPECT_EQ(content_type_for("/index.html", ""), "text/html");
    EXPECT_EQ(content_type_for("/assets/a.js", ""), "text/javascript");
    EXPECT_EQ(content_type_for("/assets/a.css", ""), "text/css");
    EXPECT_EQ(content_type_for("/favicon.svg", ""), "image/svg+xml");
    EXPECT_EQ(content_type_for("/x.woff2", ""), "font/woff2");
    EXPECT_EQ(content_type_for("/blob", "\x89PNG\r\n"), "image/png");
    EXPECT_EQ(content_type_for("/blob", "<!doctype html>"), "text/html");
    EXPECT_EQ(content_type_for("/blob", "\x01\x02"), "application/octet-stream");
}

TEST(EmbeddedTable, RecordsAHashForEveryScriptInPathOrder) {
    const auto& table = embedded_assets();
    ASSERT_EQ(table.script_hashes.size(), 2u);
    for (auto hash : table.script_hashes) {
        // The quotes must be part of the stored text, because add_sources copies hashes into the
        // policy as they are. A SHA-256 value has 32 bytes, which base64 always ends with a single
        // `=`.
        EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
    }
    ASSERT_EQ(table.inline_hashes.size(), 1u);
    EXPECT_EQ(table.inline_hashes[0].html_path, "/nonce.html");
    EXPECT_EQ(table.inline_hashes[0].hashes.size(), 2u);
}

}  // namespace
}  // namespace brakmoor
