// Drives discovery, driver set-up, the bridge commands and whole scans
// against a device whose every answer is chosen by the fuzzer. The hardware
// client must never crash, read or write out of bounds, or hand back a
// result that breaks its own data model; failures must come back as error
// kinds (or, for a short write, as the scan thread's failure).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fuzzed_backend.hpp"
#include "hardware_client/hardware_client.hpp"
#include "hardware_client/measurements/json_number.hpp"

namespace hc = quorvane::hardware_client;
using hc::fuzz::require;

namespace {

void check_scan(const hc::DataMatrix& matrix, const hc::MeasurementSettings& settings,
                std::size_t reports) {
    require(reports ==
                settings.num_front_leads * settings.num_back_leads * settings.num_samples_per_pair,
            "one progress report per sample");
    const double volts = matrix.measurement_settings.input_bus_voltage;
    require(volts >= 0.0 && volts <= 65535.0 / 2000.0, "bus voltage outside the converter's range");
    const auto json = hc::data_matrix_to_json(matrix);
    require(json.has_value(), "a scan's matrix has no JSON form");
    const auto parsed = nlohmann::json::parse(hc::data_matrix_json_text(*json));
    const auto& rows = parsed.at("matrix");
    require(rows.size() == settings.num_front_leads, "row count");
    for (const auto& row : rows) {
        require(row.size() == settings.num_back_leads, "column count");
        for (const auto& samples : row) {
            require(samples.size() == settings.num_samples_per_pair, "sample count");
            for (const auto& sample : samples) {
                const double value = sample.at("sample_value").get<double>();
                require(value >= 0.0 && value <= 65535.0 && std::floor(value) == value,
                        "sample is not a raw 16-bit reading");
                require(sample.at("timestamp_ms").is_number_unsigned(), "timestamp not an integer");
            }
        }
    }
}

std::uint64_t lead_count(FuzzedDataProvider& in) {
    return in.ConsumeIntegralInRange<int>(0, 15) == 0
               ? in.ConsumeIntegral<std::uint64_t>()
               : in.ConsumeIntegralInRange<std::uint64_t>(0, 9);
}

void exercise_commands(hc::QuorvaneKestrinDriverUSB& driver, FuzzedDataProvider& in) {
    const int rounds = in.ConsumeIntegralInRange<int>(0, 4);
    for (int r = 0; r < rounds; ++r) {
        const auto address = in.ConsumeIntegral<std::uint8_t>();
        const auto reg = in.ConsumeIntegral<std::uint8_t>();
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: {
                const auto count = in.ConsumeIntegralInRange<std::size_t>(0, 70);
                const auto bytes = hc::i2c_read_command(driver, address, reg, count);
                if (bytes) {
                    require(bytes.value().size() == count, "read returned another count");
                }
                break;
            }
            case 1: {
                const auto count = in.ConsumeIntegralInRange<std::size_t>(0, 70);
                const auto data =
                    in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 70));
                (void)hc::i2c_write_command(driver, address, reg, count, data);
                break;
            }
            default:
                (void)hc::set_bus_speed(driver);
                break;
        }
    }
}

void run(FuzzedDataProvider& in) {
    hc::fuzz::FuzzedBackend backend(in);
    {
        auto device = hc::open_device(backend, in.ConsumeBool());
        if (!device) {
            return backend.check_all_given_back();
        }
        hc::QuorvaneKestrinDevice opened = std::move(device).value();
        opened.verbose = in.ConsumeBool();
        try {
            auto client = hc::init_hardware_client(opened);
            if (client) {
                exercise_commands(*client.value().driver, in);
                // Small grids (one lead past the switch's eight included), now
                // and then absurd counts; never a wait. Absurd front counts
                // come with at least one back lead: with none, the front loop
                // would only count to 2^64, which no device answer can stop.
                const std::uint64_t front = lead_count(in);
                const std::uint64_t back =
                    std::max<std::uint64_t>(front > 9 ? 1 : 0, lead_count(in));
                hc::MeasurementSettings settings{
                    front, back, in.ConsumeIntegralInRange<std::uint64_t>(0, 3), 0, 0, -1.0,
                    0.001, 140.0};
                std::size_t reports = 0;
                const auto observer = [&](const hc::MeasurementProgressReport& report) {
                    const auto parsed =
                        nlohmann::json::parse(hc::serialize_progress_report(report));
                    require(
                        parsed.at("measurement_value").get<double>() == report.measurement_value,
                        "progress value changed on the way to text");
                    ++reports;
                };
                const auto scan = hc::run_scan(client.value(), settings, observer);
                if (scan) {
                    check_scan(scan.value(), settings, reports);
                }
            }
        } catch (const hc::ScanThreadFailure&) {
            // A short write or a refused configuration: the scan thread ends,
            // and the device must still be given back below.
        }
    }
    backend.check_all_given_back();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    run(in);
    return 0;
}
