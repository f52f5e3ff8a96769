// Time from process start to the landing page's load event, to the first
// frame drawn with a control in it, and to the first frame with a control the
// page's code drew (the program reports both with the time they were drawn:
// the landing page draws its buttons from its markup, before its load event and
// before any of its code has run, so only the second moves with the web
// client's start-up), for the real program in a fresh home folder each run,
// beside its twin: the same shell packaging a page that is one button, which a
// few lines of code then draw anew. Runs of the two alternate, so a machine
// busy with other work slows both alike. Needs an X display: without one it
// runs itself again under xvfb-run.
//   shell_startup_bench [runs]     (default 5)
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

#include "bench_figures.hpp"
#include "shell_process.hpp"

extern char** environ;

namespace {

using quorvane::bench::load_average;

namespace fs = std::filesystem;

struct Run {
    double load_ms = -1;
    double shown_ms = -1;
    double code_shown_ms = -1;
};

// Milliseconds until the program reports the load, the first control drawn and
// the first control its page's code drew; negative where it never did.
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
            // "<report> <address> <milliseconds since the epoch>\n"
            const auto reported_at = [&out, start_epoch_ms](const char* report) {
                const auto at = out.find(report);
                const auto line_end = at == std::string::npos ? at : out.find('\n', at);
                if (line_end == std::string::npos)
                    return -1.0;
                const std::string line = out.substr(at, line_end - at);
                return std::strtod(line.c_str() + line.rfind(' ') + 1, nullptr) - start_epoch_ms;
            };
            if (run.shown_ms < 0)
                run.shown_ms = reported_at("page-control-shown ");
            if (run.code_shown_ms < 0)
                run.code_shown_ms = reported_at("page-code-control-shown ");
            if (run.shown_ms >= 0 && run.code_shown_ms >= 0)
                break;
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double load_before = load_average();
    std::vector<double> loads, shown, code_shown, twin_loads, twin_shown, twin_code_shown;
    for (int i = 0; i < runs; ++i) {
        for (const bool twin : {false, true}) {
            const Run run = one_run(twin ? QUORVANE_TWIN : QUORVANE_APP);
            const char* missing = run.load_ms < 0         ? "load"
                                  : run.shown_ms < 0      ? "first control"
                                  : run.code_shown_ms < 0 ? "first control drawn by its code"
                                                          : nullptr;
            if (missing != nullptr) {
                std::fprintf(stderr, "run %d: %s never reported its %s\n", i + 1,
                             twin ? "the one-button twin" : "the landing page", missing);
                return 1;
            }
            (twin ? twin_loads : loads).push_back(run.load_ms);
            (twin ? twin_shown : shown).push_back(run.shown_ms);
            (twin ? twin_code_shown : code_shown).push_back(run.code_shown_ms);
        }
    }
    const auto median = [](std::vector<double>& samples) {
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    };
    std::printf("load average %.2f before the runs, %.2f after\n", load_before, load_average());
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
    print("landing page's first control drawn (from its markup)", shown, twin_shown,
          " (goal: at most 1.10x the twin, under 750 ms at rest)");
    print("first control drawn by the landing page's code", code_shown, twin_code_shown,
          " (goal: at most 1.3x the twin at rest)");
    return 0;
}
