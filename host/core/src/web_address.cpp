/*
 * Splits http and https addresses into their parts and checks hosts and ports by their written
 * form. split_web_address copies host and port without judging them, so callers pass them on to
 * the validity or loopback checks themselves. Nothing here resolves a name or opens a connection.
 */
#include "brakmoor/web_address.h"

#include <algorithm>
#include <cctype>

namespace brakmoor {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Bytes from 0x80 up are accepted undecoded, so names written in UTF-8 pass.
bool is_label_char(unsigned char c) { return std::isalnum(c) || c == '-' || c >= 0x80; }

bool is_valid_label(std::string_view label) {
    // 63 bytes is the DNS limit for one label. The empty test also protects front() and back()
    // below.
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return is_label_char(static_cast<unsigned char>(c)); });
}

bool is_valid_dns_name(std::string_view host) {
    // `a.b.` is checked as `a.b`. Only one dot is dropped: `.` becomes empty and is refused, and
    // `a..` still ends in an empty label.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // the root, written out
    if (host.empty() || host.size() > 253) return false;
    for (std::size_t start = 0;;) {
        const auto dot = host.find('.', start);
        // Without a further dot the length is far too large, and substr cuts it to what is left.
        // For `ab.c` the labels are `ab` from 0 and `c` from 3.
        if (!is_valid_label(host.substr(start, dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Checks the brackets, the permitted characters and that a colon is present; it does not count
// groups. The shortest text that passes on length is `[::]`.
bool is_valid_ipv6_literal(std::string_view host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    const auto inner = host.substr(1, host.size() - 2);
    return inner.find(':') != std::string_view::npos &&
           std::all_of(inner.begin(), inner.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
           });
}

}  // namespace

// Returns nullopt unless the text starts with http or https, in any case, followed by a colon and
// two slashes. An authority `u:p@Host:80` gives host `Host`, port `80` and the user-info mark;
// only the scheme is lowered.
std::optional<WebAddress> split_web_address(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    WebAddress address;
    address.scheme = lower(url.substr(0, colon));
    if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
    auto rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    // The authority is cut off before the search for `@`, so one in the path or query does not
    // count as user info. Without a delimiter the whole rest is taken.
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    // Takes the last `@`, so that everything before it is user info and only the text behind it
    // can become the host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        address.has_user_info = true;
        authority.remove_prefix(at + 1);
    }
    // The port follows the last colon, unless that colon is inside an IPv6 literal.
    const auto port_colon = authority.rfind(':');
    // In `[::1]:80` the last colon is at 5 and the bracket at 4, so the port is `80`. In `[::1]`
    // the last colon is at 2, inside the literal, and there is no port.
    const auto bracket = authority.rfind(']');
    if (port_colon != std::string_view::npos &&
        (bracket == std::string_view::npos || port_colon > bracket)) {
        // A trailing colon sets the port to an empty string, which differs from no port at all.
        address.port = std::string(authority.substr(port_colon + 1));
        authority = authority.substr(0, port_colon);
    }
    address.host = std::string(authority);
    return address;
}

bool is_valid_host(std::string_view host) {
    if (host.starts_with('[')) return is_valid_ipv6_literal(host);
    return is_valid_dns_name(host);  // dotted IPv4 addresses are valid names as well
}

bool is_valid_port(std::string_view port) {
    // Five digits at most keep the conversion below within range: 99999 converts and is then
    // refused by the comparison.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    return std::stoul(std::string(port)) <= 65535;
}

bool is_loopback_host(std::string_view host) {
    const std::string name = lower(host);
    if (name == "localhost" || name == "localhost." || name == "[::1]") return true;
    if (!name.starts_with("127.")) return false;
    int parts = 0;
    for (std::size_t start = 0;; ++parts) {
        const auto dot = name.find('.', start);
        const auto part = std::string_view(name).substr(start, dot - start);
        // is_valid_port serves here as a test for a non-empty run of digits, and it must come
        // before stoi, which throws on other text.
        if (part.size() > 3 || !is_valid_port(part) || std::stoi(std::string(part)) > 255)
            return false;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 3;
}

bool has_ambiguous_characters(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Covers the space and all control characters, including DEL. The backslash is listed
        // because browsers read it as a slash in web addresses, which would move the end of the
        // host.
        return u <= 0x20 || u == 0x7f || c == '\\';
    });
}

}  // namespace brakmoor
