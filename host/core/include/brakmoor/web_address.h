#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace brakmoor {

// The parts of an "http:" or "https:" address that decide where it leads. The scheme is lower
// case; the host keeps its brackets when it is an IPv6 literal.
struct WebAddress {
    std::string scheme;
    bool has_user_info = false;
    std::string host;
    std::optional<std::string> port;
};

// Splits an absolute http(s) address; nothing when the scheme is another one or there is no
// "//" authority. The host is returned as written: check it with is_valid_host.
std::optional<WebAddress> split_web_address(std::string_view url);

// A DNS name (letters, digits, inner hyphens; labels of 1 to 63 characters, at most 253 in all;
// non-ASCII bytes for internationalised names), a dotted IPv4 address, or a bracketed IPv6 one.
bool is_valid_host(std::string_view host);

// Decimal 0 to 65535.
bool is_valid_port(std::string_view port);

// "localhost", 127.0.0.0/8 or [::1]: the machine itself.
bool is_loopback_host(std::string_view host);

// True when the text holds a control character, a space or a backslash, which browsers and URL
// parsers do not agree on.
bool has_ambiguous_characters(std::string_view url);

}  // namespace brakmoor
