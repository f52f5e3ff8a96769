// Time from process start to the landing page's load event, and to the first
// frame drawn with a control in it (which the program reports with the time it
// was drawn: the landing page draws its buttons from its markup, before the
// load event), for the real program in a fresh home folder each run, beside
// its twin: the same shell packaging a page that is one button. Runs of the
// two alternate, so a machine busy with other work slows both alike. Needs an
// X display: without one it runs itself again under xvfb-run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell_process.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double load_ms = -1;
    double shown_ms = -1;
};

// Milliseconds until the program reports the load and the first control
// drawn; negative where it never did.
Run one_run(const char* program) {
    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    const fs::path home = mkdtemp(pattern);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("QUORVANE_SHELL_REPORT_LOAD=1");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = -1;
    const double start_epoch_ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    Run run;
    if (spawned == 0) {
        std::string out;
        char buffer[256];
        ssize_t n;
        while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            if (run.load_ms < 0 && out.find("page-load-finished") != std::string::npos)
                run.load_ms = ms;
            // "page-control-shown <address> <milliseconds since the epoch>\n"
            const auto shown = out.find("page-control-shown ");
            const auto line_end = shown == std::string::npos ? shown : out.find('\n', shown);
            if (line_end != std::string::npos) {
                const std::string line = out.substr(shown, line_end - shown);
                run.shown_ms =
                    std::strtod(line.c_str() + line.rfind(' ') + 1, nullptr) - start_epoch_ms;
                break;
            }
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    close(pipe_fds[0]);
    std::error_code ec;
    fs::remove_all(home, ec);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::e2e::rerun_under_xvfb_without_display(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<double> loads, shown, twin_loads, twin_shown;
    for (int i = 0; i < runs; ++i) {
        for (const bool twin : {false, true}) {
            const Run run = one_run(twin ? QUORVANE_TWIN : QUORVANE_APP);
            if (run.load_ms < 0 || run.shown_ms < 0) {
                std::fprintf(stderr, "run %d: %s never reported its %s\n", i + 1,
                             twin ? "the one-button twin" : "the landing page",
                             run.load_ms < 0 ? "load" : "first control");
                return 1;
            }
            (twin ? twin_loads : loads).push_back(run.load_ms);
            (twin ? twin_shown : shown).push_back(run.shown_ms);
        }
    }
    const auto median = [](std::vector<double>& samples) {
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    };
    const auto print = [runs, &median](const char* what, std::vector<double>& samples,
                                       std::vector<double>& twin, const char* goal) {
        const double m = median(samples);
        const double t = median(twin);
        std::printf(
            "process start to %s: median %.0f ms, min %.0f ms, max %.0f ms (%d runs); "
            "one-button twin: median %.0f ms, min %.0f ms, max %.0f ms; %.2fx the twin%s\n",
            what, m, samples.front(), samples.back(), runs, t, twin.front(), twin.back(), m / t,
            goal);
    };
    print("landing page load event", loads, twin_loads, "");
    print("landing page's first control drawn", shown, twin_shown,
          " (goal: at most 1.10x the twin, under 750 ms at rest)");
    return 0;
}
