#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "ptt_hook/hook_platform.h"
#include "ptt_hook/key_codes.h"

// The Windows watch: a low-level keyboard hook (WH_KEYBOARD_LL) on the "ptt-hook" thread. Windows
// calls the hook procedure from inside that thread's GetMessageW, for every key of the desktop; it
// looks and always hands the event on with CallNextHookEx, so nothing is swallowed.
namespace brakmoor::ptt {
namespace {

// The sink of the hook installed on this thread; the hook procedure runs on the same thread.
thread_local KeySink* hook_sink = nullptr;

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
        hook_sink->keyboard_proc(code, static_cast<std::uint32_t>(message), record->vkCode, keys);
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

class WindowsSession final : public HookSession {
  public:
    std::optional<std::string> install(KeySink& sink) override {
        hook_sink = &sink;
        HMODULE module = GetModuleHandleW(nullptr);  // null when it fails; the hook may still work
        hook_.reset(SetWindowsHookExW(WH_KEYBOARD_LL, low_level_keyboard_proc, module, 0));
        if (!hook_) {
            hook_sink = nullptr;
            return "SetWindowsHookEx failed: " + describe_error(GetLastError());
        }
        return std::nullopt;
    }

    std::uint32_t current_thread_id() override { return GetCurrentThreadId(); }

    void run_until_quit() override {
        MSG message;
        // WM_QUIT makes GetMessageW return 0; -1 (a broken call) must not spin either.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        hook_.reset();
        hook_sink = nullptr;
    }

    void post_quit(std::uint32_t thread_id) override {
        PostThreadMessageW(thread_id, WM_QUIT, 0, 0);  // failure ignored
    }

  private:
    HookHandle hook_;
};

class WindowsPlatform final : public HookPlatform {
  public:
    std::shared_ptr<HookSession> new_session() override {
        return std::make_shared<WindowsSession>();
    }
};

}  // namespace

std::shared_ptr<HookPlatform> system_hook_platform() { return std::make_shared<WindowsPlatform>(); }

}  // namespace brakmoor::ptt
