#pragma once
#include <optional>
#include <string>

#include "brakmoor/event_hub.h"
#include "brakmoor/push_to_talk.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor {

// The program's one system-wide key watch, for the push-to-talk key and the whisper key. Their
// changes reach the main window as "ptt-state" and "whisper-state" events and the watch's own
// health as "ptt-hook" events. Created by the shell before anything that arms or disarms it, and
// handed to those by reference.
class PttWatch final : public PushToTalk {
  public:
    explicit PttWatch(EventHub& events);

    std::optional<std::string> arm(WatchedKey key, const std::string& shortcut) override;
    void disarm(WatchedKey key) override;
    void disarm_all() override;

  private:
    ptt::PttController controller_;
};

}  // namespace brakmoor
