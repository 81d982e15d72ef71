#pragma once
#include <optional>
#include <string>

namespace brakmoor {

// The keys the system-wide watch looks out for, each reported by its own event.
enum class WatchedKey { push_to_talk, whisper };

// The system-wide key watch as the commands and the shell use it. The shell owns the one real
// watch and hands it to whoever arms or disarms it; tests hand in a recording one.
class PushToTalk {
  public:
    virtual ~PushToTalk() = default;
    // Arms the watch for `shortcut` as `key`: nullopt when armed, else the error text for the page.
    virtual std::optional<std::string> arm(WatchedKey key, const std::string& shortcut) = 0;
    // Disarms `key`; never fails, and is harmless when it is not armed.
    virtual void disarm(WatchedKey key) = 0;
    // Disarms every key: nothing is watched afterwards.
    virtual void disarm_all() = 0;
};

}  // namespace brakmoor
