// The push-to-talk key and the whisper key watched by one hook: each key's presses reach its own
// event, the slots never share a key, and changing one slot leaves the other's held press alone.
#include <gtest/gtest.h>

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

// A mouse button's message as the mouse hook delivers it; `button` is the X button (0 for the
// middle one).
KeyEvent click(std::uint32_t message, std::uint32_t button) { return {0, message, {}, {}, button}; }

// Each test gets its own controller, fake platform and recorder. The controller's initializer uses
// the other two, so it has to stay declared after them.
class TwoSlotTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<RecordingEmitter> page = std::make_shared<RecordingEmitter>();
    PttController controller{page, platform};

    // The assertion leaves only this helper, not the test that called it. A refused shortcut is
    // reported as a failure, but the test runs on with the slot not armed as intended.
    void arm(KeySlot slot, const std::string& shortcut) {
        ASSERT_EQ(controller.arm(slot, shortcut), std::nullopt) << shortcut;
    }
};

// Push-to-talk reports plain "Pressed" and "Released", the whisper slot the same words with
// "whisper " in front, so the expected lists show which slot fired and in what order. In the Shift
// row the modifiers must match exactly at the press: R with Shift held fires whisper and not
// push-to-talk. Its release arrives without Shift and still counts. Repeated downs give one press,
// and a click of the side button that is not armed gives nothing.
TEST_F(TwoSlotTest, EachKeyReachesItsOwnEvent) {
    struct Case {
        std::string name, ptt, whisper;
        std::vector<KeyEvent> inputs;
        States expected;
    };
    const std::vector<Case> cases = {
        {"two keys, overlapping",
         "R",
         "F",
         {down(key_r), down(key_f), up(key_r), up(key_f)},
         {"Pressed", "whisper Pressed", "Released", "whisper Released"}},
        {"the same main key told apart by Shift",
         "R",
         "Shift+R",
         {down(key_r), up(key_r), down(key_r, {vk::lshift}), up(key_r)},
         {"Pressed", "Released", "whisper Pressed", "whisper Released"}},
        {"auto-repeat of the whisper key",
         "R",
         "F",
         {down(key_f), down(key_f), down(key_f), up(key_f)},
         {"whisper Pressed", "whisper Released"}},
        {"whisper on a mouse button, push-to-talk on a key",
         "R",
         "Mouse4",
         {click(msg::xbuttondown, 1), down(key_r), click(msg::xbuttonup, 1), up(key_r),
          click(msg::xbuttondown, 2), click(msg::xbuttonup, 2)},
         {"whisper Pressed", "Pressed", "whisper Released", "Released"}},
        {"push-to-talk on a mouse button, whisper on a key",
         "Mouse5",
         "F",
         {click(msg::xbuttondown, 2), down(key_f), up(key_f), click(msg::xbuttonup, 2),
          click(msg::mousemove, 0)},
         {"Pressed", "whisper Pressed", "whisper Released", "Released"}},
        {"two mouse buttons",
         "Mouse4",
         "Mouse3",
         {click(msg::mbuttondown, 0), click(msg::xbuttondown, 1), click(msg::mbuttonup, 0),
          click(msg::xbuttonup, 1)},
         {"whisper Pressed", "Pressed", "whisper Released", "Released"}},
    };
    for (const auto& test : cases) {
        // Push-to-talk is armed first because the whisper slot refuses a key that push-to-talk
        // holds. The stop at the end of the row empties both slots, so no key or press carries
        // over to the next row.
        arm(KeySlot::push_to_talk, test.ptt);
        arm(KeySlot::whisper, test.whisper);
        platform->send(test.inputs);
        controller.stop_hook();
        EXPECT_EQ(page->take(), test.expected) << test.name;
    }
    // Arming the second slot replaces the running watch in each row. A peak of 1 shows that the
    // old watch was gone before the next one was installed.
    EXPECT_EQ(platform->most_watches_at_once(), 1);
}

// Goes through the slots in four stages: whisper alone, both armed, push-to-talk alone, none. At
// each stage a key without an armed slot is pressed or released and must report nothing: R in the
// first, Mouse4 after whisper is disarmed. In armed_keys() push-to-talk comes first, and 0 stands
// for an empty slot.
TEST_F(TwoSlotTest, WhisperAloneIsWatchedAndDisarmingOneSlotKeepsTheOther) {
    arm(KeySlot::whisper, "Mouse4");
    platform->send({click(msg::xbuttondown, 1), click(msg::xbuttonup, 1), down(key_r), up(key_r)});
    EXPECT_EQ(page->take(), (States{"whisper Pressed", "whisper Released"}));

    arm(KeySlot::push_to_talk, "R");
    controller.disarm(KeySlot::whisper);
    platform->send({click(msg::xbuttondown, 1), down(key_r), up(key_r)});
    EXPECT_EQ(page->take(), (States{"Pressed", "Released"}));
    EXPECT_EQ(controller.armed_keys(), (ArmedKeys{key_r, 0}));

    // A replaced watch would show up as a new session, so the unchanged count proves that
    // disarming an empty slot does not touch the running watch.
    const int sessions = platform->sessions_created();
    controller.disarm(KeySlot::whisper);  // already empty: the watch is left as it is
    EXPECT_EQ(platform->sessions_created(), sessions);
    controller.disarm(KeySlot::push_to_talk);  // the last slot: the watch goes
    EXPECT_EQ(platform->watches_installed_now(), 0);
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
}

// The clash is found on the parsed shortcut, not on the text, so "Control+R" and "ctrl+r" are the
// same key here. The message repeats the whisper text as it was given. Text that does not parse
// gets the parser's own error instead.
TEST_F(TwoSlotTest, TheWhisperSlotRefusesThePushToTalkKey) {
    struct Case {
        std::string ptt, whisper, error;
    };
    const std::vector<Case> cases = {
        {"R", "R", "whisper key is already the push-to-talk key: R"},
        {"Control+R", "ctrl+r", "whisper key is already the push-to-talk key: ctrl+r"},
        {"Mouse4", "Mouse4", "whisper key is already the push-to-talk key: Mouse4"},
        {"Numpad1", "numpad1", "whisper key is already the push-to-talk key: numpad1"},
        {"R", "Hyper", "unsupported PTT key: Hyper"},
        {"R", "", "unsupported PTT key: "},
    };
    for (const auto& test : cases) {
        arm(KeySlot::push_to_talk, test.ptt);
        // A valid whisper key goes in first, so that there is something to lose: after the refusal
        // its press must still be reported, and through the same session.
        arm(KeySlot::whisper, "F");
        const int sessions = platform->sessions_created();
        EXPECT_EQ(controller.arm(KeySlot::whisper, test.whisper), test.error) << test.whisper;
        // Refused before anything changed: the watch and the earlier whisper key stand.
        EXPECT_EQ(platform->sessions_created(), sessions);
        platform->send({down(key_f), up(key_f)});
        EXPECT_EQ(page->take(), (States{"whisper Pressed", "whisper Released"})) << test.whisper;
        controller.stop_hook();
    }
}

// The other direction is no error: push-to-talk takes the key and the whisper slot is emptied.
// Since F is down at that moment, whisper reports its release at once. The key's real release then
// finds no press in the push-to-talk slot and reports nothing, and the next down and up give the
// plain pair.
TEST_F(TwoSlotTest, PushToTalkTakingTheWhisperKeyEmptiesTheWhisperSlot) {
    arm(KeySlot::push_to_talk, "R");
    arm(KeySlot::whisper, "F");
    // Keeps F physically down for the new watch, so "whisper Released" must come from emptying the
    // slot and not from the catch-up when a watch starts.
    platform->held_at_start = {key_f};
    platform->send({down(key_f)});
    arm(KeySlot::push_to_talk, "F");  // the whisper slot lets go of its held press
    platform->send({up(key_f), down(key_f), up(key_f)});
    EXPECT_EQ(page->take(), (States{"whisper Pressed", "whisper Released", "Pressed", "Released"}));
    EXPECT_EQ(controller.target(KeySlot::whisper), std::nullopt);
}

// One slot armed anew or emptied while the other slot's key is held down: the held press neither
// ends nor starts again, and its key's release still arrives. The watch is replaced every time.
TEST_F(TwoSlotTest, ChangingOneSlotLeavesTheOthersHeldPressAlone) {
    // The held slot keeps its shortcut for the whole row, while the other slot goes from
    // other_before to other_after. The sets in the press events include the main key itself,
    // because they are used again as the keys found down when the new watch starts.
    struct Case {
        std::string name;
        KeySlot held_slot;
        std::string held_shortcut;
        KeyEvent press, repeat, release;
        std::string other_before, other_after;  // "" empties the other slot
        States expected;
    };
    const std::vector<Case> cases = {
        {"push-to-talk re-armed, whisper held",
         KeySlot::whisper,
         "R",
         down(key_r, {key_r}),
         down(key_r, {key_r}),
         up(key_r),
         "F",
         "Control+F",
         {"whisper Pressed", "whisper Released"}},
        {"push-to-talk moved to a mouse button, whisper held",
         KeySlot::whisper,
         "R",
         down(key_r, {key_r}),
         down(key_r, {key_r}),
         up(key_r),
         "F",
         "Mouse4",
         {"whisper Pressed", "whisper Released"}},
        {"push-to-talk disarmed, whisper held",
         KeySlot::whisper,
         "R",
         down(key_r, {key_r}),
         down(key_r, {key_r}),
         up(key_r),
         "F",
         "",
         {"whisper Pressed", "whisper Released"}},
        {"whisper re-armed, push-to-talk held",
         KeySlot::push_to_talk,
         "Shift+R",
         down(key_r, {vk::lshift, key_r}),
         down(key_r, {vk::lshift, key_r}),
         up(key_r, {vk::lshift}),
         "F",
         "Mouse5",
         {"Pressed", "Released"}},
        {"whisper disarmed, push-to-talk held",
         KeySlot::push_to_talk,
         "R",
         down(key_r, {key_r}),
         down(key_r, {key_r}),
         up(key_r),
         "Mouse4",
         "",
         {"Pressed", "Released"}},
    };
    for (const auto& test : cases) {
        const KeySlot other =
            test.held_slot == KeySlot::whisper ? KeySlot::push_to_talk : KeySlot::whisper;
        arm(other, test.other_before);
        arm(test.held_slot, test.held_shortcut);
        platform->send({test.press});
        // Without this the new watch would find the key up and end the press, and the row would
        // see a release before the repeat and the real release are sent.
        platform->held_at_start = test.press.held;
        const auto before = controller.hook_thread_id();
        if (test.other_after.empty())
            controller.disarm(other);
        else
            arm(other, test.other_after);
        // Proves that the watch really was replaced. If the change left the old watch running, the
        // held press would survive without the hand-over being tested.
        EXPECT_NE(controller.hook_thread_id(), before) << test.name;
        // The repeat must not start a second press, and the release must end the first one, so
        // exactly one pair is expected for the row.
        platform->send({test.repeat, test.release});
        controller.stop_hook();
        platform->held_at_start = {};
        EXPECT_EQ(page->take(), test.expected) << test.name;
    }
    EXPECT_EQ(platform->most_watches_at_once(), 1);
}

// A key that went up while one watch was swapped for the next was seen by neither: the new watch
// finds it up at its start and ends the press. Keys it cannot ask about keep their press.
TEST_F(TwoSlotTest, AReleaseBetweenTwoWatchesIsCaughtUpAtTheStart) {
    // The held_at_start set is what the new watch sees as physically down. For "Numpad1" either of
    // its codes counts: the press came in as 0x61, and finding 0x23 down keeps it alive. "Minus"
    // is matched by its scan code, so its press stays even though the set is empty.
    struct Case {
        std::string whisper;
        PhysicalKey key;
        std::set<std::uint32_t> held_at_start;
        States expected;
    };
    const std::vector<Case> cases = {
        {"R", key_r, {}, {"whisper Pressed", "whisper Released"}},
        {"R", key_r, {key_r}, {"whisper Pressed"}},
        {"Numpad1", {0x61, 0x4F, false}, {0x23}, {"whisper Pressed"}},  // held with NumLock off
        {"Numpad1", {0x61, 0x4F, false}, {}, {"whisper Pressed", "whisper Released"}},
        {"Minus", {0xDB, 0x0C, false}, {}, {"whisper Pressed"}},  // by position: not asked
    };
    for (const auto& test : cases) {
        arm(KeySlot::push_to_talk, "F");
        arm(KeySlot::whisper, test.whisper);
        platform->send({down(test.key)});
        platform->held_at_start = test.held_at_start;
        // Moving push-to-talk serves only to force a new watch. The whisper slot, whose press is
        // under test, is not changed.
        arm(KeySlot::push_to_talk, "Mouse4");
        platform->send({down(0x41), up(0x41)});  // handled once the new watch has started
        EXPECT_EQ(page->take(), test.expected) << test.whisper;
        controller.stop_hook();
        platform->held_at_start = {};
    }
}

// Stopping ends presses silently and forgets them. After arming again, the two releases belong to
// no press and report nothing. The new F down then reports "whisper Pressed"; had the old press
// survived, that down would have passed for a repeat.
TEST_F(TwoSlotTest, StoppingEndsBothSlotsWithoutReleases) {
    arm(KeySlot::push_to_talk, "R");
    arm(KeySlot::whisper, "F");
    platform->send({down(key_r), down(key_f)});
    controller.stop_hook();
    EXPECT_EQ(controller.armed_keys(), (ArmedKeys{0, 0}));
    EXPECT_EQ(platform->watches_installed_now(), 0);
    arm(KeySlot::push_to_talk, "R");
    arm(KeySlot::whisper, "F");
    platform->send({up(key_r), up(key_f), down(key_f)});
    EXPECT_EQ(page->take(), (States{"Pressed", "whisper Pressed", "whisper Pressed"}));
}

}  // namespace
}  // namespace brakmoor::ptt
