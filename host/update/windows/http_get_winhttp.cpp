// The updater's HTTP transport on Windows: WinHTTP, which checks certificates against the
// system's trust store. Same contract as the libcurl transport of the other systems (http_get.h).
// windows.h must come before the other Windows headers.
// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "update/http_get.h"

namespace update {
namespace {

// Applied separately to resolving the name and to connecting.
constexpr int connect_timeout_ms = 15'000;
// A transfer that receives nothing for this long counts as stalled.
constexpr int stall_timeout_ms = 30'000;

// unique_ptr skips the deleter for a null pointer, so a handle that failed to open is never passed
// to WinHttpCloseHandle.
struct InternetDeleter {
    void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

std::wstring widen(const std::string& utf8) {
    // MultiByteToWideChar reports a length of zero as an error, so empty text must not reach it.
    if (utf8.empty()) return {};
    // The first call only measures and rejects invalid UTF-8; the second fills the string. Since
    // the length is passed explicitly, no terminator is counted.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) throw TransportError("the request is not valid UTF-8: " + utf8);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string narrow(const wchar_t* text) {
    // A length of -1 makes the count include the terminator: "abc" gives 4, and the string is made
    // 3 long. A size of 1 is therefore empty text, and 0 is a failed call.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::string describe(DWORD code) {
    wchar_t* text = nullptr;
    // WinHTTP's own codes have their texts in winhttp.dll, other codes in the system's table; with
    // both flags the module is searched first. Inserts are ignored because no arguments are
    // supplied for them.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM;
    FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), code, 0,
                   reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = text ? narrow(text) : std::string();
    LocalFree(text);
    // System messages end in a full stop and a line break, which would otherwise stand in front of
    // the code appended below.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "WinHTTP error";
    return message + " (" + std::to_string(code) + ")";
}

[[noreturn]] void fail(const HttpRequest& request, const std::string& detail) {
    throw TransportError("error sending request for url (" + request.url + "): " + detail);
}

// Takes the thread's last error, so it must be called directly after the function that failed,
// before another call can overwrite it.
[[noreturn]] void fail_last(const HttpRequest& request) { fail(request, describe(GetLastError())); }

struct Target {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // path and query
};

Target parse_url(const HttpRequest& request) {
    const std::wstring url = widen(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        fail(request, "invalid URL");
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // HTTPS passes in any case, plain HTTP only if the request allows it, and no other scheme
    // does.
    if (!secure && !(request.allow_plain_http && parts.nScheme == INTERNET_SCHEME_HTTP))
        fail(request, "the protocol is not allowed");
    Target target{secure, std::wstring(parts.lpszHostName, parts.dwHostNameLength), parts.nPort,
                  std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                      std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength)};
    if (target.path.empty()) target.path = L"/";
    return target;
}

// Requests may carry extra headers and a proxy; this transport sends whichever the request has.
std::wstring header_block(const HttpRequest& request) {
    std::wstring block = L"Accept: " + widen(request.accept) + L"\r\n";
    if constexpr (requires { request.headers; }) {
        for (const auto& [name, value] : request.headers)
            block += widen(name) + L": " + widen(value) + L"\r\n";
    }
    return block;
}

Internet open_session(const HttpRequest& request) {
    std::wstring proxy;
    if constexpr (requires { request.proxy; }) proxy = widen(request.proxy);
    // Without a proxy given, none is used, not even the system's.
    Internet session(
        proxy.empty()
            ? WinHttpOpen(widen(request.user_agent).c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)
            : WinHttpOpen(widen(request.user_agent).c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                          proxy.c_str(), WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) fail_last(request);
    return session;
}

// The request's own limit, if any, shortens every wait; a request out of time fails like a stall.
class Clock {
  public:
    // The deadline is fixed once, at construction, so connecting, waiting for the answer and
    // reading the body all draw on the same budget.
    explicit Clock(const HttpRequest& request) : request_(request) {
        if (request.timeout_ms)
            deadline_ =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(*request.timeout_ms);
    }
    // Gives the smaller of the usual wait and the time left. With a limit of 20000 ms and 12000 ms
    // gone, a usual wait of 30000 becomes 8000.
    int wait_ms(int usual) const {
        if (!deadline_) return usual;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              *deadline_ - std::chrono::steady_clock::now())
                              .count();
        // Must fail here rather than return zero, which WinHTTP takes as a wait without end.
        if (left <= 0) fail(request_, "the request timed out");
        return static_cast<int>(std::min<long long>(left, usual));
    }
    // The four values are for resolving, connecting, sending and receiving. They are fixed when
    // set, so this has to be called again as the deadline draws nearer.
    void limit(HINTERNET handle) const {
        const int receive = wait_ms(stall_timeout_ms);
        if (!WinHttpSetTimeouts(handle, wait_ms(connect_timeout_ms), wait_ms(connect_timeout_ms),
                                receive, receive))
            fail_last(request_);
    }

  private:
    // Held by reference, so the request must outlive the clock.
    const HttpRequest& request_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

Internet send(const HttpRequest& request, HINTERNET connection, const Target& target,
              const Clock& clock) {
    Internet call(WinHttpOpenRequest(connection, L"GET", target.path.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     target.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!call) fail_last(request);
    // Redirects may leave HTTPS only when plain HTTP is allowed at all.
    DWORD policy = request.allow_plain_http ? WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS
                                            : WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(call.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    // Must come before the send, which is where the name is resolved and the connection made.
    clock.limit(call.get());
    const std::wstring headers = header_block(request);
    // The second call waits for the response headers and runs only if the send worked, so the last
    // error belongs to whichever of the two failed.
    if (!WinHttpSendRequest(call.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(call.get(), nullptr))
        fail_last(request);
    return call;
}

long status_of(const HttpRequest& request, HINTERNET call) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(call, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        fail_last(request);
    return static_cast<long>(status);
}

// Returns nothing when the header is absent, as in a chunked response, or is not purely a number:
// for 12ab, parsing stops at the a. The header is read as text because WinHTTP's numeric query
// yields 32 bits, too few for lengths of 4 GiB and more.
std::optional<std::uint64_t> content_length_of(HINTERNET call) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(call, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text,
                             &size, WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (end == text || *end != L'\0') return std::nullopt;
    return value;
}

void read_body(const HttpRequest& request, HINTERNET call, const BodySink& sink,
               const std::atomic<bool>& cancelled, const Clock& clock) {
    std::vector<std::uint8_t> buffer(64 * 1024);
    bool started = false;
    while (true) {
        // Looked at between reads only, so a cancel during a blocked read takes effect when that
        // read returns or times out.
        if (cancelled.load()) fail(request, "the transfer was cancelled");
        clock.limit(call);
        DWORD received = 0;
        if (!WinHttpReadData(call, buffer.data(), static_cast<DWORD>(buffer.size()), &received))
            fail_last(request);
        // A successful read of zero bytes marks the end of the body.
        if (received == 0) return;
        // on_start waits for the first data, so an empty body triggers neither callback.
        if (!started) {
            started = true;
            sink.on_start(content_length_of(call));
        }
        // The next read overwrites this buffer, so the sink has to use or copy the bytes before it
        // returns.
        sink.on_chunk({buffer.data(), received});
    }
}

}  // namespace

// The handles are locals opened in the order session, connection, request, so they close in
// reverse on each way out, exceptions included.
long http_get(const HttpRequest& request, const BodySink& sink,
              const std::atomic<bool>& cancelled) {
    const Target target = parse_url(request);
    const Clock clock(request);
    const Internet session = open_session(request);
    const Internet connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
    if (!connection) fail_last(request);
    const Internet call = send(request, connection.get(), target, clock);
    const long status = status_of(request, call.get());
    // For a status outside 200 to 299 the sink is never called and the body stays unread; the
    // caller judges the failure by the returned status.
    if (status >= 200 && status <= 299) read_body(request, call.get(), sink, cancelled, clock);
    return status;
}

}  // namespace update
