#pragma once
// Helpers shared by the shell's unit tests: an App without a window, whose
// main thread is a queue the test drains, and a temporary home folder.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "generated_context.hpp"

namespace quorvane::testing {

class QueueMainThread : public shell::MainThread {
  public:
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    void deliver_event(const std::string& event, const std::string& payload) override {
        delivered.emplace_back(event, payload);
    }
    // Runs what has been posted, including what those tasks post.
    void drain() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }
    std::vector<std::pair<std::string, std::string>> delivered;

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

// HOME and the XDG folders in a fresh temporary folder, restored afterwards.
class TemporaryHome {
  public:
    TemporaryHome() {
        char pattern[] = "/tmp/quorvane-home-XXXXXX";
        root_ = mkdtemp(pattern);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", root_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
        for (const char* dir : {"Desktop", "Documents", "Downloads", ".config"}) {
            std::filesystem::create_directories(root_ / dir);
        }
    }
    ~TemporaryHome() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& path() const { return root_; }

  private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Result of one invocation, awaited across threads.
struct Answer {
    bool ok = false;
    nlohmann::json payload;
};

inline shell::Invocation make_invocation(std::string command, nlohmann::json args,
                                         std::shared_ptr<std::promise<Answer>> promise) {
    auto responder = std::make_shared<shell::Responder>([promise](bool ok, nlohmann::json payload) {
        promise->set_value(Answer{ok, std::move(payload)});
    });
    return shell::Invocation{std::move(command), std::move(args), "main", std::move(responder)};
}

// Invokes `command` on `app` as the page would and waits for the answer.
inline Answer invoke(shell::App& app, std::string command,
                     nlohmann::json args = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    app.handle(make_invocation(std::move(command), std::move(args), promise));
    return future.get();
}

}  // namespace quorvane::testing
