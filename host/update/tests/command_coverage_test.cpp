#include <gtest/gtest.h>

#include "brakmoor/host_commands.h"
#include "support/recording_port.h"
#include "update/updater_commands.h"

namespace brakmoor {
namespace {

struct IdleShell : ShellServices {
    bool open_in_browser(const std::string&) override { return true; }
    void restart_process() override {}
    void exit_process(int) override {}
};

struct IdlePtt : PushToTalk {
    std::optional<std::string> arm(WatchedKey, const std::string&) override { return std::nullopt; }
    void disarm(WatchedKey) noexcept override {}
    void disarm_all() noexcept override {}
};

// The host's own commands and the updater's together give every command of the table a handler,
// as the program registers them at start; only the tray's command is left, which the Qt shell
// registers with its tray icon (and checks at start like every other).
TEST(CommandCoverage, HostAndUpdaterHandleEveryCommandOfTheTable) {
    auto port = std::make_shared<update::testing_support::RecordingPort>();
    EventHub events(port);
    CommandRouter router(port);
    IdleShell shell;
    IdlePtt ptt;
    register_host_commands(router, events, shell, ptt);
    register_updater_commands(router, port, UpdaterSettings{});
    EXPECT_EQ(router.unhandled_commands(), std::vector<std::string>{"set_tray_state"});
}

}  // namespace
}  // namespace brakmoor
