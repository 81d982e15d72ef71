#pragma once
#include <exception>
#include <mutex>

namespace brakmoor::ptt {

// A mutex that remembers when an operation failed with an exception while holding it. Later holders
// see it as broken and back off, instead of trusting state that may be half-changed.
class PoisonableMutex {
  public:
    class Guard {
      public:
        explicit Guard(PoisonableMutex& owner)
            : owner_(owner),
              lock_(owner.mutex_),
              exceptions_at_entry_(std::uncaught_exceptions()) {}
        ~Guard() {
            if (std::uncaught_exceptions() > exceptions_at_entry_) owner_.poisoned_ = true;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        bool poisoned() const { return owner_.poisoned_; }

      private:
        PoisonableMutex& owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    Guard lock() { return Guard(*this); }

  private:
    std::mutex mutex_;
    bool poisoned_ = false;  // guarded by mutex_
};

}  // namespace brakmoor::ptt
