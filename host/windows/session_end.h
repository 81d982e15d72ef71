#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace brakmoor {

// Windows ends a session (log-off, shut-down, restart, an installer's restart manager) by asking
// every top-level window with WM_QUERYENDSESSION and then telling it with WM_ENDSESSION; once the
// answers are in, the process may be ended at any moment. This watch is a hidden top-level window
// on a thread of its own (a message-only window would not be asked): it lets the session end, runs
// `on_end` once when the session really ends, and holds back its WM_ENDSESSION answer until
// `finished()` or until `bound` has passed, so that the program can quit in order first.
class SessionEndWatch {
  public:
    SessionEndWatch(std::function<void()> on_end, std::chrono::milliseconds bound);
    ~SessionEndWatch();
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

    // Any thread: the program has quit; an ending session may go on.
    void finished();
    // The hidden window; null when it could not be made (the watch then does nothing).
    HWND window() const { return window_; }

  private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void run(std::promise<HWND>* created);
    void session_ends();

    std::function<void()> on_end_;
    std::chrono::milliseconds bound_;
    std::atomic<bool> ran_{false};
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    HWND window_ = nullptr;
    std::thread thread_;
};

}  // namespace brakmoor
