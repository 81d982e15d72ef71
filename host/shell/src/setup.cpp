#include "setup.h"

#include <exception>

#include "ptt_hook/ptt_commands.h"
#include "update/updater_commands.h"

namespace brakmoor {
namespace {

// The hook thread reports key changes as "ptt-state" events from the main window, and the watch's
// own health as "ptt-hook" events.
class PttEventEmitter : public ptt::EventEmitter {
  public:
    explicit PttEventEmitter(EventHub& events) : events_(events) {}
    void emit_ptt_state(std::string_view state) override {
        events_.emit("ptt-state", {{"state", state}}, "main");
    }
    // The key watch lost its source of keys ("lost") or re-armed itself ("rearmed").
    void emit_ptt_hook(std::string_view status) override {
        events_.emit("ptt-hook", {{"status", status}}, "main");
    }

  private:
    EventHub& events_;
};

std::optional<std::string> register_update_service(CommandRouter& router,
                                                   std::shared_ptr<PagePort> port,
                                                   const AppDescription& description,
                                                   std::vector<std::string> program_args) {
    UpdaterHostOptions options;
    options.program_args = std::move(program_args);
    // The installer replaces the program: leave no system-wide key watch behind.
    options.exit_cleanup = [] { ptt::clear_ptt_passthrough(); };
    try {
        register_updater_commands(router, std::move(port), description.deployment.updater,
                                  std::move(options));
    } catch (const std::exception& e) {
        return std::string("failed to set up the update service: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> run_setup_step(CommandRouter& router, std::shared_ptr<PagePort> port,
                                          EventHub& events, const AppDescription& description,
                                          std::vector<std::string> program_args) {
    if (auto error =
            register_update_service(router, std::move(port), description, std::move(program_args)))
        return error;
    ptt::init_ptt_state(std::make_shared<PttEventEmitter>(events));
    return std::nullopt;
}

}  // namespace brakmoor
