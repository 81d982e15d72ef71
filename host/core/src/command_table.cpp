/*
 * Looks up commands in the compile-time table and renders that table as TypeScript. The rendered
 * text is a fixed preface of shared types followed by one entry per command, in table order.
 */
#include "brakmoor/command_table.h"

#include <algorithm>

namespace brakmoor {

// A linear scan for an exact, case-sensitive match. The pointer leads into the constant table, so
// it stays valid for the life of the program.
const CommandSpec* find_command(std::string_view command) {
    const auto* it = std::find_if(command_table.begin(), command_table.end(),
                                  [&](const CommandSpec& spec) { return spec.name == command; });
    return it == command_table.end() ? nullptr : it;
}

std::string command_table_typescript() {
    // The preface declares the named types that the table's argument and result shapes refer to,
    // such as ChannelRef. A new named type used in the table has to be declared here too, or the
    // generated file will not compile.
    std::string text =
        "// Generated from the host's command table (host/core/include/brakmoor/command_table.h) "
        "by\n"
        "// build/host/core/command_table_ts; core_tests fails while this file differs. Do not "
        "edit.\n"
        "\n"
        "/** Where a page event goes: every listener, or the listeners of one window label. */\n"
        "export type HostEventTarget = { kind: 'Any' } | { kind: 'AnyLabel'; label: string };\n"
        "\n"
        "/** A channel as it travels to the host (core.ts Channel serialises to this). */\n"
        "export type ChannelRef = { toJSON(): { __channel: number } };\n"
        "\n"
        "/** What the update check resolves with when a newer release exists. */\n"
        "export type UpdateMetadata = {\n"
        "  rid: number;\n"
        "  currentVersion: string;\n"
        "  version: string;\n"
        "  date?: string;\n"
        "  body?: string;\n"
        "  rawJson: Record<string, unknown>;\n"
        "  installable?: boolean;\n"
        "};\n"
        "\n"
        "/** Every host command with the shape of its arguments and of its result. */\n"
        "export type HostCommands = {\n";
    for (const CommandSpec& spec : command_table) {
        // Names are quoted because ":" and "|" cannot stand in a bare property name. They are not
        // escaped, so a name must not contain a single quote.
        text += "  '" + std::string(spec.name) + "': {\n";
        text += "    args: " + std::string(spec.args_ts) + ";\n";
        text += "    result: " + std::string(spec.result_ts) + ";\n";
        text += "  };\n";
    }
    text += "};\n\nexport type HostCommandName = keyof HostCommands;\n";
    return text;
}

}  // namespace brakmoor
