#include "ptt_hook/hook_platform.h"

// Systems without a way to watch the keyboard system-wide: arming fails with a clear text, and the
// page falls back to the keys its own window receives.
namespace brakmoor::ptt {
namespace {

class UnsupportedSession final : public HookSession {
  public:
    std::optional<std::string> install(KeySink&) override {
        return "system-wide push-to-talk is not available on this system";
    }
    std::uint32_t current_thread_id() override { return 0; }
    void run_until_quit() override {}
    void post_quit(std::uint32_t) override {}
};

class UnsupportedPlatform final : public HookPlatform {
  public:
    std::shared_ptr<HookSession> new_session() override {
        return std::make_shared<UnsupportedSession>();
    }
};

}  // namespace

std::shared_ptr<HookPlatform> system_hook_platform() {
    return std::make_shared<UnsupportedPlatform>();
}

}  // namespace brakmoor::ptt
