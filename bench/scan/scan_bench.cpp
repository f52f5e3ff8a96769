// Prints how long one complete scan takes against the simulated Kestrin with
// the scan command's waits (goal: at most 1.005 x the 25,578 ms of waits),
// with the thread's default timer slack and with the scan thread's minimum,
// and the mean cost of one request/response exchange with the waits set to 0.
//   scan_bench [--no-waits-only] [--repeat N] [--slack-rounds N]
// --slack-rounds N alternates N scans with each slack (a busy machine wakes
// threads late by more than the slack itself, so one pair can mislead).

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hardware_client/hardware_client.hpp"
#include "hardware_client/simulated/simulated_kestrin.hpp"

namespace hc = quorvane::hardware_client;

namespace {

constexpr double kMandatedWaitMs = 25578.0;

struct ScanTiming {
    double milliseconds = 0.0;
    std::uint32_t exchanges = 0;
};

// Discovery and set-up are outside the timing: the figure is the scan itself.
ScanTiming timed_scan(hc::MeasurementSettings settings) {
    hc::simulated::SimulatedKestrin sim;
    auto device = hc::open_device(sim, false);
    if (!device) {
        std::fprintf(stderr, "discovery failed\n");
        std::exit(1);
    }
    auto client = hc::init_hardware_client(device.value());
    if (!client) {
        std::fprintf(stderr, "set-up failed\n");
        std::exit(1);
    }
    std::size_t reports = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto result = hc::run_scan(
        client.value(), settings, [&reports](const hc::MeasurementProgressReport&) { ++reports; });
    const auto end = std::chrono::steady_clock::now();
    if (!result || reports != 245) {
        std::fprintf(stderr, "scan failed\n");
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), sim.exchanges()};
}

}  // namespace

int main(int argc, char** argv) {
    bool with_waits = true;
    int repeat = 200;
    int slack_rounds = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-waits-only") {
            with_waits = false;
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (arg == "--slack-rounds" && i + 1 < argc) {
            slack_rounds = std::max(1, std::atoi(argv[++i]));
        }
    }

    if (with_waits) {
        // First with the thread's default timer slack, then with the minimum
        // the scan command's scan thread sets: the difference is what the
        // setting saves.
        const auto report = [](const char* slack, const ScanTiming& full) {
            std::printf(
                "scan with waits, %s timer slack: %.1f ms for %u exchanges; ratio to %.0f ms of "
                "waits: %.4f (goal <= 1.005)\n",
                slack, full.milliseconds, full.exchanges, kMandatedWaitMs,
                full.milliseconds / kMandatedWaitMs);
            // 49 commutation waits and 245 sample waits: what lies beyond them is
            // mostly the operating system waking the thread late, not the exchanges.
            std::printf("  beyond the waits: %.1f ms in all, %.0f us per wait\n",
                        full.milliseconds - kMandatedWaitMs,
                        (full.milliseconds - kMandatedWaitMs) * 1000.0 / 294.0);
        };
        double sums[2] = {0.0, 0.0};
        for (int round = 0; round < slack_rounds; ++round) {
            // 0 gives the thread its default slack back.
            static_cast<void>(::prctl(PR_SET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL));
            const ScanTiming with_default = timed_scan(hc::scan_command_settings());
            report("default", with_default);
            hc::use_minimum_timer_slack();
            const ScanTiming with_minimum = timed_scan(hc::scan_command_settings());
            report("minimum (as the scan thread runs)", with_minimum);
            sums[0] += with_default.milliseconds;
            sums[1] += with_minimum.milliseconds;
        }
        if (slack_rounds > 1) {
            std::printf(
                "mean of %d rounds: default slack ratio %.4f, minimum slack ratio %.4f, "
                "%.1f ms saved per scan\n",
                slack_rounds, sums[0] / slack_rounds / kMandatedWaitMs,
                sums[1] / slack_rounds / kMandatedWaitMs, (sums[0] - sums[1]) / slack_rounds);
        }
    }
    hc::use_minimum_timer_slack();

    auto no_waits = hc::scan_command_settings();
    no_waits.commutation_delay_ms = 0;
    no_waits.inter_sample_delay_ms = 0;
    double total_ms = 0.0;
    std::uint64_t exchanges = 0;
    for (int i = 0; i < repeat; ++i) {
        const ScanTiming t = timed_scan(no_waits);
        total_ms += t.milliseconds;
        exchanges += t.exchanges;
    }
    std::printf(
        "scan without waits: %d scans, %llu exchanges, mean %.2f us per exchange, "
        "%.2f ms per scan\n",
        repeat, static_cast<unsigned long long>(exchanges),
        total_ms * 1000.0 / static_cast<double>(exchanges), total_ms / repeat);
    return 0;
}
