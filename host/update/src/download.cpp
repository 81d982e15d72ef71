#include "update/download.h"

#include "update/error.h"
#include "update/http_get.h"
#include "update/minisign.h"

namespace update {
namespace {

[[noreturn]] void download_too_large(std::uint64_t limit) {
    throw UpdateError("The update download is larger than the limit of " + std::to_string(limit) +
                      " bytes");
}

std::vector<std::uint8_t> download(const UpdaterConfig& config, const FoundUpdate& update,
                                   const DownloadEvents& events,
                                   const std::atomic<bool>& cancelled) {
    require_allowed_scheme(config, update.entry.url);
    const HttpRequest request{update.entry.url,
                              "application/octet-stream",
                              config.user_agent(),
                              update.request.headers,
                              update.request.timeout_ms,
                              update.request.proxy,
                              config.settings.dangerous_insecure_transport_protocol};
    const auto limit = config.limits.download_bytes;
    std::vector<std::uint8_t> bytes;
    const BodySink sink{[&](std::optional<std::uint64_t> length) {
                            if (length && *length > limit) download_too_large(limit);
                            if (length) bytes.reserve(*length);
                            events.started(length);
                        },
                        [&](std::span<const std::uint8_t> chunk) {
                            if (bytes.size() + chunk.size() > limit) download_too_large(limit);
                            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                            events.progress(chunk.size());
                        }};
    const long status = http_get(request, sink, cancelled);
    if (status < 200 || status > 299)
        throw UpdateError("Download request failed with status: " + std::to_string(status));
    events.finished();
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> download_verified(const UpdaterConfig& config, const FoundUpdate& update,
                                            const DownloadEvents& events,
                                            const std::atomic<bool>& cancelled) {
    auto bytes = download(config, update, events, cancelled);
    verify_update_signature(config.settings.pubkey, update.entry.signature, bytes);
    return bytes;
}

}  // namespace update
