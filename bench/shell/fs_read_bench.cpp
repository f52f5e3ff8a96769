// Reading a whole file through the shell's file-system plugin, as the page
// does: the real program with a page that reads 16 MiB and 64 MiB files with
// "read_file" (bytes) and "read_text_file" (UTF-8 text). Prints, per size and
// operation, the time from invoke to the value at the page (median, least and
// most of the runs) and, each above its level just before the read (the worst
// run) and as a multiple of the file's size: the shell process's peak memory;
// the web process's peak memory (the page's value and what WebKit made of it
// live there); the peak of the machine's shared memory, which holds the sealed
// in-memory files a read crosses in; and the peak of all of them together (the
// anonymous memory of the shell and the web process plus shared memory, which
// a process's resident figure would count twice when it maps a sealed file;
// sampled every millisecond or so; anything else using shared memory meanwhile
// counts too). Goals: 64 MiB in under 1 s, all processes together at most
// 3 times the file above idle.
//   shell_fs_read_bench [runs]     (default 3; needs an X display, else it
//                                   runs itself again under xvfb-run)
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "shell_process.hpp"

namespace {

using quorvane::bench::load_average;

namespace fs = std::filesystem;
using nlohmann::json;

// kB figure of one line of /proc/<pid>/status ("VmRSS", "VmHWM").
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// kB of one line of /proc/meminfo ("Shmem").
long meminfo_kb(const std::string& field) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

// The process's parent, from /proc/<pid>/stat; -1 when it is gone.
pid_t parent_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // "<pid> (<name>) <state> <ppid> ...": the name may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int ppid = -1;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
        return -1;
    return ppid;
}

std::string name_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The web process under `ancestor` (WebKit may start it through a sandbox
// helper, so any depth); -1 when there is none or more than one.
pid_t web_process_of(pid_t ancestor) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return -1;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0 || name_of(pid).rfind("WebKitWebProces", 0) != 0)
            continue;
        for (pid_t up = parent_of(pid); up > 1; up = parent_of(up)) {
            if (up == ancestor) {
                found.push_back(pid);
                break;
            }
        }
    }
    closedir(proc);
    return found.size() == 1 ? found.front() : -1;
}

// Lets the peak start again from the present use.
void reset_peak(pid_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

// A legacy-record-like text of `size` bytes, UTF-8 throughout (letters of
// two, three and four bytes among the ASCII).
void write_text_file(const fs::path& path, std::size_t size) {
    const std::string line =
        "{\"FirstName\":\"Jos\xC3\xA9\",\"Fee\":\"12 \xE2\x82\xAC\",\"Clef\":\"\xF0\x9D\x84\x9E\","
        "\"Values\":[1664,1665,1666,1667,1668]}\n";
    std::string text;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text += line;
    text.append(size - text.size(), ' ');
    std::ofstream(path, std::ios::binary) << text;
}

struct Step {
    std::string command;
    std::string file;
    std::size_t size;
};

struct Figures {
    std::vector<double> ms;
    long worst_peak_kb = 0;
    long worst_web_peak_kb = 0;
    long worst_shared_kb = 0;
    long worst_together_kb = 0;
};

// What a read costs the machine at one moment: the anonymous memory of the
// shell and of the web process, and shared memory (the sealed files), each
// counted once.
long together_kb(pid_t shell, pid_t web) {
    return status_kb(shell, "RssAnon") + status_kb(web, "RssAnon") + meminfo_kb("Shmem");
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::e2e::rerun_under_xvfb_without_display(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    quorvane::e2e::ShellProcess shell(QUORVANE_FS_READ_BENCH_APP, {});
    const fs::path dir = shell.home() / "Downloads/fs-bench";
    fs::create_directories(dir);
    std::vector<Step> steps;
    json plan = json::array();
    for (const std::size_t mib : {std::size_t{16}, std::size_t{64}}) {
        const std::string file = std::to_string(mib) + "mib.json";
        write_text_file(dir / file, mib << 20);
        for (const char* command : {"plugin:fs|read_file", "plugin:fs|read_text_file"}) {
            for (int run = 0; run < runs; ++run) {
                steps.push_back({command, file, mib << 20});
                plan.push_back({{"command", command}, {"file", file}});
            }
        }
    }
    std::ofstream(dir / "plan.json.part") << plan.dump();
    fs::rename(dir / "plan.json.part", dir / "plan.json");

    std::vector<Figures> figures(steps.size() / static_cast<std::size_t>(runs));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto ready = "ready-" + std::to_string(i);
        const auto done = "done-" + std::to_string(i);
        if (!shell.wait_for([&] { return fs::exists(dir / ready); }, std::chrono::seconds(600))) {
            std::fprintf(stderr, "the page never got to step %zu; program stderr:\n%s\n", i,
                         shell.read("stderr.txt").c_str());
            return 1;
        }
        // Let the page settle, then take the use before the read as the base.
        usleep(200000);
        const pid_t web = web_process_of(shell.pid());
        if (web <= 0) {
            std::fprintf(stderr, "step %zu: no single web process under the shell (pid %d)\n", i,
                         static_cast<int>(shell.pid()));
            return 1;
        }
        reset_peak(shell.pid());
        reset_peak(web);
        const long before_kb = status_kb(shell.pid(), "VmRSS");
        const long web_before_kb = status_kb(web, "VmRSS");
        const long shared_before_kb = meminfo_kb("Shmem");
        const long together_before_kb = together_kb(shell.pid(), web);
        std::atomic<bool> reading{true};
        std::atomic<long> shared_peak_kb{shared_before_kb};
        std::atomic<long> together_peak_kb{together_before_kb};
        std::thread sampler([&] {
            while (reading) {
                shared_peak_kb = std::max(shared_peak_kb.load(), meminfo_kb("Shmem"));
                together_peak_kb = std::max(together_peak_kb.load(), together_kb(shell.pid(), web));
                usleep(1000);
            }
        });
        std::ofstream(dir / ("go-" + std::to_string(i))).close();
        std::optional<json> result;
        shell.wait_for(
            [&] {
                auto parsed = json::parse(shell.read("Downloads/fs-bench/" + done), nullptr, false);
                if (parsed.is_discarded())
                    return false;
                result = std::move(parsed);
                return true;
            },
            std::chrono::seconds(600));
        const long peak_kb = status_kb(shell.pid(), "VmHWM");
        const long web_peak_kb = status_kb(web, "VmHWM");
        reading = false;
        sampler.join();
        if (!result || (*result)["ok"] != true) {
            std::fprintf(stderr, "step %zu (%s of %s) failed: %s; program stderr:\n%s\n", i,
                         steps[i].command.c_str(), steps[i].file.c_str(),
                         result ? result->dump().c_str() : "no answer",
                         shell.read("stderr.txt").c_str());
            return 1;
        }
        auto& f = figures[i / static_cast<std::size_t>(runs)];
        f.ms.push_back((*result)["ms"].get<double>());
        f.worst_peak_kb = std::max(f.worst_peak_kb, peak_kb - before_kb);
        f.worst_web_peak_kb = std::max(f.worst_web_peak_kb, web_peak_kb - web_before_kb);
        f.worst_shared_kb = std::max(f.worst_shared_kb, shared_peak_kb.load() - shared_before_kb);
        f.worst_together_kb =
            std::max(f.worst_together_kb, together_peak_kb.load() - together_before_kb);
    }
    const pid_t web = web_process_of(shell.pid());
    std::printf("load average %.2f; when idle: shell %.1f MiB, web process %.1f MiB\n",
                load_average(), static_cast<double>(status_kb(shell.pid(), "VmRSS")) / 1024.0,
                static_cast<double>(status_kb(web, "VmRSS")) / 1024.0);
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const Step& step = steps[k * static_cast<std::size_t>(runs)];
        auto ms = figures[k].ms;
        std::sort(ms.begin(), ms.end());
        const double mib = static_cast<double>(step.size) / (1 << 20);
        const auto in_mib = [](long kb) { return static_cast<double>(kb) / 1024.0; };
        const double peak_mib = in_mib(figures[k].worst_peak_kb);
        const double web_mib = in_mib(figures[k].worst_web_peak_kb);
        const double shared_mib = in_mib(figures[k].worst_shared_kb);
        const double together_mib = in_mib(figures[k].worst_together_kb);
        std::printf(
            "%-26s %3.0f MiB: invoke to value %6.0f ms (median of %d, min %.0f ms, max %.0f ms)\n"
            "    peaks above idle: shell %6.1f MiB (%.2fx the file); web process %6.1f MiB "
            "(%.2fx); shared memory %6.1f MiB (%.2fx); all together %6.1f MiB (%.2fx; goal: at "
            "most 3x)\n",
            step.command.c_str(), mib, ms[ms.size() / 2], runs, ms.front(), ms.back(), peak_mib,
            peak_mib / mib, web_mib, web_mib / mib, shared_mib, shared_mib / mib, together_mib,
            together_mib / mib);
    }
    return 0;
}
