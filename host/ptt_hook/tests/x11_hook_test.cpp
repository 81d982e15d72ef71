// The X11 watch against a real X server: keys typed with xdotool while another window has the
// focus. Needs DISPLAY and xdotool; the X11 test step provides both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor::ptt {
namespace {

using testing::RecordingEmitter;
using States = std::vector<std::string>;

void type(const std::string& xdotool_args) {
    ASSERT_EQ(std::system(("xdotool " + xdotool_args).c_str()), 0) << xdotool_args;
}

class X11HookTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingEmitter> page = std::make_shared<RecordingEmitter>();
    PttController controller{page, system_hook_platform()};

    // Types `keys`, then the armed shortcut once more as a marker: everything the first keys
    // caused has reached the page by the time the marker's two events have.
    States events_of(const std::string& keys, const std::string& marker) {
        type(keys);
        type(marker);
        States seen;
        while (page->wait_for(1)) {
            for (auto& state : page->take()) seen.push_back(state);
            if (seen.size() >= 2 && seen[seen.size() - 2] == "Pressed" && seen.back() == "Released")
                break;
        }
        if (seen.size() >= 2) seen.resize(seen.size() - 2);
        return seen;
    }
};

struct TypedCase {
    std::string shortcut;
    std::string keys;
    States expected;
    std::string marker;
};

TEST_F(X11HookTest, ReportsTheArmedShortcutTypedIntoAnotherWindow) {
    const std::vector<TypedCase> cases = {
        {"R", "key r", {"Pressed", "Released"}, "key r"},
        {"R", "key ctrl+r", {}, "key r"},
        {"R", "key super+r", {}, "key r"},
        {"Control+R", "key r", {}, "key ctrl+r"},
        {"Control+R", "key ctrl+shift+r", {}, "key ctrl+r"},
        {"Control+R", "key ctrl+r", {"Pressed", "Released"}, "key ctrl+r"},
        {"Control+R", "key Control_R+r", {"Pressed", "Released"}, "key ctrl+r"},
        {"Control+R",
         "keydown ctrl keydown r keyup ctrl keyup r",
         {"Pressed", "Released"},
         "key ctrl+r"},
        {"Alt+F", "key alt+f", {"Pressed", "Released"}, "key alt+f"},
        {"Alt+F", "key f", {}, "key alt+f"},
        {"Shift+F5", "key shift+F5", {"Pressed", "Released"}, "key shift+F5"},
        {"Space", "key space", {"Pressed", "Released"}, "key space"},
        {"Digit5", "key 5", {"Pressed", "Released"}, "key 5"},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(controller.set_ptt_passthrough(test.shortcut), std::nullopt) << test.shortcut;
        EXPECT_EQ(events_of(test.keys, test.marker), test.expected)
            << test.shortcut << " with " << test.keys;
        controller.stop_hook();
    }
}

TEST_F(X11HookTest, DisarmingWhileHeldSendsNoReleaseAndStopsWatching) {
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    type("keydown r");
    ASSERT_TRUE(page->wait_for(1));
    controller.stop_hook();
    type("keyup r");
    type("key r");
    ASSERT_EQ(controller.set_ptt_passthrough("Control+R"), std::nullopt);
    // Only the press from before the stop: its key-up and the plain "r" reached no watch.
    EXPECT_EQ(events_of("key r", "key ctrl+r"), States{"Pressed"});
}

TEST_F(X11HookTest, WithoutAnXServerArmingFailsWithAReason) {
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":9876", 1);
    const auto error = controller.set_ptt_passthrough("R");
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "XInput2 key watch failed: cannot open X display \":9876\"");
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
}

}  // namespace
}  // namespace brakmoor::ptt
