#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace update {

using KeyId = std::array<std::uint8_t, 8>;

// The key line of a minisign public-key file: "Ed", key id, Ed25519 key.
struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

// A minisign signature file: the signature over the data ("Ed") or over its BLAKE2b-512 digest
// ("ED"), and the global signature binding the trusted comment to it.
struct MinisignSignature {
    bool prehashed = false;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// Both parsers take the files' text and throw UpdateError naming what is wrong.
MinisignPublicKey parse_minisign_public_key(std::string_view file_text);
MinisignSignature parse_minisign_signature(std::string_view file_text);

// Throws UpdateError unless `signature` was made by `key` for exactly `data`.
void verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                     std::span<const std::uint8_t> data);

// What an update carries: the configured key and the manifest's signature, each the Base64 of the
// whole minisign file. Returns the signature's trusted comment, which only now can be relied on.
// Throws UpdateError on any failure.
std::string verify_update_signature(std::string_view pubkey_base64,
                                    std::string_view signature_base64,
                                    std::span<const std::uint8_t> data);

}  // namespace update
