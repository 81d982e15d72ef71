#pragma once
#include <functional>

#include "update/installer_command.h"

namespace update {

// Throws UpdateError on builds that cannot start a Windows installer, before any file is written.
void ensure_hand_over_supported();

// False on builds that cannot start an installer (a Linux release install updates itself instead,
// see bundle_install.h).
bool hand_over_supported();

// Runs `exit_cleanup`, opens `command` with the Windows shell and ends this process with exit
// code 0 without waiting for the installer. Returns only by throwing UpdateError.
[[noreturn]] void hand_over_to_installer(const InstallerCommand& command,
                                         const std::function<void()>& exit_cleanup);

}  // namespace update
