/*
 * Turns the end of a Windows session into one callback with a bounded wait. The constructor starts
 * a thread and blocks until it hands back its window; from then on the message loop there feeds
 * window_proc, which finds its watch through the window's user data. The callback runs on that
 * same thread, which then waits for done_, set by finished().
 */
#include "session_end.h"

#include <exception>

namespace brakmoor {
namespace {

constexpr wchar_t window_class[] = L"BrakmoorSessionEndWatch";

bool register_class_once() {
    static const bool registered = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof description;
        description.lpfnWndProc = DefWindowProcW;  // replaced per window, see run()
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = window_class;
        return RegisterClassExW(&description) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

SessionEndWatch::SessionEndWatch(std::function<void()> on_end, std::chrono::milliseconds bound)
    : on_end_(std::move(on_end)), bound_(bound) {
    std::promise<HWND> created;
    auto window = created.get_future();
    thread_ = std::thread([this, &created] { run(&created); });
    window_ = window.get();
}

// finished() comes first because the window thread may be waiting in session_ends and could not
// handle WM_CLOSE. The close is posted since only the creating thread may destroy the window;
// WM_DESTROY then ends the loop.
SessionEndWatch::~SessionEndWatch() {
    finished();
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
}

void SessionEndWatch::finished() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    done_changed_.notify_all();
}

void SessionEndWatch::run(std::promise<HWND>* created) {
    HWND window = nullptr;
    if (register_class_once()) {
        // Never shown; WS_EX_TOOLWINDOW keeps it off the task bar and Alt+Tab all the same.
        window = CreateWindowExW(WS_EX_TOOLWINDOW, window_class, L"Brakmoor voice", WS_POPUP, 0, 0,
                                 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    if (window) {
        // The pointer is stored before the procedure is swapped, so window_proc finds its watch
        // from its first message on.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&window_proc));
    }
    created->set_value(window);  // `created` is gone after this
    if (!window) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

LRESULT CALLBACK SessionEndWatch::window_proc(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    auto* watch = reinterpret_cast<SessionEndWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;  // nothing here is worth keeping the user's machine from ending its
                          // session
        case WM_ENDSESSION:
            if (wparam && watch) watch->session_ends();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void SessionEndWatch::session_ends() {
    if (ran_.exchange(true)) return;
    // Runs inside the window procedure: nothing may escape into Windows.
    try {
        on_end_();
    } catch (const std::exception&) {
    } catch (...) {
    }
    // Locked only after the callback, which may itself call finished() and take this mutex. The
    // predicate catches a finished() that came before the wait.
    std::unique_lock lock(mutex_);
    done_changed_.wait_for(lock, bound_, [this] { return done_; });
}

}  // namespace brakmoor
