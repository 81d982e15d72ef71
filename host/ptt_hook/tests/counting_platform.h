/*
 * Forwards calls to the real platform's sessions and keeps a count of installed watches along the
 * way. The count goes up when install() succeeds and down when run_until_quit() returns, so each
 * successful install must be followed by a run to its end. Sessions hold a reference to the
 * counting platform, which must outlive them.
 */
#pragma once
// Wraps a real platform and counts the watches that are installed, to show that one runs at a time.
#include <atomic>
#include <memory>

#include "ptt_hook/hook_platform.h"

namespace brakmoor::ptt::testing {

class CountingPlatform final : public HookPlatform {
  public:
    explicit CountingPlatform(std::shared_ptr<HookPlatform> real) : real_(std::move(real)) {}

    std::shared_ptr<HookSession> new_session() override {
        return std::make_shared<Session>(real_->new_session(), *this);
    }
    int installed_now() const { return installed_now_; }

  private:
    class Session final : public HookSession {
      public:
        Session(std::shared_ptr<HookSession> real, CountingPlatform& counts)
            : real_(std::move(real)), counts_(counts) {}
        std::optional<std::string> install(KeySink& sink) override {
            auto error = real_->install(sink);
            // An error means no watch was installed, so it is not counted.
            if (!error) ++counts_.installed_now_;
            return error;
        }
        std::uint32_t current_thread_id() override { return real_->current_thread_id(); }
        void run_until_quit() override {
            real_->run_until_quit();
            --counts_.installed_now_;
        }
        void post_quit(std::uint32_t thread_id) override { real_->post_quit(thread_id); }
        void watch_mouse(bool needed) override { real_->watch_mouse(needed); }

      private:
        std::shared_ptr<HookSession> real_;
        CountingPlatform& counts_;
    };

    std::shared_ptr<HookPlatform> real_;
    // Atomic because sessions may change it on their own threads while a test reads it.
    std::atomic<int> installed_now_{0};
};

}  // namespace brakmoor::ptt::testing
