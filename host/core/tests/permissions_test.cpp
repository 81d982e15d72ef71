#include "brakmoor/permissions.h"

#include <gtest/gtest.h>

namespace brakmoor {
namespace {

struct AccessCase {
    const char* label;
    PageOrigin origin;
    const char* command;
    const char* refusal;  // nullptr: allowed
};

class CommandAccessTest : public testing::TestWithParam<AccessCase> {};

TEST_P(CommandAccessTest, Decides) {
    const auto& c = GetParam();
    auto refusal = check_command_access(c.label, c.origin, c.command);
    if (c.refusal == nullptr) {
        EXPECT_FALSE(refusal.has_value()) << *refusal;
    } else {
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(*refusal, c.refusal);
    }
}

constexpr auto embedded = PageOrigin::embedded;
constexpr auto remote = PageOrigin::remote;

INSTANTIATE_TEST_SUITE_P(
    Grant, CommandAccessTest,
    testing::Values(
        AccessCase{"main", embedded, "set_ptt_passthrough", nullptr},
        AccessCase{"main", embedded, "clear_ptt_passthrough", nullptr},
        AccessCase{"main", embedded, "set_whisper_passthrough", nullptr},
        AccessCase{"main", embedded, "clear_whisper_passthrough", nullptr},
        AccessCase{"main", remote, "set_whisper_passthrough",
                   "set_whisper_passthrough not allowed on window \"main\" for this page"},
        AccessCase{"main", embedded, "plugin:app|version", nullptr},
        AccessCase{"main", embedded, "set_tray_state", nullptr},
        AccessCase{"main", remote, "set_tray_state",
                   "set_tray_state not allowed on window \"main\" for this page"},
        AccessCase{"main", embedded, "plugin:event|listen", nullptr},
        AccessCase{"main", embedded, "plugin:event|unlisten", nullptr},
        AccessCase{"main", embedded, "plugin:opener|open_url", nullptr},
        AccessCase{"main", embedded, "plugin:updater|check", nullptr},
        AccessCase{"main", embedded, "plugin:updater|download_and_install", nullptr},
        AccessCase{"main", embedded, "plugin:process|restart", nullptr},
        AccessCase{"main", embedded, "plugin:process|exit", nullptr},
        AccessCase{"main", remote, "set_ptt_passthrough",
                   "set_ptt_passthrough not allowed on window \"main\" for this page"},
        AccessCase{"main", remote, "plugin:app|version",
                   "plugin:app|version not allowed on window \"main\" for this page"},
        AccessCase{"other", embedded, "clear_ptt_passthrough",
                   "clear_ptt_passthrough not allowed on window \"other\" for this page"},
        AccessCase{"main", embedded, "plugin:window|close",
                   "command plugin:window|close not found"},
        AccessCase{"main", embedded, "plugin:opener|reveal_item_in_dir",
                   "command plugin:opener|reveal_item_in_dir not found"},
        AccessCase{"main", remote, "", "command  not found"}));

}  // namespace
}  // namespace brakmoor
