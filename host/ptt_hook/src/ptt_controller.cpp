#include "ptt_hook/ptt_controller.h"

#include <future>
#include <system_error>
#include <utility>

#include "ptt_hook/key_codes.h"
#include "thread_name.h"

namespace brakmoor::ptt {
namespace {

bool is_key_down(std::uint32_t message) {
    return message == msg::keydown || message == msg::syskeydown;
}
bool is_key_up(std::uint32_t message) { return message == msg::keyup || message == msg::syskeyup; }

// The key of the other side, for a lone modifier key: its own class is asked of that key only,
// so that the main key itself (down or not yet counted as down) never decides.
std::uint32_t other_side(std::uint32_t main_vk) {
    switch (main_vk) {
        case vk::lcontrol:
            return vk::rcontrol;
        case vk::rcontrol:
            return vk::lcontrol;
        case vk::lmenu:
            return vk::rmenu;
        case vk::rmenu:
            return vk::lmenu;
        case vk::lshift:
            return vk::rshift;
        case vk::rshift:
            return vk::lshift;
        case vk::lwin:
            return vk::rwin;
        case vk::rwin:
            return vk::lwin;
        default:
            return 0;
    }
}

// Exact match: a modifier of the shortcut that is up, or any other modifier that is down, fails.
// The state is asked in a fixed order; the right Windows key only when the left one is up.
bool modifiers_match(const PttShortcut& target, const KeyStateReader& keys) {
    const Modifier own = target.modifier_key;
    const std::uint32_t other = other_side(target.vk_code);
    auto state = [&](Modifier modifier, std::uint32_t generic) {
        return own == modifier ? keys.is_down(other) : keys.is_down(generic);
    };
    const bool ctrl = state(Modifier::ctrl, vk::control);
    const bool alt = state(Modifier::alt, vk::menu);
    const bool shift = state(Modifier::shift, vk::shift);
    const bool win = own == Modifier::win ? keys.is_down(other)
                                          : keys.is_down(vk::lwin) || keys.is_down(vk::rwin);
    return ctrl == target.ctrl && alt == target.alt && shift == target.shift && win == target.win;
}

}  // namespace

PttController::PttController(std::shared_ptr<EventEmitter> app,
                             std::shared_ptr<HookPlatform> platform)
    : platform_(std::move(platform)) {
    state_.app = std::move(app);
}

PttController::~PttController() { stop_hook(); }

std::optional<std::string> PttController::set_ptt_passthrough(const std::string& shortcut) {
    auto parsed = parse_shortcut(shortcut);
    if (auto* error = std::get_if<std::string>(&parsed)) return *error;

    std::lock_guard serial(command_lock_);
    stop_hook_serialised();
    auto locked = state_lock_.lock();
    if (locked.poisoned()) return "poisoned lock: another task failed inside";
    state_.target = std::get<PttShortcut>(parsed);
    mouse_armed_.store(is_mouse_vk(state_.target->vk_code));
    ptt_pressed_.exchange(false);
    return start_hook_thread(locked);
}

// Runs with the state lock held until the new thread has reported, so a key event that reaches the
// new hook at once waits until arming is complete.
std::optional<std::string> PttController::start_hook_thread(PoisonableMutex::Guard&) {
    std::promise<HookReport> sender;
    auto receiver = sender.get_future();
    auto session = platform_->new_session();
    session->watch_mouse(state_.target && is_mouse_vk(state_.target->vk_code));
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

void PttController::stop_hook() {
    std::lock_guard serial(command_lock_);
    stop_hook_serialised();
}

void PttController::stop_hook_serialised() {
    std::optional<std::uint32_t> thread_id;
    std::optional<std::thread> thread;
    std::shared_ptr<HookSession> session;
    {
        auto locked = state_lock_.lock();
        if (locked.poisoned()) {
            ptt_pressed_.exchange(false);
            return;
        }
        state_.target.reset();
        mouse_armed_.store(false);
        thread_id = std::exchange(state_.hook_thread_id, std::nullopt);
        thread = std::exchange(state_.hook_thread, std::nullopt);
        session = std::exchange(state_.hook_session, nullptr);
    }
    // The state lock is free again before waiting: the hook thread takes it for every key event and
    // must be able to get through those to its quit message. With no target left it only passes
    // events on meanwhile.
    if (thread_id && session) session->post_quit(*thread_id);
    if (thread && thread->joinable()) thread->join();
    // Only now, with the old hook gone: a key-down that had read the target just before it was
    // cleared would otherwise find the flag already reset and send a second "Pressed".
    ptt_pressed_.exchange(false);
}

void PttController::keyboard_proc(int code, std::uint32_t message, PhysicalKey key,
                                  const KeyStateReader& keys) noexcept {
    if (code < 0 || !(is_key_down(message) || is_key_up(message))) return;
    const auto target = copy_target();
    if (!target || !is_main_key(*target, key)) return;
    if (is_key_down(message)) {
        // Auto-repeat finds the flag already set and stays quiet.
        if (modifiers_match(*target, keys) && !ptt_pressed_.exchange(true))
            emit_ptt_state("Pressed");
        return;
    }
    // The key's own release ends the press whatever the modifiers do by then.
    if (ptt_pressed_.exchange(false)) emit_ptt_state("Released");
}

void PttController::mouse_proc(int code, std::uint32_t message, std::uint32_t mouse_data,
                               const KeyStateReader& keys) noexcept {
    // Moves and the wheel, nearly every mouse event, end at the message check.
    const ButtonChange change = mouse_button_change(message, mouse_data);
    if (code < 0 || change.vk == 0 || !mouse_armed_.load(std::memory_order_relaxed)) return;
    keyboard_proc(code, change.down ? msg::keydown : msg::keyup, change.vk, keys);
}

std::uint32_t PttController::armed_key() noexcept {
    const auto target = copy_target();
    return target ? target->vk_code : 0;
}

void PttController::hook_status(std::string_view status) noexcept {
    try {
        auto locked = state_lock_.lock();
        if (locked.poisoned() || !state_.app || !state_.target) return;
        try {
            state_.app->emit_ptt_hook(status);
        } catch (...) {
            // A failed report is dropped; the watch carries on.
        }
    } catch (...) {
    }
}

std::optional<PttShortcut> PttController::copy_target() noexcept {
    try {
        auto locked = state_lock_.lock();
        if (locked.poisoned()) return std::nullopt;
        return state_.target;
    } catch (...) {
        return std::nullopt;
    }
}

void PttController::emit_ptt_state(std::string_view state) noexcept {
    try {
        auto locked = state_lock_.lock();
        if (locked.poisoned() || !state_.app) return;
        try {
            state_.app->emit_ptt_state(state);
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

std::optional<PttShortcut> PttController::target() {
    auto locked = state_lock_.lock();
    return state_.target;
}

}  // namespace brakmoor::ptt
