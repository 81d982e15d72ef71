#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "brakmoor/page_port.h"

namespace brakmoor {

// Settles one invocation exactly once: the first resolve or reject wins, later ones are ignored.
// Copies share the outcome, so a command may hand it to a worker thread.
class Responder {
  public:
    Responder(std::shared_ptr<PagePort> port, long long request_id)
        : state_(std::make_shared<State>(std::move(port), request_id)) {}

    void resolve(nlohmann::json value) const {
        if (!state_->settled.exchange(true))
            state_->port->post({{"kind", "result"},
                                {"id", state_->request_id},
                                {"ok", true},
                                {"value", std::move(value)}});
    }
    void reject(std::string error) const {
        if (!state_->settled.exchange(true))
            state_->port->post({{"kind", "result"},
                                {"id", state_->request_id},
                                {"ok", false},
                                {"error", std::move(error)}});
    }

  private:
    struct State {
        State(std::shared_ptr<PagePort> p, long long id) : port(std::move(p)), request_id(id) {}
        std::shared_ptr<PagePort> port;
        long long request_id;
        std::atomic<bool> settled{false};
    };
    std::shared_ptr<State> state_;
};

}  // namespace brakmoor
