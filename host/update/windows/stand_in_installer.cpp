// Stands in for an installer (or msiexec.exe): writes its raw command line, then each argument as
// Windows splits it, one per line in UTF-8, to "<own path>.args.txt", and ends.
// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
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
    wchar_t own_path[MAX_PATH];
    GetModuleFileNameW(nullptr, own_path, MAX_PATH);
    const std::wstring record = std::wstring(own_path) + L".args.txt";
    const std::wstring partial = record + L".part";
    FILE* out = _wfopen(partial.c_str(), L"wb");
    if (!out) return 1;
    const wchar_t* command_line = GetCommandLineW();
    std::fprintf(out, "%s\n", utf8(command_line).c_str());
    int count = 0;
    wchar_t** args = CommandLineToArgvW(command_line, &count);
    for (int i = 1; args && i < count; ++i) std::fprintf(out, "%s\n", utf8(args[i]).c_str());
    LocalFree(args);
    std::fclose(out);
    // Appears complete or not at all, so the test never reads half a record.
    return MoveFileW(partial.c_str(), record.c_str()) ? 0 : 1;
}
