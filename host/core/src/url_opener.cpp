/*
 * Decides whether an address may be handed to the default browser, returning nullopt if so and the
 * refusal text otherwise. The checks run from general to specific: length, characters, scheme, and
 * for web addresses user info, host and port.
 */
#include "brakmoor/url_opener.h"

#include <algorithm>
#include <cctype>

#include "brakmoor/web_address.h"

namespace brakmoor {
namespace {

// Only the address is lowered, so the prefix must be given in lower case: `HTTPS:` matches
// `https:`. The size test comes first because equal reads as many characters from the address as
// the prefix has.
bool starts_with_scheme(std::string_view url, std::string_view prefix) {
    return url.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string refused(std::string_view url, std::string_view reason = {}) {
    std::string text = "Not allowed to open url " + std::string(url);
    if (!reason.empty()) text += ": " + std::string(reason);
    return text;
}

std::optional<std::string> web_address_refusal(std::string_view url) {
    const auto address = split_web_address(url);
    if (!address) return refused(url);
    // Never echo credentials back: the refusal may end up in a log or on screen.
    if (address->has_user_info) return "Not allowed to open url with a user name or password";
    if (!is_valid_host(address->host))
        return refused(url, "`" + address->host + "` is not a valid host");
    // A missing port is fine, but a colon with nothing behind it gives an empty port, which is
    // refused.
    if (address->port && !is_valid_port(*address->port))
        return refused(url, "`" + *address->port + "` is not a valid port");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> open_url_refusal(std::string_view url) {
    // Tested first, and the text leaves the address out, so an oversized input is not copied into
    // the message.
    if (url.size() > max_openable_url_length)
        return "Not allowed to open url longer than " + std::to_string(max_openable_url_length) +
               " characters";
    // Comes before the scheme tests so that it also covers mailto and tel, which get no further
    // check.
    if (has_ambiguous_characters(url))
        return refused(url, "spaces, control characters and backslashes are not allowed");
    if (starts_with_scheme(url, "mailto:") || starts_with_scheme(url, "tel:")) return std::nullopt;
    if (starts_with_scheme(url, "http://") || starts_with_scheme(url, "https://"))
        return web_address_refusal(url);
    return refused(url);
}

}  // namespace brakmoor
