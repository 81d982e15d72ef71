#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "brakmoor/page_port.h"

namespace brakmoor {

// Listeners the page registered, and delivery of host events to them. Safe to emit from any
// thread; emissions reach the page in the order they were made.
class EventHub {
  public:
    explicit EventHub(std::shared_ptr<PagePort> port) : port_(std::move(port)) {}

    // `target_label` empty means any source. Returns the event id used to unlisten.
    long long listen(std::string event, std::string target_label, long long handler_id);
    void unlisten(const std::string& event, long long event_id);

    // Delivers to every listener of `event` (optionally only those listening to `source_label`).
    void emit(const std::string& event, const nlohmann::json& payload,
              const std::string& source_label = "");

  private:
    struct Listener {
        std::string event;
        std::string target_label;
        long long handler_id;
        long long event_id;
    };
    std::shared_ptr<PagePort> port_;
    std::mutex mutex_;
    std::vector<Listener> listeners_;
    long long next_event_id_ = 1;
};

}  // namespace brakmoor
