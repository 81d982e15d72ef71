/*
 * Runs a node script as a child process and steers it over HTTP with libcurl. The constructor
 * spawns the child with two pipes: one carries its standard output, from which the chosen port is
 * read, and the other is its standard input, held open for as long as the object lives. Routes,
 * resets and the request log then go through one control helper at that port. Finding an address
 * without a listener needs no child and stands apart.
 */
#include "support/update_server.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace update::testing_support {
namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// libcurl calls this for each piece of the body and treats a return value other than the piece's
// full length as a write error, which would fail the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A null post_body sends a GET; a pointer to a string, even an empty one, sends a POST. Only a
// failed transfer throws: an HTTP error status comes back as ordinary response text.
std::string control(const std::string& url, const std::string* post_body) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    std::string response;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);
    // libcurl keeps the pointer without copying the text, so the body must live until the transfer
    // is done.
    if (post_body) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, post_body->c_str());
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        throw std::runtime_error("update server control failed: " + url);
    return response;
}

// Reads the server's "listening on http://127.0.0.1:<port>" line.
int read_port(int fd) {
    // Reading stops at the first newline, or at end of file when the child exits early; whatever
    // it printed by then ends up in the error message.
    std::string text;
    char c;
    while (text.find('\n') == std::string::npos && ::read(fd, &c, 1) == 1) text += c;
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(:(\d+)\s*$)")))
        throw std::runtime_error("update server did not start: " + text);
    return std::stoi(match[1]);
}

}  // namespace

UpdateServer::UpdateServer(const std::filesystem::path& folder) {
    int out[2];
    int lifeline[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
    // lifeline's write end, its own standard input would never reach end of file.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(lifeline, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    lifeline_ = lifeline[1];  // the server ends when this closes, also when this process dies
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, lifeline[0], STDIN_FILENO);
    const std::string script = BRAKMOOR_UPDATE_SERVER_SCRIPT;
    const std::string dir = folder.string();
    const char* argv[] = {"node", script.c_str(),      "--dir", dir.c_str(), "--port",
                          "0",    "--exit-with-stdin", nullptr};
    const int rc =
        posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ);
    // The parent must drop its copies of the child's ends: with out[1] still open here, read_port
    // would block forever on a child that died silently.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(lifeline[0]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::runtime_error("could not start node");
    }
    try {
        port_ = read_port(out[0]);
    } catch (...) {
        ::close(out[0]);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        throw;
    }
    ::close(out[0]);
}

UpdateServer::~UpdateServer() {
    ::close(lifeline_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

std::string UpdateServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void UpdateServer::set_routes(const nlohmann::json& routes) const {
    const std::string body = routes.dump();
    control(url("/__control/routes"), &body);
}

void UpdateServer::reset() const {
    const std::string body;
    control(url("/__control/reset"), &body);
}

nlohmann::json UpdateServer::requests() const {
    return nlohmann::json::parse(control(url("/__control/requests"), nullptr));
}

std::string unreachable_url(const std::string& path) {
    // Bind a port and close it again: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is zero, so the kernel picks a free one, and getsockname writes it back.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!bound) throw std::runtime_error("could not bind a loopback port");
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
}

}  // namespace update::testing_support
