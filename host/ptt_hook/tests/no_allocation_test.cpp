// Every key of the desktop passes the hook procedure: keys that are not the armed one must not
// touch the heap. A counting global allocator shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "fake_platform.h"
#include "ptt_hook/ptt_controller.h"

namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace brakmoor::ptt {
namespace {

long allocations_during(const auto& work) {
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations;
}

TEST(HookProcedure, OtherKeysAllocateNothing) {
    auto platform = std::make_shared<testing::FakePlatform>();
    PttController controller(std::make_shared<testing::RecordingEmitter>(), platform);
    ASSERT_EQ(controller.set_ptt_passthrough("Control+R"), std::nullopt);
    testing::FakeKeyboard keys;

    // The counter itself works: a long string goes to the heap.
    ASSERT_GT(allocations_during([] { std::make_unique<std::string>(100, 'x'); }), 0);

    const long counted = allocations_during([&] {
        for (std::uint32_t vk_code = 0; vk_code < 256; ++vk_code) {
            if (vk_code == 0x52) continue;
            controller.keyboard_proc(0, msg::keydown, vk_code, keys);
            controller.keyboard_proc(0, msg::syskeyup, vk_code, keys);
        }
        controller.keyboard_proc(-1, msg::keydown, 0x52, keys);  // a code that says "pass on"
        controller.keyboard_proc(0, 0x0200, 0x52, keys);         // not a key message
    });
    EXPECT_EQ(counted, 0);
}

// With the whisper key armed beside it, every other key and button still only compares: both
// slots are read under the one lock, and nothing of theirs is copied to the heap.
TEST(HookProcedure, OtherKeysAllocateNothingWithBothKeysArmed) {
    auto platform = std::make_shared<testing::FakePlatform>();
    PttController controller(std::make_shared<testing::RecordingEmitter>(), platform);
    ASSERT_EQ(controller.arm(KeySlot::push_to_talk, "Control+R"), std::nullopt);
    ASSERT_EQ(controller.arm(KeySlot::whisper, "Mouse4"), std::nullopt);
    testing::FakeKeyboard keys;

    const long counted = allocations_during([&] {
        for (std::uint32_t vk_code = 0; vk_code < 256; ++vk_code) {
            if (vk_code == 0x52 || vk_code == vk::xbutton1) continue;
            controller.keyboard_proc(0, msg::keydown, vk_code, keys);
            controller.keyboard_proc(0, msg::keyup, vk_code, keys);
        }
        controller.mouse_proc(0, msg::mousemove, 0, keys);
        controller.mouse_proc(0, msg::xbuttondown, 2, keys);  // the other side button
        controller.mouse_proc(0, msg::xbuttonup, 2, keys);
        controller.mouse_proc(0, msg::mbuttondown, 0, keys);
        controller.mouse_proc(0, msg::mbuttonup, 0, keys);
    });
    EXPECT_EQ(counted, 0);
}

}  // namespace
}  // namespace brakmoor::ptt
