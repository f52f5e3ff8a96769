#pragma once
// The real desktop program in a throwaway home folder (HOME and the XDG
// folders point inside it), its output kept in files there, so a run reads
// and writes nothing of the real user's. Shared by the end-to-end tests and
// the benchmarks that drive the program through a packaged page.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvane::e2e {

class ShellProcess {
  public:
    // `extra_env` is added to the caller's environment; variables starting with
    // one of `dropped_prefixes` are not passed on (besides HOME and XDG_*).
    ShellProcess(const char* program, std::vector<std::string> extra_env,
                 std::initializer_list<std::string_view> dropped_prefixes = {}) {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/quorvane-e2e-XXXXXX";
        home_ = mkdtemp(pattern);
        for (const char* dir : {"Desktop", "Documents", "Downloads", ".config", ".local/share",
                                ".cache", "runtime"}) {
            fs::create_directories(home_ / dir);
        }
        fs::permissions(home_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(home_ / ".config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                           "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                                                           "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            bool dropped = entry.starts_with("HOME=") || entry.starts_with("XDG_");
            for (const auto prefix : dropped_prefixes)
                dropped = dropped || entry.starts_with(prefix);
            if (!dropped)
                env.emplace_back(entry);
        }
        env.push_back("HOME=" + home_.string());
        env.push_back("XDG_CONFIG_HOME=" + (home_ / ".config").string());
        env.push_back("XDG_DATA_HOME=" + (home_ / ".local/share").string());
        env.push_back("XDG_CACHE_HOME=" + (home_ / ".cache").string());
        env.push_back("XDG_RUNTIME_DIR=" + (home_ / "runtime").string());
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        for (auto& entry : extra_env)
            env.push_back(std::move(entry));
        std::vector<char*> envp;
        for (auto& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto out = (home_ / "stdout.txt").string();
        const auto err = (home_ / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        char* argv[] = {const_cast<char*>(program), nullptr};
        started_ = std::chrono::steady_clock::now();
        if (posix_spawn(&pid_, program, &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ShellProcess() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    // Waits until `ready` holds; false when the program ended first or time ran out.
    template <class Ready>
    bool wait_for(Ready ready, std::chrono::seconds limit = std::chrono::seconds(90)) {
        while (std::chrono::steady_clock::now() - started_ < limit) {
            if (ready())
                return true;
            int status = 0;
            if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = status;
                return ready();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::string read(const std::filesystem::path& relative) const {
        std::ifstream in(home_ / relative);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::filesystem::path& home() const { return home_; }
    bool started() const { return pid_ > 0; }
    // The wait status of a program that ended while waited for, or -1.
    int wait_status() const { return status_; }
    pid_t pid() const { return pid_; }

  private:
    std::filesystem::path home_;
    pid_t pid_ = -1;
    int status_ = -1;
    std::chrono::steady_clock::time_point started_;
};

// A program that needs a display runs itself again under xvfb-run when there
// is none, passing on its first argument. Returns only when it could not:
// the caller exits with status 1.
inline void rerun_under_xvfb_without_display(int argc, char** argv) {
    if (std::getenv("DISPLAY") != nullptr)
        return;
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), argv[0]};
    if (argc > 1)
        args.push_back(argv[1]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    std::exit(1);
}

}  // namespace quorvane::e2e
