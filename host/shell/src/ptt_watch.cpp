#include "ptt_watch.h"

#include <memory>

namespace brakmoor {
namespace {

// The hook thread reports key changes as "ptt-state" and "whisper-state" events from the main
// window, and the watch's own health as "ptt-hook" events.
class PttEventEmitter : public ptt::EventEmitter {
  public:
    explicit PttEventEmitter(EventHub& events) : events_(events) {}
    void emit_ptt_state(std::string_view state) override {
        events_.emit("ptt-state", {{"state", state}}, "main");
    }
    void emit_whisper_state(std::string_view state) override {
        events_.emit("whisper-state", {{"state", state}}, "main");
    }
    // The key watch lost its source of keys ("lost") or re-armed itself ("rearmed").
    void emit_ptt_hook(std::string_view status) override {
        events_.emit("ptt-hook", {{"status", status}}, "main");
    }

  private:
    EventHub& events_;
};

ptt::KeySlot slot_of(WatchedKey key) {
    return key == WatchedKey::whisper ? ptt::KeySlot::whisper : ptt::KeySlot::push_to_talk;
}

}  // namespace

PttWatch::PttWatch(EventHub& events)
    : controller_(std::make_shared<PttEventEmitter>(events), ptt::system_hook_platform()) {}

std::optional<std::string> PttWatch::arm(WatchedKey key, const std::string& shortcut) {
    return controller_.arm(slot_of(key), shortcut);
}

void PttWatch::disarm(WatchedKey key) { controller_.disarm(slot_of(key)); }

void PttWatch::disarm_all() { controller_.stop_hook(); }

}  // namespace brakmoor
