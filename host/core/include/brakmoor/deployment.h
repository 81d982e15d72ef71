#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace brakmoor {

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    bool dangerous_insecure_transport_protocol = false;
    std::string pubkey;
    std::string install_mode = "passive";
};

// Build-time deployment settings, read from the same file the web build reads.
struct Deployment {
    std::string api_base_url;
    std::string site_base_url;
    std::vector<std::string> connect_src;
    UpdaterSettings updater;
};

// Throws std::runtime_error naming the member when the text is not a valid deployment file.
Deployment parse_deployment(std::string_view json_text);

// The deployment this executable was built with.
const Deployment& built_in_deployment();

}  // namespace brakmoor
