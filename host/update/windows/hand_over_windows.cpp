// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "update/error.h"
#include "update/hand_over.h"

namespace update {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) throw UpdateError("the installer command is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

}  // namespace

void ensure_hand_over_supported() {}

bool hand_over_supported() { return true; }

void hand_over_to_installer(const InstallerCommand& command,
                            const std::function<void()>& exit_cleanup) {
    const std::wstring program = widen(command.program);
    const std::wstring parameters = widen(command.parameters());
    if (exit_cleanup) exit_cleanup();
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    // Values up to 32 are ShellExecute's error codes.
    if (result <= 32)
        throw UpdateError("failed to start the installer (ShellExecuteW error " +
                          std::to_string(result) + ")");
    // The installer replaces this program's files, so it must not wait for anything here.
    ExitProcess(0);
}

}  // namespace update
