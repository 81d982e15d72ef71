// Private files on Windows. The folders are made under the user's own temporary folder, whose
// access list already admits only that user, so new entries inherit it; "exclusive" here means
// CREATE_NEW and CreateDirectoryW, which both fail rather than open what is already there.
// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
// clang-format on

#include <random>
#include <string>

#include "update/error.h"
#include "update/private_files.h"

namespace update {
namespace {

constexpr int name_attempts = 100;

// Gives the system's message for a code up to its first line break, with non-ASCII characters
// shown as '?'. When FormatMessageW finds no text, the pointer stays null, the loop is skipped and
// the bare number is reported.
std::string describe(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    for (const wchar_t* c = text; c && *c && *c != L'\r'; ++c)
        message += *c < 0x80 ? static_cast<char>(*c) : '?';
    LocalFree(text);
    return message.empty() ? "error " + std::to_string(code) : message;
}

// Call it directly after the failed Windows call. The code is saved first because building the
// message may overwrite the thread's last error.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    const DWORD code = GetLastError();
    throw UpdateError(what + " " + path.string() + ": " + describe(code));
}

std::wstring random_name(const std::string& prefix, const std::string& suffix) {
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    // `letters` has 37 elements with its terminator and the bounds are inclusive, so 37 - 2 = 35
    // is the index of the last character, '9'.
    std::uniform_int_distribution<std::size_t> any(0, std::size(letters) - 2);
    std::wstring name(prefix.begin(), prefix.end());
    for (int i = 0; i < 8; ++i) name += letters[any(pick)];
    return name + std::wstring(suffix.begin(), suffix.end());
}

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Returns null instead of throwing and leaves the error in GetLastError, which the callers read.
// INVALID_HANDLE_VALUE is not null, so without the mapping a failed open would pass their check.
Handle create_new(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Owns the handle, so the file is closed on return and on a throw alike. With no bytes the file is
// just closed and stays empty.
void write_all(Handle file, std::span<const std::uint8_t> bytes,
               const std::filesystem::path& path) {
    while (!bytes.empty()) {
        // WriteFile counts in a DWORD, so the data goes out in steps of at most 1 GiB; 2.5 GiB
        // takes at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
            fail("could not write", path);
        bytes = bytes.subspan(written);
    }
    // Closing can report a late write error.
    if (!CloseHandle(file.release())) fail("could not write", path);
}

}  // namespace

PrivateFolder::PrivateFolder(const std::filesystem::path& root, const std::string& prefix) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const auto candidate = root / random_name(prefix, "");
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        // Only a taken name is worth another try. Other errors leave the loop at once, for fail to
        // report.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    fail("could not create a temporary folder in", root);
}

PrivateFolder::~PrivateFolder() {
    if (keep_) return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ensure_private_folder(const std::filesystem::path& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        fail("could not create", path);
    // Only a real folder may hold what comes next: not a file, not a link or junction.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // GetFileAttributesW describes a link itself, not its target, so a link to a folder carries
    // both flags and is refused.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw UpdateError("could not create " + path.string());
}

void write_new_private_file(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) {
    Handle file = create_new(path);
    if (!file) fail("could not create", path);
    write_all(std::move(file), bytes, path);
}

std::filesystem::path write_private_temp_file(const std::filesystem::path& root,
                                              const std::string& suffix,
                                              std::span<const std::uint8_t> bytes) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const auto path = root / random_name("brakmoor-update-", suffix);
        Handle file = create_new(path);
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            fail("could not create a temporary file in", root);
        }
        try {
            write_all(std::move(file), bytes, path);
        } catch (...) {
            // Unwinding has already closed the handle. The file was opened without sharing, so it
            // could not be deleted while still open.
            DeleteFileW(path.c_str());
            throw;
        }
        return path;
    }
    throw UpdateError("could not create a temporary file in " + root.string());
}

}  // namespace update
