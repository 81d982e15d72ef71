// Drives the updater as the page does, for the installer round trip under wine:
//   update_round_trip_driver <manifest endpoint> <pubkey setting> [program args...]
// It checks the endpoint, then downloads, verifies and installs the offered update. Every message
// for the page is printed as one JSON line. A successful install never returns: the installer is
// started and the process ends with exit code 0. Exit codes: 1 an error for the page, 3 no update.
#include <cstdio>
#include <memory>
#include <mutex>

#include "support/recording_port.h"
#include "update/updater_commands.h"

namespace {

using nlohmann::json;

class PrintingPort : public update::testing_support::RecordingPort {
  public:
    void post(json message) override {
        {
            std::lock_guard lock(print_);
            std::printf("%s\n", message.dump().c_str());
            std::fflush(stdout);
        }
        RecordingPort::post(std::move(message));
    }

  private:
    std::mutex print_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <endpoint> <pubkey> [program args...]\n", argv[0]);
        return 2;
    }
    auto port = std::make_shared<PrintingPort>();
    brakmoor::CommandRouter router(port);
    brakmoor::UpdaterSettings settings;
    settings.endpoints = {argv[1]};
    settings.dangerous_insecure_transport_protocol = true;
    settings.pubkey = argv[2];
    brakmoor::UpdaterHostOptions options;
    options.program_args.assign(argv + 3, argv + argc);
    options.exit_cleanup = [] {
        std::puts("exit clean-up ran");
        std::fflush(stdout);
    };
    brakmoor::register_updater_commands(router, port, settings, options);

    const brakmoor::Caller page{"main", brakmoor::PageOrigin::embedded};
    router.invoke(page, 1, "plugin:updater|check", json::object());
    const json checked = port->wait_result(1);
    if (checked.value("ok", false) != true) return 1;
    const json offered = checked["value"];
    if (offered.is_null()) return 3;
    router.invoke(page, 2, "plugin:updater|download_and_install",
                  {{"onEvent", {{"__channel", 7}}}, {"rid", offered["rid"]}});
    port->wait_result(2);
    return 1;  // only an error comes back
}
