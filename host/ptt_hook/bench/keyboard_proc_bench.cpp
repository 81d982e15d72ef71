// Cost of the hook procedure per key event, through the real state machine with the system's calls
// replaced: a fixed keyboard state and a page that drops the events.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/fake_platform.h"
#include "ptt_hook/ptt_controller.h"

namespace brakmoor::ptt {
namespace {

class ControlHeld final : public KeyStateReader {
  public:
    bool is_down(std::uint32_t vk_code) const override { return vk_code == vk::control; }
};

class DroppingPage final : public EventEmitter {
  public:
    void emit_ptt_state(std::string_view state) override { benchmark::DoNotOptimize(state.data()); }
};

struct ArmedController {
    std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
    PttController controller{std::make_shared<DroppingPage>(), platform};
    ArmedController() { controller.set_ptt_passthrough("Control+R"); }
};

void NonArmedKey(benchmark::State& state) {
    ArmedController armed;
    const ControlHeld keys;
    for (auto _ : state) armed.controller.keyboard_proc(0, msg::keydown, 'A', keys);
}
BENCHMARK(NonArmedKey);

// The mouse procedure's path for everything but the armed button: a move, and a side button while
// a key is armed. Compare with NonArmedKey, the keyboard's equivalent, from the same run.
void NonArmedMouseMove(benchmark::State& state) {
    ArmedController armed;
    const ControlHeld keys;
    for (auto _ : state) armed.controller.mouse_proc(0, msg::mousemove, 0, keys);
}
BENCHMARK(NonArmedMouseMove);

void NonArmedMouseButton(benchmark::State& state) {
    ArmedController armed;
    const ControlHeld keys;
    for (auto _ : state) armed.controller.mouse_proc(0, msg::xbuttondown, 1, keys);
}
BENCHMARK(NonArmedMouseButton);

// A mouse button armed: another button, which takes the lock and compares like a key does.
void MouseArmedOtherButton(benchmark::State& state) {
    ArmedController armed;
    armed.controller.set_ptt_passthrough("Mouse4");
    const ControlHeld keys;
    for (auto _ : state) armed.controller.mouse_proc(0, msg::mbuttondown, 0, keys);
}
BENCHMARK(MouseArmedOtherButton);

// Both keys armed, push-to-talk on Control+R and whisper on F: a key that is neither still costs
// one lock, now with two compares. Compare with NonArmedKey from the same run.
void NonArmedKeyBothSlots(benchmark::State& state) {
    ArmedController armed;
    armed.controller.arm(KeySlot::whisper, "F");
    const ControlHeld keys;
    for (auto _ : state) armed.controller.keyboard_proc(0, msg::keydown, 'A', keys);
}
BENCHMARK(NonArmedKeyBothSlots);

// The whisper key on a side button beside a key: a move still ends before the lock.
void NonArmedMouseMoveBothSlots(benchmark::State& state) {
    ArmedController armed;
    armed.controller.arm(KeySlot::whisper, "Mouse4");
    const ControlHeld keys;
    for (auto _ : state) armed.controller.mouse_proc(0, msg::mousemove, 0, keys);
}
BENCHMARK(NonArmedMouseMoveBothSlots);

// One press and one release of the armed key: two events, two emissions.
void ArmedKeyPressAndRelease(benchmark::State& state) {
    ArmedController armed;
    const ControlHeld keys;
    for (auto _ : state) {
        armed.controller.keyboard_proc(0, msg::keydown, 'R', keys);
        armed.controller.keyboard_proc(0, msg::keyup, 'R', keys);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ArmedKeyPressAndRelease);

// The same with the whisper key armed too (on F, never pressed here).
void ArmedKeyPressAndReleaseBothSlots(benchmark::State& state) {
    ArmedController armed;
    armed.controller.arm(KeySlot::whisper, "F");
    const ControlHeld keys;
    for (auto _ : state) {
        armed.controller.keyboard_proc(0, msg::keydown, 'R', keys);
        armed.controller.keyboard_proc(0, msg::keyup, 'R', keys);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(ArmedKeyPressAndReleaseBothSlots);

// The armed key held down: the keyboard's repeat, which reads the modifiers but sends nothing.
void ArmedKeyRepeat(benchmark::State& state) {
    ArmedController armed;
    const ControlHeld keys;
    armed.controller.keyboard_proc(0, msg::keydown, 'R', keys);
    for (auto _ : state) armed.controller.keyboard_proc(0, msg::keydown, 'R', keys);
}
BENCHMARK(ArmedKeyRepeat);

void ParseShortcut(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_shortcut("CommandOrControl+Shift+F12"));
}
BENCHMARK(ParseShortcut);

}  // namespace
}  // namespace brakmoor::ptt

BENCHMARK_MAIN();
