/*
 * Registers the commands the page can invoke: the watched keys, events, the version, opening an
 * address, and ending or restarting the process. Handlers with required arguments check them first
 * and reject at the first bad one, before they touch a service. The handlers hold the hub, the
 * shell and the key watch by reference, so these must stay alive as long as the router can call
 * them. Errors travel back to the page as text.
 */
#include "brakmoor/host_commands.h"

#include "brakmoor/command_args.h"
#include "brakmoor/identity.h"
#include "brakmoor/url_opener.h"

namespace brakmoor {
namespace {

using nlohmann::json;

// The set and clear commands of one watched key: `set` arms it for `{shortcut}`, `clear` disarms
// it and ignores its arguments.
void register_watched_key(CommandRouter& router, PushToTalk& ptt, WatchedKey key, const char* set,
                          const char* clear) {
    // `set` is captured as a pointer and read again on each call for the error text, so it must
    // point to a string that lives as long as the router, as the literals passed below do.
    router.add(set, [&ptt, key, set](const json& args, const Responder& reply) {
        auto shortcut = required_string(args, set, "shortcut");
        if (shortcut.index() == arg_error) return reply.reject(std::get<arg_error>(shortcut));
        // arm returns its reason for refusing, which goes to the page unchanged.
        if (auto error = ptt.arm(key, std::get<arg_value>(shortcut))) return reply.reject(*error);
        reply.resolve(nullptr);
    });
    router.add(clear, [&ptt, key](const json&, const Responder& reply) {
        ptt.disarm(key);
        reply.resolve(nullptr);
    });
}

void register_ptt(CommandRouter& router, PushToTalk& ptt) {
    register_watched_key(router, ptt, WatchedKey::push_to_talk, "set_ptt_passthrough",
                         "clear_ptt_passthrough");
    register_watched_key(router, ptt, WatchedKey::whisper, "set_whisper_passthrough",
                         "clear_whisper_passthrough");
}

// Returns the label only for a target of kind `AnyLabel`; a missing target or another kind gives
// an empty string. For a listener an empty label means it hears every emission of the event, while
// for emit_to it means that only listeners without a label are reached.
std::string target_label(const json& args) {
    // contains must come first: args is const, and indexing a const object with a missing key is
    // undefined. It also returns false when args is null.
    if (!args.contains("target") || !args["target"].is_object()) return {};
    const auto& target = args["target"];
    if (target.value("kind", "") == "AnyLabel") return target.value("label", "");
    return {};
}

void register_events(CommandRouter& router, EventHub& events) {
    router.add("plugin:event|listen", [&events](const json& args, const Responder& reply) {
        auto event = required_string(args, "listen", "event");
        if (event.index() == arg_error) return reply.reject(std::get<arg_error>(event));
        // The handler is the id under which the hub posts later callbacks, so it must be an
        // integer. The error uses the short name `listen`, as the text from required_string does.
        if (!args.contains("handler") || !args["handler"].is_number_integer())
            return reply.reject("command listen missing required key handler");
        // The page must keep the id it gets here, because unlisten asks for it as `eventId`.
        reply.resolve(events.listen(std::get<arg_value>(event), target_label(args),
                                    args["handler"].get<long long>()));
    });
    router.add("plugin:event|unlisten", [&events](const json& args, const Responder& reply) {
        auto event = required_string(args, "unlisten", "event");
        if (event.index() == arg_error) return reply.reject(std::get<arg_error>(event));
        if (!args.contains("eventId") || !args["eventId"].is_number_integer())
            return reply.reject("command unlisten missing required key eventId");
        events.unlisten(std::get<arg_value>(event), args["eventId"].get<long long>());
        reply.resolve(nullptr);
    });
    // Makes the handlers of both emit commands. They keep their own copies of `command`, which
    // serves only the error text, and `with_target`, so they stay valid after this local lambda is
    // gone.
    auto emit = [&events](const char* command, bool with_target) {
        return [&events, command, with_target](const json& args, const Responder& reply) {
            auto event = required_string(args, command, "event");
            if (event.index() == arg_error) return reply.reject(std::get<arg_error>(event));
            // A missing payload becomes null. Calling value() needs args to be an object, which
            // the successful lookup of `event` has already shown.
            const json payload = args.value("payload", json());
            // The page is the only source; a labelled target only reaches listeners of that label.
            const std::string label = with_target ? target_label(args) : "";
            events.emit(std::get<arg_value>(event), payload, label);
            reply.resolve(nullptr);
        };
    };
    router.add("plugin:event|emit", emit("emit", false));
    router.add("plugin:event|emit_to", emit("emit_to", true));
}

void register_shell(CommandRouter& router, ShellServices& shell) {
    router.add("plugin:app|version", [](const json&, const Responder& reply) {
        reply.resolve(std::string(identity::version));
    });
    router.add("plugin:opener|open_url", [&shell](const json& args, const Responder& reply) {
        auto url = required_string(args, "open_url", "url");
        if (url.index() == arg_error) return reply.reject(std::get<arg_error>(url));
        const auto& address = std::get<arg_value>(url);
        // The address is checked before the shell sees it, so a refused one never starts the
        // browser.
        if (auto refusal = open_url_refusal(address)) return reply.reject(*refusal);
        if (!shell.open_in_browser(address))
            return reply.reject("Failed to open url " + address +
                                ": the default browser could not be started");
        reply.resolve(nullptr);
    });
    router.add("plugin:process|exit", [&shell](const json& args, const Responder& reply) {
        // A missing code, or one that is not an integer, exits with 0 rather than rejecting the
        // call.
        const int code =
            args.contains("code") && args["code"].is_number_integer() ? args["code"].get<int>() : 0;
        // The reply goes out first, because nothing after exit_process can be relied on to run.
        reply.resolve(nullptr);
        shell.exit_process(code);
    });
    router.add("plugin:process|restart",
               [&shell](const json&, const Responder&) { shell.restart_process(); });
}

}  // namespace

void register_host_commands(CommandRouter& router, EventHub& events, ShellServices& shell,
                            PushToTalk& ptt) {
    register_ptt(router, ptt);
    register_events(router, events);
    register_shell(router, shell);
}

}  // namespace brakmoor
