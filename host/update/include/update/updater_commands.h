#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brakmoor/command_router.h"
#include "brakmoor/deployment.h"
#include "brakmoor/identity.h"
#include "brakmoor/page_port.h"
#include "update/bundle_layout.h"
#include "update/check.h"
#include "update/tar_unpack.h"
#include "update/zip_unpack.h"

namespace brakmoor {

// What the updater needs from the program around it. The defaults fit the shipped program; tests
// change the target, the limits and the temporary folder.
struct UpdaterHostOptions {
    std::string current_version = std::string(identity::version);
    // The running program's own arguments (without its path), handed on to the new version.
    std::vector<std::string> program_args;
    // Runs right before the installer is started and the process ends.
    std::function<void()> exit_cleanup;
    update::UpdateTarget target = update::build_target();
    update::UpdateLimits limits;
    update::ZipLimits zip_limits;
    update::TarLimits tar_limits;
    std::filesystem::path temp_root = std::filesystem::temp_directory_path();
    // Set when the program runs out of a Linux release install, which it can update in place.
    std::optional<update::BundleInstall> bundle;
};

// Adds "plugin:updater|check", "|download", "|install", "|download_and_install" and
// "plugin:resources|close". Network work runs on the updater's own worker thread; the worker
// lives as long as the router keeps these handlers. Returns what the program calls once its page
// has loaded: in a Linux release install that confirms a freshly updated version started (on the
// worker; see confirm_bundle_start). It does nothing once the handlers are gone.
std::function<void()> register_updater_commands(CommandRouter& router,
                                                std::shared_ptr<PagePort> port,
                                                UpdaterSettings settings,
                                                UpdaterHostOptions options = {});

}  // namespace brakmoor
