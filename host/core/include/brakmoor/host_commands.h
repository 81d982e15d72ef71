#pragma once
#include <memory>
#include <string>

#include "brakmoor/command_router.h"
#include "brakmoor/event_hub.h"
#include "brakmoor/push_to_talk.h"

namespace brakmoor {

// What only the desktop shell can do for a command.
class ShellServices {
  public:
    virtual ~ShellServices() = default;
    // False when the system's opener could not be started.
    virtual bool open_in_browser(const std::string& url) = 0;
    virtual void restart_process() = 0;
    virtual void exit_process(int code) = 0;
};

// Registers the host's push-to-talk commands (on the watch `ptt`) and the shell services the client
// calls. `events`, `shell` and `ptt` must outlive the router's handlers.
void register_host_commands(CommandRouter& router, EventHub& events, ShellServices& shell,
                            PushToTalk& ptt);

}  // namespace brakmoor
