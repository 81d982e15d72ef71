#pragma once
#include <optional>
#include <string>

#include "brakmoor/event_hub.h"
#include "brakmoor/push_to_talk.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor {

// The program's one system-wide push-to-talk watch. Key changes reach the main window as
// "ptt-state" events and the watch's own health as "ptt-hook" events. Created by the shell before
// anything that arms or disarms it, and handed to those by reference.
class PttWatch final : public PushToTalk {
  public:
    explicit PttWatch(EventHub& events);

    std::optional<std::string> arm(const std::string& shortcut) override;
    void disarm() override;

  private:
    ptt::PttController controller_;
};

}  // namespace brakmoor
