// A full scan through the desktop shell: the real program with the simulated
// Kestrin ("healthy") and the scan command's real waits, a page that invokes
// run_kestrin_usb_test and listens to scan_progress. Beside each scan, in this
// process, runs the bare loop of the same 294 waits (the scan's own wait,
// started when the page is about to invoke), so a machine busy with other work
// slows both alike. Prints, per run and over all runs, the time from invoke to
// resolution against the bare loop (goal: at most 1.0005) and against the
// 25,578 ms of mandated waits (goal: at most 1.002), and the time from a
// sample's reading to its event reaching the page (median and worst).
//   scan_command_bench [runs]     (default 3; needs an X display, else it
//                                  runs itself again under xvfb-run)
//   scan_command_bench --brief    (one run with 1 ms waits: shows the benchmark
//                                  works, in about a second; its ratios are
//                                  not the goals')
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "hardware_client/hardware_client.hpp"
#include "shell_process.hpp"

namespace {

using quorvane::bench::load_average;

namespace hc = quorvane::hardware_client;
using nlohmann::json;

constexpr double kMandatedWaitMs = 25578.0;
// The scan's waits in a brief run (the program's QUORVANE_SIMULATED_KESTRIN_WAIT_MS).
constexpr std::uint64_t kBriefWaitMs = 1;

struct RunFigures {
    json page;
    double bare_loop_ms = 0.0;
};

// The scan's 294 waits alone, in the scan's order, with the scan's own wait;
// `wait_ms` in place of both of the command's waits when given.
double bare_loop(std::optional<std::uint64_t> wait_ms) {
    hc::use_minimum_timer_slack();
    const auto settings = hc::scan_command_settings();
    const std::uint64_t commutation = wait_ms.value_or(settings.commutation_delay_ms);
    const std::uint64_t inter_sample = wait_ms.value_or(settings.inter_sample_delay_ms);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t pair = 0; pair < settings.num_front_leads * settings.num_back_leads;
         ++pair) {
        hc::wait_at_least_ms(commutation);
        for (std::uint64_t k = 0; k < settings.num_samples_per_pair; ++k)
            hc::wait_at_least_ms(inter_sample);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// What the page wrote for one scan in a fresh home folder, with the bare loop
// run beside the scan; nothing when the page wrote nothing.
std::optional<RunFigures> one_run(std::optional<std::uint64_t> wait_ms) {
    std::vector<std::string> env{"QUORVANE_SIMULATED_KESTRIN=healthy"};
    if (wait_ms)
        env.push_back("QUORVANE_SIMULATED_KESTRIN_WAIT_MS=" + std::to_string(*wait_ms));
    quorvane::e2e::ShellProcess shell(QUORVANE_SCAN_BENCH_APP, env, {"QUORVANE_SIMULATED_KESTRIN"});
    // Watched closely, so the loop starts within a millisecond or so of the invoke.
    const auto started = shell.home() / "Downloads/scan-command-bench-started";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    RunFigures figures;
    std::thread bare([&figures, wait_ms] { figures.bare_loop_ms = bare_loop(wait_ms); });
    std::optional<json> results;
    shell.wait_for(
        [&] {
            auto parsed =
                json::parse(shell.read("Downloads/scan-command-bench.json"), nullptr, false);
            if (parsed.is_discarded()) {
                return false;
            }
            results = std::move(parsed);
            return true;
        },
        std::chrono::seconds(150));
    bare.join();
    if (!results) {
        std::fprintf(stderr, "no figures from the page; program stderr:\n%s\n",
                     shell.read("stderr.txt").c_str());
        return std::nullopt;
    }
    figures.page = std::move(*results);
    return figures;
}

// The value below which `share` of the values lie (nearest rank).
double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::e2e::rerun_under_xvfb_without_display(argc, argv);
    const bool brief = argc > 1 && std::string_view(argv[1]) == "--brief";
    const int runs = brief ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::optional<std::uint64_t> wait_ms =
        brief ? std::optional<std::uint64_t>(kBriefWaitMs) : std::nullopt;
    const double waits_ms = brief ? 294.0 * kBriefWaitMs : kMandatedWaitMs;
    if (brief)
        std::printf(
            "brief run: every wait 1 ms (294 ms of waits); the ratios below are not the "
            "goals', which hold for the command's own waits\n");

    std::vector<double> all_latencies;
    std::vector<double> to_bare;
    std::vector<double> to_waits;
    for (int run = 1; run <= runs; ++run) {
        const auto figures = one_run(wait_ms);
        if (!figures) {
            return 1;
        }
        const json& r = figures->page;
        if (r["answer"]["ok"] != true || r["answer"]["samples"] != 245) {
            std::fprintf(stderr, "run %d: the scan did not answer a full matrix: %s\n", run,
                         r["answer"].dump().c_str());
            return 1;
        }
        const auto latencies = r["latencies_ms"].get<std::vector<double>>();
        const double total = r["invoke_to_answer_ms"].get<double>();
        const auto worst = std::max_element(latencies.begin(), latencies.end());
        to_bare.push_back(total / figures->bare_loop_ms);
        to_waits.push_back(total / waits_ms);
        all_latencies.insert(all_latencies.end(), latencies.begin(), latencies.end());
        std::printf(
            "run %d (load average %.2f): invoke to resolution %.0f ms = %.5f x the bare loop of "
            "the same waits beside it (%.1f ms; goal <= 1.0005) = %.4f x the %.0f ms of waits "
            "(goal <= 1.002); the bare loop itself %.5f x the waits\n",
            run, load_average(), total, total / figures->bare_loop_ms, figures->bare_loop_ms,
            total / waits_ms, waits_ms, figures->bare_loop_ms / waits_ms);
        const double to_first = r["invoke_to_first_sample_ms"].get<double>();
        const double span = r["first_to_last_sample_ms"].get<double>();
        std::printf(
            "       %zu events (%d after the answer); sample to page median %.2f ms, worst %.2f "
            "ms (sample %td); invoke to first reading %.0f ms, first to last reading %.0f ms, "
            "last reading to resolution %.0f ms\n",
            latencies.size(), r["events_after_answer"].get<int>(), median(latencies), *worst,
            worst - latencies.begin(), to_first, span, total - to_first - span);
    }
    std::printf(
        "over %d runs: invoke to resolution / bare loop beside it: min %.5f, median %.5f, max "
        "%.5f (goal <= 1.0005); / the waits: min %.4f, median %.4f, max %.4f (goal <= 1.002); "
        "sample to event at the page over %zu events: median %.2f ms, 99th percentile %.2f ms, "
        "worst %.2f ms\n",
        runs, *std::min_element(to_bare.begin(), to_bare.end()), median(to_bare),
        *std::max_element(to_bare.begin(), to_bare.end()),
        *std::min_element(to_waits.begin(), to_waits.end()), median(to_waits),
        *std::max_element(to_waits.begin(), to_waits.end()), all_latencies.size(),
        median(all_latencies), percentile(all_latencies, 0.99),
        *std::max_element(all_latencies.begin(), all_latencies.end()));
    std::printf(
        "(a sample's timestamp_ms is its reading time cut to whole milliseconds, so the latencies "
        "read up to 1 ms high)\n");
    return 0;
}
