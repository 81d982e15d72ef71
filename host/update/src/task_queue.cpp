/*
 * Runs posted tasks one at a time, in posting order, on a worker thread that the destructor stops
 * and joins.
 */
#include "update/task_queue.h"

namespace update {

TaskQueue::TaskQueue() : worker_([this] { run(); }) {}

TaskQueue::~TaskQueue() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void TaskQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TaskQueue::run() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return cancelled_ || !tasks_.empty(); });
            // Tested before taking a task, so tasks still waiting at destruction are dropped,
            // while one already running is finished.
            if (cancelled_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace update
