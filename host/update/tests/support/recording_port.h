#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "brakmoor/page_port.h"

namespace update::testing_support {

// Collects what the host sends to the page; results may arrive from the updater's worker.
class RecordingPort : public brakmoor::PagePort {
  public:
    void post(nlohmann::json message) override {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
        }
        changed_.notify_all();
    }

    // The settled result of request `id`; a null json if it never comes (a hung worker).
    nlohmann::json wait_result(long long id) {
        std::unique_lock lock(mutex_);
        nlohmann::json found;
        changed_.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const auto& m : messages_)
                if (m["kind"] == "result" && m["id"] == id) found = m;
            return !found.is_null();
        });
        return found;
    }

    // The messages of one page channel, in their order.
    std::vector<nlohmann::json> channel(long long id) {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> out;
        for (const auto& m : messages_)
            if (m["kind"] == "callback" && m["id"] == id) out.push_back(m["payload"]["message"]);
        return out;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<nlohmann::json> messages_;
};

}  // namespace update::testing_support
