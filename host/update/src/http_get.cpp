/*
 * Performs one blocking HTTP GET with libcurl and streams the body of a 2xx answer to the caller's
 * sink. http_get builds the handle and the header list, ties them to a Transfer on its own stack,
 * and curl calls on_write and on_progress while the transfer runs. An exception from the sink is
 * parked in the Transfer and rethrown once curl has returned. Any other final status is returned
 * as a plain result with its body dropped, so callers must check it.
 */
#include "update/http_get.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

namespace update {
namespace {

constexpr long connect_timeout_s = 15;
// A transfer slower than one byte per second for this long counts as stalled.
constexpr long stall_timeout_s = 30;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

CurlHandle new_handle() {
    // curl_global_init must finish before the first handle is made; call_once makes threads that
    // arrive together wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle handle(curl_easy_init());
    if (!handle) throw TransportError("could not create an HTTP client");
    return handle;
}

// State shared with libcurl's callbacks, which must never let an exception through.
struct Transfer {
    CURL* curl;
    const BodySink& sink;
    const std::atomic<bool>& cancelled;
    bool started = false;
    // Set for a status outside 2xx. Chunks are then accepted but not passed on, so the transfer
    // ends normally and the status still reaches the caller.
    bool discard = false;
    std::exception_ptr failure;
};

// Called with the first body data, when the status is known. Redirects are followed by then, so
// this is the status of the final answer.
void start_body(Transfer& t) {
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    t.discard = status < 200 || status > 299;
    if (t.discard) return;
    // curl reports -1 when the server gave no length, which reaches the sink as an empty optional
    // rather than a huge unsigned number.
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.sink.on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                : std::nullopt);
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    try {
        if (!t.started) {
            t.started = true;
            start_body(t);
        }
        if (!t.discard) t.sink.on_chunk({reinterpret_cast<const std::uint8_t*>(data), bytes});
        return bytes;
    } catch (...) {
        t.failure = std::current_exception();
        // Makes curl abort the transfer; http_get then finds the parked exception.
        return CURL_WRITEFUNC_ERROR;
    }
}

// curl also calls this while no data arrives, so cancelling works on a stalled connection. A
// non-zero result aborts the transfer, and http_get reports that as a TransportError.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled.load() ? 1 : 0;
}

HeaderList header_list(const HttpRequest& request) {
    HeaderList list;
    auto append = [&](const std::string& name, const std::string& value) {
        std::string line = name;
        line.append(": ").append(value);
        // curl takes the list for the call and hands back its head, or null with the list intact.
        curl_slist* head = list.release();
        curl_slist* grown = curl_slist_append(head, line.c_str());
        // The list has an owner again before the throw below, so a failed append leaks nothing.
        list.reset(grown ? grown : head);
        if (!grown) throw TransportError("could not build the request headers");
    };
    append("Accept", request.accept);
    for (const auto& [name, value] : request.headers) append(name, value);
    return list;
}

void configure(CURL* curl, const HttpRequest& request, curl_slist* headers, Transfer& transfer,
               char* error_buffer) {
    // The same set covers the first URL and redirects, so an https address cannot lead to plain
    // http unless the request allows it.
    const char* protocols = request.allow_plain_http ? "http,https" : "https";
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    // curl keeps only this pointer, so the list must outlive the transfer; http_get owns it for
    // that long.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_s);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall_timeout_s);
    // Without this value the total time has no cap, and only the connect and stall limits end a
    // transfer, so a long but steady download is not cut off.
    if (request.timeout_ms) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, *request.timeout_ms);
    // Without a proxy given, none is used, not even one named by the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, request.proxy.c_str());
    // Keeps curl from using signals for its timeouts, as programs with several threads need.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress callbacks are off by default; without this line on_progress would not run and
    // cancelling would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

}  // namespace

long http_get(const HttpRequest& request, const BodySink& sink,
              const std::atomic<bool>& cancelled) {
    auto curl = new_handle();
    auto headers = header_list(request);
    Transfer transfer{curl.get(), sink, cancelled, false, false, nullptr};
    char error_buffer[CURL_ERROR_SIZE] = {};
    configure(curl.get(), request, headers.get(), transfer, error_buffer);
    const CURLcode code = curl_easy_perform(curl.get());
    // Checked before the curl code, which would show only a generic write error in place of the
    // sink's own message.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (code != CURLE_OK) {
        // curl does not fill the buffer for every error, hence the general text as a fallback.
        const std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
        throw TransportError("error sending request for url (" + request.url + "): " + detail);
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace update
