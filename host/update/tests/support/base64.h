/*
 * Encodes raw bytes as standard, padded Base64 text for the tests, using libsodium.
 */
#pragma once
#include <sodium.h>

#include <string>
#include <string_view>

namespace update::testing_support {

inline std::string base64(std::string_view bytes) {
    // The length macro counts a closing NUL: 3 input bytes reserve 5 characters here, and 4 remain
    // after the resize.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

}  // namespace update::testing_support
