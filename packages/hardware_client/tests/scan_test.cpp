/*
 * Runs whole scans against a simulated device and checks what is sent over USB, what the observer
 * receives, what the result holds and what is printed. The usual path is to open the device,
 * adjust the fast settings and pass both to scan, which gathers the outcome in one ScanRun. Output
 * is captured after opening, so set-up messages stay out of the comparisons. Faults are placed by
 * exchange number, counted from 1: three exchanges prepare the scan, then each electrode pair
 * takes one switch write and one read per sample. With five samples, pair 0 switches at exchange 4
 * and pair 1 at exchange 10.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "capture.hpp"
#include "simulated_fixture.hpp"

namespace hc = quorvane::hardware_client;
using hc::MeasurementProgressReport;
using hc::ScanError;
using hc::simulated::reading_exchange;
using hc::simulated::simulated_shunt_reading;
using hc::simulated::switch_exchange;
using Kind = hc::simulated::ExchangeFault::Kind;
using hc::test::CapturedOutput;
using hc::test::open_simulated;
using hc::test::with_fault;

namespace {

// The scan command's settings without the waits, so a scan takes milliseconds.
hc::MeasurementSettings fast_settings() {
    // The lead and sample counts stay as the command has them: 7 fronts, 7 backs and 5 samples per
    // pair, which gives the 245 reports expected below.
    auto s = hc::scan_command_settings();
    s.commutation_delay_ms = 0;
    s.inter_sample_delay_ms = 0;
    return s;
}

// Keeps the outcome of one scan together, so a test can compare the reports with the matrix and
// look at the settings as run_scan left them.
struct ScanRun {
    // Starts as an error, so a run that was never assigned a result cannot pass for a successful
    // scan.
    hc::Result<hc::DataMatrix, ScanError> result = ScanError::ThreadFailure;
    std::vector<MeasurementProgressReport> reports;
    hc::MeasurementSettings settings;
};

// Takes the settings by value and gives run_scan the copy held in the run. What the scan changes
// therefore shows in run.settings, while the caller's own settings stay as they were.
ScanRun scan(hc::test::OpenedKestrin& k, hc::MeasurementSettings settings = fast_settings()) {
    ScanRun run;
    run.settings = settings;
    // The observer refers to the local run, so it must not be called once this function has
    // returned. Reports are appended in arrival order and remain available when the scan fails
    // part way.
    run.result = hc::run_scan(*k.client, run.settings, [&run](const MeasurementProgressReport& r) {
        run.reports.push_back(r);
    });
    return run;
}

// One second before 1970, which is -1000 when counted in milliseconds since the epoch.
std::chrono::system_clock::time_point clock_before_epoch() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(-1));
}

}  // namespace

// Pins the full wire sequence of a default scan. A change in the number or order of exchanges
// breaks this test and also moves every fault position that the failure tests compute.
TEST(Scan, SendsTheExactReportsInOrderAndReportsEverySample) {
    auto k = open_simulated();
    CapturedOutput output;
    const ScanRun run = scan(*k);
    ASSERT_TRUE(run.result);
    // Without verbose, a scan that succeeds must print nothing on either stream.
    EXPECT_EQ(output.out() + output.err(), "");

    const auto reports = k->sim().out_reports();
    // Three set-up reports, then six for each of the 49 pairs: one switch write and five readings,
    // 297 in all.
    ASSERT_EQ(reports.size(), 3U + 49U * 6U);
    EXPECT_EQ(reports[0], (hc::Report{0x1B, 0x00}));
    // An I2C write carries the address shifted left by one, so 0x80 stands for address 0x40. Then
    // come the register 0x00, the length 2 and the two data bytes.
    EXPECT_EQ(reports[1], (hc::Report{0x14, 0x80, 0x00, 0x02, 0x00, 0x6F}));
    // A read report names the address twice, first in its write form 0x80 and then in its read
    // form 0x81, with the register 0x04 between them and the byte count last.
    EXPECT_EQ(reports[2], (hc::Report{0x15, 0x80, 0x04, 0x81, 0x02}));

    std::vector<std::uint8_t> electrode_bytes;
    for (std::uint32_t pair = 0; pair < 49; ++pair) {
        // Exchange numbers start at 1 and the vector at 0, hence the subtraction.
        const auto& sw = reports[switch_exchange(pair) - 1];
        const std::uint8_t e = sw[2];
        // The electrode byte is sent both as the register and as the data. Taking e from the
        // report itself checks only that the two agree; the values are compared with the expected
        // list after the loop.
        EXPECT_EQ(sw, (hc::Report{0x14, 0x40, e, 0x01, e}));
        electrode_bytes.push_back(e);
        for (std::uint32_t s = 0; s < 5; ++s) {
            EXPECT_EQ(reports[reading_exchange(pair, s) - 1],
                      (hc::Report{0x15, 0x80, 0x03, 0x81, 0x02}));
        }
    }
    std::vector<std::uint8_t> expected_bytes;
    for (unsigned f = 0; f < 7; ++f) {
        for (unsigned b = 0; b < 7; ++b) {
            // The back electrode advances fastest and sits three bits above the front one. For
            // example f1/b0 gives 0x81, f0/b1 gives 0x88, and the last pair f6/b6 gives 0x80 + 48
            // + 6 = 0xB6.
            expected_bytes.push_back(static_cast<std::uint8_t>(0x80 + 8 * b + f));
        }
    }
    EXPECT_EQ(electrode_bytes, expected_bytes);
    EXPECT_EQ(electrode_bytes.front(), 0x80);
    EXPECT_EQ(electrode_bytes[1], 0x88);
    EXPECT_EQ(electrode_bytes[7], 0x81);
    EXPECT_EQ(electrode_bytes.back(), 0xB6);
    // No write disconnects the last pair.
    EXPECT_EQ(k->sim().connected_electrode_byte(), 0xB6);

    ASSERT_EQ(run.reports.size(), 245U);
    // Runs on across all three loops, so the reports must arrive ordered by front, then back, then
    // sample.
    std::size_t i = 0;
    for (unsigned f = 0; f < 7; ++f) {
        for (unsigned b = 0; b < 7; ++b) {
            for (unsigned s = 0; s < 5; ++s, ++i) {
                const auto& r = run.reports[i];
                EXPECT_EQ(r.front_electrode_index, f);
                EXPECT_EQ(r.back_electrode_index, b);
                EXPECT_EQ(r.sample_index, s);
                EXPECT_EQ(r.measurement_value, simulated_shunt_reading(f, b, s));
                // The stored sample must carry the same value and time as its report, so observer
                // and result cannot disagree about a measurement.
                const auto& sample = run.result.value().matrix[f][b].samples[s];
                EXPECT_EQ(sample.sample_value, r.measurement_value);
                EXPECT_TRUE(sample.timestamp_ms == r.timestamp_ms);
            }
        }
    }
}

// The bus voltage is measured during the scan and must reach the caller's settings, the result and
// its JSON. 4.9875 is the raw register value 9975 at 0.0005 V per step.
TEST(Scan, ResultCarriesTheMeasuredBusVoltage) {
    auto k = open_simulated();
    const ScanRun run = scan(*k);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.settings.input_bus_voltage, 4.9875);
    EXPECT_EQ(run.result.value().measurement_settings.input_bus_voltage, 4.9875);
    const auto json = hc::data_matrix_to_json(run.result.value());
    ASSERT_TRUE(json);
    const std::string text = hc::data_matrix_json_text(*json);
    // The trailing comma fixes where the number ends, so a longer rendering such as 4.98750001
    // would not match.
    EXPECT_NE(text.find("\"input_bus_voltage\":4.9875,"), std::string::npos);
    EXPECT_EQ(text.find("-1.0"), std::string::npos);
}

TEST(Scan, SamplesOfAPairHaveIncreasingTimestamps) {
    auto k = open_simulated();
    auto settings = fast_settings();
    settings.num_front_leads = 2;
    settings.num_back_leads = 2;
    // Timestamps are whole milliseconds, so samples taken without a wait could share one. A 1 ms
    // delay is what makes a strict increase a fair demand.
    settings.inter_sample_delay_ms = 1;
    const ScanRun run = scan(*k, settings);
    ASSERT_TRUE(run.result);
    for (const auto& row : run.result.value().matrix) {
        for (const auto& pair : row) {
            // Starts at 1 because each sample is compared with the one before it. Only samples of
            // the same pair are compared.
            for (std::size_t s = 1; s < pair.samples.size(); ++s) {
                EXPECT_TRUE(pair.samples[s].timestamp_ms > pair.samples[s - 1].timestamp_ms);
            }
        }
    }
}

// The bus speed request is the one set-up step whose refusal is tolerated: the scan still delivers
// all 245 samples, and without verbose nothing is printed about it.
TEST(Scan, RefusedBusSpeedDoesNotStopTheScan) {
    hc::simulated::SimulatedKestrinOptions options;
    options.refuse_bus_speed = true;
    auto k = open_simulated(options);
    CapturedOutput output;
    const ScanRun run = scan(*k);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.reports.size(), 245U);
    EXPECT_EQ(output.out() + output.err(), "");
}

// The switch takes indices 0 to 7 on both sides. Larger counts are not rejected up front: the scan
// measures the pairs it can reach and fails at the first index of 8.
TEST(Scan, FrontLeadCountIsLimitedByTheSwitch) {
    {
        auto k = open_simulated();
        auto settings = fast_settings();
        settings.num_front_leads = 8;
        const ScanRun run = scan(*k, settings);
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.reports.size(), 8U * 7U * 5U);
        EXPECT_EQ(run.result.value().matrix.size(), 8U);
    }
    // Expected report counts follow from where the scan stops. Nine fronts complete 8 x 7 pairs
    // before f8/b0 fails, giving 280 reports, while nine backs complete 8 pairs before f0/b8
    // fails, giving 40.
    const struct {
        const char* name;
        std::uint64_t fronts;
        std::uint64_t backs;
        std::size_t reports;
        const char* line;
    } cases[] = {
        {"9 fronts", 9, 7, 8 * 7 * 5,
         "[@quorvane/hardware-client] Failed to connect electrodes f8/b0: "
         "BadFrontElectrodeIndex\n"},
        {"9 backs", 1, 9, 8 * 5,
         "[@quorvane/hardware-client] Failed to connect electrodes f0/b8: BadBackElectrodeIndex\n"},
        // Counts no grid could hold still end at the switch's limit with its
        // failure code, not with an allocation failure.
        {"2^40 backs", 1, std::uint64_t{1} << 40U, 8 * 5,
         "[@quorvane/hardware-client] Failed to connect electrodes f0/b8: BadBackElectrodeIndex\n"},
        {"2^31 x 2^31 leads", std::uint64_t{1} << 31U, std::uint64_t{1} << 31U, 8 * 5,
         "[@quorvane/hardware-client] Failed to connect electrodes f0/b8: BadBackElectrodeIndex\n"},
    };
    for (const auto& c : cases) {
        auto k = open_simulated();
        auto settings = fast_settings();
        settings.num_front_leads = c.fronts;
        settings.num_back_leads = c.backs;
        CapturedOutput output;
        const ScanRun run = scan(*k, settings);
        ASSERT_FALSE(run.result) << c.name;
        EXPECT_EQ(run.result.error(), ScanError::FailedToConnectElectrodePairsError) << c.name;
        EXPECT_EQ(run.reports.size(), c.reports) << c.name;
        // The whole error stream is compared, so a refused index must produce this one line and no
        // message from the USB layers.
        EXPECT_EQ(output.err(), c.line) << c.name;
    }
}

TEST(Scan, DeviceFailuresGiveTheirCodesAndKeepWhatWasReported) {
    // Report counts give the samples completed before the fault. Switching pair 3 fails after 3 x
    // 5 = 15 reports. Reading 4 of pair 19 is the 100th, so 99 were reported. After 100 samples
    // the next step is switching pair 20, which is f2/b6 because 20 = 2 x 7 + 6.
    const struct {
        const char* name;
        hc::simulated::SimulatedKestrinOptions options;
        ScanError error;
        std::size_t reports;
        const char* err_ends_with;
    } cases[] = {
        {"converter silent", with_fault({Kind::ReadError, 2, hc::kUsbErrorTimeout}),
         ScanError::FailedToReadVoltageError, 0,
         "Error setting ADC settings: I2CWriteError\n"
         "[@quorvane/hardware-client] Failed to configure ADC device: SetADCConfigurationError\n"},
        {"bus voltage unreadable", with_fault({Kind::BadStatus, 3}),
         ScanError::FailedToReadVoltageError, 0,
         "Error reading from ADC register: I2CReadError\n"
         "[@quorvane/hardware-client] Failed to read ADC bus voltage (Vinput): ADCReadError\n"},
        {"switch refuses", with_fault({Kind::BadStatus, switch_exchange(3)}),
         ScanError::FailedToConnectElectrodePairsError, 15,
         "Result buffer did not have a success flag at index 1\n"
         "Error connecting electrodes 0 and 3: I2CWriteError\n"
         "[@quorvane/hardware-client] Failed to connect electrodes f0/b3: ChangeConnectedError\n"},
        {"100th reading fails",
         with_fault({Kind::ReadError, reading_exchange(19, 4), hc::kUsbErrorIo}),
         ScanError::FailedToReadVoltageError, 99,
         "Error reading from ADC register: I2CReadError\n"
         "[@quorvane/hardware-client] Error reading ADC shunt voltage: ADCReadError\n"},
        {"unplugged after 100 samples",
         *hc::simulated::simulated_scenario("unplug-after-100-samples"),
         ScanError::FailedToConnectElectrodePairsError, 100,
         "[@quorvane/hardware-client] Failed to connect electrodes f2/b6: ChangeConnectedError\n"},
    };
    for (const auto& c : cases) {
        auto k = open_simulated(c.options);
        CapturedOutput output;
        const ScanRun run = scan(*k);
        // The device record is released as it goes out of scope, failure or not.
        auto sim = std::move(k->device_model);
        k.reset();
        const auto counters = sim->counters();
        EXPECT_EQ(counters.open_handles + counters.claimed_interfaces + counters.references, 0)
            << c.name;
        ASSERT_FALSE(run.result) << c.name;
        EXPECT_EQ(run.result.error(), c.error) << c.name;
        EXPECT_EQ(run.reports.size(), c.reports) << c.name;
        const std::string err = output.err();
        // Only the end of the output is compared, which leaves room for lines from lower layers
        // before it. The length check comes first because the subtraction is unsigned and would
        // wrap on shorter output.
        const std::string tail = c.err_ends_with;
        ASSERT_GE(err.size(), tail.size()) << c.name << ": " << err;
        EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << c.name << ": " << err;
    }
}

// A default-constructed client has no driver. The scan reports that as an error value instead of
// throwing, and it can be called without an observer.
TEST(Scan, ClientWithoutDriverCannotScan) {
    hc::HardwareClient client;
    auto settings = fast_settings();
    const auto result = hc::run_scan(client, settings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ScanError::USBDriverInitError);
}

// Failures outside the ScanError codes leave run_scan as a ScanThreadFailure. The counts show how
// far each case got: the short write hits the first reading of pair 2, after 2 x 5 = 10 reports,
// and the clock case fails before its first report.
TEST(Scan, UnexpectedFailuresThrowAndTheDeviceIsStillReleased) {
    const struct {
        const char* name;
        hc::simulated::SimulatedKestrinOptions options;
        std::uint64_t samples_per_pair;
        bool clock_before_epoch;
        std::size_t reports;
    } cases[] = {
        {"short write", with_fault({Kind::ShortWrite, reading_exchange(2, 0), 0, 10}), 5, false,
         10},
        {"sample index beyond 8 bits", {}, 257, false, 256},
        {"clock before the epoch", {}, 5, true, 0},
    };
    for (const auto& c : cases) {
        hc::simulated::SimulatedKestrin* sim = nullptr;
        std::vector<MeasurementProgressReport> reports;
        {
            auto k = open_simulated(c.options);
            sim = k->device_model.get();
            auto settings = fast_settings();
            // The 257-sample case uses a single pair, so its 256 reports are sample indices 0 to
            // 255 and index 256 is the first that does not fit in 8 bits.
            settings.num_front_leads = c.samples_per_pair > 5 ? 1 : 7;
            settings.num_back_leads = c.samples_per_pair > 5 ? 1 : 7;
            settings.num_samples_per_pair = c.samples_per_pair;
            CapturedOutput output;
            // Filled only for the clock case, after the device is open, so the other cases run on
            // the clock they find.
            std::optional<hc::testing::ScopedClock> clock;
            if (c.clock_before_epoch) {
                clock.emplace(clock_before_epoch);
            }
            EXPECT_THROW((void)hc::run_scan(
                             *k->client, settings,
                             [&](const MeasurementProgressReport& r) { reports.push_back(r); }),
                         hc::ScanThreadFailure)
                << c.name;
            EXPECT_FALSE(output.err().empty()) << c.name;
            EXPECT_EQ(reports.size(), c.reports) << c.name;
            // The client goes before the device it was built from. The model still belongs to k,
            // so the raw pointer stays valid for the counters below.
            k->client.reset();
            k->device.reset();
            const auto counters = sim->counters();
            EXPECT_EQ(counters.open_handles, 0) << c.name;
            EXPECT_EQ(counters.claimed_interfaces, 0) << c.name;
            EXPECT_EQ(counters.references, 0) << c.name;
        }
    }
}

// The 8-bit limit on the sample index belongs to the progress report. Without an observer the same
// 257 samples that throw in the test above complete normally.
TEST(Scan, MoreThan256SamplesScanWithoutAnObserver) {
    auto k = open_simulated();
    auto settings = fast_settings();
    settings.num_front_leads = 1;
    settings.num_back_leads = 1;
    settings.num_samples_per_pair = 257;
    const auto result = hc::run_scan(*k->client, settings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value().matrix[0][0].samples.size(), 257U);
}

TEST(Scan, VerboseScanNarratesItsSteps) {
    auto k = open_simulated({}, true);
    auto settings = fast_settings();
    settings.num_front_leads = 1;
    settings.num_back_leads = 1;
    settings.num_samples_per_pair = 1;
    CapturedOutput output;
    const ScanRun run = scan(*k, settings);
    ASSERT_TRUE(run.result);
    const std::string out = output.out();
    // Each line is searched for separately, so their order and any other output are not checked.
    // The last one shows the write for f0/b0 in decimal: device 32 is 0x20, register and byte 128
    // are 0x80.
    for (const char* line :
         {"[@quorvane/hardware-client] Attempting Kestrin USB scan...\n",
          "[@quorvane/hardware-client] Set device I2C bus speed successfully!\n",
          "[@quorvane/hardware-client] Configured ADC device successfully!\n",
          "[@quorvane/hardware-client] ADC Bus Voltage (Vinput): 4.9875\n",
          "[@quorvane/hardware-client] Successfully connected electrodes f0/b0...\n",
          "[@quorvane/hardware-client] Reporting progress to observer thread...\n",
          "[@quorvane/hardware-client] Sleeping for 0ms until next sample...\n",
          "Attempting to write byte 128 to i2c [device: 32, register: 128]\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
}

TEST(Scan, VerboseBusVoltageIsPlainDecimal) {
    // Each raw step is 0.0005 V. The values cover a whole number without a decimal point, the
    // smallest step without an exponent and the largest 16-bit reading, 65535 x 0.0005 = 32.7675.
    const struct {
        std::uint16_t raw;
        const char* line;
    } cases[] = {
        {9975, "[@quorvane/hardware-client] ADC Bus Voltage (Vinput): 4.9875\n"},
        {10000, "[@quorvane/hardware-client] ADC Bus Voltage (Vinput): 5\n"},
        {1, "[@quorvane/hardware-client] ADC Bus Voltage (Vinput): 0.0005\n"},
        {65535, "[@quorvane/hardware-client] ADC Bus Voltage (Vinput): 32.7675\n"},
    };
    for (const auto& c : cases) {
        hc::simulated::SimulatedKestrinOptions options;
        options.bus_raw = c.raw;
        auto k = open_simulated(options, true);
        auto settings = fast_settings();
        settings.num_front_leads = 1;
        settings.num_back_leads = 1;
        settings.num_samples_per_pair = 1;
        CapturedOutput output;
        const ScanRun run = scan(*k, settings);
        ASSERT_TRUE(run.result) << c.raw;
        EXPECT_NE(output.out().find(c.line), std::string::npos) << output.out();
    }
}

// A wait may end late but never early, whatever the sleeps before it taught
// the thread: a run of short waits, then long ones, then short again.
TEST(Scan, WaitsAreNeverShorterThanAsked) {
    using Clock = std::chrono::steady_clock;
    hc::use_minimum_timer_slack();
    // Zero is included because a wait of no length must also return. The steady clock is used for
    // measuring, since changes to the system time do not affect it.
    for (const std::uint64_t ms : {0UL, 1UL, 2UL, 1UL, 22UL, 100UL, 3UL, 1UL, 22UL, 0UL, 5UL}) {
        const auto start = Clock::now();
        hc::wait_at_least_ms(ms);
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(ms)) << "asked for " << ms << " ms";
    }
}
