/*
 * Checks minisign key and signature parsing, and the verification built on it, against fixed test
 * vectors and damaged copies of them. Small builders wrap a key or signature line into a full file
 * text, which is parsed and then verified against a message. Verification checks the key id, the
 * data signature and the trusted comment's signature, and the error text shows which of them
 * stopped it. Since the built files carry a wrong global signature, the furthest any of them gets
 * is the comment check.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include "support/base64.h"
#include "update/error.h"

namespace update {
namespace {

using testing_support::base64;

// Published minisign test vectors for the message "test".
constexpr const char* key_line = "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3";
constexpr const char* legacy_line =
    "RWQf6LRCGA9i59SLOFxz6NxvASXDJeRtuZykwQepbDEGt87ig1BNpWaVWuNrm73YiIiJbq71Wi+"
    "dP9eKL8OC351vwIasSSbXxwA=";
constexpr const char* prehashed_line =
    "RUQf6LRCGA9i559r3g7V1qNyJDApGip8MfqcadIgT9CuhV3EMhHoN1mGTkUidF/"
    "z7SrlQgXdy8ofjb7bNJJylDOocrCo8KLzZwo=";
constexpr const char* trusted = "timestamp:1555779966\tfile:test";

// Takes the key line as a parameter so that a test can put a damaged one into an otherwise proper
// file.
std::string key_file(const std::string& line = key_line) {
    return "untrusted comment: minisign public key E7620F1842B4E81F\n" + line + "\n";
}

// The vectors carry only the signature line, so the files built around them get a well-formed but
// wrong global signature: the data check passes and the trusted-comment check must fail.
std::string signature_file(const std::string& line, const std::string& global) {
    return "untrusted comment: signature\n" + line + "\ntrusted comment: " + trusted + "\n" +
           global + "\n";
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Returns "" if verification passes, which no test here expects; each caller compares with the
// error of the step that should stop it.
std::string verify_error(const MinisignSignature& sig, std::string_view message,
                         const MinisignPublicKey& key = parse_minisign_public_key(key_file())) {
    try {
        verify_minisign(key, sig, bytes_of(message));
    } catch (const UpdateError& e) {
        return e.what();
    }
    return "";
}

// An Ed25519 signature is 64 bytes, so this one has the right length to be parsed and fails only
// when verified. The malformed cases use 63 bytes to fail earlier, in parsing.
const std::string zero_global = base64(std::string(64, '\0'));

TEST(Minisign, VectorSignaturesCoverTheMessageAndNothingElse) {
    for (const char* line : {legacy_line, prehashed_line}) {
        const auto sig = parse_minisign_signature(signature_file(line, zero_global));
        // This compares pointers, which is enough because the loop variable is a copy of one of
        // the two constants.
        EXPECT_EQ(sig.prehashed, line == prehashed_line);
        EXPECT_EQ(sig.trusted_comment, trusted);
        // The data signature holds, so the check gets as far as the trusted comment.
        EXPECT_EQ(verify_error(sig, "test"), "Comment signature verification failed");
        // One changed letter breaks the data signature, and that error comes before the trusted
        // comment is looked at.
        EXPECT_EQ(verify_error(sig, "Test"), "Signature verification failed");
    }
}

TEST(Minisign, KeyIdMustMatch) {
    auto key = parse_minisign_public_key(key_file());
    // Flips the lowest bit of the first stored byte. The id is printed with its last byte first,
    // so the change shows in the final pair: 1F becomes 1E.
    key.key_id[0] ^= 1;
    const auto sig = parse_minisign_signature(signature_file(legacy_line, zero_global));
    EXPECT_EQ(verify_error(sig, "test", key),
              "Signature key id E7620F1842B4E81F is different from public key E7620F1842B4E81E");
}

// The algorithm cases keep the right length, so only the two leading letters can be at fault: 2 +
// 40 = 42 bytes for a key, 2 + 72 = 74 for a signature. Cutting the signature file to 40
// characters leaves its 29-character first line and 11 characters of the next.
TEST(Minisign, MalformedFilesAreRefused) {
    struct Case {
        std::string text;
        bool is_key;
        std::string error;
    } cases[] = {
        {"", true, "Invalid encoding in minisign public key"},
        {key_line, true, "Invalid encoding in minisign public key"},
        {key_file("RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO"), true,
         "Invalid encoding in minisign public key"},
        {key_file(base64("Xd" + std::string(40, 'k'))), true,
         "Unsupported public key algorithm in minisign public key"},
        {signature_file(legacy_line, zero_global).substr(0, 40), false,
         "Invalid encoding in minisign signature"},
        {signature_file(base64("Ex" + std::string(72, 's')), zero_global), false,
         "Unsupported signature algorithm in minisign signature"},
        {signature_file(legacy_line, base64(std::string(63, 'g'))), false,
         "Invalid encoding in minisign trusted comment signature"},
        {"untrusted comment: a\n" + std::string(legacy_line) + "\nnot trusted\n" + zero_global,
         false, "Invalid encoding in minisign signature"},
    };
    for (const auto& c : cases) {
        try {
            if (c.is_key)
                parse_minisign_public_key(c.text);
            else
                parse_minisign_signature(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.what(), c.error) << c.text;
        }
    }
}

// The key and signature lines are Base64 already, so in the settings they are encoded twice. The
// last case has two good settings and must get as far as the comment check, which shows that both
// were decoded and parsed.
TEST(Minisign, UpdateSettingsAreBase64OfTheWholeFiles) {
    const auto sig = base64(signature_file(legacy_line, zero_global));
    const struct Case {
        std::string pubkey;
        std::string signature;
        std::string error;
    } cases[] = {
        {"", sig, "No update public key is configured"},
        {"not base64!", sig,
         "The update public key could not be decoded, please check that it is a valid base64 "
         "string"},
        {base64(key_file()), "c2ln*",
         "The signature could not be decoded, please check if it is a valid base64 string. The "
         "signature must be the contents of the minisign signature file, as a string."},
        {base64(key_file()), sig, "Comment signature verification failed"},
    };
    for (const auto& c : cases) {
        try {
            verify_update_signature(c.pubkey, c.signature, bytes_of("test"));
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace update
