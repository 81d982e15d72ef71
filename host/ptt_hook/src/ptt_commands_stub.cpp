#include <mutex>

#include "ptt_hook/ptt_commands.h"

// Placeholder until the keyboard hook lands: the slot exists, arming reports that it cannot watch.
namespace brakmoor::ptt {
namespace {
std::once_flag slot_once;
std::shared_ptr<EventEmitter> slot;
}  // namespace

void init_ptt_state(std::shared_ptr<EventEmitter> app) {
    std::call_once(slot_once, [&] { slot = std::move(app); });
}

std::optional<std::string> set_ptt_passthrough(const std::string&) {
    if (!slot) return "ptt hook not initialized";
    return "push-to-talk hook is not available on this system";
}

void clear_ptt_passthrough() {}

}  // namespace brakmoor::ptt
