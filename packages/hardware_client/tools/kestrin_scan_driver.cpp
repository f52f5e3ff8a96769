// Runs one complete scan with the scan command's settings and prints each
// progress report as a JSON line as it arrives, then the data matrix JSON.
// Exits non-zero with the failure's name and message when the scan fails.

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware_client/hardware_client.hpp"
#if defined(QUORVANE_SIMULATED_DEVICE)
#include "hardware_client/simulated/simulated_kestrin.hpp"
#endif

namespace hc = quorvane::hardware_client;

namespace {

// Everything here goes to standard error, even for --help, so the text never mixes with the JSON
// on standard output.
void usage() {
    std::cerr << "usage: kestrin_scan_driver [--verbose]"
#if defined(QUORVANE_SIMULATED_DEVICE)
              << " [--simulated [--scenario <name>]]"
#endif
              << "\n";
#if defined(QUORVANE_SIMULATED_DEVICE)
    std::cerr << "scenarios:";
    for (const auto& name : hc::simulated::simulated_scenario_names()) {
        std::cerr << " " << name;
    }
    std::cerr << "\n";
#endif
}

// One scan, the way the scan command's thread runs it: the device is released
// on every way out, before the result is printed.
int scan(hc::QuorvaneKestrinDevice device) {
    std::optional<nlohmann::json> serialized;
    // When the block below ends, either serialized holds a value or failure does. A failed client,
    // a failed scan and an empty serialization each set failure, so the later dereference of
    // serialized is valid once failure has been ruled out.
    std::optional<hc::ScanError> failure;
    {
        // Moving the parameter into a local of this block ties the release to the closing brace.
        // The client is declared after owned and is therefore destroyed before it.
        hc::QuorvaneKestrinDevice owned = std::move(device);
        auto client = hc::init_hardware_client(owned);
        if (!client) {
            std::cerr << "Failed to initialize hardware client: " << hc::to_name(client.error())
                      << "\n";
            failure = client.error();
        } else {
            hc::MeasurementSettings settings = hc::scan_command_settings();
            const hc::ProgressObserver print_report =
                [](const hc::MeasurementProgressReport& report) {
                    // Flushed per report so that a program reading through a pipe sees it at once,
                    // not when the buffer fills.
                    std::cout << hc::serialize_progress_report(report) << "\n" << std::flush;
                };
            auto matrix = hc::run_scan(client.value(), settings, print_report);
            if (!matrix) {
                std::cerr << "Error running Kestrin scan: " << hc::to_name(matrix.error()) << "\n";
                failure = matrix.error();
            } else {
                // An empty result is the only sign of failure here and carries no reason, so the
                // error code is chosen below.
                serialized = hc::data_matrix_to_json(matrix.value());
                if (!serialized) {
                    failure = hc::ScanError::SerializationError;
                }
            }
        }
    }
    if (failure) {
        std::cerr << "Scan failed: " << hc::to_name(*failure) << "\n"
                  << hc::scan_error_text(*failure) << "\n";
        return 1;
    }
    std::cout << hc::data_matrix_json_text(*serialized) << "\n" << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    bool simulated = false;
    // Read only when --simulated is given; the default lets that flag stand alone.
    std::string scenario = "healthy";
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--verbose") {
            verbose = true;
        } else if (args[i] == "--simulated") {
            simulated = true;
        } else if (args[i] == "--scenario" && i + 1 < args.size()) {
            // The increment consumes the name so the loop does not parse it as an option. With
            // "--simulated --scenario healthy", i goes from 1 to 2 here and the loop then ends at
            // 3. A trailing --scenario with no name falls through to the usage error.
            scenario = std::string(args[++i]);
        } else if (args[i] == "--help" || args[i] == "-h") {
            usage();
            return 0;
        } else {
            usage();
            // Status 2 marks a command line that cannot be used; 1 marks a device or scan failure.
            return 2;
        }
    }

    try {
#if defined(QUORVANE_SIMULATED_DEVICE)
        // Declared before device so that it is destroyed after it. It stays null without
        // --simulated, and that selects the real device below.
        std::unique_ptr<hc::simulated::SimulatedKestrin> simulator;
        if (simulated) {
            const auto options = hc::simulated::simulated_scenario(scenario);
            if (!options) {
                std::cerr << "Unknown scenario: " << scenario << "\n";
                usage();
                return 2;
            }
            simulator = std::make_unique<hc::simulated::SimulatedKestrin>(*options);
        }
        auto device = simulator ? hc::open_device(*simulator, verbose) : hc::open_device(verbose);
#else
        // The flag is parsed in every build, so it must be refused here or the scan would run on
        // real hardware.
        if (simulated) {
            std::cerr << "This build has no simulated Kestrin device\n";
            return 2;
        }
        auto device = hc::open_device(verbose);
#endif
        if (!device) {
            std::cerr << "Error finding Kestrin device: " << hc::to_name(device.error()) << "\n"
                      << "Failed to find connected Kestrin USB device!\n";
            return 1;
        }
        // Ownership passes into scan, whose return value becomes the exit status.
        return scan(std::move(device).value());
    } catch (const hc::ScanThreadFailure&) {
        // Its message is already on standard error.
        std::cerr << "Scan thread failed!\n";
        return 1;
    }
}
