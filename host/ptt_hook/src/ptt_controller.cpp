#include "ptt_hook/ptt_controller.h"

#include <future>
#include <system_error>
#include <utility>

#include "modifier_match.h"
#include "ptt_hook/key_codes.h"
#include "thread_name.h"

namespace brakmoor::ptt {
namespace {

bool is_key_down(std::uint32_t message) {
    return message == msg::keydown || message == msg::syskeydown;
}
bool is_key_up(std::uint32_t message) { return message == msg::keyup || message == msg::syskeyup; }

constexpr std::size_t index(KeySlot slot) { return static_cast<std::size_t>(slot); }
constexpr std::size_t ptt_slot = index(KeySlot::push_to_talk);
constexpr std::size_t whisper_slot = index(KeySlot::whisper);

bool any_armed(const SlotTargets& targets) {
    for (const auto& target : targets)
        if (target) return true;
    return false;
}

bool any_mouse(const SlotTargets& targets) {
    for (const auto& target : targets)
        if (target && is_mouse_vk(target->vk_code)) return true;
    return false;
}

}  // namespace

PttController::PttController(std::shared_ptr<EventEmitter> app,
                             std::shared_ptr<HookPlatform> platform)
    : platform_(std::move(platform)) {
    state_.app = std::move(app);
}

PttController::~PttController() { stop_hook(); }

std::optional<std::string> PttController::arm(KeySlot slot, const std::string& shortcut) {
    auto parsed = parse_shortcut(shortcut);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;
    const auto& wanted = std::get<PttShortcut>(parsed);

    std::lock_guard serial(command_lock_);
    // One key cannot both talk and whisper; the push-to-talk key keeps its meaning.
    if (slot == KeySlot::whisper && target(KeySlot::push_to_talk) == wanted)
        return "whisper key is already the push-to-talk key: " + shortcut;
    return replace_serialised(slot, wanted);
}

void PttController::disarm(KeySlot slot) {
    std::lock_guard serial(command_lock_);
    // An empty slot stays empty without replacing the watch the other slot's key may be held in.
    if (!target(slot)) return;
    replace_serialised(slot, std::nullopt);
}

void PttController::stop_hook() {
    std::lock_guard serial(command_lock_);
    remove_watch_serialised(KeySlot::whisper, false);
    remove_watch_serialised(KeySlot::push_to_talk, false);
}

// The watch is replaced even when only the key changes: whether it watches the mouse is fixed at
// install. The other slot's key is watched by the old hook until it is gone and by the new one
// from its start; what that key did in between is caught up in watch_started.
std::optional<std::string> PttController::replace_serialised(
    KeySlot slot, const std::optional<PttShortcut>& wanted) {
    const bool whisper_yields =
        slot == KeySlot::push_to_talk && wanted && target(KeySlot::whisper) == wanted;
    remove_watch_serialised(slot, whisper_yields);
    auto locked = state_lock_.lock();
    if (locked.poisoned()) return "poisoned lock: another task failed inside";
    state_.targets[index(slot)] = wanted;
    update_mouse_armed();
    if (!any_armed(state_.targets)) return std::nullopt;
    return start_hook_thread(locked);
}

// Empties `slot` (and the whisper slot too when it yields its key) and removes the running watch.
void PttController::remove_watch_serialised(KeySlot slot, bool whisper_yields) {
    std::optional<std::uint32_t> thread_id;
    std::optional<std::thread> thread;
    std::shared_ptr<HookSession> session;
    {
        auto locked = state_lock_.lock();
        if (locked.poisoned()) {
            pressed_[index(slot)].exchange(false);
            return;
        }
        state_.targets[index(slot)].reset();
        if (whisper_yields) state_.targets[whisper_slot].reset();
        update_mouse_armed();
        thread_id = std::exchange(state_.hook_thread_id, std::nullopt);
        thread = std::exchange(state_.hook_thread, std::nullopt);
        session = std::exchange(state_.hook_session, nullptr);
    }
    // The state lock is free again before waiting: the hook thread takes it for every key event and
    // must be able to get through those to its quit message. The emptied slot's key is only passed
    // on meanwhile.
    if (thread_id && session) session->post_quit(*thread_id);
    if (thread && thread->joinable()) thread->join();
    // Only now, with the old hook gone: a key-down that had read the target just before it was
    // cleared would otherwise find the flag already reset and send a second "Pressed".
    pressed_[index(slot)].exchange(false);
    // The page still holds that whisper and would never hear its release otherwise.
    if (whisper_yields && pressed_[whisper_slot].exchange(false))
        emit_state(whisper_slot, "Released");
}

// Runs with the state lock held until the new thread has reported, so a key event that reaches the
// new hook at once waits until arming is complete.
std::optional<std::string> PttController::start_hook_thread(PoisonableMutex::Guard&) {
    std::promise<HookReport> sender;
    auto receiver = sender.get_future();
    auto session = platform_->new_session();
    session->watch_mouse(any_mouse(state_.targets));
    std::thread thread;
    try {
        thread = std::thread(&PttController::hook_thread_main, this, session, std::move(sender));
    } catch (const std::system_error& error) {
        return error.code().message();
    }

    HookReport report;
    try {
        report = receiver.get();
    } catch (const std::future_error&) {
        // The thread dropped the channel without reporting; it is already on its way out.
        thread.join();
        return "receiving on a closed channel";
    }
    if (auto* error = std::get_if<std::string>(&report)) {
        thread.join();
        return *error;
    }
    state_.hook_thread_id = std::get<std::uint32_t>(report);
    if (state_.hook_thread && state_.hook_thread->joinable()) state_.hook_thread->detach();
    state_.hook_thread = std::move(thread);
    state_.hook_session = std::move(session);
    return std::nullopt;
}

void PttController::hook_thread_main(std::shared_ptr<HookSession> session,
                                     std::promise<HookReport> report) {
    name_current_thread("ptt-hook");
    try {
        if (auto error = session->install(*this)) {
            report.set_value(std::move(*error));
            return;
        }
        report.set_value(session->current_thread_id());
        session->run_until_quit();
    } catch (...) {
        // Nothing may escape a thread. Before the report, the dropped channel tells the arming
        // command; after it, the watch has ended and the next stop finds a finished thread.
    }
}

// One lock per event for both slots: the targets are copied out together.
void PttController::keyboard_proc(int code, std::uint32_t message, PhysicalKey key,
                                  const KeyStateReader& keys) noexcept {
    if (code < 0 || !(is_key_down(message) || is_key_up(message))) return;
    const auto targets = copy_targets();
    for (std::size_t slot = 0; slot < key_slot_count; ++slot) {
        if (targets[slot] && is_main_key(*targets[slot], key))
            key_changed(slot, *targets[slot], is_key_down(message), keys);
    }
}

void PttController::key_changed(std::size_t slot, const PttShortcut& target, bool down,
                                const KeyStateReader& keys) noexcept {
    if (down) {
        // Auto-repeat finds the flag already set and stays quiet.
        if (modifiers_match(target, keys) && !pressed_[slot].exchange(true))
            emit_state(slot, "Pressed");
        return;
    }
    // The key's own release ends the press whatever the modifiers do by then.
    if (pressed_[slot].exchange(false)) emit_state(slot, "Released");
}

void PttController::mouse_proc(int code, std::uint32_t message, std::uint32_t mouse_data,
                               const KeyStateReader& keys) noexcept {
    // Moves and the wheel, nearly every mouse event, end at the message check.
    const ButtonChange change = mouse_button_change(message, mouse_data);
    if (code < 0 || change.vk == 0 || !mouse_armed_.load(std::memory_order_relaxed)) return;
    keyboard_proc(code, change.down ? msg::keydown : msg::keyup, change.vk, keys);
}

ArmedKeys PttController::armed_keys() noexcept {
    const auto targets = copy_targets();
    ArmedKeys keys{};
    for (std::size_t slot = 0; slot < key_slot_count; ++slot)
        keys[slot] = targets[slot] ? targets[slot]->vk_code : 0;
    return keys;
}

// A press that outlived the previous watch ends here if its key went up in the gap. A key that is
// matched by its physical position cannot be asked for by its code, so its press is left alone.
void PttController::watch_started(const KeyStateReader& keys) noexcept {
    const auto targets = copy_targets();
    for (std::size_t slot = 0; slot < key_slot_count; ++slot) {
        const auto& target = targets[slot];
        if (!target || target->scan_code != 0 || !pressed_[slot].load()) continue;
        try {
            if (keys.is_down(target->vk_code) ||
                (target->numlock_off_vk != 0 && keys.is_down(target->numlock_off_vk)))
                continue;
        } catch (...) {
            continue;  // unknown: the press stands
        }
        if (pressed_[slot].exchange(false)) emit_state(slot, "Released");
    }
}

void PttController::hook_status(std::string_view status) noexcept {
    try {
        auto locked = state_lock_.lock();
        if (locked.poisoned() || !state_.app || !any_armed(state_.targets)) return;
        try {
            state_.app->emit_ptt_hook(status);
        } catch (...) {
            // A failed report is dropped; the watch carries on.
        }
    } catch (...) {
    }
}

// With the state lock held.
void PttController::update_mouse_armed() { mouse_armed_.store(any_mouse(state_.targets)); }

SlotTargets PttController::copy_targets() noexcept {
    try {
        auto locked = state_lock_.lock();
        if (locked.poisoned()) return {};
        return state_.targets;
    } catch (...) {
        return {};
    }
}

void PttController::emit_state(std::size_t slot, std::string_view state) noexcept {
    try {
        auto locked = state_lock_.lock();
        if (locked.poisoned() || !state_.app) return;
        try {
            if (slot == ptt_slot)
                state_.app->emit_ptt_state(state);
            else
                state_.app->emit_whisper_state(state);
        } catch (...) {
            // A failed emission is dropped; the press state keeps its new value.
        }
    } catch (...) {
    }
}

std::optional<std::uint32_t> PttController::hook_thread_id() {
    auto locked = state_lock_.lock();
    return state_.hook_thread_id;
}

std::optional<PttShortcut> PttController::target(KeySlot slot) {
    auto locked = state_lock_.lock();
    return state_.targets[index(slot)];
}

}  // namespace brakmoor::ptt
