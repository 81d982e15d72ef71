/*
 * Registers the updater's command handlers, then checks the router for commands that still have
 * none. Failures come back as text in the outcome's error, which the caller prints before giving
 * up the start. The updater's registration has to come before the check, because its commands go
 * into the same router.
 */
#include "setup.h"

#include <exception>

#include "update/updater_commands.h"

namespace brakmoor {
namespace {

SetupOutcome register_update_service(CommandRouter& router, std::shared_ptr<PagePort> port,
                                     const AppDescription& description,
                                     std::vector<std::string> program_args, PushToTalk& ptt,
                                     std::optional<update::BundleInstall> bundle) {
    UpdaterHostOptions options;
    options.program_args = std::move(program_args);
    // The installer replaces the program: leave no system-wide key watch behind.
    options.exit_cleanup = [&ptt] { ptt.disarm_all(); };
    options.bundle = std::move(bundle);
    // An exception from the registration becomes the outcome's error, with an empty page callback,
    // so the caller has one way to learn of a failure.
    try {
        return {std::nullopt,
                register_updater_commands(router, std::move(port), description.deployment.updater,
                                          std::move(options))};
    } catch (const std::exception& e) {
        return {std::string("failed to set up the update service: ") + e.what(), {}};
    }
}

}  // namespace

SetupOutcome run_setup_step(CommandRouter& router, std::shared_ptr<PagePort> port,
                            const AppDescription& description,
                            std::vector<std::string> program_args, PushToTalk& ptt,
                            std::optional<update::BundleInstall> bundle) {
    SetupOutcome outcome = register_update_service(router, std::move(port), description,
                                                   std::move(program_args), ptt, std::move(bundle));
    // Returning here keeps the updater's own error from being overwritten by the list below.
    if (outcome.error) return outcome;
    // Every command of the table must have its handler by now; a missing one is a build defect.
    std::string missing;
    // Joins the names with commas: two unhandled commands `a` and `b` give "commands without a
    // handler: a, b".
    for (const std::string& command : router.unhandled_commands())
        missing += (missing.empty() ? "" : ", ") + command;
    if (!missing.empty()) outcome.error = "commands without a handler: " + missing;
    return outcome;
}

}  // namespace brakmoor
