// A full scan through the desktop shell: the real program with the simulated
// Kestrin ("healthy") and the scan command's real waits, a page that invokes
// run_kestrin_usb_test and listens to scan_progress. Prints, per run and over
// all runs, the time from invoke to resolution as a ratio to the 25,578 ms of
// mandated waits (goal: at most 1.002), and the time from a sample's reading
// to its event reaching the page (median and worst).
//   scan_command_bench [runs]     (default 3; needs an X display, else it
//                                  runs itself again under xvfb-run)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell_process.hpp"

namespace {

using nlohmann::json;

constexpr double kMandatedWaitMs = 25578.0;

// What the page wrote for one scan in a fresh home folder, or nothing.
std::optional<json> one_run() {
    quorvane::e2e::ShellProcess shell(QUORVANE_SCAN_BENCH_APP,
                                      {"QUORVANE_SIMULATED_KESTRIN=healthy"},
                                      {"QUORVANE_SIMULATED_KESTRIN="});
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
        std::chrono::seconds(120));
    if (!results) {
        std::fprintf(stderr, "no figures from the page; program stderr:\n%s\n",
                     shell.read("stderr.txt").c_str());
    }
    return results;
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
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::vector<double> all_latencies;
    std::vector<double> ratios;
    for (int run = 1; run <= runs; ++run) {
        const auto results = one_run();
        if (!results) {
            return 1;
        }
        const json& r = *results;
        if (r["answer"]["ok"] != true || r["answer"]["samples"] != 245) {
            std::fprintf(stderr, "run %d: the scan did not answer a full matrix: %s\n", run,
                         r["answer"].dump().c_str());
            return 1;
        }
        const auto latencies = r["latencies_ms"].get<std::vector<double>>();
        const double total = r["invoke_to_answer_ms"].get<double>();
        const auto worst = std::max_element(latencies.begin(), latencies.end());
        ratios.push_back(total / kMandatedWaitMs);
        all_latencies.insert(all_latencies.end(), latencies.begin(), latencies.end());
        std::printf(
            "run %d: invoke to resolution %.0f ms = %.4f x the %.0f ms of waits; %zu events "
            "(%d after the answer); sample to page median %.2f ms, worst %.2f ms (sample %td)\n",
            run, total, total / kMandatedWaitMs, kMandatedWaitMs, latencies.size(),
            r["events_after_answer"].get<int>(), median(latencies), *worst,
            worst - latencies.begin());
        const double to_first = r["invoke_to_first_sample_ms"].get<double>();
        const double span = r["first_to_last_sample_ms"].get<double>();
        std::printf(
            "       invoke to first reading %.0f ms (waits 22), first to last reading %.0f ms "
            "(waits 25456), last reading to resolution %.0f ms (waits 100)\n",
            to_first, span, total - to_first - span);
    }
    std::printf(
        "over %d runs: ratio median %.4f, worst %.4f (goal <= 1.002); sample to event at the "
        "page over %zu events: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms\n",
        runs, median(ratios), *std::max_element(ratios.begin(), ratios.end()), all_latencies.size(),
        median(all_latencies), percentile(all_latencies, 0.99),
        *std::max_element(all_latencies.begin(), all_latencies.end()));
    std::printf(
        "(a sample's timestamp_ms is its reading time cut to whole milliseconds, so the latencies "
        "read up to 1 ms high)\n");
    return 0;
}
