/*
 * Connects the page's updater commands to the update library. Most handlers read their arguments
 * and then post the work to one worker thread, which settles the reply; closing a resource is done
 * and answered at once. A check stores the update it found and gives the page a resource id, which
 * download and install take back, and downloaded bytes get an id in the same way. The page
 * therefore checks first, then either downloads and installs or does both in one command.
 */
#include "update/updater_commands.h"

#include <cstdlib>

#include "brakmoor/page_channel.h"
#include "update/bundle_install.h"
#include "update/command_options.h"
#include "update/download.h"
#include "update/error.h"
#include "update/hand_over.h"
#include "update/installer_payload.h"
#include "update/log.h"
#include "update/resource_table.h"
#include "update/task_queue.h"

namespace brakmoor {
namespace {

using nlohmann::json;
using namespace update;

json check_result(long long rid, const FoundUpdate& found, bool installable) {
    json result = {{"rid", rid},
                   {"currentVersion", found.current_version},
                   {"version", found.version},
                   {"rawJson", found.raw_json},
                   // Whether this program can install it, so the page never offers what fails.
                   {"installable", installable}};
    // Both keys are left out, not set to null, when the update has no such value.
    if (found.date) result["date"] = *found.date;
    if (found.body) result["body"] = *found.body;
    return result;
}

// Turns download progress into messages for the page. Each callback holds its own share of the
// channel, which so lives as long as the callbacks. An unknown length is sent as a null
// `contentLength`.
DownloadEvents channel_events(const std::shared_ptr<PageChannel>& channel) {
    return {[channel](std::optional<std::uint64_t> length) {
                channel->send({{"event", "Started"},
                               {"data", {{"contentLength", length ? json(*length) : json()}}}});
            },
            [channel](std::size_t chunk) {
                channel->send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
            },
            [channel] {
                channel->send({{"event", "Finished"}});
            }};
}

// Holds what the commands share. The resource table is reached both from tasks on the worker and
// directly from the close handler.
class Updater {
  public:
    // `config_` copies its parts of `options` before `options_` moves the rest away. Members are
    // initialised in the order of their declaration, so `config_` has to stay declared above
    // `options_`.
    Updater(std::shared_ptr<PagePort> port, UpdaterSettings settings, UpdaterHostOptions options)
        : port_(std::move(port)),
          config_{std::move(settings), options.current_version, options.target, options.limits},
          options_(std::move(options)) {}

    // Runs `work` on the worker and settles `reply` with its value or its error text.
    void run(const Responder& reply, std::function<json()> work) {
        // Nothing may escape from the task: TaskQueue calls it without a catch, so an exception
        // would leave the thread's function and end the program.
        tasks_.post([reply, work = std::move(work)] {
            try {
                reply.resolve(work());
            } catch (const std::exception& e) {
                reply.reject(e.what());
            } catch (...) {
                reply.reject("the updater failed unexpectedly");
            }
        });
    }

    json check(const CheckOptions& options) {
        auto found = check_for_update(config_, options, tasks_.cancelled());
        // Finding no update is a normal answer, sent to the page as null.
        if (!found) return nullptr;
        auto update = std::make_shared<const FoundUpdate>(std::move(*found));
        return check_result(resources_.add(update), *update,
                            options_.bundle.has_value() || hand_over_supported());
    }

    std::shared_ptr<const DownloadedBytes> download(const FoundUpdate& found, long long channel_id,
                                                    const std::optional<RequestOptions>& request) {
        // Changes a copy, since the stored update is const and shared: options given for this
        // download do not carry over to a later one.
        FoundUpdate update = found;
        if (request) update.request = *request;
        auto channel = std::make_shared<PageChannel>(port_, channel_id);
        return std::make_shared<const DownloadedBytes>(
            download_verified(config_, update, channel_events(channel), tasks_.cancelled()));
    }

    long long keep(std::shared_ptr<const DownloadedBytes> bytes) { return resources_.add(bytes); }
    std::shared_ptr<const DownloadedBytes> bytes(long long rid) {
        return resources_.get<DownloadedBytes>(rid);
    }
    std::shared_ptr<const FoundUpdate> update(long long rid) {
        return resources_.get<FoundUpdate>(rid);
    }
    bool close(long long rid) { return resources_.close(rid); }

    // In a Linux release install the new version goes beside the running one and the page then
    // asks for the restart; elsewhere the Windows installer takes over and this process ends.
    json install(const FoundUpdate& update, const DownloadedBytes& bytes) {
        if (options_.bundle) {
            install_bundle_release(*options_.bundle, update.version, bytes, options_.tar_limits);
            return nullptr;
        }
        // No return follows because hand_over never comes back: it throws, and `run` rejects the
        // reply, or the process ends.
        hand_over(bytes);
    }

    // Does nothing outside a bundle install. Otherwise it goes through the queue, so it cannot
    // overlap an install running on the worker. No reply is waiting for it, so a failure is only
    // logged.
    void confirm_start() {
        if (!options_.bundle) return;
        tasks_.post([this] {
            try {
                confirm_bundle_start(*options_.bundle);
            } catch (const std::exception& e) {
                log_line(std::string("could not confirm the start of this version: ") + e.what());
            }
        });
    }

  private:
    // Returns only by throwing: a successful hand-over ends the process.
    [[noreturn]] void hand_over(const DownloadedBytes& bytes) {
        // Support and install mode are settled before prepare_installer is called, so that work is
        // not done for an install that would be refused anyway.
        ensure_hand_over_supported();
        const auto mode = install_mode_from_text(config_.settings.install_mode);
        if (!mode)
            throw UpdateError("unknown install mode `" + config_.settings.install_mode + "`");
        const auto installer = prepare_installer(bytes, options_.temp_root, options_.zip_limits);
        // getenv gives null when the variable is unset, and a std::string must not be built from
        // null, hence the optional.
        const char* system_root = std::getenv("SYSTEMROOT");
        hand_over_to_installer(
            installer_command(installer.kind, installer.path.string(), *mode, options_.program_args,
                              system_root ? std::optional<std::string>(system_root) : std::nullopt),
            options_.exit_cleanup);
    }

    std::shared_ptr<PagePort> port_;
    UpdaterConfig config_;
    UpdaterHostOptions options_;
    ResourceTable resources_;
    // Last, so that the worker is joined before anything it uses goes away.
    TaskQueue tasks_;
};

// Download options given again with the download replace those of the check.
std::optional<RequestOptions> download_request(const json& args, std::string_view command) {
    // Returning nothing makes `download` keep the request options stored with the update.
    if (!args.is_object() ||
        (!args.contains("headers") && !args.contains("timeout") && !args.contains("proxy")))
        return std::nullopt;
    return read_request_options(args, command);
}

}  // namespace

// The handlers hold the only lasting shares of the updater, so it goes away once the last of them
// is dropped.
std::function<void()> register_updater_commands(CommandRouter& router,
                                                std::shared_ptr<PagePort> port,
                                                UpdaterSettings settings,
                                                UpdaterHostOptions options) {
    // Handlers share the updater; work on its worker gets a plain pointer, because the updater
    // joins its worker before it goes away and must never be destroyed on that thread.
    auto updater = std::make_shared<Updater>(port, std::move(settings), std::move(options));

    router.add("plugin:updater|check", [updater](const json& args, const Responder& reply) {
        // Read before posting, so the task captures its own values and not a reference to `args`.
        const auto check_options = read_check_options(args, "plugin:updater|check");
        updater->run(reply, [u = updater.get(), check_options] { return u->check(check_options); });
    });

    router.add("plugin:updater|download", [updater](const json& args, const Responder& reply) {
        constexpr std::string_view name = "plugin:updater|download";
        const auto channel = read_channel(args, name, "onEvent");
        const auto rid = read_rid(args, name, "rid");
        const auto request = download_request(args, name);
        updater->run(reply, [u = updater.get(), rid, channel, request] {
            // The id is looked up when the task runs, not when the command arrives, so the update
            // has to be in the table still at that point.
            return u->keep(u->download(*u->update(rid), channel, request));
        });
    });

    router.add("plugin:updater|install", [updater](const json& args, const Responder& reply) {
        constexpr std::string_view name = "plugin:updater|install";
        const auto update_rid = read_rid(args, name, "updateRid");
        const auto bytes_rid = read_rid(args, name, "bytesRid");
        updater->run(reply, [u = updater.get(), update_rid, bytes_rid] {
            // Keeps a share for the whole install, so the update outlives a close of its id that
            // comes in meanwhile.
            const auto update = u->update(update_rid);
            return u->install(*update, *u->bytes(bytes_rid));
        });
    });

    router.add("plugin:updater|download_and_install",
               [updater](const json& args, const Responder& reply) {
                   constexpr std::string_view name = "plugin:updater|download_and_install";
                   const auto channel = read_channel(args, name, "onEvent");
                   const auto rid = read_rid(args, name, "rid");
                   const auto request = download_request(args, name);
                   updater->run(reply, [u = updater.get(), rid, channel, request] {
                       const auto update = u->update(rid);
                       // The bytes never enter the resource table here; the temporary pointer
                       // keeps them until `install` is done.
                       return u->install(*update, *u->download(*update, channel, request));
                   });
               });

    router.add("plugin:resources|close", [updater](const json& args, const Responder& reply) {
        // Not queued, so it need not wait behind a running download. The reply is null whatever
        // `close` returns.
        updater->close(read_rid(args, "plugin:resources|close", "rid"));
        reply.resolve(nullptr);
    });

    // Held weakly, so keeping this function does not keep the updater alive, and calling it after
    // the updater is gone does nothing.
    return [weak = std::weak_ptr<Updater>(updater)] {
        if (const auto alive = weak.lock()) alive->confirm_start();
    };
}

}  // namespace brakmoor
