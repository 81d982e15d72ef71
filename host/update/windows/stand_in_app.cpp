// Stands in for the installed program in the installer's round trip: each start appends its
// version and its arguments, as Windows splits them, to "stand-in-launches.txt" in the program's
// data folder (%LOCALAPPDATA%\com.brakmoor.voice), which an update or an uninstall must keep.
//   version <STAND_IN_VERSION>
//   arg <one line per argument>
//   end
// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain() {
    wchar_t local[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    const std::wstring folder = std::wstring(local) + L"\\com.brakmoor.voice";
    CreateDirectoryW(folder.c_str(), nullptr);

    std::string record = "version " STAND_IN_VERSION "\n";
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; args && i < count; ++i) record += "arg " + utf8(args[i]) + "\n";
    LocalFree(args);
    record += "end\n";

    // One append of the whole record, so a reader never sees half of one.
    HANDLE file = CreateFileW((folder + L"\\stand-in-launches.txt").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == record.size() ? 0 : 1;
}
