/*
 * Gives the calling thread a name through the platform's own call and drops failures, so callers
 * cannot tell whether it worked.
 */
#include "thread_name.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <pthread.h>
#endif

namespace brakmoor::ptt {

#ifdef _WIN32
void name_current_thread(const char* name) noexcept {
    // SetThreadDescription exists from Windows 10 1607 on; look it up so older systems still run.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    auto* kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    auto set = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (!set) return;
    try {
        // Widens char by char, which suits only ASCII names; the allocation may throw, which
        // noexcept would turn into termination.
        std::wstring wide(name, name + std::char_traits<char>::length(name));
        set(GetCurrentThread(), wide.c_str());
    } catch (...) {
    }
}
#else
// Linux refuses names longer than 15 bytes; "ptt-hook" takes 8.
void name_current_thread(const char* name) noexcept { pthread_setname_np(pthread_self(), name); }
#endif

}  // namespace brakmoor::ptt
