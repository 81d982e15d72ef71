#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brakmoor::ptt {

// The running application as the hook sees it: somewhere to send "ptt-state" events.
class EventEmitter {
  public:
    virtual ~EventEmitter() = default;
    // `state` is "Pressed" or "Released"; delivered to every listener of "ptt-state".
    virtual void emit_ptt_state(std::string_view state) = 0;
    // `status` is "lost" (the key watch is cut off and retrying) or "rearmed" (it works again);
    // delivered to every listener of "ptt-hook".
    virtual void emit_ptt_hook(std::string_view /*status*/) {}
};

// Fills the process-wide PttState slot once; a later call leaves the first value in place.
void init_ptt_state(std::shared_ptr<EventEmitter> app);

// Arms the system-wide push-to-talk watch for `shortcut`. nullopt on success, else the error text.
std::optional<std::string> set_ptt_passthrough(const std::string& shortcut);

// Disarms the watch; never fails.
void clear_ptt_passthrough();

}  // namespace brakmoor::ptt
