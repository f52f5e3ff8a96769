#pragma once
// The application's one native command: finds the Kestrin device, runs one
// scan on a thread of its own, relays every progress report to the page as
// the event "scan_progress", and answers with the data matrix or a message.
//
// The body does not need a window: it talks to the page only through an emit
// callback, and finds its device and starts its thread through a
// `ScanCommandEnvironment`, so it runs the same in the program, in tests and
// in the benchmark.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>

#include "app.hpp"
#include "hardware_client/hardware_client.hpp"

namespace quorvane {

// The scan as JSON, or the message the page's promise is rejected with.
using ScanAnswer = std::variant<nlohmann::json, std::string>;

inline constexpr std::string_view kScanProgressEvent = "scan_progress";
inline constexpr std::string_view kNoDeviceAnswer = "Failed to find connected Kestrin USB device!";
inline constexpr std::string_view kScanThreadFailedAnswer = "Scan thread failed!";

// --- the progress channel ----------------------------------------------------

// Unbounded, many senders, one receiver: the scan thread never waits for the
// page. The channel closes when the last sending end is gone; the receiver
// still gets everything sent before that.
class ProgressChannelState {
  public:
    void add_sender();
    void drop_sender();
    bool send(const hardware_client::MeasurementProgressReport& report);
    std::optional<hardware_client::MeasurementProgressReport> receive();
    void drop_receiver();
    bool closed() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<hardware_client::MeasurementProgressReport> queue_;
    std::size_t senders_ = 0;
    bool receiver_alive_ = true;
};

class ProgressSender {
  public:
    explicit ProgressSender(std::shared_ptr<ProgressChannelState> state);
    ProgressSender(const ProgressSender& other);
    ProgressSender& operator=(const ProgressSender&) = delete;
    ProgressSender(ProgressSender&& other) noexcept = default;
    ProgressSender& operator=(ProgressSender&&) = delete;
    ~ProgressSender();

    // Never blocks; false once the receiving end is gone.
    bool send(const hardware_client::MeasurementProgressReport& report) const;

  private:
    std::shared_ptr<ProgressChannelState> state_;
};

class ProgressReceiver {
  public:
    explicit ProgressReceiver(std::shared_ptr<ProgressChannelState> state);
    ProgressReceiver(const ProgressReceiver&) = delete;
    ProgressReceiver& operator=(const ProgressReceiver&) = delete;
    ProgressReceiver(ProgressReceiver&& other) noexcept = default;
    ProgressReceiver& operator=(ProgressReceiver&&) = delete;
    ~ProgressReceiver();

    // Waits without a time limit. Empty once every sending end is gone and
    // everything sent has been received.
    std::optional<hardware_client::MeasurementProgressReport> receive() const;
    // True once every sending end is gone (reports may still be queued).
    bool senders_gone() const;

  private:
    std::shared_ptr<ProgressChannelState> state_;
};

std::pair<ProgressSender, ProgressReceiver> make_progress_channel();

// --- where the device comes from ----------------------------------------------

// An opened Kestrin device with the USB backend it was opened on. The backend
// is declared first so that it outlives the device; it is empty for the
// process's own libusb backend.
struct OpenedKestrin {
    std::shared_ptr<hardware_client::UsbBackend> backend;
    hardware_client::QuorvaneKestrinDevice device;
};

using FindKestrin =
    std::function<hardware_client::Result<OpenedKestrin, hardware_client::DeviceError>(
        bool verbose)>;

// What the scan thread hands back: the SerializedDataMatrix object or the
// failing step's code.
using ScanWorkerResult = std::variant<nlohmann::json, hardware_client::ScanError>;

// The scan thread's body. Lines on standard error as each step fails. Throws
// what the hardware client cannot report as a code (ScanThreadFailure, or
// anything else); the device and then the sending end are released on every
// way out.
ScanWorkerResult scan_worker(OpenedKestrin device, ProgressSender tx);

// What the scan thread runs: `scan_worker` inside the thread's boundary,
// which turns any failure it throws into a line on standard error and an
// empty outcome. A job released unrun still gives the device back before the
// sending end.
class ScanJob {
  public:
    ScanJob(OpenedKestrin device, ProgressSender tx, std::optional<ScanWorkerResult>& outcome);
    void run() noexcept;

  private:
    // Members are destroyed in reverse order: the device before the sending end.
    ProgressSender tx_;
    std::optional<OpenedKestrin> device_;
    std::optional<ScanWorkerResult>* outcome_;
};

// Starts the scan thread running job->run(). Throws std::system_error when
// the operating system refuses the thread; the job is then released unrun.
using StartScanThread = std::function<std::thread(std::unique_ptr<ScanJob> job)>;

struct ScanCommandEnvironment {
    FindKestrin find_device;
    StartScanThread start_scan_thread;  // empty: a plain thread, default stack, no name
};

// Discovery on the attached USB devices through libusb.
FindKestrin usb_kestrin_source();

#if defined(QUORVANE_SIMULATED_DEVICE)
// Development and test builds only: the environment variable that puts the
// simulated Kestrin (with one of its fault scenarios, "healthy" for none) in
// place of USB for the whole program. Read once, when the program starts.
inline constexpr const char* kSimulatedKestrinSetting = "QUORVANE_SIMULATED_KESTRIN";

// The companion setting: the scan waits (commutation and inter-sample, in
// milliseconds, 1 to 10000) of every scan on the simulated device, in place
// of the command's own; a soak of a hundred scans runs in minutes with it.
inline constexpr const char* kSimulatedKestrinWaitSetting = "QUORVANE_SIMULATED_KESTRIN_WAIT_MS";

// Each search finds a freshly plugged-in simulated device of the scenario, so
// every scan meets the scenario's fault from its start (a scenario that
// changes between searches moves on by one device per search). Empty for an
// unknown scenario name.
std::optional<FindKestrin> simulated_kestrin_source(std::string_view scenario,
                                                    std::optional<std::uint64_t> scan_wait_ms = {});

// The environment for a value of the setting: USB when it is null or empty;
// for an unknown scenario, a line on standard error and no device ever found.
// A wait setting that is not a whole number from 1 to 10000 is reported on
// standard error and the command's own waits stay.
ScanCommandEnvironment scan_environment_for_setting(const char* simulated_scenario,
                                                    const char* wait_setting = nullptr);
#endif

// The program's environment, decided once when the program starts. A release
// build has no simulated device and no setting: always USB.
const ScanCommandEnvironment& program_scan_environment();

// --- the command ------------------------------------------------------------

// Hands one event to every listener of the page. Called on the command's
// worker, in sample order; false (or an exception) means the emission failed,
// and the relay drops that report and goes on.
using EmitEvent = std::function<bool(std::string_view event, const std::string& payload_json)>;

// The command's body: one device search, one scan thread, one relay, one
// answer. Never throws for a failure of the scan; nothing outlives the call.
ScanAnswer run_kestrin_usb_test(const EmitEvent& emit, const ScanCommandEnvironment& environment);

// The command as the application runs it: the program's device, and progress
// emitted to the page through appHandle (from the command's worker).
ScanAnswer run_kestrin_usb_test(shell::App& appHandle);

// Emits to the page's listeners payload text as it is, keeping the progress
// report's declared key order that a JSON value would sort away.
bool emit_event_text(shell::App& appHandle, std::string_view event,
                     const std::string& payload_json);

}  // namespace quorvane
