#include "setup.h"

#include <exception>

#include "update/updater_commands.h"

namespace brakmoor {
namespace {

std::optional<std::string> register_update_service(CommandRouter& router,
                                                   std::shared_ptr<PagePort> port,
                                                   const AppDescription& description,
                                                   std::vector<std::string> program_args,
                                                   PushToTalk& ptt) {
    UpdaterHostOptions options;
    options.program_args = std::move(program_args);
    // The installer replaces the program: leave no system-wide key watch behind.
    options.exit_cleanup = [&ptt] { ptt.disarm(); };
    try {
        register_updater_commands(router, std::move(port), description.deployment.updater,
                                  std::move(options));
    } catch (const std::exception& e) {
        return std::string("failed to set up the update service: ") + e.what();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> run_setup_step(CommandRouter& router, std::shared_ptr<PagePort> port,
                                          const AppDescription& description,
                                          std::vector<std::string> program_args, PushToTalk& ptt) {
    if (auto error = register_update_service(router, std::move(port), description,
                                             std::move(program_args), ptt))
        return error;
    // Every command of the table must have its handler by now; a missing one is a build defect.
    std::string missing;
    for (const std::string& command : router.unhandled_commands())
        missing += (missing.empty() ? "" : ", ") + command;
    if (!missing.empty()) return "commands without a handler: " + missing;
    return std::nullopt;
}

}  // namespace brakmoor
