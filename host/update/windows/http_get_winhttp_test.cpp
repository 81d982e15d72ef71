// The WinHTTP transport against a one-shot HTTP server on 127.0.0.1 inside the test.
// winsock2.h must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "update/http_get.h"

namespace update {
namespace {

// Accepts one connection, records the request head and answers with `response`.
class OneShotServer {
  public:
    // Binding to port 0 lets the system pick a free port. The socket is already listening when the
    // thread starts, so a client that connects before accept runs waits in the backlog instead of
    // being refused.
    explicit OneShotServer(std::string response) : response_(std::move(response)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        int size = sizeof address;
        // The address was bound with port 0, so the port really chosen has to be read back; it
        // arrives in network byte order.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: join would hang while accept waits for a client that never came, and
    // WSACleanup must follow the thread's last socket call.
    ~OneShotServer() {
        closesocket(listener_);  // ends a pending accept
        thread_.join();
        WSACleanup();
    }
    OneShotServer(const OneShotServer&) = delete;
    OneShotServer& operator=(const OneShotServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Only after the exchange: the destructor or a finished http_get.
    const std::string& request() const { return request_; }

  private:
    // Runs on thread_. request_ is filled before the response is sent, so a client that has its
    // answer can look at the recorded head.
    void serve() {
        const SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        char buffer[4096];
        // The head may arrive in several pieces. Searching the collected text rather than the
        // latest piece also finds a blank line split between two recv calls.
        while (request_.find("\r\n\r\n") == std::string::npos) {
            const int n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request_.append(buffer, static_cast<std::size_t>(n));
        }
        send(client, response_.data(), static_cast<int>(response_.size()), 0);
        shutdown(client, SD_SEND);
        closesocket(client);
    }

    std::string response_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::string request_;
    std::thread thread_;
};

struct Received {
    bool started = false;
    std::optional<std::uint64_t> content_length;
    std::string body;
};

// The callbacks keep a reference to `received`, so it must outlive the sink. Chunks are appended,
// so the body comes out whole however the transfer was cut up.
BodySink sink_into(Received& received) {
    return {[&](std::optional<std::uint64_t> length) {
                received.started = true;
                received.content_length = length;
            },
            [&](std::span<const std::uint8_t> chunk) {
                received.body.append(chunk.begin(), chunk.end());
            }};
}

HttpRequest request_for(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.accept = "application/json";
    request.user_agent = "brakmoor-updater-test/1";
    // The test server speaks no TLS, so plain HTTP has to be allowed; the failure test switches
    // this off again for one request.
    request.allow_plain_http = true;
    return request;
}

// The chunked case carries pieces of 3 and 2 bytes and no length, so the sink must see "abcde" and
// an empty optional. For 404 and 204 the sink must not be started at all, while the status is
// still returned.
TEST(WinHttpGet, StreamsSuccessfulBodiesAndDropsOthers) {
    struct Case {
        std::string response;
        long status;
        bool started;
        std::optional<std::uint64_t> content_length;
        std::string body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello", 200, true, 5,
         "hello"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
         "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         200, true, std::nullopt, "abcde"},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found", 404,
         false, std::nullopt, ""},
        {"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", 204, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        OneShotServer server(c.response);
        Received received;
        const std::atomic<bool> cancelled{false};
        EXPECT_EQ(http_get(request_for(server.url("/updates/latest.json?x=1")), sink_into(received),
                           cancelled),
                  c.status);
        EXPECT_EQ(received.started, c.started) << c.response;
        EXPECT_EQ(received.content_length, c.content_length) << c.response;
        EXPECT_EQ(received.body, c.body);
        EXPECT_TRUE(server.request().starts_with("GET /updates/latest.json?x=1 HTTP/1.1\r\n"))
            << server.request();
        EXPECT_NE(server.request().find("Accept: application/json\r\n"), std::string::npos);
        EXPECT_NE(server.request().find("User-Agent: brakmoor-updater-test/1\r\n"),
                  std::string::npos);
    }
}

// Three failures must share one error type and message form: a refused connection, plain HTTP that
// is not allowed, and text that is no URL.
TEST(WinHttpGet, TransportFailuresAreTransportErrors) {
    const std::atomic<bool> not_cancelled{false};
    Received received;
    std::string refused_url;
    {
        // Borrows a port the system has just handed out. Nothing connects, so the destructor ends
        // the waiting accept.
        OneShotServer gone("");
        refused_url = gone.url("/x");
    }  // nothing listens on that port any more
    auto plain = request_for(refused_url);
    plain.allow_plain_http = false;
    for (const auto& request : {request_for(refused_url), plain, request_for("not a url")}) {
        try {
            http_get(request, sink_into(received), not_cancelled);
            ADD_FAILURE() << "no error for " << request.url;
        } catch (const TransportError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("error sending request for url (" +
                                                          request.url + "): "))
                << e.what();
        }
    }
    EXPECT_FALSE(received.started);
}

// Unrelated to std::exception and TransportError, so catching it shows that the sink's own
// exception came through http_get.
struct SinkFull {};

TEST(WinHttpGet, SinkErrorsAndCancellationStopTheTransfer) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    {
        OneShotServer server(ok);
        const BodySink throwing{[](std::optional<std::uint64_t>) {},
                                [](std::span<const std::uint8_t>) { throw SinkFull{}; }};
        const std::atomic<bool> not_cancelled{false};
        EXPECT_THROW(http_get(request_for(server.url("/")), throwing, not_cancelled), SinkFull);
    }
    {
        OneShotServer server(ok);
        Received received;
        // Set before the call starts. Whether the sink was started is left open; only the body has
        // to stay empty.
        const std::atomic<bool> cancelled{true};
        EXPECT_THROW(http_get(request_for(server.url("/")), sink_into(received), cancelled),
                     TransportError);
        EXPECT_TRUE(received.body.empty());
    }
}

}  // namespace
}  // namespace update
