/*
 * Feeds scripted or generated key events to a KeySink and records what comes back. send() queues
 * events and blocks; the session's run_until_quit() takes them one by one, sets the fake keyboard
 * to the keys held with each, calls the sink and reports the event done, which lets send() return
 * once none is pending. One mutex guards the queue, the counters and the quit requests, and one
 * condition variable signals their changes.
 */
#include "fake_platform.h"

#include <algorithm>
#include <chrono>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace brakmoor::ptt::testing {
namespace {

std::string current_thread_name() {
#ifdef _WIN32
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR wide = nullptr;
    if (!get || FAILED(get(GetCurrentThread(), &wide))) return "(unknown)";
    std::string name;
    for (PWSTR c = wide; *c; ++c) name.push_back(static_cast<char>(*c));
    LocalFree(wide);
    return name;
#else
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
#endif
}

}  // namespace

bool FakeKeyboard::is_down(std::uint32_t vk_code) const {
    std::lock_guard lock(mutex_);
    // A generic modifier is answered from its two sides alone, so held sets must use the side
    // codes.
    auto held = [this](std::uint32_t code) { return held_.count(code) > 0; };
    switch (vk_code) {
        case vk::control:
            return held(vk::lcontrol) || held(vk::rcontrol);
        case vk::menu:
            return held(vk::lmenu) || held(vk::rmenu);
        case vk::shift:
            return held(vk::lshift) || held(vk::rshift);
        default:
            return held(vk_code);
    }
}

void FakeKeyboard::set_held(std::set<std::uint32_t> held) {
    std::lock_guard lock(mutex_);
    held_ = std::move(held);
}

std::optional<std::string> FakeSession::install(KeySink& sink) {
    if (platform_.install_throws) throw std::runtime_error("install blew up");
    if (platform_.install_error) return platform_.install_error;
    sink_ = &sink;
    // Called before the mutex is taken, so the callback may use the platform's own methods without
    // locking it twice.
    if (platform_.on_install) platform_.on_install();
    std::lock_guard lock(platform_.mutex_);
    thread_id_ = platform_.next_thread_id_++;
    platform_.watch_started(this, current_thread_name());
    return std::nullopt;
}

std::uint32_t FakeSession::current_thread_id() { return thread_id_; }

void FakeSession::run_until_quit() {
    KeyEvent event;
    bool quit = false;
    platform_.keyboard_.set_held(platform_.held_at_start);
    sink_->watch_started(platform_.keyboard_);
    // The comma runs next_event() and then tests the quit it filled in; its return value is not
    // used.
    while (platform_.next_event(this, event, quit), !quit) {
        platform_.keyboard_.set_held(event.held);
        if (event.message >= msg::mousemove && event.message <= msg::xbuttonup)
            sink_->mouse_proc(event.code, event.message, event.mouse_data, platform_.keyboard_);
        else
            sink_->keyboard_proc(event.code, event.message, event.key, platform_.keyboard_);
        platform_.event_done();
    }
    platform_.watch_ended(this);
}

void FakeSession::post_quit(std::uint32_t thread_id) { platform_.quit(thread_id); }

std::shared_ptr<HookSession> FakePlatform::new_session() {
    if (new_session_throws) throw std::runtime_error("no session");
    std::lock_guard lock(mutex_);
    ++created_;
    return std::make_shared<FakeSession>(*this);
}

// The caller must hold mutex_: install() does, and locking again here would deadlock.
void FakePlatform::watch_started(FakeSession* session, std::string thread_name) {
    running_ = session;
    storm_events_ = 0;
    last_thread_name_ = std::move(thread_name);
    most_at_once_ = std::max(most_at_once_, ++installed_now_);
}

void FakePlatform::watch_ended(FakeSession* session) {
    std::lock_guard lock(mutex_);
    // Cleared only if no newer watch has taken the place.
    if (running_ == session) running_ = nullptr;
    --installed_now_;
    changed_.notify_all();
}

bool FakePlatform::next_event(FakeSession* session, KeyEvent& event, bool& quit) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return quit_requests_.count(session->current_thread_id()) || !queue_.empty() || storm;
    });
    // Quit comes first, so a watch ends even when a storm never lets the events run out.
    quit = quit_requests_.count(session->current_thread_id()) > 0;
    if (quit) return false;
    if (!queue_.empty()) {
        event = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }
    // A storm: the armed key going down and up, with and without a modifier, over and over.
    static thread_local unsigned tick = 0;
    // Counting from 1 on each thread, odd ticks are key-downs and even ones key-ups. Shift is held
    // at ticks 1, 8, 9, 16 and so on: tick 1 presses with Shift, tick 2 releases without it, and
    // ticks 3 to 7 come without it too.
    ++tick;
    event = KeyEvent{0, (tick & 1) ? msg::keydown : msg::keyup, storm_key, {}};
    if (tick % 8 < 2) event.held = {vk::lshift};
    ++pending_;
    ++storm_events_;
    return true;
}

void FakePlatform::event_done() {
    std::lock_guard lock(mutex_);
    --pending_;
    changed_.notify_all();
}

void FakePlatform::wait_for_storm(int count) {
    std::unique_lock lock(mutex_);
    // storm_events_ counts the events handed out and pending_ those not yet handled. For a count
    // of 10, 11 handed out with 1 pending is enough. With no running watch the wait ends at once.
    changed_.wait(lock, [&] { return storm_events_ >= count + pending_ || !running_; });
}

void FakePlatform::quit(std::uint32_t thread_id) {
    std::lock_guard lock(mutex_);
    // The request stays in the set, so one posted before the watch starts waiting is not lost; ids
    // are never reused, so it cannot end a later watch.
    quit_requests_.insert(thread_id);
    changed_.notify_all();
}

void FakePlatform::send(const std::vector<KeyEvent>& events) {
    std::unique_lock lock(mutex_);
    if (!running_) return;
    for (const auto& event : events) queue_.push_back(event);
    pending_ += static_cast<int>(events.size());
    changed_.notify_all();
    // The second condition keeps the sender from hanging when the watch ends with events
    // unhandled.
    changed_.wait(lock, [&] { return pending_ == 0 || !running_; });
}

int FakePlatform::sessions_created() {
    std::lock_guard lock(mutex_);
    return created_;
}
int FakePlatform::watches_installed_now() {
    std::lock_guard lock(mutex_);
    return installed_now_;
}
int FakePlatform::most_watches_at_once() {
    std::lock_guard lock(mutex_);
    return most_at_once_;
}
std::string FakePlatform::last_thread_name() {
    std::lock_guard lock(mutex_);
    return last_thread_name_;
}

void RecordingEmitter::emit_ptt_state(std::string_view state) {
    if (fail) throw std::runtime_error("page gone");
    std::lock_guard lock(mutex_);
    states_.emplace_back(state);
    recorded_.notify_all();
}

void RecordingEmitter::emit_whisper_state(std::string_view state) {
    if (fail) throw std::runtime_error("page gone");
    std::lock_guard lock(mutex_);
    states_.push_back("whisper " + std::string(state));
    recorded_.notify_all();
}

// Not affected by fail, unlike the two state emissions.
void RecordingEmitter::emit_ptt_hook(std::string_view status) {
    std::lock_guard lock(mutex_);
    states_.push_back("ptt-hook " + std::string(status));
    recorded_.notify_all();
}

bool RecordingEmitter::wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // take() empties the record, so the count is of states recorded since the last take.
    return recorded_.wait_for(lock, std::chrono::seconds(20),
                              [&] { return states_.size() >= count; });
}

std::vector<std::string> RecordingEmitter::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(states_, {});
}

void RecordingEmitter::mark(const std::string& marker) {
    std::lock_guard lock(mutex_);
    states_.push_back(marker);
}

}  // namespace brakmoor::ptt::testing
