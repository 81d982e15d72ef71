#pragma once
#include <optional>
#include <string>

namespace brakmoor {

// The system-wide push-to-talk watch as the commands and the shell use it. The shell owns the one
// real watch and hands it to whoever arms or disarms it; tests hand in a recording one.
class PushToTalk {
  public:
    virtual ~PushToTalk() = default;
    // Arms the watch for `shortcut`: nullopt when armed, else the error text for the page.
    virtual std::optional<std::string> arm(const std::string& shortcut) = 0;
    // Disarms; never fails, and is harmless when nothing is armed.
    virtual void disarm() = 0;
};

}  // namespace brakmoor
