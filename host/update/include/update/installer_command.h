#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// How much of the installer's interface the user sees.
enum class InstallMode { passive, quiet, basic_ui };
std::optional<InstallMode> install_mode_from_text(std::string_view text);

enum class InstallerKind { nsis_exe, msi };

// What the Windows shell is asked to open: a program and its argument text.
struct InstallerCommand {
    std::string program;
    std::vector<std::string> arguments;  // each already quoted as it stands on the command line

    std::string parameters() const;  // the arguments joined with single spaces
};

// The installer's own command line (NSIS-style ".exe"), or Windows Installer's for an ".msi".
// `program_args` are the running program's arguments, handed on so the new version starts with
// them; `system_root` is the SYSTEMROOT environment value, if set.
InstallerCommand installer_command(InstallerKind kind, const std::string& installer_path,
                                   InstallMode mode, const std::vector<std::string>& program_args,
                                   const std::optional<std::string>& system_root);

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::string quote_windows_argument(std::string_view arg);

}  // namespace update
