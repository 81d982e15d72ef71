#pragma once
#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brakmoor/deployment.h"
#include "update/http_get.h"
#include "update/manifest.h"
#include "update/target.h"

namespace update {

// What the page may pass along with a check or a download. Headers, proxy and downgrades are the
// program's own settings (brakmoor::UpdaterSettings), out of the page's reach.
struct RequestOptions {
    std::optional<long> timeout_ms;
};

struct CheckOptions {
    RequestOptions request;
    std::optional<std::string> target;  // a manifest key that replaces the build's own keys
};

// Caps that keep a hostile or broken server from making the host hold unbounded data.
struct UpdateLimits {
    std::uint64_t manifest_bytes = 1024ull * 1024;
    std::uint64_t download_bytes = 256ull * 1024 * 1024;
};

struct UpdaterConfig {
    brakmoor::UpdaterSettings settings;
    std::string current_version;
    UpdateTarget target = build_target();
    UpdateLimits limits;

    std::string user_agent() const { return "brakmoor-updater/" + current_version; }
};

// A newer release the page may download: what it is shown and where the bytes are.
struct FoundUpdate {
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    nlohmann::json raw_json;
    PlatformEntry entry;
    RequestOptions request;
};

// Asks the endpoints in order; nothing when the offered release is not newer. Throws UpdateError.
std::optional<FoundUpdate> check_for_update(const UpdaterConfig& config,
                                            const CheckOptions& options,
                                            const std::atomic<bool>& cancelled);

// Refuses plain-HTTP addresses unless the deployment allows them (and then only to this machine).
void require_allowed_scheme(const UpdaterConfig& config, const std::string& url);

// A request to `url` with the configured headers and proxy; throws UpdateError for an address or
// a header the settings do not allow.
HttpRequest update_request(const UpdaterConfig& config, const std::string& url, std::string accept,
                           const RequestOptions& options);

}  // namespace update
