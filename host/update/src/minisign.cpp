/*
 * Checks data against a minisign signature and returns the signed comment that came with it. Key
 * and signature arrive as Base64 of whole minisign text files, whose inner lines are Base64 again,
 * so decoding happens twice. After the key ids are matched, libsodium verifies two Ed25519
 * signatures: one over the data or its hash, and one that ties the trusted comment to the first.
 * The comment is returned only when both hold; a mismatch or malformed input throws UpdateError.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "update/error.h"

namespace update {
namespace {

// Strict standard Base64 (with padding); nothing when the text is not that.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Three bytes for each four characters, plus three spare: 56 characters reserve 56 / 4 * 3 + 3
    // = 45 bytes, of which a 42-byte key line uses 42. The resize below cuts the rest.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are set to be ignored, so a blank or line break stops the decoder. Because
    // `end` is passed, libsodium reports where it stopped instead of failing, and the comparison
    // with the end of the text is what refuses leftovers.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// Splits into lines, accepting "\n" and "\r\n" endings; a final line without ending counts.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// The blank after the colon is part of both prefixes, so a line without it is refused.
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The exact size check is what lets the parsers index and copy fixed ranges without checks of
// their own.
std::vector<std::uint8_t> decode_line(std::string_view line, std::size_t size, const char* what) {
    auto bytes = base64_decode(line);
    if (!bytes || bytes->size() != size)
        throw UpdateError(std::string("Invalid encoding in minisign ") + what);
    return *bytes;
}

std::string key_id_text(const KeyId& id) {
    // minisign prints key ids as the little-endian 64-bit number they are.
    std::string text;
    // Two hex digits and the terminating zero.
    char digits[3];
    // Starts from the last byte, the most significant: an id stored as 01 followed by seven zero
    // bytes prints as 0000000000000001.
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        std::snprintf(digits, sizeof digits, "%02X", *it);
        text += digits;
    }
    return text;
}

void ensure_sodium() {
    // sodium_init returns 1 when it has already run, so calling this before each verification is
    // fine; only a negative result is a failure.
    if (sodium_init() < 0) throw UpdateError("the signature library could not be initialised");
}

}  // namespace

MinisignPublicKey parse_minisign_public_key(std::string_view file_text) {
    const auto lines = lines_of(file_text);
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix))
        throw UpdateError("Invalid encoding in minisign public key");
    // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key. Further lines in
    // the file are ignored.
    const auto bytes = decode_line(lines[1], 42, "public key");
    if (bytes[0] != 'E' || bytes[1] != 'd')
        throw UpdateError("Unsupported public key algorithm in minisign public key");
    MinisignPublicKey key;
    std::copy_n(bytes.begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes.begin() + 10, 32, key.key.begin());
    return key;
}

MinisignSignature parse_minisign_signature(std::string_view file_text) {
    const auto lines = lines_of(file_text);
    // The four lines are the untrusted comment, the signature, the trusted comment and the
    // signature over that comment. Of the untrusted one only the prefix is checked, and its text
    // is not kept.
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix))
        throw UpdateError("Invalid encoding in minisign signature");
    // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    const auto bytes = decode_line(lines[1], 74, "signature");
    MinisignSignature sig;
    // "ED" marks a signature over a hash of the data, "Ed" one over the data itself; anything else
    // is refused.
    if (bytes[0] == 'E' && bytes[1] == 'D')
        sig.prehashed = true;
    else if (bytes[0] != 'E' || bytes[1] != 'd')
        throw UpdateError("Unsupported signature algorithm in minisign signature");
    std::copy_n(bytes.begin() + 2, 8, sig.key_id.begin());
    std::copy_n(bytes.begin() + 10, 64, sig.signature.begin());
    // Kept without prefix or line ending, since exactly these bytes are covered by the second
    // signature.
    sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    const auto global = decode_line(lines[3], 64, "trusted comment signature");
    std::copy(global.begin(), global.end(), sig.global_signature.begin());
    return sig;
}

void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                     std::span<const std::uint8_t> data) {
    ensure_sodium();
    // Key ids are plain labels and prove nothing; comparing them gives a clearer message than a
    // failed signature check would.
    if (key.key_id != signature.key_id)
        throw UpdateError("Signature key id " + key_id_text(signature.key_id) +
                          " is different from public key " + key_id_text(key.key_id));
    // Declared outside the branch because `message` may point into it until the check below is
    // done. The maximum size is 64 bytes, the BLAKE2b-512 hash minisign uses.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const std::uint8_t> message = data;
    if (signature.prehashed) {
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        message = digest;
    }
    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                    key.key.data()) != 0)
        throw UpdateError("Signature verification failed");
    // The second signature covers the 64 signature bytes followed by the comment, so a comment
    // cannot be moved to another signature.
    std::vector<std::uint8_t> global_message(signature.signature.begin(),
                                             signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                    global_message.size(), key.key.data()) != 0)
        throw UpdateError("Comment signature verification failed");
}

std::string verify_update_signature(std::string_view pubkey_base64,
                                    std::string_view signature_base64,
                                    std::span<const std::uint8_t> data) {
    // Caught first to give a plainer message than a parsing error would.
    if (pubkey_base64.empty()) throw UpdateError("No update public key is configured");
    const auto key_file = base64_decode(pubkey_base64);
    if (!key_file)
        throw UpdateError(
            "The update public key could not be decoded, please check that it is "
            "a valid base64 string");
    const auto signature_file = base64_decode(signature_base64);
    if (!signature_file)
        throw UpdateError(
            "The signature could not be decoded, please check if it is a valid "
            "base64 string. The signature must be the contents of the minisign "
            "signature file, as a string.");
    // The views borrow from the decoded vectors, which live until this function returns; the
    // parsed key and signature hold their own copies.
    const auto as_text = [](const std::vector<std::uint8_t>& b) {
        return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
    };
    auto signature = parse_minisign_signature(as_text(*signature_file));
    verify_minisign(parse_minisign_public_key(as_text(*key_file)), signature, data);
    return std::move(signature.trusted_comment);
}

}  // namespace update
