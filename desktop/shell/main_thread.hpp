#pragma once
// What the platform backend does for the core: run work on the thread that
// owns the window and web view, in the order it was posted, and hand events
// to the page.
#include <functional>
#include <string>

namespace quorvane::shell {

class MainThread {
  public:
    virtual ~MainThread() = default;
    // Thread-safe; tasks run on the main thread in the order they were posted.
    virtual void post(std::function<void()> task) = 0;
    // Main thread only: passes one event to the page's listeners. The payload is
    // JSON text that the page parses; it is never spliced into script source.
    virtual void deliver_event(const std::string& event, const std::string& payload_json) = 0;
};

}  // namespace quorvane::shell
