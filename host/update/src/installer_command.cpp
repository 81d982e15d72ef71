/*
 * Builds the command that runs an installer: the NSIS executable itself, or msiexec for an MSI
 * package. The install mode becomes switches, and the program arguments are passed along in the
 * form each kind takes. Entries in `arguments` are quoted while the command is built, so
 * parameters() only joins them with spaces and must not quote again.
 */
#include "update/installer_command.h"

namespace update {
namespace {

std::vector<std::string> nsis_mode_switches(InstallMode mode) {
    switch (mode) {
        case InstallMode::passive:
            return {"/P", "/R"};
        case InstallMode::quiet:
            return {"/S", "/R"};
        case InstallMode::basic_ui:
            return {};
    }
    // Reached only by a value outside the enumerators, which then gets no switches, as basic_ui
    // does.
    return {};
}

std::string msi_mode_switch(InstallMode mode) {
    switch (mode) {
        case InstallMode::passive:
            return "/passive";
        case InstallMode::quiet:
            return "/quiet";
        case InstallMode::basic_ui:
            return "/qb+";
    }
    // A value outside the enumerators falls back to passive here, unlike in the NSIS variant.
    return "/passive";
}

std::string joined_arguments(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args) {
        if (!text.empty()) text += ' ';
        text += quote_windows_argument(arg);
    }
    return text;
}

// A Windows Installer property value in double quotes; a quote inside is written twice.
std::string msi_property_value(std::string_view value) {
    // For example, x "y" becomes "x ""y""".
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace

// The match is exact and case-sensitive: "basicUi" is known, "basicui" gives nothing.
std::optional<InstallMode> install_mode_from_text(std::string_view text) {
    if (text == "passive") return InstallMode::passive;
    if (text == "quiet") return InstallMode::quiet;
    if (text == "basicUi") return InstallMode::basic_ui;
    return std::nullopt;
}

std::string InstallerCommand::parameters() const {
    std::string text;
    for (const auto& arg : arguments) {
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return text;
}

// An argument without blanks or quotes is returned as it is, backslashes included. An empty one
// becomes "" because it would otherwise vanish from the command line.
std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(arg);
    // As an example, a\"b has one backslash before its quote, so 1 * 2 + 1 = 3 are written and the
    // result is "a\\\"b".
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        // Backslashes are held back until the next character shows whether they stand before a
        // quote.
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote, so only there are they doubled.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

InstallerCommand installer_command(InstallerKind kind, const std::string& installer_path,
                                   InstallMode mode, const std::vector<std::string>& program_args,
                                   const std::optional<std::string>& system_root) {
    InstallerCommand command;
    if (kind == InstallerKind::nsis_exe) {
        command.program = installer_path;
        command.arguments = nsis_mode_switches(mode);
        command.arguments.push_back("/UPDATE");
        command.arguments.push_back("/ARGS");
        for (const auto& arg : program_args)
            command.arguments.push_back(quote_windows_argument(arg));
        return command;
    }
    // With a system root of C:\Windows this gives C:\Windows\System32\msiexec.exe; without one
    // only the bare name is left.
    command.program =
        system_root ? *system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
    // The program arguments are quoted twice, each one by itself and then the joined text as a
    // property value: a b and c give LAUNCHAPPARGS="""a b"" c".
    command.arguments = {"/i",
                         quote_windows_argument(installer_path),
                         msi_mode_switch(mode),
                         "/promptrestart",
                         "AUTOLAUNCHAPP=True",
                         "LAUNCHAPPARGS=" + msi_property_value(joined_arguments(program_args))};
    return command;
}

}  // namespace update
