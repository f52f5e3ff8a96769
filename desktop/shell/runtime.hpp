#pragma once
// The asynchronous runtime that command tasks run on: a pool of worker
// threads, started on first use. A long task (a scan) occupies one worker; the
// pool grows so that such a task never keeps another from starting.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::shell {

class TaskRuntime {
  public:
    explicit TaskRuntime(std::size_t min_workers = 0);
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    // Runs the task on a worker. A task that throws is reported on standard
    // error; it never ends the process.
    void spawn(std::function<void()> task);
    std::size_t worker_count() const;

  private:
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    std::size_t min_workers_;
    bool stopping_ = false;
};

}  // namespace quorvane::shell
