// The X11 watch against a real X server: keys typed with xdotool while another window has the
// focus. Needs DISPLAY and xdotool; the X11 test step provides both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor::ptt {
namespace {

using testing::RecordingEmitter;
using States = std::vector<std::string>;

// The call returns when xdotool has exited, which says nothing about whether the watch has seen
// the keys yet; callers wait on `page` for that. A command that fails ends only this function, not
// the test that called it.
void type(const std::string& xdotool_args) {
    ASSERT_EQ(std::system(("xdotool " + xdotool_args).c_str()), 0) << xdotool_args;
}

// GoogleTest builds a new fixture for each test, so recorder and controller start fresh there. The
// cases inside one test share them, which is why each loop ends with stop_hook().
class X11HookTest : public ::testing::Test {
  protected:
    // Declared before `controller`, whose initializer uses it: members are initialized in the
    // order of their declaration.
    std::shared_ptr<RecordingEmitter> page = std::make_shared<RecordingEmitter>();
    PttController controller{page, system_hook_platform()};

    // Types `keys`, then the armed shortcut once more as a marker: everything the first keys
    // caused has reached the page by the time the marker's two events have.
    States events_of(const std::string& keys, const std::string& marker) {
        type(keys);
        type(marker);
        // States can arrive over several rounds, so they are gathered here and the marker is
        // looked for at the tail. The loop also ends when wait_for() gives up.
        States seen;
        while (page->wait_for(1)) {
            for (auto& state : page->take()) seen.push_back(state);
            // Only push-to-talk reports the bare words; whisper states carry a "whisper " prefix
            // and cannot match. The marker must therefore press the push-to-talk shortcut.
            if (seen.size() >= 2 && seen[seen.size() - 2] == "Pressed" && seen.back() == "Released")
                break;
        }
        // Cuts the marker's own pair off. With "R" armed, "key ctrl+r" adds nothing, the marker
        // leaves Pressed and Released, and the result is empty.
        if (seen.size() >= 2) seen.resize(seen.size() - 2);
        return seen;
    }
};

// `shortcut` uses the controller's key names, while `keys` and `marker` are xdotool arguments. The
// marker has to press exactly `shortcut`, or its closing pair never comes.
struct TypedCase {
    std::string shortcut;
    std::string keys;
    States expected;
    std::string marker;
};

TEST_F(X11HookTest, ReportsTheArmedShortcutTypedIntoAnotherWindow) {
    // Modifiers must match exactly: Ctrl+R does not fire "R", and Ctrl+Shift+R does not fire
    // "Control+R", though either Ctrl key will do. Letting go of Ctrl before R still gives a
    // single Released. Numpad keys are kept apart from the main keys with the same meaning. X
    // buttons 8 and 9 are Mouse4 and Mouse5, and button 2 is Mouse3.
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
        {"Numpad1", "key KP_1", {"Pressed", "Released"}, "key KP_1"},
        {"Numpad1", "key 1", {}, "key KP_1"},
        {"NumpadEnter", "key Return", {}, "key KP_Enter"},
        {"NumpadEnter", "key KP_Enter", {"Pressed", "Released"}, "key KP_Enter"},
        {"NumpadAdd", "key KP_Add", {"Pressed", "Released"}, "key KP_Add"},
        {"ArrowUp", "key Up", {"Pressed", "Released"}, "key Up"},
        {"ArrowUp", "key KP_8", {}, "key Up"},
        {"Backspace", "key BackSpace", {"Pressed", "Released"}, "key BackSpace"},
        {"Minus", "key minus", {"Pressed", "Released"}, "key minus"},
        {"Control+ControlRight", "key Control_L", {}, "key Control_R"},
        // xdotool holds the left Control while it types the right one.
        {"Control+ControlRight", "key Control_R", {"Pressed", "Released"}, "key Control_R"},
        {"Mouse4", "click 8", {"Pressed", "Released"}, "click 8"},
        {"Mouse5", "click 9", {"Pressed", "Released"}, "click 9"},
        {"Mouse4", "click 9", {}, "click 8"},
        {"Mouse3", "click 2", {"Pressed", "Released"}, "click 2"},
        {"Shift+Mouse5", "click 9", {}, "keydown shift click 9 keyup shift"},
    };
    for (const auto& test : cases) {
        // An empty optional means the shortcut was armed; otherwise it holds the reason for the
        // failure. Without an armed shortcut the marker could not report anything, so the test
        // stops here.
        ASSERT_EQ(controller.set_ptt_passthrough(test.shortcut), std::nullopt) << test.shortcut;
        EXPECT_EQ(events_of(test.keys, test.marker), test.expected)
            << test.shortcut << " with " << test.keys;
        controller.stop_hook();
    }
}

// The push-to-talk key and the whisper key armed together: each typed key reaches its own event.
// The marker is the push-to-talk key.
TEST_F(X11HookTest, PushToTalkAndWhisperKeysReachTheirOwnEvents) {
    struct Case {
        std::string ptt, whisper, keys;
        States expected;
        std::string marker;
    };
    // In the second row F stays down while R is typed, so the push-to-talk pair lies inside the
    // whisper pair: holding one key must not block or end the other. In the third row both slots
    // use R, and Shift alone decides that only whisper fires.
    const std::vector<Case> cases = {
        {"R", "F", "key f", {"whisper Pressed", "whisper Released"}, "key r"},
        {"R",
         "F",
         "keydown f key r keyup f",
         {"whisper Pressed", "Pressed", "Released", "whisper Released"},
         "key r"},
        {"R", "Shift+R", "key shift+r", {"whisper Pressed", "whisper Released"}, "key r"},
        {"R", "Mouse4", "click 8", {"whisper Pressed", "whisper Released"}, "key r"},
        {"R", "Mouse4", "click 9", {}, "key r"},
        {"Mouse5", "F", "key f", {"whisper Pressed", "whisper Released"}, "click 9"},
        {"Mouse5", "Mouse4", "click 8", {"whisper Pressed", "whisper Released"}, "click 9"},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(controller.arm(KeySlot::push_to_talk, test.ptt), std::nullopt) << test.ptt;
        ASSERT_EQ(controller.arm(KeySlot::whisper, test.whisper), std::nullopt) << test.whisper;
        EXPECT_EQ(events_of(test.keys, test.marker), test.expected)
            << test.ptt << " and " << test.whisper << " with " << test.keys;
        controller.stop_hook();
    }
}

// The other slot changed while the whisper key or button is held: the new watch finds it still
// down (nothing is released early) and still sees it go up.
TEST_F(X11HookTest, ChangingPushToTalkLeavesAHeldWhisperPressed) {
    struct Case {
        std::string whisper, hold, ptt_before, ptt_after, marker, let_go;
    };
    // The rows hold a key or a button and move push-to-talk from key to button, from key to a key
    // with a modifier, and from button to key.
    const std::vector<Case> cases = {
        {"F", "keydown f", "R", "Mouse5", "click 9", "keyup f"},
        {"Mouse4", "mousedown 8", "R", "Control+R", "key ctrl+r", "mouseup 8"},
        {"Mouse4", "mousedown 8", "Mouse5", "R", "key r", "mouseup 8"},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(controller.arm(KeySlot::push_to_talk, test.ptt_before), std::nullopt);
        ASSERT_EQ(controller.arm(KeySlot::whisper, test.whisper), std::nullopt);
        // The key or button stays down in the X server after xdotool exits, until `let_go` is
        // typed.
        type(test.hold);
        // Whisper's press is taken out before push-to-talk changes, so whatever events_of()
        // returns below was caused by the change or came after it.
        ASSERT_TRUE(page->wait_for(1));
        EXPECT_EQ(page->take(), States{"whisper Pressed"}) << test.whisper;
        ASSERT_EQ(controller.arm(KeySlot::push_to_talk, test.ptt_after), std::nullopt);
        // Shift belongs to neither shortcut and should report nothing. An early "whisper Released"
        // would stand before the marker's pair and so be left in the result.
        EXPECT_EQ(events_of("keydown shift keyup shift", test.marker), States{})
            << test.whisper << ": released when push-to-talk became " << test.ptt_after;
        EXPECT_EQ(events_of(test.let_go, test.marker), States{"whisper Released"})
            << test.whisper << " after push-to-talk became " << test.ptt_after;
        controller.stop_hook();
    }
}

TEST_F(X11HookTest, DisarmingWhileHeldSendsNoReleaseAndStopsWatching) {
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    type("keydown r");
    // Waits without taking: the press must be reported before the stop, and it stays in `page` for
    // the final check.
    ASSERT_TRUE(page->wait_for(1));
    controller.stop_hook();
    type("keyup r");
    type("key r");
    // A different shortcut, so that the plain "r" typed next matches nothing. The page then holds
    // the old Pressed and the marker's pair, and events_of() returns just the old one.
    ASSERT_EQ(controller.set_ptt_passthrough("Control+R"), std::nullopt);
    // Only the press from before the stop: its key-up and the plain "r" reached no watch.
    EXPECT_EQ(events_of("key r", "key ctrl+r"), States{"Pressed"});
}

TEST_F(X11HookTest, WithoutAnXServerArmingFailsWithAReason) {
    // Copied into a string because setenv() may invalidate the pointer getenv() returned.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":9876", 1);
    const auto error = controller.set_ptt_passthrough("R");
    // Put back before the checks: a failed ASSERT leaves the test at once, and later tests would
    // inherit the dead display.
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "XInput2 key watch failed: cannot open X display \":9876\"");
    // A failed arm must leave no hook thread behind.
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
}

// An X server of the test's own, stopped and started again on the same display.
class ScratchXServer {
  public:
    ScratchXServer() {
        // Takes the first number with neither a lock file nor a socket. If 170 has a lock and 171
        // has neither, the name becomes ":171".
        for (int number = 170; number < 230 && name_.empty(); ++number) {
            const std::string n = std::to_string(number);
            if (!std::filesystem::exists("/tmp/.X" + n + "-lock") &&
                !std::filesystem::exists("/tmp/.X11-unix/X" + n))
                name_ = ":" + n;
        }
        // ASSERT macros cannot be used in a constructor, so the checks live in start().
        start();
    }
    ~ScratchXServer() { stop(); }
    // The object owns a child process; a copy would signal and reap the same pid a second time.
    ScratchXServer(const ScratchXServer&) = delete;
    ScratchXServer& operator=(const ScratchXServer&) = delete;

    const std::string& name() const { return name_; }

    // Returns once the server answers.
    void start() {
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {"Xvfb", name_, "-nolisten", "tcp"};
        // The pointers lead into `words`, which must stay unchanged until the spawn, and the list
        // must end with a null pointer.
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&pid_, "Xvfb", &quiet, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&quiet);
        const std::string probe = "xdpyinfo -display " + name_ + " >/dev/null 2>&1";
        // Up to 100 probes with a tenth of a second between them, so about ten seconds of waiting.
        for (int attempt = 0; attempt < 100 && std::system(probe.c_str()) != 0; ++attempt)
            usleep(100000);
        // With WNOHANG, 0 means the child is still running; its pid would mean it has already
        // exited.
        ASSERT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "Xvfb " << name_ << " did not start";
    }
    // Waits for the process to end, so start() can use the same display name again. Clearing
    // `pid_` makes a second call, such as the destructor's, do nothing.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    std::string name_;
    pid_t pid_ = 0;
};

// DISPLAY set to `name` for the lifetime of this object.
class UseDisplay {
  public:
    // The old value is read in the initializer list, before the body overwrites it.
    explicit UseDisplay(const std::string& name)
        : previous_(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") {
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~UseDisplay() { setenv("DISPLAY", previous_.c_str(), 1); }

  private:
    std::string previous_;
};

TEST_F(X11HookTest, ALostDisplayIsReportedAndWatchedAgainOnceItIsBack) {
    ScratchXServer server;
    // Declared after `server`, so DISPLAY is restored before the server is stopped for good. The
    // watch and xdotool both find the server through this variable.
    UseDisplay use(server.name());
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    type("keydown r");
    // The press is left in `page` and counts as the first of the three states awaited after the
    // stop.
    ASSERT_TRUE(page->wait_for(1));

    server.stop();
    // The held key can no longer be seen going up: the press ends, and the page hears why.
    ASSERT_TRUE(page->wait_for(3));
    EXPECT_EQ(page->take(), (States{"Pressed", "Released", "ptt-hook lost"}));

    server.start();
    ASSERT_TRUE(page->wait_for(1)) << "the watch did not come back with the display";
    // Nothing arms the shortcut again here; the controller has to do it by itself.
    EXPECT_EQ(page->take(), States{"ptt-hook rearmed"});
    type("key r");
    ASSERT_TRUE(page->wait_for(2));
    EXPECT_EQ(page->take(), (States{"Pressed", "Released"}));
    // `controller` outlives `server`, so it is stopped first, or the server's end would count as
    // another lost display.
    controller.stop_hook();
}

}  // namespace
}  // namespace brakmoor::ptt
