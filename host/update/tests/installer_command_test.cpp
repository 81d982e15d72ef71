/*
 * Checks, as plain text, the program and parameters used to start an NSIS or MSI installer in each
 * install mode. Arguments for the updated program pass through quote_windows_argument's rules, and
 * for MSI through a second layer, as they travel inside the LAUNCHAPPARGS property.
 */
#include "update/installer_command.h"

#include <gtest/gtest.h>

namespace update {
namespace {

TEST(InstallerCommand, NsisInstallerGetsModeSwitchesUpdateAndProgramArguments) {
    struct Case {
        InstallMode mode;
        std::string parameters;
    } cases[] = {
        {InstallMode::passive, "/P /R /UPDATE /ARGS --minimized \"C:\\My Files\\x\""},
        {InstallMode::quiet, "/S /R /UPDATE /ARGS --minimized \"C:\\My Files\\x\""},
        {InstallMode::basic_ui, "/UPDATE /ARGS --minimized \"C:\\My Files\\x\""},
    };
    for (const auto& c : cases) {
        // The NSIS file is itself the program, so the Windows folder has no effect here. The
        // program's arguments come last, after /ARGS, and basic_ui adds neither a mode switch nor
        // /R.
        const auto command =
            installer_command(InstallerKind::nsis_exe, "C:\\Temp\\setup.exe", c.mode,
                              {"--minimized", "C:\\My Files\\x"}, "C:\\Windows");
        EXPECT_EQ(command.program, "C:\\Temp\\setup.exe");
        EXPECT_EQ(command.parameters(), c.parameters);
    }
}

TEST(InstallerCommand, MsiGoesThroughWindowsInstallerWithQuotedLaunchArguments) {
    const auto command =
        installer_command(InstallerKind::msi, "C:\\Temp\\a b\\app.msi", InstallMode::passive,
                          {"--profile", "say \"hi\""}, "C:\\Windows");
    EXPECT_EQ(command.program, "C:\\Windows\\System32\\msiexec.exe");
    // Two layers of quoting: `say "hi"` first becomes `"say \"hi\""`, then each quote is doubled
    // for the property value, giving `""say \""hi\""""`. The fifth quote at the end closes the
    // property.
    EXPECT_EQ(command.parameters(),
              "/i \"C:\\Temp\\a b\\app.msi\" /passive /promptrestart AUTOLAUNCHAPP=True "
              "LAUNCHAPPARGS=\"--profile \"\"say \\\"\"hi\\\"\"\"\"\"");
}

TEST(InstallerCommand, MsiModesAndMissingSystemRoot) {
    struct Case {
        InstallMode mode;
        const char* mode_switch;
    } cases[] = {{InstallMode::passive, "/passive"},
                 {InstallMode::quiet, "/quiet"},
                 {InstallMode::basic_ui, "/qb+"}};
    for (const auto& c : cases) {
        const auto command =
            installer_command(InstallerKind::msi, "C:\\t.msi", c.mode, {}, std::nullopt);
        // Without a Windows folder only the bare name is left, and finding the program is up to
        // the system's search.
        EXPECT_EQ(command.program, "msiexec.exe");
        EXPECT_EQ(command.parameters(),
                  std::string("/i C:\\t.msi ") + c.mode_switch +
                      " /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
    }
}

TEST(InstallerCommand, WindowsArgumentQuotingRoundTripsThroughCommandLineRules) {
    struct Case {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
    };
    // Backslashes are doubled only before a quote. `C:\my dir\` needs it, or its last backslash
    // would escape the closing quote; `C:\dir\` has no space and stays bare. In `a\\"b` the two
    // backslashes become four, and a fifth escapes the quote. An empty argument needs `""`, or it
    // would vanish.
    for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
}

TEST(InstallerCommand, InstallModeNames) {
    EXPECT_EQ(install_mode_from_text("passive"), InstallMode::passive);
    EXPECT_EQ(install_mode_from_text("quiet"), InstallMode::quiet);
    EXPECT_EQ(install_mode_from_text("basicUi"), InstallMode::basic_ui);
    // Names are matched by exact case, and an unknown one gives no mode instead of a default.
    EXPECT_EQ(install_mode_from_text("Passive"), std::nullopt);
}

}  // namespace
}  // namespace update
