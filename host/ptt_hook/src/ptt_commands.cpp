#include "ptt_hook/ptt_commands.h"

#include <mutex>

#include "ptt_hook/ptt_controller.h"

namespace brakmoor::ptt {
namespace {

std::once_flag slot_once;
// Never destroyed: the end of the process removes a watch that is still armed, and joining the hook
// thread from a static destructor would race with the process shutting down.
PttController* slot = nullptr;

}  // namespace

void init_ptt_state(std::shared_ptr<EventEmitter> app) {
    std::call_once(slot_once,
                   [&] { slot = new PttController(std::move(app), system_hook_platform()); });
}

std::optional<std::string> set_ptt_passthrough(const std::string& shortcut) {
    if (!slot) return "ptt hook not initialized";
    return slot->set_ptt_passthrough(shortcut);
}

void clear_ptt_passthrough() {
    if (slot) slot->stop_hook();
}

}  // namespace brakmoor::ptt
