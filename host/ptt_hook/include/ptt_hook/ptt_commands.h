#pragma once
#include <memory>
#include <string_view>

namespace brakmoor::ptt {

// The running application as the hook sees it: somewhere to send "ptt-state" and "whisper-state"
// events.
class EventEmitter {
  public:
    virtual ~EventEmitter() = default;
    // `state` is "Pressed" or "Released"; delivered to every listener of "ptt-state".
    virtual void emit_ptt_state(std::string_view state) = 0;
    // The same for the whisper key; delivered to every listener of "whisper-state".
    virtual void emit_whisper_state(std::string_view /*state*/) {}
    // `status` is "lost" (the key watch is cut off and retrying) or "rearmed" (it works again);
    // delivered to every listener of "ptt-hook".
    virtual void emit_ptt_hook(std::string_view /*status*/) {}
};

}  // namespace brakmoor::ptt
