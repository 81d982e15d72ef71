#pragma once
#include <atomic>
#include <memory>
#include <optional>

#include "brakmoor/page_port.h"

namespace brakmoor {

// An ordered stream of messages to one page-side channel. Every message carries its index so the
// page can restore the order whatever the transport does.
class PageChannel {
  public:
    PageChannel(std::shared_ptr<PagePort> port, long long channel_id)
        : port_(std::move(port)), id_(channel_id) {}

    // A channel argument arrives as {"__channel": id}; anything else is not a channel.
    static std::optional<long long> id_from_argument(const nlohmann::json& value) {
        if (!value.is_object() || !value.contains("__channel")) return std::nullopt;
        const auto& id = value.at("__channel");
        if (!id.is_number_integer()) return std::nullopt;
        return id.get<long long>();
    }

    void send(nlohmann::json message) {
        post_callback(*port_, id_, {{"index", next_index_++}, {"message", std::move(message)}});
    }

  private:
    std::shared_ptr<PagePort> port_;
    long long id_;
    std::atomic<long long> next_index_{0};
};

}  // namespace brakmoor
