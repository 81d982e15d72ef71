// Builds the installer command for a given installer file and hands over to it, as the updater
// does after a verified download:
//   update_handover_probe exe|msi <installer> [--system-root <folder>] [program args...]
// wine sets SYSTEMROOT itself, so a test names the folder that stands in for it explicitly.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "update/hand_over.h"
#include "update/installer_command.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s exe|msi <installer> [program args...]\n", argv[0]);
        return 2;
    }
    const auto kind = std::strcmp(argv[1], "msi") == 0 ? update::InstallerKind::msi
                                                       : update::InstallerKind::nsis_exe;
    int first_program_arg = 3;
    const char* system_root = std::getenv("SYSTEMROOT");
    if (argc > 4 && std::strcmp(argv[3], "--system-root") == 0) {
        system_root = argv[4];
        first_program_arg = 5;
    }
    const std::vector<std::string> program_args(argv + first_program_arg, argv + argc);
    const auto command = update::installer_command(
        kind, argv[2], update::InstallMode::passive, program_args,
        system_root ? std::optional<std::string>(system_root) : std::nullopt);
    try {
        update::hand_over_to_installer(command, [] {
            std::puts("exit clean-up ran");
            std::fflush(stdout);
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
