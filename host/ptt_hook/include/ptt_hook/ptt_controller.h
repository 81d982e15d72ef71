#pragma once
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

// What the host knows about the watch; every field is guarded by the state lock.
struct PttState {
    std::shared_ptr<EventEmitter> app;
    std::optional<std::uint32_t> hook_thread_id;
    std::optional<PttShortcut> target;  // none: nothing is armed
    std::optional<std::thread> hook_thread;
    std::shared_ptr<HookSession> hook_session;  // the watch that hook_thread runs
};

// Push-to-talk pass-through: arms one system-wide key watch at a time and turns the armed key's
// presses and releases into "ptt-state" events. The process keeps one in its slot; tests make more.
class PttController final : public KeySink {
  public:
    PttController(std::shared_ptr<EventEmitter> app, std::shared_ptr<HookPlatform> platform);
    ~PttController();
    PttController(const PttController&) = delete;
    PttController& operator=(const PttController&) = delete;

    // nullopt when armed, else the error text for the page.
    std::optional<std::string> set_ptt_passthrough(const std::string& shortcut);
    // Disarms; when it returns the watch is removed and its thread has ended.
    void stop_hook();

    void keyboard_proc(int code, std::uint32_t message, PhysicalKey key,
                       const KeyStateReader& keys) noexcept override;
    void mouse_proc(int code, std::uint32_t message, std::uint32_t mouse_data,
                    const KeyStateReader& keys) noexcept override;
    std::uint32_t armed_key() noexcept override;
    void hook_status(std::string_view status) noexcept override;

    // Read-outs for diagnostics and tests.
    std::optional<std::uint32_t> hook_thread_id();
    std::optional<PttShortcut> target();

  private:
    using HookReport = std::variant<std::uint32_t, std::string>;  // thread id, or why it failed

    void stop_hook_serialised();
    std::optional<std::string> start_hook_thread(PoisonableMutex::Guard& locked);
    void hook_thread_main(std::shared_ptr<HookSession> session, std::promise<HookReport> report);
    std::optional<PttShortcut> copy_target() noexcept;
    void emit_ptt_state(std::string_view state) noexcept;

    std::shared_ptr<HookPlatform> platform_;
    // Serialises arming and disarming against each other, so that a stop that waits for the old
    // thread outside the state lock is never overtaken by a new arming. The hook thread never takes
    // it, so waiting for that thread while holding it cannot deadlock.
    std::mutex command_lock_;
    PoisonableMutex state_lock_;
    PttState state_;
    // True from "Pressed" until "Released" or the next arming or disarming; changed only by
    // exchange.
    std::atomic<bool> ptt_pressed_{false};
    // Whether the armed key is a mouse button: lets mouse events leave before taking the lock.
    std::atomic<bool> mouse_armed_{false};
};

}  // namespace brakmoor::ptt
