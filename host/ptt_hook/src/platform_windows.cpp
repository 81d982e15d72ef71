#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <type_traits>

#include "hook_watchdog.h"
#include "platform_windows_testing.h"
#include "ptt_hook/hook_platform.h"
#include "ptt_hook/key_codes.h"

// The Windows watch: a low-level keyboard hook (WH_KEYBOARD_LL) on the "ptt-hook" thread, and for a
// mouse button a low-level mouse hook (WH_MOUSE_LL) beside it. Windows calls the hook procedures
// from inside that thread's GetMessageW, for every key and mouse event of the desktop; they look
// and always hand the event on with CallNextHookEx, so nothing is swallowed.
namespace brakmoor::ptt {
namespace {

// How often the hook thread checks that Windows has not silently removed its hook.
constexpr UINT watchdog_period_ms = 1000;
// Removes the hook without telling anyone, as Windows does after a slow callback.
constexpr UINT drop_hook_message = WM_APP + 0x50;

// The sink and watchdog of the hook installed on this thread; the hook procedure runs on the same
// thread.
thread_local KeySink* hook_sink = nullptr;
thread_local HookWatchdog* hook_watchdog = nullptr;

class AsyncKeyState final : public KeyStateReader {
  public:
    bool is_down(std::uint32_t vk_code) const override {
        return (GetAsyncKeyState(static_cast<int>(vk_code)) & 0x8000) != 0;
    }
};

bool is_key_message(WPARAM message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP ||
           message == WM_SYSKEYUP;
}

LRESULT CALLBACK low_level_keyboard_proc(int code, WPARAM message, LPARAM event) {
    if (code >= 0 && hook_sink && is_key_message(message)) {
        static const AsyncKeyState keys;
        const auto* record = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
        if (hook_watchdog)
            hook_watchdog->saw(record->vkCode, message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
        const PhysicalKey key(record->vkCode, record->scanCode,
                              (record->flags & LLKHF_EXTENDED) != 0);
        hook_sink->keyboard_proc(code, static_cast<std::uint32_t>(message), key, keys);
    }
    return CallNextHookEx(nullptr, code, message, event);
}

// Mouse moves, by far the most frequent mouse events, leave at the first compare.
LRESULT CALLBACK low_level_mouse_proc(int code, WPARAM message, LPARAM event) {
    if (code >= 0 && hook_sink) {
        const auto* record = reinterpret_cast<const MSLLHOOKSTRUCT*>(event);
        const auto button = static_cast<std::uint32_t>(HIWORD(record->mouseData));
        const ButtonChange change =
            mouse_button_change(static_cast<std::uint32_t>(message), button);
        if (change.vk != 0) {
            static const AsyncKeyState keys;
            if (hook_watchdog) hook_watchdog->saw(change.vk, change.down);
            hook_sink->mouse_proc(code, static_cast<std::uint32_t>(message), button, keys);
        }
    }
    return CallNextHookEx(nullptr, code, message, event);
}

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

// The system's own description of an error code, without the trailing line break.
std::string describe_error(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(buffer, &LocalFree);
    if (length == 0) return "error " + std::to_string(error);
    std::string text = utf8(buffer, static_cast<int>(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

struct Unhook {
    void operator()(HHOOK hook) const { UnhookWindowsHookEx(hook); }  // failure ignored
};
using HookHandle = std::unique_ptr<std::remove_pointer_t<HHOOK>, Unhook>;

HHOOK install_hook(int type = WH_KEYBOARD_LL) {
    HMODULE module = GetModuleHandleW(nullptr);  // null when it fails; the hook may still work
    return SetWindowsHookExW(
        type, type == WH_MOUSE_LL ? low_level_mouse_proc : low_level_keyboard_proc, module, 0);
}

class WindowsSession final : public HookSession {
  public:
    std::optional<std::string> install(KeySink& sink) override {
        // Gives the thread its message queue now, so that messages posted to it as soon as its id
        // is known (WM_QUIT included) are not lost.
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        hook_sink = &sink;
        hook_.reset(install_hook());
        if (hook_ && mouse_) mouse_hook_.reset(install_hook(WH_MOUSE_LL));
        if (!hook_ || (mouse_ && !mouse_hook_)) {
            const DWORD error = GetLastError();
            hook_.reset();
            hook_sink = nullptr;
            return "SetWindowsHookEx failed: " + describe_error(error);
        }
        hook_watchdog = &watchdog_;
        return std::nullopt;
    }

    std::uint32_t current_thread_id() override { return GetCurrentThreadId(); }

    void run_until_quit() override {
        // The keys as they are now are what the hook starts from; the arming is complete by now.
        static const AsyncKeyState keys;
        const ArmedKeys armed = hook_sink ? hook_sink->armed_keys() : ArmedKeys{};
        for (std::size_t slot = 0; slot < armed.size(); ++slot)
            watchdog_.reinstalled(armed[slot], armed[slot] != 0 && keys.is_down(armed[slot]), slot);
        if (hook_sink) hook_sink->watch_started(keys);
        const UINT_PTR timer = SetTimer(nullptr, 0, watchdog_period_ms, nullptr);
        MSG message;
        // WM_QUIT makes GetMessageW return 0; -1 (a broken call) must not spin either.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == timer) {
                watch();
                continue;
            }
            if (message.hwnd == nullptr && message.message == drop_hook_message) {
                if (hook_)
                    UnhookWindowsHookEx(hook_.get());  // the handle stays, as Windows leaves it
                if (mouse_hook_) UnhookWindowsHookEx(mouse_hook_.get());
                SetEvent(reinterpret_cast<HANDLE>(message.lParam));
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (timer) KillTimer(nullptr, timer);
        mouse_hook_.reset();
        hook_.reset();
        hook_sink = nullptr;
        hook_watchdog = nullptr;
    }

    void post_quit(std::uint32_t thread_id) override {
        PostThreadMessageW(thread_id, WM_QUIT, 0, 0);  // failure ignored
    }

    void watch_mouse(bool needed) override { mouse_ = needed; }

  private:
    // Every period the hook is swapped for a fresh one, which is also the probe: Windows frees a
    // hook it removes, so the old handle no longer unhooks, and the loss is found without waiting
    // for a key. No key slips through the swap, as the hooks are called only while this thread
    // waits for messages. A hook found deaf by an armed key's state is swapped the same way. After
    // a loss each armed key's state reaches the sink once, so that a press the dead hook missed
    // starts now and a release it missed ends the press.
    void watch() {
        static const AsyncKeyState keys;
        const ArmedKeys armed = hook_sink ? hook_sink->armed_keys() : ArmedKeys{};
        std::array<bool, key_slot_count> down{};
        bool deaf = false;
        for (std::size_t slot = 0; slot < armed.size(); ++slot) {
            down[slot] = armed[slot] != 0 && keys.is_down(armed[slot]);
            if (watchdog_.check(armed[slot], down[slot], slot)) deaf = true;
        }
        HookHandle fresh(install_hook());
        if (!fresh || !hook_sink) return;  // tried again at the next check
        HookHandle fresh_mouse;
        if (mouse_) {
            fresh_mouse.reset(install_hook(WH_MOUSE_LL));
            if (!fresh_mouse) return;
        }
        const bool removed = hook_ && !UnhookWindowsHookEx(hook_.release());
        hook_ = std::move(fresh);
        mouse_hook_ = std::move(fresh_mouse);  // the old mouse hook, if any, is removed here
        if (!deaf && !removed) return;
        hook_sink->hook_status("lost");
        for (std::size_t slot = 0; slot < armed.size(); ++slot)
            watchdog_.reinstalled(armed[slot], down[slot], slot);
        hook_sink->hook_status("rearmed");
        for (std::size_t slot = 0; slot < armed.size(); ++slot)
            if (armed[slot] != 0)
                hook_sink->keyboard_proc(HC_ACTION, down[slot] ? WM_KEYDOWN : WM_KEYUP, armed[slot],
                                         keys);
    }

    bool mouse_ = false;
    HookHandle hook_;
    HookHandle mouse_hook_;
    HookWatchdog watchdog_;
};

class WindowsPlatform final : public HookPlatform {
  public:
    std::shared_ptr<HookSession> new_session() override {
        return std::make_shared<WindowsSession>();
    }
};

}  // namespace

std::shared_ptr<HookPlatform> system_hook_platform() { return std::make_shared<WindowsPlatform>(); }

bool drop_hook_silently(std::uint32_t hook_thread_id) {
    std::unique_ptr<void, decltype(&CloseHandle)> done(CreateEventW(nullptr, TRUE, FALSE, nullptr),
                                                       &CloseHandle);
    if (!done || !PostThreadMessageW(hook_thread_id, drop_hook_message, 0,
                                     reinterpret_cast<LPARAM>(done.get())))
        return false;
    return WaitForSingleObject(done.get(), 10000) == WAIT_OBJECT_0;
}

}  // namespace brakmoor::ptt
