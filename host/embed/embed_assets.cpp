// Build tool: turns the web build folder into the compiled-in asset table. Every file is stored as
// one Brotli stream; every ".js" file's SHA-256 and every HTML file's inline scripts are recorded
// as CSP hash sources.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string path;
    std::string plain;
    std::string packed;
};

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string brotli(const std::string& plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 64, '\0');
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::string sha256_source(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

// The bodies of <script> elements without a src attribute.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> scripts;
    std::size_t pos = 0;
    while ((pos = html.find("<script", pos)) != std::string::npos) {
        auto tag_end = html.find('>', pos);
        if (tag_end == std::string::npos) break;
        auto close = html.find("</script>", tag_end);
        if (close == std::string::npos) break;
        const std::string tag = html.substr(pos, tag_end - pos);
        if (tag.find(" src=") == std::string::npos)
            scripts.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        pos = close;
    }
    return scripts;
}

std::string c_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void write_bytes(std::ostream& out, const std::string& name, const std::string& bytes) {
    out << "alignas(16) const std::uint8_t " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) out << "\n";
        out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    if (bytes.empty()) out << "0";
    out << "\n};\n";
}

std::vector<Entry> collect(const fs::path& dist) {
    std::vector<Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        Entry e;
        // Appended rather than "/" + relative: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
        e.path = "/";
        e.path += fs::relative(item.path(), dist).generic_string();
        e.plain = read_file(item.path());
        e.packed = brotli(e.plain);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

void write_table(std::ostream& out, const std::vector<Entry>& entries) {
    out << "// Generated from the web build; do not edit.\n"
           "#include \"brakmoor/asset_table.h\"\n\nnamespace brakmoor {\nnamespace {\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        write_bytes(out, "data_" + std::to_string(i), entries[i].packed);

    out << "const EmbeddedAsset files[] = {\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out << "    {" << c_string(entries[i].path) << ", data_" << i << ", "
            << entries[i].packed.size() << "},\n";
    out << "};\n";

    out << "const std::string_view script_hashes[] = {\n";
    for (const auto& e : entries)
        if (e.path.ends_with(".js")) out << "    " << c_string(sha256_source(e.plain)) << ",\n";
    out << "    \"\"};\n";

    std::vector<std::pair<std::string, std::vector<std::string>>> inline_sets;
    for (const auto& e : entries) {
        if (!e.path.ends_with(".html")) continue;
        std::vector<std::string> hashes;
        for (const auto& script : inline_scripts(e.plain)) hashes.push_back(sha256_source(script));
        if (!hashes.empty()) inline_sets.emplace_back(e.path, hashes);
    }
    for (std::size_t i = 0; i < inline_sets.size(); ++i) {
        out << "const std::string_view inline_" << i << "[] = {";
        for (const auto& h : inline_sets[i].second) out << c_string(h) << ", ";
        out << "};\n";
    }
    out << "const InlineScriptHashes inline_hashes[] = {\n";
    for (std::size_t i = 0; i < inline_sets.size(); ++i)
        out << "    {" << c_string(inline_sets[i].first) << ", inline_" << i << "},\n";
    out << "    {\"\", {}}};\n";

    const auto js_count = std::count_if(entries.begin(), entries.end(),
                                        [](const Entry& e) { return e.path.ends_with(".js"); });
    out << "}  // namespace\n\nconst AssetTable& embedded_assets() {\n"
        << "    static const AssetTable table{files, {script_hashes, " << js_count << "}, "
        << "{inline_hashes, " << inline_sets.size() << "}};\n"
        << "    return table;\n}\n\n}  // namespace brakmoor\n";
}

// Leaves an identical table untouched, so that a web build with the same output (new file times,
// same bytes) recompiles and relinks nothing: ninja sees the output's unchanged time.
void write_if_changed(const fs::path& path, const std::string& text) {
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            std::ostringstream current;
            current << old.rdbuf();
            if (current.str() == text) return;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_assets <web build folder> <output.cpp>\n";
        return 2;
    }
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
        const fs::path dist = argv[1];
        if (!fs::exists(dist / "index.html"))
            throw std::runtime_error("no index.html in " + dist.string() +
                                     " (build the web client first)");
        const auto entries = collect(dist);
        std::ostringstream table;
        write_table(table, entries);
        write_if_changed(argv[2], table.str());
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
