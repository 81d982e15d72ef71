#include "brakmoor/permissions.h"

#include <algorithm>
#include <array>

#include "brakmoor/identity.h"

namespace brakmoor {
namespace {

struct Permission {
    std::string_view name;
    std::string_view command;
};

// Every permission allows exactly one command; there are no deny entries.
constexpr std::array<Permission, 16> permissions{{
    {"allow-set-ptt-passthrough", "set_ptt_passthrough"},
    {"allow-clear-ptt-passthrough", "clear_ptt_passthrough"},
    {"allow-set-tray-state", "set_tray_state"},
    {"app:allow-version", "plugin:app|version"},
    {"event:allow-listen", "plugin:event|listen"},
    {"event:allow-unlisten", "plugin:event|unlisten"},
    {"event:allow-emit", "plugin:event|emit"},
    {"event:allow-emit-to", "plugin:event|emit_to"},
    {"opener:allow-open-url", "plugin:opener|open_url"},
    {"updater:allow-check", "plugin:updater|check"},
    {"updater:allow-download", "plugin:updater|download"},
    {"updater:allow-install", "plugin:updater|install"},
    {"updater:allow-download-and-install", "plugin:updater|download_and_install"},
    {"process:allow-exit", "plugin:process|exit"},
    {"process:allow-restart", "plugin:process|restart"},
    {"resources:allow-close", "plugin:resources|close"},
}};

// The one grant: the window "main" showing the embedded files gets what the client uses, no more.
constexpr std::array<std::string_view, 16> main_window_grant{
    "allow-set-ptt-passthrough",
    "allow-clear-ptt-passthrough",
    "allow-set-tray-state",
    "app:allow-version",
    "event:allow-listen",
    "event:allow-unlisten",
    "event:allow-emit",
    "event:allow-emit-to",
    "opener:allow-open-url",
    "updater:allow-check",
    "updater:allow-download",
    "updater:allow-install",
    "updater:allow-download-and-install",
    "process:allow-exit",
    "process:allow-restart",
    "resources:allow-close",
};

const Permission* permission_for(std::string_view command) {
    auto it = std::find_if(permissions.begin(), permissions.end(),
                           [&](const Permission& p) { return p.command == command; });
    return it == permissions.end() ? nullptr : &*it;
}

}  // namespace

bool is_known_command(std::string_view command) { return permission_for(command) != nullptr; }

std::optional<std::string> check_command_access(std::string_view window_label, PageOrigin origin,
                                                std::string_view command) {
    const Permission* permission = permission_for(command);
    if (!permission) return "command " + std::string(command) + " not found";
    const bool granted = window_label == main_window::label && origin == PageOrigin::embedded &&
                         std::find(main_window_grant.begin(), main_window_grant.end(),
                                   permission->name) != main_window_grant.end();
    if (granted) return std::nullopt;
    return std::string(command) + " not allowed on window \"" + std::string(window_label) +
           "\" for this page";
}

}  // namespace brakmoor
