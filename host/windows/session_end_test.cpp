// The session-end watch under wine: WM_QUERYENDSESSION and WM_ENDSESSION sent to its hidden window
// as Windows sends them when the user logs off or shuts down.
#include "session_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace brakmoor {
namespace {

using namespace std::chrono_literals;

// A bound no test waits out unless it means to: a hang guard, not a timing check.
constexpr auto long_bound = 60s;

struct SessionCase {
    std::string name;
    std::vector<std::pair<UINT, WPARAM>> messages;
    int expected_runs;
};

TEST(SessionEndWatch, QuitsOnceWhenTheSessionEndsAndLetsItEnd) {
    const std::vector<SessionCase> cases = {
        {"log-off", {{WM_QUERYENDSESSION, 0}, {WM_ENDSESSION, TRUE}}, 1},
        {"told twice", {{WM_QUERYENDSESSION, 0}, {WM_ENDSESSION, TRUE}, {WM_ENDSESSION, TRUE}}, 1},
        {"cancelled by another program", {{WM_QUERYENDSESSION, 0}, {WM_ENDSESSION, FALSE}}, 0},
        {"asked only", {{WM_QUERYENDSESSION, 0}}, 0},
    };
    for (const auto& test : cases) {
        std::atomic<int> runs = 0;
        SessionEndWatch* self = nullptr;
        SessionEndWatch watch(
            [&] {
                ++runs;
                self->finished();  // a quit that is done at once
            },
            long_bound);
        self = &watch;
        ASSERT_NE(watch.window(), nullptr) << test.name;
        for (const auto& [message, wparam] : test.messages) {
            const LRESULT answer = SendMessageW(watch.window(), message, wparam, 0);
            if (message == WM_QUERYENDSESSION) {
                EXPECT_EQ(answer, TRUE) << test.name;
            }
        }
        EXPECT_EQ(runs, test.expected_runs) << test.name;
    }
}

TEST(SessionEndWatch, HoldsTheAnswerUntilTheQuitIsDone) {
    std::atomic<bool> quit_done = false;
    SessionEndWatch* self = nullptr;
    std::thread quitter;
    SessionEndWatch watch(
        [&] {
            // The program quits on its own thread, as the shell's event loop does.
            quitter = std::thread([&] {
                Sleep(300);
                quit_done = true;
                self->finished();
            });
        },
        long_bound);
    self = &watch;
    ASSERT_NE(watch.window(), nullptr);
    SendMessageW(watch.window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(quit_done) << "the session went on before the program had quit";
    quitter.join();
}

TEST(SessionEndWatch, AnswersAfterItsBoundWhenTheQuitHangs) {
    std::atomic<int> runs = 0;
    SessionEndWatch watch([&] { ++runs; }, 200ms);
    ASSERT_NE(watch.window(), nullptr);
    SendMessageW(watch.window(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(runs, 1);
}

TEST(SessionEndWatch, IsATopLevelWindowThatWindowsAsks) {
    SessionEndWatch watch([] {}, long_bound);
    ASSERT_NE(watch.window(), nullptr);
    EXPECT_EQ(GetAncestor(watch.window(), GA_ROOT), watch.window());
    EXPECT_EQ(GetParent(watch.window()), nullptr);
    EXPECT_FALSE(IsWindowVisible(watch.window()));
    // What a session manager does: enumerate the top-level windows and ask each.
    struct Search {
        HWND wanted;
        bool found = false;
    } search{watch.window()};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (window == s->wanted) s->found = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.found);
}

}  // namespace
}  // namespace brakmoor
