#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "ptt_hook/hook_platform.h"
#include "ptt_hook/poisonable_mutex.h"
#include "ptt_hook/ptt_commands.h"
#include "ptt_hook/shortcut.h"

namespace brakmoor::ptt {

// The keys the one watch reports, each with its own events: "ptt-state" and "whisper-state".
enum class KeySlot : std::uint8_t { push_to_talk = 0, whisper = 1 };

using SlotTargets = std::array<std::optional<PttShortcut>, key_slot_count>;

// What the host knows about the watch; every field is guarded by the state lock.
struct PttState {
    std::shared_ptr<EventEmitter> app;
    std::optional<std::uint32_t> hook_thread_id;
    SlotTargets targets;  // by KeySlot; none: that slot is not armed
    std::optional<std::thread> hook_thread;
    std::shared_ptr<HookSession> hook_session;  // the watch that hook_thread runs
};

// Push-to-talk and whisper pass-through: one system-wide key watch at a time, installed while
// either slot is armed, turns each armed key's presses and releases into that slot's events.
// Arming or disarming one slot replaces the watch (it has to know before install whether to watch
// the mouse) but keeps the other slot's key and held press. The process keeps one controller in
// its slot; tests make more.
class PttController final : public KeySink {
  public:
    PttController(std::shared_ptr<EventEmitter> app, std::shared_ptr<HookPlatform> platform);
    ~PttController();
    PttController(const PttController&) = delete;
    PttController& operator=(const PttController&) = delete;

    // nullopt when armed, else the error text for the page. The whisper slot refuses the
    // push-to-talk key; arming push-to-talk with the whisper key empties the whisper slot.
    std::optional<std::string> arm(KeySlot slot, const std::string& shortcut);
    // Empties one slot; the watch stays for the other slot's key if it is armed. Harmless when the
    // slot is empty.
    void disarm(KeySlot slot);
    std::optional<std::string> set_ptt_passthrough(const std::string& shortcut) {
        return arm(KeySlot::push_to_talk, shortcut);
    }
    // Disarms both slots; when it returns the watch is removed and its thread has ended.
    void stop_hook();

    void keyboard_proc(int code, std::uint32_t message, PhysicalKey key,
                       const KeyStateReader& keys) noexcept override;
    void mouse_proc(int code, std::uint32_t message, std::uint32_t mouse_data,
                    const KeyStateReader& keys) noexcept override;
    ArmedKeys armed_keys() noexcept override;
    void watch_started(const KeyStateReader& keys) noexcept override;
    void hook_status(std::string_view status) noexcept override;

    // Read-outs for diagnostics and tests.
    std::optional<std::uint32_t> hook_thread_id();
    std::optional<PttShortcut> target(KeySlot slot = KeySlot::push_to_talk);

  private:
    using HookReport = std::variant<std::uint32_t, std::string>;  // thread id, or why it failed

    std::optional<std::string> replace_serialised(KeySlot slot,
                                                  const std::optional<PttShortcut>& target);
    void remove_watch_serialised(KeySlot slot, bool whisper_yields);
    void stop_hook_serialised();
    std::optional<std::string> start_hook_thread(PoisonableMutex::Guard& locked);
    void hook_thread_main(std::shared_ptr<HookSession> session, std::promise<HookReport> report);
    void key_changed(std::size_t slot, const PttShortcut& target, bool down,
                     const KeyStateReader& keys) noexcept;
    void update_mouse_armed();
    SlotTargets copy_targets() noexcept;
    void emit_state(std::size_t slot, std::string_view state) noexcept;

    std::shared_ptr<HookPlatform> platform_;
    // Serialises arming and disarming against each other, so that a stop that waits for the old
    // thread outside the state lock is never overtaken by a new arming. The hook thread never takes
    // it, so waiting for that thread while holding it cannot deadlock.
    std::mutex command_lock_;
    PoisonableMutex state_lock_;
    PttState state_;
    // Per slot: true from "Pressed" until "Released" or the next arming or disarming of that slot;
    // changed only by exchange.
    std::array<std::atomic<bool>, key_slot_count> pressed_{};
    // Whether an armed key is a mouse button: lets mouse events leave before taking the lock.
    std::atomic<bool> mouse_armed_{false};
};

}  // namespace brakmoor::ptt
