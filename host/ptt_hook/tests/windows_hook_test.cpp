// The Windows watch with the real low-level hook, keys injected with SendInput (run under wine).
// An observer hook installed before ours sits after it in the chain: it sees every key only if our
// hook passes it on, and it tells us which message each key arrived as.
#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "counting_platform.h"
#include "fake_platform.h"
#include "platform_windows_testing.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor::ptt {
namespace {

using States = std::vector<std::string>;

struct SeenKey {
    WPARAM message;
    DWORD vk_code;  // for a mouse event the X button, 0 for the middle one
    friend bool operator==(const SeenKey&, const SeenKey&) = default;
};

// A second low-level hook on a thread of its own, recording what reaches it.
class Observer {
  public:
    // Returns only once run() has published its thread id, which it does after installing both
    // hooks. A hook installed later goes in front of them in the chain, and the tests build on
    // that order.
    Observer() {
        // The thread is started in the body and not in an initializer because run() uses the mutex
        // and the condition variable, which are declared after thread_ and would not be
        // constructed yet.
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return thread_id_ != 0; });
    }
    // WM_QUIT makes GetMessageW return 0, so run() leaves its loop and removes its hooks. The join
    // comes before the members go away, as the hook procedures use them until then.
    ~Observer() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    // Waits until `count` keys have arrived; false if they never do (a hang guard).
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return seen_.size() >= count; });
    }
    // Reads and empties the list under one lock, so an event lands either in this result or in the
    // next one, not in both.
    std::vector<SeenKey> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(seen_, {});
    }

  private:
    static LRESULT CALLBACK mouse_proc(int code, WPARAM message, LPARAM event) {
        // Pointer moves are left out because they would add to the count that wait_for() compares
        // with the number of injected clicks. A negative code must be passed on without being
        // looked at, as Windows requires of a hook procedure.
        if (code >= 0 && message != WM_MOUSEMOVE) {
            const auto* record = reinterpret_cast<const MSLLHOOKSTRUCT*>(event);
            std::lock_guard lock(instance->mutex_);
            instance->seen_.push_back({message, HIWORD(record->mouseData)});
            instance->changed_.notify_all();
        }
        return CallNextHookEx(nullptr, code, message, event);
    }
    static LRESULT CALLBACK proc(int code, WPARAM message, LPARAM event) {
        if (code >= 0) {
            const auto* record = reinterpret_cast<const KBDLLHOOKSTRUCT*>(event);
            // The lock is held only while the key is recorded and ends with this block, so the
            // rest of the hook chain runs without it.
            std::lock_guard lock(instance->mutex_);
            instance->seen_.push_back({message, record->vkCode});
            instance->changed_.notify_all();
        }
        return CallNextHookEx(nullptr, code, message, event);
    }
    // Windows calls a low-level hook on the thread that installed it, and only while that thread
    // handles messages. So the hooks are installed here, and the message loop below has to run for
    // as long as keys are to be seen.
    void run() {
        instance = this;
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, proc, GetModuleHandleW(nullptr), 0);
        HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouse_proc, GetModuleHandleW(nullptr), 0);
        {
            // Publishing the id last is what tells the constructor that the hooks are in place.
            // The destructor needs the same id to post WM_QUIT.
            std::lock_guard lock(mutex_);
            thread_id_ = GetCurrentThreadId();
            changed_.notify_all();
        }
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        if (mouse) UnhookWindowsHookEx(mouse);
        if (hook) UnhookWindowsHookEx(hook);
    }

    // Hook procedures are plain functions without a context pointer, so they reach the object
    // through this static. It has room for one Observer at a time, which holds as long as a test
    // has one and its destructor joins the thread before the next is built.
    static inline Observer* instance = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    DWORD thread_id_ = 0;
    std::vector<SeenKey> seen_;
};

// Scan code and extended flag default to 0 and false, for strokes where the key code alone
// matters. The longer press() and release() below set them, to tell apart keys that share a code.
struct Stroke {
    WORD vk_code;
    bool down;
    WORD scan = 0;
    bool extended = false;
};
Stroke press(WORD vk_code) { return {vk_code, true}; }
Stroke release(WORD vk_code) { return {vk_code, false}; }
Stroke press(WORD vk_code, WORD scan, bool extended) { return {vk_code, true, scan, extended}; }
Stroke release(WORD vk_code, WORD scan, bool extended) { return {vk_code, false, scan, extended}; }

// The order of the members matters. The observer's hooks must exist before the controller can
// install its own, and the controller's initializer needs page and platform. Destruction runs the
// other way, so the controller goes first and the observer last.
class WindowsHookTest : public ::testing::Test {
  protected:
    Observer observer;  // installed first, so it comes after our hook in the chain
    std::shared_ptr<testing::RecordingEmitter> page = std::make_shared<testing::RecordingEmitter>();
    std::shared_ptr<testing::CountingPlatform> platform =
        std::make_shared<testing::CountingPlatform>(system_hook_platform());
    PttController controller{page, platform};

    // Injects the strokes and returns once all of them have come through the whole hook chain.
    void send(const std::vector<Stroke>& strokes) {
        std::vector<INPUT> inputs;
        for (const auto& stroke : strokes) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = stroke.vk_code;
            input.ki.wScan = stroke.scan;
            input.ki.dwFlags =
                (stroke.down ? 0 : KEYEVENTF_KEYUP) | (stroke.extended ? KEYEVENTF_EXTENDEDKEY : 0);
            inputs.push_back(input);
        }
        // Drops what earlier calls left behind, so the wait below counts only the strokes of this
        // call. It has to come before SendInput, or fresh events could be thrown away with the old
        // ones.
        observer.take();
        // SendInput returns how many events it inserted. A smaller number means that some were
        // blocked, and the wait below would then run into its time limit.
        ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
                  inputs.size());
        // The observer comes after our hook, so with our hook installed, a stroke seen here has
        // already been let through by it. The strokes stay recorded, and a test can still look at
        // them with observer.take().
        ASSERT_TRUE(observer.wait_for(strokes.size())) << "keys did not get through the hook chain";
    }

    // Clicks a mouse button (0 middle, 1 or 2 the X buttons) down or up; returns once the events
    // have come through the whole hook chain.
    void click(const std::vector<std::pair<int, bool>>& buttons) {
        std::vector<INPUT> inputs;
        for (const auto& [button, down] : buttons) {
            INPUT input{};
            input.type = INPUT_MOUSE;
            if (button == 0) {
                input.mi.dwFlags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
            } else {
                // The X buttons share one pair of flags, and mouseData says which of them is
                // meant. The middle button has flags of its own and leaves mouseData at 0.
                input.mi.dwFlags = down ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
                input.mi.mouseData = button == 1 ? XBUTTON1 : XBUTTON2;
            }
            inputs.push_back(input);
        }
        observer.take();
        ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
                  inputs.size());
        ASSERT_TRUE(observer.wait_for(buttons.size()))
            << "mouse buttons did not get through the hook chain";
    }
};

struct InjectedCase {
    std::string name;
    std::string shortcut;
    std::vector<Stroke> strokes;
    States expected;
};

// The modifiers must match exactly when the key goes down: with "Control+R" armed, neither R alone
// nor Control+Shift+R counts. Either Control key will do. After the press they no longer matter,
// so in the row where Control is let go first, "Released" still comes when R goes up.
TEST_F(WindowsHookTest, ReportsTheArmedShortcutAndPassesEveryKeyOn) {
    constexpr WORD R = 'R';
    // Injected strokes change the real keyboard state, so each row lets go of all it pressed. A
    // Control left down would turn the next row's R into Control+R.
    const std::vector<InjectedCase> cases = {
        {"R alone", "R", {press(R), release(R)}, {"Pressed", "Released"}},
        {"R armed, Control+R",
         "R",
         {press(VK_LCONTROL), press(R), release(R), release(VK_LCONTROL)},
         {}},
        {"Control+R armed, R alone", "Control+R", {press(R), release(R)}, {}},
        {"Control+R armed, Control+Shift+R",
         "Control+R",
         {press(VK_LCONTROL), press(VK_LSHIFT), press(R), release(R), release(VK_LSHIFT),
          release(VK_LCONTROL)},
         {}},
        {"Control+R",
         "Control+R",
         {press(VK_LCONTROL), press(R), release(R), release(VK_LCONTROL)},
         {"Pressed", "Released"}},
        {"right Control",
         "Control+R",
         {press(VK_RCONTROL), press(R), release(R), release(VK_RCONTROL)},
         {"Pressed", "Released"}},
        {"auto-repeat",
         "R",
         {press(R), press(R), press(R), press(R), release(R)},
         {"Pressed", "Released"}},
        {"Control let go before R",
         "Control+R",
         {press(VK_LCONTROL), press(R), release(VK_LCONTROL), release(R)},
         {"Pressed", "Released"}},
        {"Alt+F",
         "Alt+F",
         {press(VK_LMENU), press('F'), release('F'), release(VK_LMENU)},
         {"Pressed", "Released"}},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(controller.set_ptt_passthrough(test.shortcut), std::nullopt) << test.name;
        send(test.strokes);
        controller.stop_hook();
        EXPECT_EQ(page->take(), test.expected) << test.name;
    }
}

// Some rows send two keys that share a code and expect a single pair, which shows that one of the
// two was ignored. For "NumpadEnter" both strokes are VK_RETURN with scan code 0x1C, and only the
// extended one may count. The "Minus" row sends VK_OEM_4 at scan code 0x0C and must match by
// position, whatever the code.
TEST_F(WindowsHookTest, NumberPadAndExtendedKeysAreToldApart) {
    const std::vector<InjectedCase> cases = {
        {"number pad 1",
         "Numpad1",
         {press(VK_NUMPAD1, 0x4F, false), release(VK_NUMPAD1, 0x4F, false)},
         {"Pressed", "Released"}},
        {"number pad 1 without NumLock",
         "Numpad1",
         {press(VK_END, 0x4F, false), release(VK_END, 0x4F, false)},
         {"Pressed", "Released"}},
        {"End is not number pad 1",
         "Numpad1",
         {press(VK_END, 0x4F, true), release(VK_END, 0x4F, true)},
         {}},
        {"number pad Enter",
         "NumpadEnter",
         {press(VK_RETURN, 0x1C, false), release(VK_RETURN, 0x1C, false),
          press(VK_RETURN, 0x1C, true), release(VK_RETURN, 0x1C, true)},
         {"Pressed", "Released"}},
        {"arrow up, not number pad 8",
         "ArrowUp",
         {press(VK_UP, 0x48, false), release(VK_UP, 0x48, false), press(VK_UP, 0x48, true),
          release(VK_UP, 0x48, true)},
         {"Pressed", "Released"}},
        {"number pad plus",
         "NumpadAdd",
         {press(VK_ADD, 0x4E, false), release(VK_ADD, 0x4E, false)},
         {"Pressed", "Released"}},
        {"punctuation by its physical key",
         "Minus",
         {press(VK_OEM_4, 0x0C, false), release(VK_OEM_4, 0x0C, false)},
         {"Pressed", "Released"}},
        {"a lone right Control",
         "ControlRight",
         {press(VK_RCONTROL, 0x1D, true), release(VK_RCONTROL, 0x1D, true)},
         {"Pressed", "Released"}},
        {"Backspace",
         "Backspace",
         {press(VK_BACK, 0x0E, false), release(VK_BACK, 0x0E, false)},
         {"Pressed", "Released"}},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(controller.set_ptt_passthrough(test.shortcut), std::nullopt) << test.name;
        send(test.strokes);
        const auto seen = observer.take();
        controller.stop_hook();
        EXPECT_EQ(page->take(), test.expected) << test.name;
    }
}

TEST_F(WindowsHookTest, SideAndMiddleButtonsAreReportedAndPassedOn) {
    // The button number is the one click() takes and the observer records: 0 for the middle
    // button, 1 and 2 for the X buttons. "Mouse4" therefore belongs to 1 and "Mouse5" to 2.
    struct ClickCase {
        std::string shortcut;
        int button;
        States expected;
    };
    const std::vector<ClickCase> cases = {
        {"Mouse4", 1, {"Pressed", "Released"}},
        {"Mouse5", 2, {"Pressed", "Released"}},
        {"Mouse3", 0, {"Pressed", "Released"}},
        {"Mouse4", 2, {}},
        {"R", 1, {}},  // no mouse hook at all
    };
    for (const auto& test : cases) {
        ASSERT_EQ(controller.set_ptt_passthrough(test.shortcut), std::nullopt) << test.shortcut;
        click({{test.button, true}, {test.button, false}});
        // The observer hook, after ours in the chain, saw both: nothing was swallowed.
        const auto seen = observer.take();
        // Two events are expected in each row, also where nothing is reported to the page: passing
        // a click on does not depend on whether it matches. The assertion has to stop the test,
        // since seen[0] is read next.
        ASSERT_EQ(seen.size(), 2u) << test.shortcut;
        EXPECT_EQ(seen[0].vk_code, static_cast<DWORD>(test.button)) << test.shortcut;
        controller.stop_hook();
        EXPECT_EQ(page->take(), test.expected) << test.shortcut << " button " << test.button;
    }
}

// The first click comes without Shift and must report nothing, so the one expected pair belongs to
// the second click. Shift reaches the system as a keyboard event while the main key is a mouse
// button, so the press has to be judged by both together.
TEST_F(WindowsHookTest, ModifiersWithAMouseButton) {
    ASSERT_EQ(controller.set_ptt_passthrough("Shift+Mouse5"), std::nullopt);
    click({{2, true}, {2, false}});
    send({press(VK_LSHIFT)});
    click({{2, true}, {2, false}});
    send({release(VK_LSHIFT)});
    controller.stop_hook();
    EXPECT_EQ(page->take(), (States{"Pressed", "Released"}));
}

// While Alt is down, Windows sends F as WM_SYSKEYDOWN instead of WM_KEYDOWN. The first half shows
// that the shortcut is reported all the same, the second that the key really arrived in this form.
TEST_F(WindowsHookTest, AltFArrivesAsASystemKeyAndStillCounts) {
    ASSERT_EQ(controller.set_ptt_passthrough("Alt+F"), std::nullopt);
    send({press(VK_LMENU), press('F'), release('F'), release(VK_LMENU)});
    ASSERT_EQ(page->take(), (States{"Pressed", "Released"}));
    observer.take();
    send({press(VK_LMENU), press('F')});
    const auto seen = observer.take();
    ASSERT_EQ(seen.size(), 2u);
    // Index 0 is the Alt stroke itself, index 1 is F.
    EXPECT_EQ(seen[1], (SeenKey{WM_SYSKEYDOWN, 'F'}));
    // Lets both keys go, so that no later test starts with Alt or F down.
    send({release('F'), release(VK_LMENU)});
}

// Arming the slot again starts it afresh, even with the same key: the first press is forgotten, so
// the release that follows reports nothing and the next press reports "Pressed" again. Stopping
// during that second press is silent as well. The last release is injected with our hook gone and
// brings the key back up.
TEST_F(WindowsHookTest, RearmingOrDisarmingWhileHeldSendsNoRelease) {
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    send({press('R')});
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    send({release('R'), press('R')});
    controller.stop_hook();
    send({release('R')});
    EXPECT_EQ(page->take(), (States{"Pressed", "Pressed"}));
}

// The push-to-talk key and the whisper key on the one pair of hooks, each reaching its own event.
TEST_F(WindowsHookTest, PushToTalkAndWhisperKeysReachTheirOwnEvents) {
    ASSERT_EQ(controller.arm(KeySlot::push_to_talk, "R"), std::nullopt);
    ASSERT_EQ(controller.arm(KeySlot::whisper, "F"), std::nullopt);
    send({press('F'), press('R'), release('F'), release('R')});
    EXPECT_EQ(page->take(), (States{"whisper Pressed", "Pressed", "whisper Released", "Released"}));

    ASSERT_EQ(controller.arm(KeySlot::whisper, "Mouse4"), std::nullopt);
    // The other side button is clicked while Mouse4 is held. It belongs to no slot, so it must
    // neither report anything nor end the held press.
    click({{1, true}, {2, true}, {2, false}, {1, false}});
    // F was the whisper key until the slot moved to Mouse4. Its strokes here check that the old
    // key was dropped.
    send({press('R'), release('R'), press('F'), release('F')});
    EXPECT_EQ(page->take(), (States{"whisper Pressed", "whisper Released", "Pressed", "Released"}));
    // One watch serves both slots, although a key and a mouse button are armed at the same time.
    EXPECT_EQ(platform->installed_now(), 1);
    controller.stop_hook();
    EXPECT_EQ(platform->installed_now(), 0);
}

// The other slot changed while the whisper key or button is held: the new hook finds it still
// down, so nothing is released early, and still sees it go up.
TEST_F(WindowsHookTest, ChangingPushToTalkLeavesAHeldWhisperPressed) {
    ASSERT_EQ(controller.arm(KeySlot::push_to_talk, "R"), std::nullopt);
    ASSERT_EQ(controller.arm(KeySlot::whisper, "F"), std::nullopt);
    send({press('F')});
    ASSERT_EQ(controller.arm(KeySlot::push_to_talk, "Mouse5"), std::nullopt);  // mouse hook added
    click({{2, true}, {2, false}});
    send({press('F'), release('F')});  // the key's repeat, then its release
    EXPECT_EQ(page->take(), (States{"whisper Pressed", "Pressed", "Released", "whisper Released"}));

    // Nothing is held at this point, so the whisper slot can move to the mouse button without a
    // release of its own in the events that follow.
    ASSERT_EQ(controller.arm(KeySlot::whisper, "Mouse4"), std::nullopt);
    click({{1, true}});
    // Mouse4 is still down while the watch is replaced. Its release further down is seen by the
    // new hook and must still end the press that the old one reported.
    ASSERT_EQ(controller.arm(KeySlot::push_to_talk, "Control+R"), std::nullopt);
    send({press(VK_LCONTROL), press('R'), release('R'), release(VK_LCONTROL)});
    click({{1, false}});
    controller.stop_hook();
    EXPECT_EQ(page->take(), (States{"whisper Pressed", "Pressed", "Released", "whisper Released"}));
}

// Arming again must replace the hook and not add a second one, which would report each press
// twice. The count of 1 and the new thread id show this from two sides.
TEST_F(WindowsHookTest, ArmingTwiceLeavesOneHookAndEndsTheFirstThread) {
    ASSERT_EQ(controller.set_ptt_passthrough("Control+R"), std::nullopt);
    const auto first = controller.hook_thread_id();
    ASSERT_EQ(controller.set_ptt_passthrough("Control+R"), std::nullopt);
    const auto second = controller.hook_thread_id();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(platform->installed_now(), 1);
    // SYNCHRONIZE is the right that waiting on the thread needs. With a timeout of 0 the wait
    // succeeds only if the thread has already ended, so arming must have finished with the old
    // thread before it returned.
    HANDLE old_thread = OpenThread(SYNCHRONIZE, FALSE, *first);
    if (old_thread) {  // an id that no longer opens belongs to a thread that is gone
        EXPECT_EQ(WaitForSingleObject(old_thread, 0), WAIT_OBJECT_0);
        CloseHandle(old_thread);
    }
    controller.stop_hook();
    EXPECT_EQ(platform->installed_now(), 0);
    EXPECT_EQ(controller.hook_thread_id(), std::nullopt);
}

TEST_F(WindowsHookTest, AHookWindowsRemovedSilentlyIsRearmedAndKeysArriveAgain) {
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    ASSERT_TRUE(drop_hook_silently(*controller.hook_thread_id()));
    // The deaf hook may miss this press; the watchdog finds the hook gone, installs a new one,
    // tells the page, and the held key counts as pressed.
    send({press('R')});
    // Waits for all three events before they are taken, because the re-arm happens on the
    // watchdog's own time and not within send().
    ASSERT_TRUE(page->wait_for(3)) << "the watchdog did not re-arm the hook";
    EXPECT_EQ(page->take(), (States{"ptt-hook lost", "ptt-hook rearmed", "Pressed"}));
    // The first release ends the press that the new hook took over, and the full press after it
    // shows that the hook now works normally.
    send({release('R'), press('R'), release('R')});
    controller.stop_hook();
    EXPECT_EQ(page->take(), (States{"Released", "Pressed", "Released"}));
    EXPECT_EQ(platform->installed_now(), 0);
}

TEST_F(WindowsHookTest, AHookRemovedFromOutsideIsRearmedBeforeAnyKeyAndReportedOnce) {
    ASSERT_EQ(controller.set_ptt_passthrough("R"), std::nullopt);
    ASSERT_TRUE(drop_hook_silently(*controller.hook_thread_id()));
    // No key at all: the periodic probe alone finds the hook gone.
    ASSERT_TRUE(page->wait_for(2)) << "the watchdog did not notice the removed hook";
    EXPECT_EQ(page->take(), (States{"ptt-hook lost", "ptt-hook rearmed"}));
    send({press('R'), release('R')});
    // The earlier take() emptied the recorder, so the count of 2 stands for the new "Pressed" and
    // "Released" alone.
    ASSERT_TRUE(page->wait_for(2)) << "the re-armed hook did not report the key";
    // A few probe periods with the live hook: nothing more is reported.
    Sleep(3000);
    controller.stop_hook();
    // If the watchdog took the live hook for lost during the wait, its reports would appear here
    // as extra entries.
    EXPECT_EQ(page->take(), (States{"Pressed", "Released"}));
}

}  // namespace
}  // namespace brakmoor::ptt
