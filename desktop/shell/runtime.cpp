/*
 * Queues tasks for threads that spawn() adds and that stay until destruction. One mutex guards the
 * queue, the idle count and the stop flag.
 */
#include "runtime.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace quorvane::shell {

TaskRuntime::TaskRuntime(std::size_t min_workers)
    : min_workers_(min_workers != 0 ? min_workers
                                    : std::max(2u, std::thread::hardware_concurrency())) {}

TaskRuntime::~TaskRuntime() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex released, since workers need it to finish.
    for (auto& worker : workers_)
        worker.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // A woken worker counts as idle until it holds the mutex, so the whole queue is compared:
        // one idle and two queued adds a thread.
        if (idle_ < queue_.size() || workers_.size() < min_workers_) {
            workers_.emplace_back([this] { work(); });
        }
    }
    wake_.notify_one();
}

std::size_t TaskRuntime::worker_count() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void TaskRuntime::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        // Tests the queue, not stopping_, so tasks still queued at destruction run first.
        if (queue_.empty())
            return;  // stopping, nothing left to run
        auto task = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked so that others run meanwhile and the task may itself call spawn().
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "task on the runtime failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "task on the runtime failed\n");
        }
        lock.lock();
    }
}

}  // namespace quorvane::shell
