// The scan command's body against the simulated Kestrin, without a window:
// what the page is sent, what it is answered, what goes to standard error,
// and that the device is given back on every way out.
#include "scan_command.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "hardware_client/simulated/simulated_kestrin.hpp"

namespace {

namespace hc = quorvane::hardware_client;
namespace sim = quorvane::hardware_client::simulated;
using nlohmann::json;
using quorvane::OpenedKestrin;
using quorvane::ScanAnswer;
using quorvane::ScanCommandEnvironment;

// The simulated device behind a seam that can throw what no code describes
// and can watch the moment the device is closed.
class WatchedKestrin final : public hc::UsbBackend {
  public:
    explicit WatchedKestrin(sim::SimulatedKestrinOptions options) : device_(std::move(options)) {}

    // Empty unless a test sets it. It runs before the handle is closed, so it sees the state at
    // the moment the device is about to be given back.
    std::function<void()> on_close;
    int throw_at_transfer = 0;  // counted from 1; 0 never

    int get_device_list(std::vector<hc::UsbDevicePtr>& devices) override {
        return device_.get_device_list(devices);
    }
    void unref_device(hc::UsbDevicePtr device) override { device_.unref_device(device); }
    int get_device_descriptor(hc::UsbDevicePtr device, hc::UsbDeviceDescriptor& d) override {
        return device_.get_device_descriptor(device, d);
    }
    int get_config_descriptor(hc::UsbDevicePtr device, std::uint8_t index,
                              hc::UsbConfigDescriptor& d) override {
        return device_.get_config_descriptor(device, index, d);
    }
    int get_device_speed(hc::UsbDevicePtr device) override {
        return device_.get_device_speed(device);
    }
    int open(hc::UsbDevicePtr device, hc::UsbHandlePtr& handle) override {
        return device_.open(device, handle);
    }
    void close(hc::UsbHandlePtr handle) override {
        if (on_close) {
            on_close();
        }
        device_.close(handle);
    }
    int set_configuration(hc::UsbHandlePtr handle, int configuration) override {
        return device_.set_configuration(handle, configuration);
    }
    int kernel_driver_active(hc::UsbHandlePtr handle, int interface_number) override {
        return device_.kernel_driver_active(handle, interface_number);
    }
    int detach_kernel_driver(hc::UsbHandlePtr handle, int interface_number) override {
        return device_.detach_kernel_driver(handle, interface_number);
    }
    int claim_interface(hc::UsbHandlePtr handle, int interface_number) override {
        return device_.claim_interface(handle, interface_number);
    }
    int release_interface(hc::UsbHandlePtr handle, int interface_number) override {
        return device_.release_interface(handle, interface_number);
    }
    int interrupt_transfer(hc::UsbHandlePtr handle, std::uint8_t endpoint, std::uint8_t* data,
                           int length, int& transferred, unsigned int timeout_ms) override {
        // The count rises before the comparison, so the first transfer is 1 and a setting of 0
        // never matches. The throw happens once, before the simulated device sees the transfer,
        // and later transfers pass through as usual.
        if (++transfers_ == throw_at_transfer) {
            throw std::logic_error("transfer went wrong in a way no code describes");
        }
        return device_.interrupt_transfer(handle, endpoint, data, length, transferred, timeout_ms);
    }

    sim::SimulatedKestrin::Counters counters() const { return device_.counters(); }

  private:
    sim::SimulatedKestrin device_;
    int transfers_ = 0;
};

// A misspelt name fails the test but still returns default options, since a fatal assertion cannot
// be used in a function that returns a value.
sim::SimulatedKestrinOptions scenario(const std::string& name) {
    auto options = sim::simulated_scenario(name);
    EXPECT_TRUE(options.has_value()) << name;
    return options.value_or(sim::SimulatedKestrinOptions{});
}

// Every device search plugs in a fresh simulated device of `options`; the
// test keeps them to look at afterwards.
struct SimulatedDevices {
    explicit SimulatedDevices(sim::SimulatedKestrinOptions device_options)
        : options(std::move(device_options)) {}

    sim::SimulatedKestrinOptions options;
    // Copied into each device when it is searched for, so it must be set before the command runs.
    int throw_at_transfer = 0;
    std::mutex mutex;
    // Shared ownership keeps each device alive after the command has dropped its own share, so its
    // counters can still be read.
    std::vector<std::shared_ptr<WatchedKestrin>> searched;
    int threads_started = 0;

    // Both functions capture this object by pointer, so it must outlive the environment and every
    // run that uses it.
    ScanCommandEnvironment environment() {
        ScanCommandEnvironment environment;
        environment.find_device =
            [this](bool verbose) -> hc::Result<OpenedKestrin, hc::DeviceError> {
            auto backend = std::make_shared<WatchedKestrin>(options);
            backend->throw_at_transfer = throw_at_transfer;
            {
                // The device is recorded before it is opened, so a search that fails while opening
                // is checked for leftovers too.
                std::lock_guard lock(mutex);
                searched.push_back(backend);
            }
            auto device = hc::open_device(*backend, verbose);
            if (!device) {
                return device.error();
            }
            // The backend travels with the opened device, which needs it for as long as the device
            // is held, up to and including the close.
            return OpenedKestrin{backend, std::move(device).value()};
        };
        environment.start_scan_thread = [this](std::unique_ptr<quorvane::ScanJob> job) {
            ++threads_started;
            // The thread takes ownership of the job, so the caller keeps nothing that run() still
            // needs.
            return std::thread(&quorvane::ScanJob::run, std::move(job));
        };
        return environment;
    }

    // Nothing left claimed, open or referenced on any device searched.
    void expect_all_given_back() {
        std::lock_guard lock(mutex);
        for (const auto& device : searched) {
            const auto c = device->counters();
            EXPECT_EQ(c.claimed_interfaces, 0);
            EXPECT_EQ(c.open_handles, 0);
            EXPECT_EQ(c.references, 0);
        }
    }
};

struct CommandRun {
    ScanAnswer answer;
    std::vector<std::string> events;  // payload texts in emission order
    std::string err;
    bool emitted_off_the_caller = false;
};

// Runs the command with a page that accepts every report, and gathers the answer, the reports and
// the error output for the checks. Capturing redirects standard error for the whole process, so
// lines from the scan thread are included.
CommandRun run_command(const ScanCommandEnvironment& environment) {
    CommandRun run;
    const auto caller = std::this_thread::get_id();
    const quorvane::EmitEvent emit = [&](std::string_view event, const std::string& payload) {
        EXPECT_EQ(event, "scan_progress");
        run.emitted_off_the_caller |= std::this_thread::get_id() != caller;
        run.events.push_back(payload);
        return true;
    };
    testing::internal::CaptureStderr();
    run.answer = quorvane::run_kestrin_usb_test(emit, environment);
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

// A string in the answer is a rejection and JSON is a result. The "(resolved)" prefix keeps an
// unexpected success from matching any expected message and shows its content in the failure
// output.
std::string rejection(const ScanAnswer& answer) {
    const auto* message = std::get_if<std::string>(&answer);
    return message != nullptr ? *message : "(resolved) " + std::get<json>(answer).dump();
}

// The exact text of sample k of pair (f, b), up to its timestamp.
std::string event_prefix(unsigned f, unsigned b, unsigned k) {
    // For sample 0 of pair (0, 0), whose reading is 1200, the text runs up to
    // "measurement_value":1200.0,"timestamp_ms": and stops there, because the time differs from
    // run to run. The reading is a whole number, so ".0" is added to give the form of a real.
    return "{\"front_electrode_index\":" + std::to_string(f) +
           ",\"back_electrode_index\":" + std::to_string(b) +
           ",\"sample_index\":" + std::to_string(k) +
           ",\"measurement_value\":" + std::to_string(sim::simulated_shunt_reading(f, b, k)) +
           ".0,\"timestamp_ms\":";
}

// The events of the first `count` samples in scan order, as the page gets them.
void expect_scan_order_events(const std::vector<std::string>& events, std::size_t count) {
    // The size is checked fatally because the loop indexes by count.
    ASSERT_EQ(events.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        // The inverse of i = 35f + 5b + k. For i = 99 this gives f = 2, b = 19 % 7 = 5 and k = 4,
        // and i = 100 starts pair (2, 6).
        const auto f = static_cast<unsigned>(i / 35);
        const auto b = static_cast<unsigned>(i / 5 % 7);
        const auto k = static_cast<unsigned>(i % 5);
        ASSERT_EQ(events[i].rfind(event_prefix(f, b, k), 0), 0u) << i << ": " << events[i];
        // With the prefix fixed, the closing brace shows that the text was not cut off after the
        // timestamp.
        ASSERT_EQ(events[i].back(), '}');
    }
}

// The page gets the same message whatever went wrong in the search, and only standard error names
// the kind of error. No thread may start, since there is no device to scan.
TEST(ScanCommand, DeviceSearchFailuresAnswerTheOneFixedMessageWithoutAThreadOrEvent) {
    const struct {
        const char* scenario;
        const char* name;
    } cases[] = {
        {"no-device", "DeviceNotFound"},
        {"two-devices", "DeviceNotFound"},
        {"open-refused", "OpenDeviceHandleError"},
        {"three-endpoints", "DeviceNotFound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        SimulatedDevices devices{scenario(c.scenario)};
        const auto run = run_command(devices.environment());
        EXPECT_EQ(rejection(run.answer), "Failed to find connected Kestrin USB device!");
        EXPECT_TRUE(run.events.empty());
        EXPECT_EQ(devices.threads_started, 0);
        const std::string line = "Error finding Kestrin device: " + std::string(c.name) + "\n";
        // Only the end of the output is compared, so lines written while opening the device may
        // come before it.
        EXPECT_TRUE(run.err.ends_with(line)) << run.err;
        EXPECT_EQ(run.err.find("Scan failed"), std::string::npos);
        devices.expect_all_given_back();
    }
}

// One row of the table below: the fault, how far the scan gets, what the page is told and what
// standard error must contain.
struct FailingScan {
    const char* scenario;
    std::size_t events;  // reports emitted before the failure, in scan order
    const char* answer;
    std::vector<std::string> err_lines;  // in this order, among others
};

// GoogleTest finds this function through the argument's namespace and prints the scenario name in
// place of the object's bytes.
void PrintTo(const FailingScan& c, std::ostream* os) {
    *os << c.scenario;
}

class ScanCommandFailure : public testing::TestWithParam<FailingScan> {};

// Reports taken before the fault must still reach the page in order, followed by the answer for
// the step that failed, and the device must be free again afterwards.
TEST_P(ScanCommandFailure, AnswersTheFailingStepsTextAfterTheEventsAlreadyTaken) {
    const auto& c = GetParam();
    SimulatedDevices devices{scenario(c.scenario)};
    const auto run = run_command(devices.environment());
    EXPECT_EQ(rejection(run.answer), c.answer);
    expect_scan_order_events(run.events, c.events);
    std::size_t from = 0;
    for (const auto& line : c.err_lines) {
        const auto at = run.err.find(line + "\n", from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << run.err;
        // The next search starts behind this match, which enforces the order. It also tells nested
        // lines apart: if the driver's own "configuration to 1" line were missing, it would be
        // found inside the "Scan thread failed:" line, and the search for that line would then
        // fail.
        from = at + line.size();
    }
    devices.expect_all_given_back();
}

// Errors with a code answer "Scan failed: " and a text for the page, while standard error gets the
// code's name. Exceptions answer only "Scan thread failed!", with their detail kept to standard
// error. For the unplugged device, 100 readings are 20 pairs of 5, and the next pair has index 20:
// 20 / 7 = 2 and 20 % 7 = 6, hence electrodes 2 and 6.
INSTANTIATE_TEST_SUITE_P(
    SimulatedFaults, ScanCommandFailure,
    testing::Values(FailingScan{"converter-silent",
                                0,
                                "Scan failed: Failed to read voltage",
                                {"Error running Kestrin scan: FailedToReadVoltageError",
                                 "Scan failed: FailedToReadVoltageError"}},
                    FailingScan{"claim-access",
                                0,
                                "Scan failed: USB access denied",
                                {"Failed to initialize hardware client: AccessDenied",
                                 "Scan failed: AccessDenied"}},
                    FailingScan{"claim-no-device",
                                0,
                                "Scan failed: USB Device not found",
                                {"Failed to initialize hardware client: DeviceNotFound",
                                 "Scan failed: DeviceNotFound"}},
                    FailingScan{"claim-busy",
                                0,
                                "Scan failed: Failed to initialize USB driver",
                                {"Failed to initialize hardware client: USBDriverInitError",
                                 "Scan failed: USBDriverInitError"}},
                    FailingScan{"write-timeout",
                                0,
                                "Scan failed: Failed to connect electrode pairs",
                                {"Error running Kestrin scan: FailedToConnectElectrodePairsError",
                                 "Scan failed: FailedToConnectElectrodePairsError"}},
                    // Unplugged after the 100th reading: switching the 21st pair fails.
                    FailingScan{"unplug-after-100-samples",
                                100,
                                "Scan failed: Failed to connect electrode pairs",
                                {"Error connecting electrodes 2 and 6: I2CWriteError",
                                 "Error running Kestrin scan: FailedToConnectElectrodePairsError",
                                 "Scan failed: FailedToConnectElectrodePairsError"}},
                    FailingScan{"reading-100-fails",
                                99,
                                "Scan failed: Failed to read voltage",
                                {"Error running Kestrin scan: FailedToReadVoltageError",
                                 "Scan failed: FailedToReadVoltageError"}},
                    // Failures no code describes end the scan thread, not the process.
                    FailingScan{"set-configuration-refused",
                                0,
                                "Scan thread failed!",
                                {"[QuorvaneKestrinDriverUSB] Error setting USB configuration to 1",
                                 "Scan thread failed: [QuorvaneKestrinDriverUSB] Error setting USB "
                                 "configuration to 1"}},
                    FailingScan{"short-write",
                                0,
                                "Scan thread failed!",
                                {"Interrupt write moved 32 of 64 bytes",
                                 "Scan thread failed: Interrupt write moved 32 of 64 bytes"}}),
    [](const testing::TestParamInfo<FailingScan>& scan) {
        std::string name = scan.param.scenario;
        // Test names in GoogleTest may not contain hyphens, so "claim-busy" becomes "claimbusy".
        // The names must stay distinct without them.
        std::erase(name, '-');
        return name;
    });

TEST(ScanCommand, UnexpectedFailureOfAnyKindOnTheScanThreadAnswersScanThreadFailed) {
    SimulatedDevices devices{sim::SimulatedKestrinOptions{}};
    // The OUT transfer of the first reading of pair (0, 1): pair (0, 0) is reported.
    devices.throw_at_transfer = 2 * static_cast<int>(sim::reading_exchange(1, 0)) - 1;
    const auto run = run_command(devices.environment());
    EXPECT_EQ(rejection(run.answer), "Scan thread failed!");
    // Five reports are the whole of pair (0, 0), and nothing of pair (0, 1) may follow.
    expect_scan_order_events(run.events, 5);
    EXPECT_NE(run.err.find("Scan thread failed: transfer went wrong in a way no code describes\n"),
              std::string::npos)
        << run.err;
    // "Scan failed" marks errors with a code, and an exception must not be reported as one as
    // well.
    EXPECT_EQ(run.err.find("Scan failed"), std::string::npos);
    devices.expect_all_given_back();
}

// Covers the gap between finding the device and scanning it: the device is already open when the
// thread cannot be started.
TEST(ScanCommand, RefusedScanThreadAnswersThreadFailureAndGivesTheDeviceBack) {
    SimulatedDevices devices{sim::SimulatedKestrinOptions{}};
    auto environment = devices.environment();
    // Stands for std::thread's own failure, which is also a std::system_error. The job is taken by
    // value, so it is destroyed as the exception leaves, and the device has to be given back
    // without a thread.
    environment.start_scan_thread = [](std::unique_ptr<quorvane::ScanJob>) -> std::thread {
        throw std::system_error(EAGAIN, std::generic_category(), "thread refused");
    };
    const auto run = run_command(environment);
    EXPECT_EQ(rejection(run.answer), "Scan failed: Thread failure");
    EXPECT_TRUE(run.events.empty());
    EXPECT_NE(run.err.find("Scan failed: ThreadFailure\n"), std::string::npos) << run.err;
    ASSERT_EQ(devices.searched.size(), 1u);
    // The interface is claimed on the scan thread, so a thread that never ran leaves no claim at
    // all, not even one released later.
    EXPECT_EQ(devices.searched[0]->counters().claims, 0);
    devices.expect_all_given_back();
}

TEST(ScanCommand, ScanThreadSleepsWithTheMinimumTimerSlack) {
    // This scenario fails at the first reading, which keeps the scan short.
    SimulatedDevices devices{scenario("converter-silent")};
    auto environment = devices.environment();
    unsigned long slack = 0;
    environment.start_scan_thread = [&slack](std::unique_ptr<quorvane::ScanJob> job) {
        return std::thread([&slack, job = std::move(job)]() mutable {
            job->run();
            // Timer slack belongs to the calling thread, so it is read on the scan thread, after
            // run() has had its chance to set it. The value is in nanoseconds. Since it is stored
            // after run() returns, the check below relies on the command joining the thread before
            // it answers.
            slack = static_cast<unsigned long>(::prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL));
        });
    };
    const auto run = run_command(environment);
    EXPECT_EQ(rejection(run.answer), "Scan failed: Failed to read voltage");
    // One nanosecond is the smallest slack that can be set, because 0 asks Linux for the default.
    EXPECT_EQ(slack, 1u);
}

TEST(ScanCommand, FullScanRelaysAll245ReportsInOrderThenAnswersTheMatrix) {
    SimulatedDevices devices{sim::SimulatedKestrinOptions{}};
    auto environment = devices.environment();
    // A page that cannot take some reports: they are dropped, the relay goes on.
    std::vector<std::string> events;
    // The report is stored before it is refused, so events holds all 245 although the 10th returns
    // false and the 20th throws. Neither may stop the reports after it or spoil the answer.
    const quorvane::EmitEvent emit = [&](std::string_view, const std::string& payload) {
        events.push_back(payload);
        if (events.size() == 10) {
            return false;
        }
        if (events.size() == 20) {
            throw std::runtime_error("delivery failed");
        }
        return true;
    };
    testing::internal::CaptureStderr();
    const auto answer = quorvane::run_kestrin_usb_test(emit, environment);
    const auto err = testing::internal::GetCapturedStderr();

    expect_scan_order_events(events, 245);
    EXPECT_EQ(err, "");  // the verbose flag is clear: nothing is written
    ASSERT_TRUE(std::holds_alternative<json>(answer)) << rejection(answer);
    const json& matrix = std::get<json>(answer);

    const json settings = {
        {"commutation_delay_ms", 22},   {"input_bus_voltage", 4.9875},
        {"inter_sample_delay_ms", 100}, {"num_back_leads", 7},
        {"num_front_leads", 7},         {"num_samples_per_pair", 5},
        {"shunt_resistor", 140.0},      {"voltage_measurement_scale_factor", 0.001}};
    EXPECT_EQ(matrix["measurement_settings"], settings);
    ASSERT_EQ(matrix["matrix"].size(), 7u);
    // Runs alongside the three loops, so events[i] is the report for sample k of pair (f, b). For
    // f = 1, b = 2, k = 3 it is 35 + 10 + 3 = 48.
    std::size_t i = 0;
    for (unsigned f = 0; f < 7; ++f) {
        ASSERT_EQ(matrix["matrix"][f].size(), 7u);
        for (unsigned b = 0; b < 7; ++b) {
            const json& samples = matrix["matrix"][f][b];
            ASSERT_EQ(samples.size(), 5u);
            for (unsigned k = 0; k < 5; ++k, ++i) {
                // The sample the page was told about is the sample answered.
                const json event = json::parse(events[i]);
                EXPECT_EQ(samples[k], json({{"sample_value", event["measurement_value"]},
                                            {"timestamp_ms", event["timestamp_ms"]}}));
                // The spacing is checked only within a pair, as its first sample has no earlier
                // one there. The 100 is added to the earlier time because subtracting unsigned
                // values would wrap if time ran backwards, and the check would then pass.
                if (k > 0) {
                    EXPECT_GE(samples[k]["timestamp_ms"].get<std::uint64_t>(),
                              samples[k - 1]["timestamp_ms"].get<std::uint64_t>() + 100);
                }
            }
        }
    }
    // The page gets compact text with every object's keys sorted.
    const std::string text = hc::data_matrix_json_text(matrix);
    // 1200.0 keeps its fraction although it is whole, and "sample_value" comes before
    // "timestamp_ms" by sorting.
    EXPECT_EQ(text.rfind("{\"matrix\":[[[{\"sample_value\":1200.0,\"timestamp_ms\":", 0), 0u);
    EXPECT_TRUE(text.ends_with(
        "]]],\"measurement_settings\":{\"commutation_delay_ms\":22,\"input_bus_voltage\":4.9875,"
        "\"inter_sample_delay_ms\":100,\"num_back_leads\":7,\"num_front_leads\":7,"
        "\"num_samples_per_pair\":5,\"shunt_resistor\":140.0,"
        "\"voltage_measurement_scale_factor\":0.001}}"));
    devices.expect_all_given_back();
}

// The device is closed while the command still holds a live sending end, so
// the relay cannot end (and the next scan cannot start) before it is free.
TEST(ScanWorker, ClosesTheDeviceBeforeDroppingTheSendingEnd) {
    // Three ways out of the worker: an error when claiming, an exception during setup, and an
    // error once the scan has begun.
    for (const char* name : {"claim-access", "set-configuration-refused", "converter-silent"}) {
        SCOPED_TRACE(name);
        auto backend = std::make_shared<WatchedKestrin>(scenario(name));
        auto [tx, rx] = quorvane::make_progress_channel();
        std::vector<bool> sending_end_alive_at_close;
        // rx is a structured binding, and naming it with an initialiser avoids capturing one
        // directly, which not every compiler accepts.
        backend->on_close = [&, &rx = rx] {
            sending_end_alive_at_close.push_back(!rx.senders_gone());
        };
        auto device = hc::open_device(*backend, false);
        ASSERT_TRUE(device.ok());
        testing::internal::CaptureStderr();
        // The refused configuration leaves the worker as an exception and the other two return an
        // error. Only the order of release matters here, so both outcomes are discarded.
        try {
            static_cast<void>(quorvane::scan_worker(
                OpenedKestrin{backend, std::move(device).value()}, std::move(tx)));
        } catch (const hc::ScanThreadFailure&) {
        }
        static_cast<void>(testing::internal::GetCapturedStderr());
        // A vector with a single true means one close, with a sender still alive at that moment. A
        // second close would add an element and fail the comparison.
        EXPECT_EQ(sending_end_alive_at_close, std::vector<bool>{true});
        // By the time the worker has returned or thrown, the sending end it was given must be gone
        // too.
        EXPECT_TRUE(rx.senders_gone());
        EXPECT_EQ(backend->counters().open_handles, 0);
    }
}

TEST(ProgressChannel, DeliversEverythingSentBeforeTheLastSenderWentThenEnds) {
    auto [tx, rx] = quorvane::make_progress_channel();
    {
        const quorvane::ProgressSender second = tx;
        // The original sender moves into the thread's closure and is gone after join(), which
        // leaves second as the only one.
        std::thread producer([sender = std::move(tx)] {
            for (std::uint8_t k = 0; k < 100; ++k) {
                EXPECT_TRUE(sender.send({0, 0, k, 1.0, 1}));
            }
        });
        // Joining before anything is received also shows that 100 reports can wait in the channel
        // without blocking the sender.
        producer.join();
        EXPECT_FALSE(rx.senders_gone());  // `second` still holds the channel open
    }
    // Having no senders does not mean the channel is empty: all 100 reports are still queued and
    // must come out in order.
    EXPECT_TRUE(rx.senders_gone());
    for (std::uint8_t k = 0; k < 100; ++k) {
        const auto report = rx.receive();
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->sample_index, k);
    }
    // An empty channel without senders answers with no value, where waiting would never end.
    EXPECT_FALSE(rx.receive().has_value());
}

TEST(ProgressChannel, SendingAfterTheReceiverWentFailsWithoutBlocking) {
    auto channel = quorvane::make_progress_channel();
    // The receiver is then moved into a variable that dies at the end of its block, while channel
    // itself lives on. What is left in channel.second after the move must not count as a receiver.
    const quorvane::ProgressSender tx = channel.first;
    { const auto gone = std::move(channel.second); }
    EXPECT_FALSE(tx.send({}));
}

// A name must match exactly, so a capital letter or a trailing space makes it unknown. "no-device"
// is a known name whose device is simply absent, so it finds nothing without a complaint.
TEST(ScanCommandSetting, ScenarioNamesPickTheSimulatedDeviceAndUnknownNamesFindNothing) {
    const struct {
        const char* setting;
        bool finds_device;
        bool complains;
    } cases[] = {
        {"healthy", true, false},
        {"claim-access", true, false},  // found; its fault comes at
                                        // the claim
        {"no-device", false, false},
        {"Healthy", false, true},
        {"healthy ", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // The capture spans both building the environment and searching, so it does not matter
        // which of the two writes the complaint.
        testing::internal::CaptureStderr();
        const auto environment = quorvane::scan_environment_for_setting(c.setting);
        auto found = environment.find_device(false);
        const auto err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(found.ok(), c.finds_device);
        EXPECT_EQ(err.find("QUORVANE_SIMULATED_KESTRIN: unknown simulated Kestrin scenario") == 0,
                  c.complains)
            << err;
    }
    // Each search plugs in a fresh device: two at once do not share one.
    const auto environment = quorvane::scan_environment_for_setting("healthy");
    auto first = environment.find_device(false);
    auto second = environment.find_device(false);
    ASSERT_TRUE(first.ok() && second.ok());
    // Both results are still held, so two separate devices cannot have the same address.
    EXPECT_NE(first.value().backend, second.value().backend);
}

}  // namespace
