#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brakmoor/deployment.h"

namespace brakmoor {

// Placeholder words an HTML file may carry where each occurrence needs a fresh nonce.
inline constexpr std::string_view script_nonce_placeholder = "__BRAKMOOR_SCRIPT_NONCE__";
inline constexpr std::string_view style_nonce_placeholder = "__BRAKMOOR_STYLE_NONCE__";

using Directives = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The policy text of the application, with the deployment's connect-src addresses.
std::string build_policy_text(const Deployment& deployment);

Directives parse_policy(std::string_view policy_text);
std::string serialize_policy(const Directives& directives);

struct HtmlWithPolicy {
    std::string html;    // nonce placeholders replaced
    std::string policy;  // the Content-Security-Policy value for this response
};

using NonceSource = std::function<std::string()>;

// Adds the script hashes (and a nonce per placeholder occurrence) to the policy for one HTML file.
HtmlWithPolicy apply_policy(std::string_view policy_text, std::span<const std::string_view> hashes,
                            std::string html, const NonceSource& next_nonce);

// For engines that cannot send a header on a custom-scheme reply: the same policy as the first
// element of <head>, where the browser honours it for everything that follows.
std::string insert_policy_meta(std::string html, std::string_view policy);

}  // namespace brakmoor
