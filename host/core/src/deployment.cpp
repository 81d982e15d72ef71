/*
 * Reads the deployment JSON into a Deployment and checks the updater's endpoints and headers
 * before returning it. JSON errors of every kind are caught in parse_deployment and rethrown as
 * runtime_error with a common prefix; failed checks throw the same type. The two refusal functions
 * return the reason as text, or nullopt when the input is accepted, so they can also be used
 * without exceptions.
 */
#include "brakmoor/deployment.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "brakmoor/web_address.h"

namespace brakmoor {
namespace {

// A missing key gives an empty list. An item that is not a string throws a JSON exception, which
// parse_deployment turns into its own error.
std::vector<std::string> string_list(const nlohmann::json& parent, const char* key) {
    std::vector<std::string> out;
    if (!parent.contains(key)) return out;
    for (const auto& item : parent.at(key)) out.push_back(item.get<std::string>());
    return out;
}

// The defaults apply only when a key is absent. A key with the wrong type, or an updater that is
// not an object, throws instead.
UpdaterSettings read_updater(const nlohmann::json& u) {
    UpdaterSettings s;
    s.endpoints = string_list(u, "endpoints");
    s.dangerous_insecure_transport_protocol = u.value("dangerousInsecureTransportProtocol", false);
    s.pubkey = u.value("pubkey", std::string{});
    s.install_mode = u.value("installMode", std::string{"passive"});
    if (u.contains("headers")) {
        for (const auto& [name, value] : u.at("headers").items())
            s.headers.emplace_back(name, value.get<std::string>());
    }
    s.proxy = u.value("proxy", std::string{});
    s.allow_downgrades = u.value("allowDowngrades", false);
    return s;
}

// Stops at the first refusal. The endpoint is put in front of its reason, while header reasons
// already name the header.
void require_valid(const UpdaterSettings& s) {
    for (const auto& endpoint : s.endpoints) {
        if (auto refusal =
                update_address_refusal(endpoint, s.dangerous_insecure_transport_protocol))
            throw std::runtime_error("invalid deployment settings: " + endpoint + ": " + *refusal);
    }
    for (const auto& [name, value] : s.headers) {
        if (auto refusal = update_header_refusal(name, value))
            throw std::runtime_error("invalid deployment settings: " + *refusal);
    }
}

// Takes an unsigned char because isalnum must not be given a negative value, which a plain char
// above 0x7f could become.
bool is_token_char(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

Deployment parse_deployment(std::string_view json_text) {
    Deployment d;
    try {
        const auto doc = nlohmann::json::parse(json_text);
        // The two base addresses are required: at() throws when one is missing. connectSrc and
        // updater may be left out.
        d.api_base_url = doc.at("apiBaseUrl").get<std::string>();
        d.site_base_url = doc.at("siteBaseUrl").get<std::string>();
        d.connect_src = string_list(doc, "connectSrc");
        if (doc.contains("updater")) d.updater = read_updater(doc.at("updater"));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("invalid deployment settings: ") + e.what());
    }
    // Runs once the whole updater block is read, since the endpoint check depends on the
    // insecure-transport flag.
    require_valid(d.updater);
    return d;
}

// Accepts https for every host. Plain http passes only with the flag set and a loopback host; with
// the flag set and another host, the refusal adds the sentence about this machine.
std::optional<std::string> update_address_refusal(std::string_view url,
                                                  bool insecure_transport_allowed) {
    const auto address = split_web_address(url);
    if (address && address->scheme == "https") return std::nullopt;
    const std::string secure_only =
        "The configured updater endpoint must use a secure protocol like `https`.";
    // split_web_address yields only http or https, so an address that gets past this line is plain
    // http.
    if (!insecure_transport_allowed || !address) return secure_only;
    if (!is_loopback_host(address->host))
        return secure_only + " Plain `http` is allowed only for this machine (localhost).";
    return std::nullopt;
}

// The empty name needs its own test, because all_of is true for an empty range.
std::optional<std::string> update_header_refusal(std::string_view name, std::string_view value) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return is_token_char(static_cast<unsigned char>(c));
        }))
        return "the update request header name `" + std::string(name) + "` is not a valid name";
    // The length 3 is needed to include the NUL; without it the view would end before that
    // character. A line break in the value would end the header line and begin another.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return "the update request header `" + std::string(name) +
               "` has a line break or NUL in its value";
    return std::nullopt;
}

}  // namespace brakmoor
