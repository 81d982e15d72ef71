#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_description.h"
#include "brakmoor/command_router.h"
#include "brakmoor/event_hub.h"
#include "brakmoor/push_to_talk.h"
#include "update/bundle_layout.h"

namespace brakmoor {

// Lets the router and event hub exist before the window whose bridge carries their messages;
// messages posted while no port is attached are dropped (there is no page to receive them).
class PortRelay : public PagePort {
  public:
    void attach(std::shared_ptr<PagePort> port) {
        std::lock_guard lock(mutex_);
        port_ = std::move(port);
    }
    void post(nlohmann::json message) override {
        std::shared_ptr<PagePort> port;
        {
            std::lock_guard lock(mutex_);
            port = port_;
        }
        if (port) port->post(std::move(message));
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<PagePort> port_;
};

struct SetupOutcome {
    std::optional<std::string> error;   // what must stop the start
    std::function<void()> page_loaded;  // to call each time the app's page has loaded
};

// Runs once before the event loop: registers the update service (which disarms `ptt` before an
// installer replaces the program, and installs into `bundle` when the program runs out of a Linux
// release install) and checks that every command has its handler. `program_args` are the
// program's own arguments, handed on to an installer.
SetupOutcome run_setup_step(CommandRouter& router, std::shared_ptr<PagePort> port,
                            const AppDescription& description,
                            std::vector<std::string> program_args, PushToTalk& ptt,
                            std::optional<update::BundleInstall> bundle);

}  // namespace brakmoor
