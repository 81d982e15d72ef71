/*
 * Drives a PttController against a fake platform and compares the states that reach a recording
 * page with the expected list. A typical test arms a shortcut, sends key events and takes the
 * recorded states. Sending waits until the running watch has handled the events, so the result can
 * be read at once, and taking empties the record for the next step. Other tests make the fake
 * fail, or call the controller's mouse and keyboard entry points directly on the test thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor::ptt {
namespace {

using testing::FakePlatform;
using testing::KeyEvent;
using testing::RecordingEmitter;
using States = std::vector<std::string>;

using testing::down;
using testing::key_f;
using testing::key_r;
using testing::up;

// GoogleTest builds a new fixture for each test. The controller is declared last and so destroyed
// first, while the fixture still holds the platform that the fake sessions refer to by reference.
class PttControllerTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<RecordingEmitter> page = std::make_shared<RecordingEmitter>();
    PttController controller{page, platform};

    void arm(const std::string& shortcut) {
        ASSERT_EQ(controller.set_ptt_passthrough(shortcut), std::nullopt);
    }
};

struct Scenario {
    std::string name;
    std::string shortcut;
    // Each event carries the set of keys held as it arrives, so a modifier needs no events of its
    // own.
    std::vector<KeyEvent> keys;
    States expected;
};

TEST_F(PttControllerTest, TurnsTheArmedKeyIntoPressedAndReleased) {
    // The modifiers are matched at the press only: with Control+R armed, R going down with right
    // Control held gives Pressed, and its key-up with nothing held still gives Released. The scan
    // code and extended flag tell number pad keys apart: codes 0x61 and 0x23 with scan code 0x4F
    // both count as Numpad1, but 0x23 with the extended flag set does not. A lone modifier armed
    // as the key may show up as held itself, yet another held modifier blocks it.
    const std::vector<Scenario> scenarios = {
        {"plain key", "R", {down(key_r), up(key_r)}, {"Pressed", "Released"}},
        {"R armed, Control+R", "R", {down(key_r, {vk::lcontrol}), up(key_r, {vk::lcontrol})}, {}},
        {"R armed, left Win+R", "R", {down(key_r, {vk::lwin}), up(key_r, {vk::lwin})}, {}},
        {"R armed, right Win+R", "R", {down(key_r, {vk::rwin}), up(key_r)}, {}},
        {"Control+R armed, R alone", "Control+R", {down(key_r), up(key_r)}, {}},
        {"Control+R armed, Control+Shift+R",
         "Control+R",
         {down(key_r, {vk::lcontrol, vk::lshift}), up(key_r, {vk::lcontrol, vk::lshift})},
         {}},
        {"Control+R armed, Control+R",
         "Control+R",
         {down(key_r, {vk::lcontrol}), up(key_r, {vk::lcontrol})},
         {"Pressed", "Released"}},
        {"right Control counts",
         "Control+R",
         {down(key_r, {vk::rcontrol}), up(key_r)},
         {"Pressed", "Released"}},
        {"Control let go first, release on R's own key-up",
         "Control+R",
         {down(key_r, {vk::lcontrol}), down(vk::lcontrol, {vk::lcontrol}), up(vk::lcontrol),
          up(key_r)},
         {"Pressed", "Released"}},
        {"either Windows key",
         "Win+R",
         {down(key_r, {vk::rwin}), up(key_r)},
         {"Pressed", "Released"}},
        {"auto-repeat gives one press",
         "R",
         {down(key_r), down(key_r), down(key_r), down(key_r), up(key_r)},
         {"Pressed", "Released"}},
        {"Alt+F as system keys",
         "Alt+F",
         {{0, msg::syskeydown, key_f, {vk::lmenu}}, {0, msg::syskeyup, key_f, {vk::lmenu}}},
         {"Pressed", "Released"}},
        {"Alt+F released as a plain key-up",
         "Alt+F",
         {{0, msg::syskeydown, key_f, {vk::rmenu}}, up(key_f)},
         {"Pressed", "Released"}},
        {"key-up without a press", "R", {up(key_r)}, {}},
        {"other keys", "R", {down(0x41), up(0x41), down(vk::space), up(vk::space)}, {}},
        {"negative hook code is passed by",
         "R",
         {{-1, msg::keydown, key_r, {}}, {-1, msg::keyup, key_r, {}}},
         {}},
        {"non-key messages", "R", {{0, 0x0102, key_r, {}}, {0, 0x0200, key_r, {}}}, {}},
        {"a second press after the release",
         "R",
         {down(key_r), up(key_r), down(key_r), up(key_r)},
         {"Pressed", "Released", "Pressed", "Released"}},
        {"lone right Control",
         "ControlRight",
         {down(vk::rcontrol), up(vk::rcontrol)},
         {"Pressed", "Released"}},
        {"lone right Control, its own state already counted",
         "ControlRight",
         {down(vk::rcontrol, {vk::rcontrol}), up(vk::rcontrol)},
         {"Pressed", "Released"}},
        {"lone right Control with left Control held",
         "ControlRight",
         {down(vk::rcontrol, {vk::lcontrol}), up(vk::rcontrol, {vk::lcontrol})},
         {}},
        {"left Control is not the right one",
         "ControlRight",
         {down(vk::lcontrol), up(vk::lcontrol)},
         {}},
        {"Shift with a lone right Control",
         "Shift+ControlRight",
         {down(vk::rcontrol, {vk::lshift}), up(vk::rcontrol, {vk::lshift})},
         {"Pressed", "Released"}},
        {"lone left Alt",
         "AltLeft",
         {{0, msg::syskeydown, vk::lmenu, {}}, up(vk::lmenu)},
         {"Pressed", "Released"}},
        {"lone right Windows key",
         "MetaRight",
         {down(vk::rwin, {vk::rwin}), up(vk::rwin)},
         {"Pressed", "Released"}},
        {"number pad 1 with and without NumLock",
         "Numpad1",
         {down({0x61, 0x4F, false}), up({0x61, 0x4F, false}), down({0x23, 0x4F, false}),
          up({0x23, 0x4F, false})},
         {"Pressed", "Released", "Pressed", "Released"}},
        {"End is not number pad 1",
         "Numpad1",
         {down({0x23, 0x4F, true}), up({0x23, 0x4F, true})},
         {}},
        {"number pad Enter is not Enter's only key",
         "NumpadEnter",
         {down({0x0D, 0x1C, false}), up({0x0D, 0x1C, false}), down({0x0D, 0x1C, true}),
          up({0x0D, 0x1C, true})},
         {"Pressed", "Released"}},
        {"punctuation by physical key under any layout",
         "Shift+Minus",
         {down({0xDB, 0x0C, false}, {vk::lshift}), up({0xDB, 0x0C, false})},
         {"Pressed", "Released"}},
    };
    for (const auto& scenario : scenarios) {
        arm(scenario.shortcut);
        platform->send(scenario.keys);
        // Stopping before the record is read means a state sent by the stop itself would show up
        // as an extra entry.
        controller.stop_hook();
        EXPECT_EQ(page->take(), scenario.expected) << scenario.name;
    }
}

TEST_F(PttControllerTest, MouseButtonsAreKeysAndMovesCostNothing) {
    // The handler is called directly, so this keyboard, not the platform's, answers which
    // modifiers are held.
    testing::FakeKeyboard keys;
    struct Click {
        std::string shortcut;
        // Here down and up are message numbers, not the event helpers of the same names; button is
        // the mouse data that tells the two X buttons apart, 1 for Mouse4 and 2 for Mouse5.
        std::uint32_t down, up, button;
        std::set<std::uint32_t> held;
        States expected;
    };
    // Message and button must both fit: with Mouse5 armed, a move that carries button 2 gives
    // nothing, and neither does button 2 while Mouse4 is armed.
    const std::vector<Click> clicks = {
        {"Mouse4", msg::xbuttondown, msg::xbuttonup, 1, {}, {"Pressed", "Released"}},
        {"Mouse5", msg::xbuttondown, msg::xbuttonup, 2, {}, {"Pressed", "Released"}},
        {"Mouse4", msg::xbuttondown, msg::xbuttonup, 2, {}, {}},
        {"Mouse3", msg::mbuttondown, msg::mbuttonup, 0, {}, {"Pressed", "Released"}},
        {"Shift+Mouse5",
         msg::xbuttondown,
         msg::xbuttonup,
         2,
         {vk::lshift},
         {"Pressed", "Released"}},
        {"Shift+Mouse5", msg::xbuttondown, msg::xbuttonup, 2, {}, {}},
        {"Mouse5", msg::mousemove, msg::mousemove, 2, {}, {}},
        {"R", msg::xbuttondown, msg::xbuttonup, 1, {}, {}},
    };
    for (const auto& click : clicks) {
        arm(click.shortcut);
        keys.set_held(click.held);
        controller.mouse_proc(0, click.down, click.button, keys);
        controller.mouse_proc(0, click.up, click.button, keys);
        controller.stop_hook();
        EXPECT_EQ(page->take(), click.expected) << click.shortcut << " button " << click.button;
    }
}

TEST_F(PttControllerTest, ArmingAndDisarmingWhileHeldSendNoRelease) {
    arm("R");
    platform->send({down(key_r)});
    arm("R");  // re-armed while the key is held
    // The key-up belongs to a press from before the re-arming, so it gives nothing; the key-down
    // after it starts a new press. That is why two Pressed stand in a row.
    platform->send({up(key_r), down(key_r)});
    EXPECT_EQ(page->take(), (States{"Pressed", "Pressed"}));

    controller.stop_hook();  // disarmed while held
    EXPECT_EQ(page->take(), States{});
}

TEST_F(PttControllerTest, ArmingTwiceRunsOneWatchOnANewThread) {
    arm("R");
    const auto first = controller.hook_thread_id();
    arm("R");
    const auto second = controller.hook_thread_id();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(platform->sessions_created(), 2);
    EXPECT_EQ(platform->watches_installed_now(), 1);
    // A peak of 1 shows that the first watch had ended before the second was installed.
    EXPECT_EQ(platform->most_watches_at_once(), 1);
    EXPECT_EQ(platform->last_thread_name(), "ptt-hook");
}

TEST_F(PttControllerTest, DisarmingLeavesNothingBehindAndIsHarmlessWhenIdle) {
    controller.stop_hook();
    controller.stop_hook();
    arm("Control+R");
    controller.stop_hook();
    EXPECT_EQ(platform->watches_installed_now(), 0);
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
    EXPECT_EQ(controller.target(), std::nullopt);
    controller.stop_hook();
    EXPECT_EQ(platform->watches_installed_now(), 0);
}

TEST_F(PttControllerTest, RefusedTextLeavesTheArmedShortcutArmed) {
    arm("Control+R");
    const auto thread = controller.hook_thread_id();
    // The text is refused before the running watch is touched: the thread id stays the same and no
    // second session is created.
    EXPECT_EQ(controller.set_ptt_passthrough("Hyper"), "unsupported PTT key: Hyper");
    EXPECT_EQ(controller.hook_thread_id(), thread);
    EXPECT_EQ(platform->sessions_created(), 1);
    platform->send({down(key_r, {vk::lcontrol}), up(key_r)});
    EXPECT_EQ(page->take(), (States{"Pressed", "Released"}));
}

TEST_F(PttControllerTest, WatchThatCannotBeInstalledReportsWhy) {
    arm("R");
    platform->install_error = "SetWindowsHookEx failed: Access is denied.";
    EXPECT_EQ(controller.set_ptt_passthrough("Control+R"), platform->install_error);
    // The watch for R is gone as well: a failed replacement does not bring it back.
    EXPECT_EQ(platform->watches_installed_now(), 0);
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
    EXPECT_TRUE(
        controller.target().has_value());  // kept until the next stop, but nothing watches it
    controller.stop_hook();
    EXPECT_EQ(controller.target(), std::nullopt);
}

TEST_F(PttControllerTest, ThreadThatDiesBeforeReportingClosesTheChannel) {
    platform->install_throws = true;
    // The caller gets the text for a channel closed without a report, not the message of the
    // exception that install() threw.
    EXPECT_EQ(controller.set_ptt_passthrough("R"), "receiving on a closed channel");
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
    platform->install_throws = false;
    arm("R");  // the next arming works again
    EXPECT_TRUE(controller.hook_thread_id().has_value());
}

TEST_F(PttControllerTest, FailedEmissionIsDroppedAndThePressStands) {
    arm("R");
    page->fail = true;
    // Both key-downs come while the page throws, so no Pressed is recorded. The Released
    // afterwards shows that the controller counted the key as pressed all the same.
    platform->send({down(key_r), down(key_r)});
    page->fail = false;
    platform->send({up(key_r)});
    EXPECT_EQ(page->take(), States{"Released"});
}

TEST_F(PttControllerTest, BrokenLockStopsEverythingButTheCommandsStillAnswer) {
    arm("R");
    platform->new_session_throws = true;
    // The exception leaves set_ptt_passthrough and the controller stays broken: the next arming is
    // answered with an error although new sessions can be created again.
    EXPECT_THROW(controller.set_ptt_passthrough("Control+R"), std::runtime_error);
    platform->new_session_throws = false;

    EXPECT_EQ(controller.set_ptt_passthrough("R"), "poisoned lock: another task failed inside");
    controller.stop_hook();  // does nothing, and returns
    testing::FakeKeyboard keys;
    // Called directly because no watch is left to deliver a key.
    controller.keyboard_proc(0, msg::keydown, key_r, keys);
    EXPECT_EQ(page->take(), States{});
    EXPECT_EQ(platform->watches_installed_now(), 0);
}

// Arming and disarming in a loop while the hook thread is flooded with events of the armed key:
// no deadlock, every stop leaves nothing running, and within one arming the events alternate.
TEST_F(PttControllerTest, StaysConsistentUnderAKeyStorm) {
    platform->storm_key = key_r;
    platform->storm = true;
    // Runs during install(), before the new watch reads its first event, so each marker stands
    // ahead of the states of its arming.
    platform->on_install = [this] { page->mark("armed"); };
    for (int round = 0; round < 300; ++round) {
        // Shift+R in even rounds, R in odd ones. The storm repeats every eight events and holds
        // Shift for two of them, so ten handled events contain a press and a release for either
        // shortcut.
        arm(round % 2 ? "R" : "Shift+R");
        platform->wait_for_storm(10);  // enough to press and release at least once
        // Every third round ends with a stop; the others are armed over while the watch still
        // runs, so both ways of ending a watch are covered.
        if (round % 3 == 0) {
            controller.stop_hook();
            ASSERT_EQ(platform->watches_installed_now(), 0);
            ASSERT_EQ(controller.hook_thread_id(), std::nullopt);
            ASSERT_EQ(controller.target(), std::nullopt);
        }
    }
    controller.stop_hook();
    platform->storm = false;
    EXPECT_EQ(platform->watches_installed_now(), 0);
    EXPECT_EQ(platform->most_watches_at_once(), 1);

    std::string expected_next = "Pressed";
    const auto states = page->take();
    // Without this check the loop below would also pass on a record with no presses at all.
    EXPECT_GT(std::count(states.begin(), states.end(), "Pressed"), 0);
    for (const auto& state : states) {
        // An arming may end between a press and its release, as in Pressed, armed, Pressed, so the
        // marker starts the alternation afresh.
        if (state == "armed") {
            expected_next = "Pressed";
            continue;
        }
        ASSERT_EQ(state, expected_next);
        expected_next = state == "Pressed" ? "Released" : "Pressed";
    }
}

}  // namespace
}  // namespace brakmoor::ptt
