// Prints how long one complete scan takes against the simulated Kestrin with
// the scan command's waits, beside bare loops of the same 294 waits (goals: the
// scan at most 1.001 x the 25,578 ms of waits and at most 1.0005 x the bare
// loop of its own waits), and the mean cost of one request/response exchange
// with the waits set to 0.
//   scan_bench [--no-waits-only] [--repeat N] [--rounds N]
//   scan_bench --brief    (one round with every wait 1 ms and 3 scans without
//                          waits: shows the benchmark works in about a second;
//                          its ratios are not the goals')

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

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

// The scan's 294 waits alone, in the scan's order, with the given wait.
template <typename Wait>
double bare_loop(const hc::MeasurementSettings& settings, Wait wait) {
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t pair = 0; pair < settings.num_front_leads * settings.num_back_leads;
         ++pair) {
        wait(settings.commutation_delay_ms);
        for (std::uint64_t k = 0; k < settings.num_samples_per_pair; ++k) {
            wait(settings.inter_sample_delay_ms);
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    bool with_waits = true;
    bool brief = false;
    int repeat = 200;
    int rounds = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--no-waits-only") {
            with_waits = false;
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--brief") {
            brief = true;
            repeat = 3;
            rounds = 1;
        }
    }
    auto with_waits_settings = hc::scan_command_settings();
    double waits_ms = kMandatedWaitMs;
    if (brief) {
        with_waits_settings.commutation_delay_ms = 1;
        with_waits_settings.inter_sample_delay_ms = 1;
        waits_ms = 294.0;
        std::printf(
            "brief run: every wait 1 ms (294 ms of waits); the ratios below are not the "
            "goals', which hold for the command's own waits\n");
    }

    if (with_waits) {
        // Each round runs the scan with two bare loops of the same 294 waits beside
        // it, on threads of their own started together: one with the scan's own
        // wait, one with plain sleeps. The machine's load at that moment weighs
        // on all three alike, so the ratios show what the scan adds to its waits.
        double scan_sum = 0.0;
        double bare_sum = 0.0;
        double plain_sum = 0.0;
        for (int round = 0; round < rounds; ++round) {
            ScanTiming scan;
            double bare_ms = 0.0;
            double plain_ms = 0.0;
            const auto& settings = with_waits_settings;
            std::thread scan_thread([&scan, &settings] {
                hc::use_minimum_timer_slack();
                scan = timed_scan(settings);
            });
            std::thread bare_thread([&bare_ms, &settings] {
                hc::use_minimum_timer_slack();
                bare_ms = bare_loop(settings, [](std::uint64_t ms) { hc::wait_at_least_ms(ms); });
            });
            std::thread plain_thread([&plain_ms, &settings] {
                hc::use_minimum_timer_slack();
                plain_ms = bare_loop(settings, [](std::uint64_t ms) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                });
            });
            scan_thread.join();
            bare_thread.join();
            plain_thread.join();
            std::printf(
                "round %d: scan with waits %.1f ms for %u exchanges; ratio to %.0f ms of waits: "
                "%.5f (goal <= 1.001)\n",
                round + 1, scan.milliseconds, scan.exchanges, waits_ms,
                scan.milliseconds / waits_ms);
            std::printf(
                "  bare loop of the same waits beside it: %.1f ms; scan / bare loop %.5f "
                "(goal <= 1.0005)\n",
                bare_ms, scan.milliseconds / bare_ms);
            std::printf("  bare loop of plain sleeps beside it: %.1f ms; ratio to the waits %.5f\n",
                        plain_ms, plain_ms / waits_ms);
            scan_sum += scan.milliseconds;
            bare_sum += bare_ms;
            plain_sum += plain_ms;
        }
        std::printf(
            "mean of %d rounds: scan / waits %.5f (goal <= 1.001), scan / bare loop %.5f "
            "(goal <= 1.0005), plain sleeps / waits %.5f\n",
            rounds, scan_sum / rounds / waits_ms, scan_sum / bare_sum,
            plain_sum / rounds / waits_ms);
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
