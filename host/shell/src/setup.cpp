#include "setup.h"

#include "ptt_hook/ptt_commands.h"

namespace brakmoor {
namespace {

// The hook thread reports key changes as "ptt-state" events from the main window.
class PttEventEmitter : public ptt::EventEmitter {
  public:
    explicit PttEventEmitter(EventHub& events) : events_(events) {}
    void emit_ptt_state(std::string_view state) override {
        events_.emit("ptt-state", {{"state", state}}, "main");
    }

  private:
    EventHub& events_;
};

std::optional<std::string> register_update_service(CommandRouter&, std::shared_ptr<PagePort>,
                                                   const AppDescription&) {
    return std::nullopt;
}

}  // namespace

std::optional<std::string> run_setup_step(CommandRouter& router, std::shared_ptr<PagePort> port,
                                          EventHub& events, const AppDescription& description) {
    if (auto error = register_update_service(router, std::move(port), description)) return error;
    ptt::init_ptt_state(std::make_shared<PttEventEmitter>(events));
    return std::nullopt;
}

}  // namespace brakmoor
