/*
 * Takes a page message from JSON text to its handler. handle_message checks the envelope, and
 * invoke checks permission, finds the handler and runs it. Refusals and exceptions go back through
 * the same Responder the handler receives. The handler map has no lock, so add must not run
 * alongside dispatch.
 */
#include "brakmoor/command_router.h"

#include <exception>
#include <stdexcept>

#include "brakmoor/command_table.h"

namespace brakmoor {

// Adding a name again replaces its earlier handler.
void CommandRouter::add(std::string command, Handler handler) {
    if (find_command(command) == nullptr)
        throw std::logic_error("command " + command + " is not in the command table");
    handlers_[std::move(command)] = std::move(handler);
}

std::vector<std::string> CommandRouter::unhandled_commands() const {
    std::vector<std::string> missing;
    for (const CommandSpec& spec : command_table) {
        if (handlers_.find(spec.name) == handlers_.end()) missing.emplace_back(spec.name);
    }
    return missing;
}

void CommandRouter::handle_message(const Caller& caller, const std::string& message_text) {
    // With exceptions turned off, bad JSON yields a discarded value, which fails the is_object
    // test below.
    const auto message = nlohmann::json::parse(message_text, nullptr, false);
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer())
        return;
    const long long id = message["id"].get<long long>();
    // From here the id is known, so an error can be answered instead of dropped.
    if (!message.contains("cmd") || !message["cmd"].is_string()) {
        Responder(port_, id).reject("invalid invocation: missing command name");
        return;
    }
    // Absent arguments become an empty object; a value of another type is passed on as it is, so
    // handlers must check it.
    const nlohmann::json args = message.value("args", nlohmann::json::object());
    invoke(caller, id, message["cmd"].get<std::string>(), args);
}

void CommandRouter::invoke(const Caller& caller, long long request_id, const std::string& command,
                           const nlohmann::json& args) {
    const Responder reply(port_, request_id);
    // Checked before the handler lookup, so a refused caller gets the refusal whether or not a
    // handler exists.
    if (auto refusal = check_command_access(caller.window_label, caller.origin, command)) {
        reply.reject(*refusal);
        return;
    }
    auto handler = handlers_.find(command);
    if (handler == handlers_.end()) {
        reply.reject("command " + command + " not found");
        return;
    }
    // No exception may escape into the shell's callback.
    try {
        // If the handler settled the reply before throwing, the rejects below have no effect.
        handler->second(args, reply);
    } catch (const std::exception& e) {
        reply.reject(e.what());
    } catch (...) {
        reply.reject("command " + command + " failed");
    }
}

}  // namespace brakmoor
