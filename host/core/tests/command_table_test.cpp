#include "brakmoor/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "brakmoor/command_router.h"

namespace brakmoor {
namespace {

TEST(CommandTable, NamesAndPermissionsAreUnique) {
    std::set<std::string_view> names;
    std::set<std::string_view> permissions;
    for (const CommandSpec& spec : command_table) {
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        EXPECT_TRUE(permissions.insert(spec.permission).second) << spec.permission;
        EXPECT_FALSE(spec.args_ts.empty() || spec.result_ts.empty()) << spec.name;
    }
}

#ifndef _WIN32  // checked on the build machine; a cross-built test runs elsewhere
// The page's typed bridge is generated from the table; a command added on one side only fails here.
TEST(CommandTable, PageTypesAreGeneratedFromTheTable) {
    std::ifstream file(BRAKMOOR_COMMANDS_TS, std::ios::binary);
    ASSERT_TRUE(file) << BRAKMOOR_COMMANDS_TS;
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), command_table_typescript())
        << BRAKMOOR_COMMANDS_TS << " is out of date: regenerate it with "
        << "build/host/core/command_table_ts > web/host/commands.ts";
}
#endif

struct NullPort : PagePort {
    void post(nlohmann::json) override {}
};

TEST(CommandTable, RouterTakesHandlersOnlyForTableCommandsAndNamesTheMissingOnes) {
    CommandRouter router(std::make_shared<NullPort>());
    EXPECT_THROW(router.add("plugin:shell|execute", [](const nlohmann::json&, const Responder&) {}),
                 std::logic_error);
    EXPECT_EQ(router.unhandled_commands().size(), command_table.size());
    for (const CommandSpec& spec : command_table)
        router.add(std::string(spec.name), [](const nlohmann::json&, const Responder&) {});
    EXPECT_TRUE(router.unhandled_commands().empty());
}

}  // namespace
}  // namespace brakmoor
