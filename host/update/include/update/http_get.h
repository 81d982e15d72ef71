#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "update/error.h"

namespace update {

// The request could not be made or was cut off: the network's fault rather than the server's.
class TransportError : public UpdateError {
  public:
    using UpdateError::UpdateError;
};

struct HttpRequest {
    std::string url;
    std::string accept;
    std::string user_agent;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<long> timeout_ms;  // whole request; nothing means only the stall guard applies
    std::string proxy;
    bool allow_plain_http = false;
};

// Receives a successful response's body. `on_start` runs once, before the first chunk, with the
// Content-Length if the server sent one. Both may throw to abort the transfer.
struct BodySink {
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    std::function<void(std::span<const std::uint8_t> chunk)> on_chunk;
};

// GETs `request.url` and streams a 2xx body into `sink` (an empty body calls neither function).
// Returns the final status; bodies of other statuses are dropped. Throws TransportError for
// network failures and rethrows what `sink` throws.
long http_get(const HttpRequest& request, const BodySink& sink, const std::atomic<bool>& cancelled);

}  // namespace update
