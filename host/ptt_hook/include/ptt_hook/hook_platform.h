#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ptt_hook/key_codes.h"

namespace brakmoor::ptt {

// The keys one watch looks out for at once: the push-to-talk key and the whisper key.
inline constexpr std::size_t key_slot_count = 2;
// The virtual-key code armed in each slot, 0 for an empty slot.
using ArmedKeys = std::array<std::uint32_t, key_slot_count>;

// Whether a key is held right now, asked with the generic virtual-key codes (vk::control, vk::menu,
// vk::shift) and the two Windows keys. Only called for key events of the armed key.
class KeyStateReader {
  public:
    virtual bool is_down(std::uint32_t vk_code) const = 0;

  protected:
    ~KeyStateReader() = default;
};

// Receives every keyboard event the hook sees, on the hook thread. `message` is a Windows key
// message (msg::keydown …) and `code` the hook code; a negative code means "pass on untouched".
class KeySink {
  public:
    virtual void keyboard_proc(int code, std::uint32_t message, PhysicalKey key,
                               const KeyStateReader& keys) noexcept = 0;
    // Every mouse event, on the hook thread, while the watch includes the mouse: `message` is a
    // Windows mouse message (msg::mbuttondown …) and `mouse_data` names the X button.
    virtual void mouse_proc(int /*code*/, std::uint32_t /*message*/, std::uint32_t /*mouse_data*/,
                            const KeyStateReader& /*keys*/) noexcept {}
    // The armed keys' virtual-key codes, 0 for an empty slot; a watch that checks its own health
    // compares them with the keys' physical state.
    virtual ArmedKeys armed_keys() noexcept { return {}; }
    // Hook thread, once a newly installed watch runs and before its first event: the keys as they
    // are now. A key held across the swap of one watch for the next may have gone up while neither
    // was installed.
    virtual void watch_started(const KeyStateReader& /*keys*/) noexcept {}
    // The watch lost its source of key events and keeps trying to get it back ("lost"), or has
    // re-armed itself after finding itself deaf or cut off ("rearmed").
    virtual void hook_status(std::string_view /*status*/) noexcept {}

  protected:
    ~KeySink() = default;
};

// One system-wide keyboard watch: installed, run and removed on the "ptt-hook" thread, stopped from
// any other thread. Every event is passed on to the rest of the system; nothing is swallowed.
class HookSession {
  public:
    virtual ~HookSession() = default;
    // Hook thread: installs the watch; the error text when it cannot.
    virtual std::optional<std::string> install(KeySink& sink) = 0;
    // Hook thread: the id that post_quit addresses.
    virtual std::uint32_t current_thread_id() = 0;
    // Hook thread: delivers key events to the sink until post_quit, then removes the watch.
    virtual void run_until_quit() = 0;
    // Any thread: asks the loop of the thread `thread_id` to end. Failures are ignored.
    virtual void post_quit(std::uint32_t thread_id) = 0;
    // Before install: whether mouse buttons must be watched too. A watch that does not need the
    // mouse leaves it alone, so mouse moves cost nothing.
    virtual void watch_mouse(bool /*needed*/) {}
};

// The system's way of watching the keyboard; one session per arming.
class HookPlatform {
  public:
    virtual ~HookPlatform() = default;
    virtual std::shared_ptr<HookSession> new_session() = 0;
};

// The watch this build offers: a low-level keyboard hook on Windows, XInput2 raw events on X11,
// otherwise one whose install always fails so the page falls back to its own window.
std::shared_ptr<HookPlatform> system_hook_platform();

}  // namespace brakmoor::ptt
