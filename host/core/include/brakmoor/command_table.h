#pragma once
#include <array>
#include <string>
#include <string_view>

namespace brakmoor {

// One command the page may invoke: its name, the permission that allows it, and the TypeScript
// shapes of its arguments object and its result, from which web/host/commands.ts is generated.
struct CommandSpec {
    std::string_view name;
    std::string_view permission;
    std::string_view args_ts;
    std::string_view result_ts;
};

// Every command the host knows. The main window's grant is this list, the router accepts handlers
// only for names in it (and the program does not start while one lacks a handler), and the page's
// typed invoke is generated from it, so a command cannot be added in one place and missed in
// another.
inline constexpr std::string_view no_args = "Record<string, never>";
inline constexpr std::array<CommandSpec, 18> command_table{{
    {"set_ptt_passthrough", "allow-set-ptt-passthrough", "{ shortcut: string }", "null"},
    {"clear_ptt_passthrough", "allow-clear-ptt-passthrough", no_args, "null"},
    {"set_whisper_passthrough", "allow-set-whisper-passthrough", "{ shortcut: string }", "null"},
    {"clear_whisper_passthrough", "allow-clear-whisper-passthrough", no_args, "null"},
    {"set_tray_state", "allow-set-tray-state",
     "{ state: 'disconnected' | 'connected' | 'talking'; muted?: boolean; closeToTray?: boolean }",
     "null"},
    {"plugin:app|version", "app:allow-version", no_args, "string"},
    {"plugin:event|listen", "event:allow-listen",
     "{ event: string; target: HostEventTarget; handler: number }", "number"},
    {"plugin:event|unlisten", "event:allow-unlisten", "{ event: string; eventId: number }", "null"},
    {"plugin:event|emit", "event:allow-emit", "{ event: string; payload?: unknown }", "null"},
    {"plugin:event|emit_to", "event:allow-emit-to",
     "{ event: string; target: HostEventTarget; payload?: unknown }", "null"},
    {"plugin:opener|open_url", "opener:allow-open-url", "{ url: string; with?: string }", "null"},
    {"plugin:updater|check", "updater:allow-check", "{ timeout?: number; target?: string }",
     "UpdateMetadata | null"},
    {"plugin:updater|download", "updater:allow-download",
     "{ onEvent: ChannelRef; rid: number; timeout?: number; target?: string }", "number"},
    {"plugin:updater|install", "updater:allow-install", "{ updateRid: number; bytesRid: number }",
     "null"},
    {"plugin:updater|download_and_install", "updater:allow-download-and-install",
     "{ onEvent: ChannelRef; rid: number; timeout?: number; target?: string }", "null"},
    {"plugin:process|exit", "process:allow-exit", "{ code?: number }", "null"},
    {"plugin:process|restart", "process:allow-restart", no_args, "null"},
    {"plugin:resources|close", "resources:allow-close", "{ rid: number }", "null"},
}};

// The table entry named `command`, or nullptr for a command the host does not know.
const CommandSpec* find_command(std::string_view command);

// The text of web/host/commands.ts: the table as TypeScript types for the page's invoke.
std::string command_table_typescript();

}  // namespace brakmoor
