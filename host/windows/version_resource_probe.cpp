// Prints the ProductVersion of its own version resource (the one brakmoor-voice.exe carries), so
// the Windows test step can compare it with the project version under wine; with the argument
// "icon", the sizes of the program icon in that resource instead (e.g. "16 24 32 48 64 128 256").
// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "brakmoor/identity.h"

// The program reports the same version the resource and the installer carry.
static_assert(brakmoor::identity::version == BRAKMOOR_PROJECT_VERSION);

// The icon group of IDI_ICON1: a header, then one entry per picture (width 0 means 256).
#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
struct IconGroupHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

static int print_icon_sizes() {
    HRSRC found = FindResourceW(nullptr, L"IDI_ICON1", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    if (!found) return 1;
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    if (!group) return 1;
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group);
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group + sizeof(IconGroupHeader));
    for (WORD i = 0; i < header->count; ++i)
        std::printf("%s%d", i ? " " : "", entries[i].width ? entries[i].width : 256);
    std::printf("\n");
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "icon") == 0) return print_icon_sizes();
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
