#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brakmoor/permissions.h"
#include "brakmoor/responder.h"

namespace brakmoor {

// Who is asking: the window's label and where its current page came from.
struct Caller {
    std::string window_label;
    PageOrigin origin;
};

// Routes the page's invocations to command handlers after the permission check. Runs on the
// window's thread; a handler may settle its Responder later from another thread.
class CommandRouter {
  public:
    using Handler = std::function<void(const nlohmann::json& args, const Responder& reply)>;

    explicit CommandRouter(std::shared_ptr<PagePort> port) : port_(std::move(port)) {}

    // Binds the handler of a command of the command table; a name outside the table is a
    // programming error (std::logic_error), so no handler exists without its permission and type.
    void add(std::string command, Handler handler);

    // The table's commands that have no handler yet; empty once the host is fully set up.
    std::vector<std::string> unhandled_commands() const;

    // `message_text` is the page's {"id", "cmd", "args"} message; malformed messages are dropped
    // since there is no request id to answer.
    void handle_message(const Caller& caller, const std::string& message_text);

    void invoke(const Caller& caller, long long request_id, const std::string& command,
                const nlohmann::json& args);

  private:
    std::shared_ptr<PagePort> port_;
    std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace brakmoor
