// Any text in place of a minisign signature (and of a public key): parsing and verifying refuse
// it with an UpdateError and never accept the message under the fixed test key.
#include <cstdlib>
#include <string_view>

#include "update/error.h"
#include "update/minisign.h"

namespace {

// Base64 of a minisign public-key file holding the published test key.
constexpr std::string_view test_key_setting =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRTc2MjBGMTg0MkI0RTgxRgpSV1FmNkxSQ0dBOWk1"
    "M21sWWVjTzRJelQ1MVRHUHB2V3VjTlNDaDFDQk0wUVRhTG43M1k3R0ZPMwo=";

std::span<const std::uint8_t> message() {
    static constexpr std::uint8_t bytes[] = {'f', 'u', 'z', 'z'};
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        update::parse_minisign_public_key(text);
    } catch (const update::UpdateError&) {
    }
    try {
        const auto signature = update::parse_minisign_signature(text);
        update::verify_minisign(update::parse_minisign_public_key(
                                    "untrusted comment: k\n"
                                    "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\n"),
                                signature, message());
        std::abort();  // a forged signature was accepted
    } catch (const update::UpdateError&) {
    }
    try {
        update::verify_update_signature(test_key_setting, text, message());
        std::abort();
    } catch (const update::UpdateError&) {
    }
    return 0;
}
