#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "ptt_hook/hook_platform.h"
#include "ptt_hook/key_codes.h"
#include "x11_connection_loss.h"
#include "x11_handles.h"
#include "x11_held_inputs.h"
#include "x11_key_map.h"

// The X11 watch: XInput2 raw key events, selected on the root window over a display connection of
// the hook thread's own. Raw events reach us whatever window has the focus and without a grab, so
// every key still goes where it was going. Only the hook thread touches that connection, so Xlib
// needs no thread locking for it.
namespace brakmoor::ptt {
namespace {

constexpr const char* failure_prefix = "XInput2 key watch failed: ";
// Waits between attempts to get a lost display back: doubling from the first to the last.
constexpr int first_retry_ms = 250;
constexpr int last_retry_ms = 5000;

class X11Session final : public HookSession, private KeyStateReader {
  public:
    X11Session() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    std::optional<std::string> install(KeySink& sink) override;
    std::uint32_t current_thread_id() override {
        return static_cast<std::uint32_t>(syscall(SYS_gettid));
    }
    void run_until_quit() override;
    void post_quit(std::uint32_t) override {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wake_.get(), &one, sizeof one);  // failure ignored
    }

  private:
    bool is_down(std::uint32_t vk_code) const override;
    std::optional<std::string> connect();
    bool pump_events();
    void connection_lost();
    bool reconnect();
    std::optional<std::string> select_events();
    void rebuild_key_table();
    std::uint32_t vk_of_keycode(KeyCode keycode) const;
    void seed_held_keys();
    void handle(XEvent& event);
    void handle_raw_key(const XIRawEvent& raw, bool pressed);
    void handle_raw_button(const XIRawEvent& raw, bool pressed);
    void watch_mouse(bool needed) override { watch_mouse_ = needed; }

    FileDescriptor wake_;
    std::string display_name_;
    DisplayPtr display_;
    bool lost_ = false;  // set by Xlib's error path when the connection broke
    KeySink* sink_ = nullptr;
    int xi_opcode_ = 0;
    int xkb_event_base_ = 0;
    int group_ = 0;
    bool watch_mouse_ = false;
    std::array<PhysicalKey, 256> key_of_keycode_{};
    std::bitset<256> held_;         // keycodes down, as seen in the raw events
    std::bitset<32> held_buttons_;  // pointer buttons down, likewise
};

std::optional<std::string> X11Session::install(KeySink& sink) {
    if (wake_.get() < 0) return std::string(failure_prefix) + std::strerror(errno);
    // Fixed now: a lost display is looked for again where it was.
    display_name_ = XDisplayName(nullptr);
    sink_ = &sink;
    return connect();
}

std::optional<std::string> X11Session::connect() {
    display_.reset(XOpenDisplay(display_name_.c_str()));
    if (!display_)
        return std::string(failure_prefix) + "cannot open X display \"" + display_name_ + "\"";
    lost_ = false;
    watch_for_loss(display_.get(), &lost_);
    if (auto error = select_events()) {
        display_.reset();
        return error;
    }
    rebuild_key_table();
    seed_held_keys();
    // Make sure the server has taken the selection before arming is reported.
    XSync(display_.get(), False);
    if (lost_) {
        display_.reset();
        return std::string(failure_prefix) + "the connection to \"" + display_name_ + "\" broke";
    }
    return std::nullopt;
}

std::optional<std::string> X11Session::select_events() {
    Display* display = display_.get();
    int first_event = 0, first_error = 0;
    if (!XQueryExtension(display, "XInputExtension", &xi_opcode_, &first_event, &first_error))
        return std::string(failure_prefix) + "the X server has no XInput extension";
    int major = 2, minor = 1;  // raw events for every client need 2.1
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 1))
        return std::string(failure_prefix) + "the X server's XInput is older than 2.1";
    int xkb_opcode = 0, xkb_error = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &xkb_opcode, &xkb_event_base_, &xkb_error, &xkb_major,
                           &xkb_minor))
        return std::string(failure_prefix) + "the X server has no XKB extension";

    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
    XISetMask(mask.data(), XI_RawKeyPress);
    XISetMask(mask.data(), XI_RawKeyRelease);
    if (watch_mouse_) {
        XISetMask(mask.data(), XI_RawButtonPress);
        XISetMask(mask.data(), XI_RawButtonRelease);
    }
    XIEventMask events{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
    XISelectEvents(display, DefaultRootWindow(display), &events, 1);
    // Letters follow the active layout: watch group switches and keymap changes.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                          XkbGroupStateMask);
    XkbSelectEvents(display, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                    XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) group_ = state.group;
    return std::nullopt;
}

// Each keycode as Windows would report its key: the code its symbols name, and the scan code and
// extended flag of the physical key, found by its XKB name ("AE11", "KPEN"), which no layout and
// no keycode numbering changes.
void X11Session::rebuild_key_table() {
    KeyboardPtr keyboard(XkbGetMap(display_.get(), 0, XkbUseCoreKbd));
    const bool named = keyboard &&
                       XkbGetNames(display_.get(), XkbKeyNamesMask, keyboard.get()) == Success &&
                       keyboard->names && keyboard->names->keys;
    for (int keycode = 8; keycode < 256; ++keycode) {
        const auto vk_code = vk_of_keycode(static_cast<KeyCode>(keycode));
        std::string_view name;
        if (named && keycode >= keyboard->min_key_code && keycode <= keyboard->max_key_code) {
            const char* raw = keyboard->names->keys[keycode].name;
            name = std::string_view(raw, strnlen(raw, XkbKeyNameLength));
        }
        key_of_keycode_[static_cast<std::size_t>(keycode)] = key_identity(vk_code, name);
    }
}

std::uint32_t X11Session::vk_of_keycode(KeyCode keycode) const {
    // The unshifted symbol of the active group names the key. Keys defined in the first group only
    // (the modifiers, usually) fall back to it; a key whose base symbol is no known key (digits on
    // AZERTY) is named by its shifted symbol, as Windows does.
    for (int level = 0; level < 2; ++level) {
        for (int group : {group_, 0}) {
            const auto keysym = XkbKeycodeToKeysym(display_.get(), keycode, group, level);
            if (auto code = vk_from_keysym(keysym)) return code;
        }
    }
    return 0;
}

void X11Session::seed_held_keys() {
    held_ = query_held_keycodes(display_.get());
    held_buttons_ = query_held_buttons(display_.get());
}

bool X11Session::is_down(std::uint32_t vk_code) const {
    if (is_mouse_vk(vk_code)) {
        for (unsigned int button = 1; button < held_buttons_.size(); ++button)
            if (held_buttons_[button] && vk_of_button(button) == vk_code) return true;
        return false;
    }
    for (int keycode = 0; keycode < 256; ++keycode)
        if (held_[static_cast<std::size_t>(keycode)] &&
            counts_as(vk_code, key_of_keycode_[static_cast<std::size_t>(keycode)].vk))
            return true;
    return false;
}

void X11Session::run_until_quit() {
    sink_->watch_started(*this);
    while (pump_events() && reconnect()) {
    }
    display_.reset();  // closing the connection removes the selection
}

// Hands key events to the sink until post_quit (false) or until the connection is lost (true).
bool X11Session::pump_events() {
    Display* display = display_.get();
    std::array<pollfd, 2> watched{
        {{ConnectionNumber(display), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
    while (true) {
        while (!lost_ && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (!lost_) handle(event);
        }
        if (lost_) break;
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return false;
        if (watched[1].revents & POLLIN) return false;
        if (watched[0].revents & (POLLHUP | POLLERR)) break;
    }
    connection_lost();
    return true;
}

// A held key can no longer be seen going up: the press ends now rather than never.
void X11Session::connection_lost() {
    display_.reset();
    held_.reset();
    held_buttons_.reset();
    for (const std::uint32_t vk_code : sink_->armed_keys())
        if (vk_code != 0) sink_->keyboard_proc(0, msg::keyup, vk_code, *this);
    sink_->hook_status("lost");
}

// Tries the display again, waiting longer each time, until it answers (true) or post_quit (false).
bool X11Session::reconnect() {
    for (int wait_ms = first_retry_ms;; wait_ms = std::min(wait_ms * 2, last_retry_ms)) {
        pollfd wake{wake_.get(), POLLIN, 0};
        const int ready = poll(&wake, 1, wait_ms);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return false;
        if (connect()) continue;
        sink_->hook_status("rearmed");
        return true;
    }
}

void X11Session::handle(XEvent& event) {
    if (event.type == GenericEvent && event.xcookie.extension == xi_opcode_ &&
        XGetEventData(display_.get(), &event.xcookie)) {
        const auto type = event.xcookie.evtype;
        if (type == XI_RawKeyPress || type == XI_RawKeyRelease)
            handle_raw_key(*static_cast<XIRawEvent*>(event.xcookie.data), type == XI_RawKeyPress);
        if (type == XI_RawButtonPress || type == XI_RawButtonRelease)
            handle_raw_button(*static_cast<XIRawEvent*>(event.xcookie.data),
                              type == XI_RawButtonPress);
        XFreeEventData(display_.get(), &event.xcookie);
        return;
    }
    if (event.type == xkb_event_base_) {
        auto& xkb = reinterpret_cast<XkbEvent&>(event);
        if (xkb.any.xkb_type == XkbStateNotify) group_ = xkb.state.group;
        if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
        rebuild_key_table();
        return;
    }
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        rebuild_key_table();
    }
}

void X11Session::handle_raw_key(const XIRawEvent& raw, bool pressed) {
    if (raw.detail < 0 || raw.detail > 255) return;
    const auto keycode = static_cast<std::size_t>(raw.detail);
    const PhysicalKey key = key_of_keycode_[keycode];
    // Like a Windows low-level hook, the key's own state changes after the hook has seen it.
    if (key.vk != 0) sink_->keyboard_proc(0, pressed ? msg::keydown : msg::keyup, key, *this);
    held_[keycode] = pressed;
}

// Buttons come as the keys they are bound as; the wheel (buttons 4 to 7) and the left and right
// buttons name no key.
void X11Session::handle_raw_button(const XIRawEvent& raw, bool pressed) {
    if (raw.detail < 0) return;
    const auto button = static_cast<unsigned int>(raw.detail);
    const std::uint32_t vk_code = vk_of_button(button);
    if (vk_code != 0) sink_->keyboard_proc(0, pressed ? msg::keydown : msg::keyup, vk_code, *this);
    if (button < held_buttons_.size()) held_buttons_[button] = pressed;
}

class X11Platform final : public HookPlatform {
  public:
    std::shared_ptr<HookSession> new_session() override { return std::make_shared<X11Session>(); }
};

}  // namespace

std::shared_ptr<HookPlatform> system_hook_platform() { return std::make_shared<X11Platform>(); }

}  // namespace brakmoor::ptt
