/*
 * Feeds HookWatchdog short histories of key events and periodic checks, and pins down when check()
 * asks for a new hook. Each table row is replayed against a fresh watchdog: key changes go to
 * saw(), checks go to check() with the key's physical state, and the answers are compared in
 * order. The last test covers a check with nothing armed and the restart through reinstalled().
 */
#include "hook_watchdog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brakmoor::ptt {
namespace {

constexpr std::uint32_t R = 'R';

// One step: the hook sees a key change, or the watchdog checks the armed key's physical state.
struct Step {
    enum Kind { saw_down, saw_up, check } kind;
    bool physically_down = false;
};

struct WatchCase {
    std::string name;
    std::vector<Step> steps;
    // One entry for each check step; saw_down and saw_up steps add none.
    std::vector<bool> expected;  // the result of each check, in order
};

// The first check sets the baseline. In the row with a deaf hook and a held key it finds R up, the
// second finds it down without an event (first miss, false), and the third finds the same again
// (second miss, true). An event in between clears the miss, and a key already down at the first
// check is no miss at all.
TEST(HookWatchdog, RearmsOnlyWhenTheHookMissesTheArmedKeyTwiceInARow) {
    const std::vector<WatchCase> cases = {
        {"live hook, key tapped",
         {{Step::check}, {Step::saw_down}, {Step::check, true}, {Step::saw_up}, {Step::check}},
         {false, false, false}},
        {"deaf hook, key held",
         {{Step::check}, {Step::check, true}, {Step::check, true}},
         {false, false, true}},
        {"event on its way at one check",
         {{Step::check}, {Step::check, true}, {Step::saw_down}, {Step::check, true}},
         {false, false, false}},
        {"deaf hook misses a release",
         {{Step::check}, {Step::saw_down}, {Step::check, true}, {Step::check}, {Step::check}},
         {false, false, false, true}},
        {"key held since before arming",
         {{Step::check, true}, {Step::check, true}, {Step::check, true}},
         {false, false, false}},
    };
    for (const auto& test : cases) {
        HookWatchdog watchdog;
        std::vector<bool> results;
        for (const auto& step : test.steps) {
            if (step.kind == Step::check)
                results.push_back(watchdog.check(R, step.physically_down));
            else
                watchdog.saw(R, step.kind == Step::saw_down);
        }
        EXPECT_EQ(results, test.expected) << test.name;
    }
}

TEST(HookWatchdog, StartsOverAfterAReinstallAndIgnoresNothingArmed) {
    HookWatchdog watchdog;
    EXPECT_FALSE(watchdog.check(0, true));
    EXPECT_FALSE(watchdog.check(R, false));
    EXPECT_FALSE(watchdog.check(R, true));
    // One miss has been counted by now, so a further one would give true. The reinstall takes the
    // held key as the known state, and the two checks after it find nothing new.
    watchdog.reinstalled(R, true);
    EXPECT_FALSE(watchdog.check(R, true));
    EXPECT_FALSE(watchdog.check(R, true));
}

}  // namespace
}  // namespace brakmoor::ptt
