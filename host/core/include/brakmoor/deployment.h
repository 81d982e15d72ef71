#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brakmoor {

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    // Plain "http:" for the updater, and then only to this machine: the local development stack.
    bool dangerous_insecure_transport_protocol = false;
    std::string pubkey;
    std::string install_mode = "passive";
    // Request settings of the program itself; the page cannot change them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string proxy;
    // Whether an older release may replace the running one (for rolling back a bad release).
    bool allow_downgrades = false;
};

// Build-time deployment settings, read from the same file the web build reads.
struct Deployment {
    std::string api_base_url;
    std::string site_base_url;
    std::vector<std::string> connect_src;
    UpdaterSettings updater;
};

// Throws std::runtime_error naming the member when the text is not a valid deployment file, or
// when its update settings break the rules below.
Deployment parse_deployment(std::string_view json_text);

// The deployment this executable was built with.
const Deployment& built_in_deployment();

// Update addresses use HTTPS. Plain HTTP is accepted only with the insecure setting and only for
// the machine itself (localhost, 127.0.0.0/8, [::1]), which is what the local stack serves.
// Returns the refusal text, or nothing when the address may be used.
std::optional<std::string> update_address_refusal(std::string_view url,
                                                  bool insecure_transport_allowed);

// A header the updater sends: a token name, and a value without CR, LF or NUL, so that nothing
// can be smuggled into the request. Returns the refusal text, or nothing.
std::optional<std::string> update_header_refusal(std::string_view name, std::string_view value);

}  // namespace brakmoor
