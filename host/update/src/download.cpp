/*
 * Fetches an update package into memory and hands the bytes back only after their signature and
 * signed version have been checked. The size limit is applied twice while the body arrives, first
 * to the announced length and then to the running total. The caller's events fire from the same
 * sink callbacks, during the transfer.
 */
#include "update/download.h"

#include "update/error.h"
#include "update/http_get.h"
#include "update/minisign.h"
#include "update/signed_version.h"

namespace update {
namespace {

[[noreturn]] void download_too_large(std::uint64_t limit) {
    throw UpdateError("The update download is larger than the limit of " + std::to_string(limit) +
                      " bytes");
}

std::vector<std::uint8_t> download(const UpdaterConfig& config, const FoundUpdate& update,
                                   const DownloadEvents& events,
                                   const std::atomic<bool>& cancelled) {
    const HttpRequest request =
        update_request(config, update.entry.url, "application/octet-stream", update.request);
    const auto limit = config.limits.download_bytes;
    std::vector<std::uint8_t> bytes;
    const BodySink sink{[&](std::optional<std::uint64_t> length) {
                            // The announced length may be absent or wrong, so this check only
                            // spares a pointless transfer; the check on each chunk is the one that
                            // holds the limit.
                            if (length && *length > limit) download_too_large(limit);
                            if (length) bytes.reserve(*length);
                            events.started(length);
                        },
                        [&](std::span<const std::uint8_t> chunk) {
                            // With a limit of 100 and 90 bytes held, a chunk of 10 is accepted and
                            // one of 11 throws before it is appended.
                            if (bytes.size() + chunk.size() > limit) download_too_large(limit);
                            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                            events.progress(chunk.size());
                        }};
    const long status = http_get(request, sink, cancelled);
    if (status < 200 || status > 299)
        throw UpdateError("Download request failed with status: " + std::to_string(status));
    // Marks the end of the transfer, not of the checks: verification comes later and can still
    // throw.
    events.finished();
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> download_verified(const UpdaterConfig& config, const FoundUpdate& update,
                                            const DownloadEvents& events,
                                            const std::atomic<bool>& cancelled) {
    auto bytes = download(config, update, events, cancelled);
    const auto trusted_comment =
        verify_update_signature(config.settings.pubkey, update.entry.signature, bytes);
    // A valid signature alone would let an old release pass as a new one.
    require_signed_version(trusted_comment, update.version);
    return bytes;
}

}  // namespace update
