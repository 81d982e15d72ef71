#include "brakmoor/deployment.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace brakmoor {
namespace {

std::vector<std::string> string_list(const nlohmann::json& parent, const char* key) {
    std::vector<std::string> out;
    if (!parent.contains(key)) return out;
    for (const auto& item : parent.at(key)) out.push_back(item.get<std::string>());
    return out;
}

}  // namespace

Deployment parse_deployment(std::string_view json_text) {
    try {
        const auto doc = nlohmann::json::parse(json_text);
        Deployment d;
        d.api_base_url = doc.at("apiBaseUrl").get<std::string>();
        d.site_base_url = doc.at("siteBaseUrl").get<std::string>();
        d.connect_src = string_list(doc, "connectSrc");
        if (doc.contains("updater")) {
            const auto& u = doc.at("updater");
            d.updater.endpoints = string_list(u, "endpoints");
            d.updater.dangerous_insecure_transport_protocol =
                u.value("dangerousInsecureTransportProtocol", false);
            d.updater.pubkey = u.value("pubkey", std::string{});
            d.updater.install_mode = u.value("installMode", std::string{"passive"});
        }
        return d;
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("invalid deployment settings: ") + e.what());
    }
}

}  // namespace brakmoor
