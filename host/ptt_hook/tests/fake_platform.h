#pragma once
// Stand-ins for the operating system's keyboard watch and for the page, for tests of the state
// machine: key events are delivered on the real "ptt-hook" thread, like the system would.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ptt_hook/hook_platform.h"
#include "ptt_hook/key_codes.h"
#include "ptt_hook/ptt_commands.h"

namespace brakmoor::ptt::testing {

// Keys held on the fake keyboard, by their side-specific codes (vk::lcontrol, vk::rwin, …).
class FakeKeyboard final : public KeyStateReader {
  public:
    bool is_down(std::uint32_t vk_code) const override;
    void set_held(std::set<std::uint32_t> held);

  private:
    mutable std::mutex mutex_;
    std::set<std::uint32_t> held_;
};

struct KeyEvent {
    int code = 0;
    std::uint32_t message = msg::keydown;
    PhysicalKey key;
    std::set<std::uint32_t> held;  // keys held while this event arrives
    // For a mouse message (msg::mousemove and up): which X button, as the mouse hook reports it.
    std::uint32_t mouse_data = 0;
};

constexpr std::uint32_t key_r = 0x52;
constexpr std::uint32_t key_f = 0x46;

// A key going down or up with `held` (the key itself included where it counts) held meanwhile.
inline KeyEvent down(PhysicalKey key, std::set<std::uint32_t> held = {}) {
    return {0, msg::keydown, key, std::move(held)};
}
inline KeyEvent up(PhysicalKey key, std::set<std::uint32_t> held = {}) {
    return {0, msg::keyup, key, std::move(held)};
}

class FakePlatform;

class FakeSession final : public HookSession {
  public:
    explicit FakeSession(FakePlatform& platform) : platform_(platform) {}
    std::optional<std::string> install(KeySink& sink) override;
    std::uint32_t current_thread_id() override;
    void run_until_quit() override;
    void post_quit(std::uint32_t thread_id) override;

  private:
    FakePlatform& platform_;
    KeySink* sink_ = nullptr;
    std::uint32_t thread_id_ = 0;
};

class FakePlatform final : public HookPlatform {
  public:
    std::shared_ptr<HookSession> new_session() override;

    // Delivers events through the installed watch and waits until it has handled them; without a
    // running watch they go nowhere, as on a real system.
    void send(const std::vector<KeyEvent>& events);

    // What the next arming meets.
    std::optional<std::string> install_error;
    bool install_throws = false;
    bool new_session_throws = false;
    // While set, a running watch sees a never-ending stream of key events.
    std::atomic<bool> storm{false};
    std::uint32_t storm_key = 0;
    // Runs on the new hook thread as its watch is installed, before the arming is reported.
    std::function<void()> on_install;
    // The keys held when a watch starts running, before its first event.
    std::set<std::uint32_t> held_at_start;

    // Waits until the running watch has handled `count` storm events since it was installed.
    void wait_for_storm(int count);

    // Read-outs.
    int sessions_created();
    int watches_installed_now();
    int most_watches_at_once();
    std::string last_thread_name();

  private:
    friend class FakeSession;
    void watch_started(FakeSession* session, std::string thread_name);
    void watch_ended(FakeSession* session);
    bool next_event(FakeSession* session, KeyEvent& event, bool& quit);
    void event_done();
    void quit(std::uint32_t thread_id);

    std::mutex mutex_;
    std::condition_variable changed_;
    FakeKeyboard keyboard_;
    std::deque<KeyEvent> queue_;
    std::set<std::uint32_t> quit_requests_;
    FakeSession* running_ = nullptr;
    int pending_ = 0;
    int storm_events_ = 0;  // handled by the running watch
    int created_ = 0;
    int installed_now_ = 0;
    int most_at_once_ = 0;
    std::uint32_t next_thread_id_ = 100;
    std::string last_thread_name_;
};

// Records "ptt-state" payloads in order, "whisper-state" payloads as "whisper <state>" and
// "ptt-hook" statuses as "ptt-hook <status>"; can be told to fail every key state emission.
class RecordingEmitter final : public EventEmitter {
  public:
    void emit_ptt_state(std::string_view state) override;
    void emit_whisper_state(std::string_view state) override;
    void emit_ptt_hook(std::string_view status) override;
    std::vector<std::string> take();
    void mark(const std::string& marker);
    // Waits until `count` states are recorded; false when none came for a long while (a hang guard,
    // not a timing check).
    bool wait_for(std::size_t count);
    std::atomic<bool> fail{false};

  private:
    std::mutex mutex_;
    std::condition_variable recorded_;
    std::vector<std::string> states_;
};

}  // namespace brakmoor::ptt::testing
