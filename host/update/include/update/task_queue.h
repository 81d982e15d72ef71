#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace update {

// One worker thread that runs posted tasks in order, so network work never blocks the window's
// thread. Destroying the queue cancels running transfers (see `cancelled`) and joins the worker.
class TaskQueue {
  public:
    TaskQueue();
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Tasks must not throw.
    void post(std::function<void()> task);

    // Set when the queue shuts down; long transfers poll it.
    const std::atomic<bool>& cancelled() const { return cancelled_; }

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::atomic<bool> cancelled_{false};
    std::thread worker_;
};

}  // namespace update
