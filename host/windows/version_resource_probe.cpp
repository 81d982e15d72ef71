// Prints the ProductVersion of its own version resource (the one brakmoor-voice.exe carries), so
// the Windows test step can compare it with the project version under wine.
// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <string_view>
#include <vector>

#include "brakmoor/identity.h"

// The program reports the same version the resource and the installer carry.
static_assert(brakmoor::identity::version == BRAKMOOR_PROJECT_VERSION);

int main() {
    wchar_t own_path[MAX_PATH];
    GetModuleFileNameW(nullptr, own_path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(own_path, &ignored);
    if (size == 0) return 1;
    std::vector<char> info(size);
    if (!GetFileVersionInfoW(own_path, 0, size, info.data())) return 1;
    wchar_t* version = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), L"\\StringFileInfo\\040704B0\\ProductVersion",
                        reinterpret_cast<void**>(&version), &length))
        return 1;
    std::printf("%ls\n", version);
    return 0;
}
