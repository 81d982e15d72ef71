#pragma once
#include <nlohmann/json.hpp>

namespace brakmoor {

// The way back to the page. Implementations deliver messages in the order they were posted and
// may be called from any thread.
class PagePort {
  public:
    virtual ~PagePort() = default;
    virtual void post(nlohmann::json message) = 0;
};

// Calls a page-side callback registered under `callback_id`.
inline void post_callback(PagePort& port, long long callback_id, nlohmann::json payload) {
    port.post({{"kind", "callback"}, {"id", callback_id}, {"payload", std::move(payload)}});
}

}  // namespace brakmoor
