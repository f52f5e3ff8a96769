/*
 * Runs one scan from device search to answer, with the measurement on a second thread and the
 * calling thread passing progress on to the page. The two threads share a mutex-guarded report
 * queue and one outcome slot owned by the command. The worker's sending end doubles as the
 * end-of-work signal: when it is destroyed, the relay loop drains the queue and stops, and the
 * command joins the thread before it reads the slot. Device search and thread start come from an
 * environment passed in, so the command's body does not depend on where the device is.
 */
#include "scan_command.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <system_error>

#if defined(QUORVANE_SIMULATED_DEVICE)
#include "hardware_client/simulated/simulated_kestrin.hpp"
#endif

namespace quorvane {

namespace hc = hardware_client;

namespace {

// One write per line, so that lines of two scans running at once do not
// interleave mid-line.
void error_line(const std::string& line) {
    std::cerr << line + "\n";
}

// Joins the scan thread on every way out of the command, so that no thread
// outlives the invocation that started it.
class ScanThreadJoin {
  public:
    // Holds a reference, so the guard can be made while the thread is still empty and covers
    // whatever thread is assigned to it later.
    explicit ScanThreadJoin(std::thread& thread) : thread_(thread) {}
    ScanThreadJoin(const ScanThreadJoin&) = delete;
    ScanThreadJoin& operator=(const ScanThreadJoin&) = delete;
    ~ScanThreadJoin() { join(); }
    void join() {
        // After an explicit join the thread is no longer joinable, so the destructor's second call
        // does nothing; it also does nothing when no thread was started.
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::thread& thread_;
};

// Runs on the command's own thread and returns only when receive() comes back empty, that is, when
// every sending end is gone and the queue is drained. A sending end kept alive elsewhere would
// hold the command here for good.
void relay_progress(const ProgressReceiver& rx, const EmitEvent& emit) {
    while (const auto report = rx.receive()) {
        // A report the page cannot be given is dropped; the scan goes on.
        try {
            static_cast<void>(emit(kScanProgressEvent, hc::serialize_progress_report(*report)));
        } catch (...) {
        }
    }
}

std::thread start_scan_thread(const ScanCommandEnvironment& environment,
                              std::unique_ptr<ScanJob> job) {
    if (environment.start_scan_thread) {
        return environment.start_scan_thread(std::move(job));
    }
    // The new thread owns the job: the unique_ptr is moved into the thread's storage and the job
    // is destroyed there after run() returns.
    return std::thread(&ScanJob::run, std::move(job));
}

}  // namespace

// --- the progress channel ----------------------------------------------------

void ProgressChannelState::add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
}

void ProgressChannelState::drop_sender() {
    {
        std::lock_guard lock(mutex_);
        // Only the last sender wakes the receiver, because receive() waits for either a report or
        // a count of zero.
        if (--senders_ > 0) {
            return;
        }
    }
    ready_.notify_all();
}

bool ProgressChannelState::send(const hc::MeasurementProgressReport& report) {
    {
        std::lock_guard lock(mutex_);
        if (!receiver_alive_) {
            return false;
        }
        queue_.push_back(report);
    }
    ready_.notify_one();
    return true;
}

std::optional<hc::MeasurementProgressReport> ProgressChannelState::receive() {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping and after each wake-up, so a report queued or a
    // channel closed before this call is not missed.
    ready_.wait(lock, [this] { return !queue_.empty() || senders_ == 0; });
    // The queue is looked at before the closed state matters: with two reports queued and no
    // senders left, two calls return them and the third returns empty.
    if (queue_.empty()) {
        return std::nullopt;
    }
    auto report = queue_.front();
    queue_.pop_front();
    return report;
}

void ProgressChannelState::drop_receiver() {
    std::lock_guard lock(mutex_);
    receiver_alive_ = false;
    // Reports nobody will read are freed now, even if a sender keeps the state alive for longer.
    queue_.clear();
}

bool ProgressChannelState::closed() const {
    std::lock_guard lock(mutex_);
    return senders_ == 0;
}

ProgressSender::ProgressSender(std::shared_ptr<ProgressChannelState> state)
    : state_(std::move(state)) {
    state_->add_sender();
}

// A copy counts as one more sender, so the channel stays open until both are gone; copying a
// moved-from sender gives another empty one.
ProgressSender::ProgressSender(const ProgressSender& other) : state_(other.state_) {
    if (state_) {
        state_->add_sender();
    }
}

ProgressSender::~ProgressSender() {
    // Moving a sender empties its state_ and leaves the count alone, so a moved-from sender must
    // not lower it here.
    if (state_) {
        state_->drop_sender();
    }
}

bool ProgressSender::send(const hc::MeasurementProgressReport& report) const {
    return state_ && state_->send(report);
}

ProgressReceiver::ProgressReceiver(std::shared_ptr<ProgressChannelState> state)
    : state_(std::move(state)) {}

ProgressReceiver::~ProgressReceiver() {
    if (state_) {
        state_->drop_receiver();
    }
}

std::optional<hc::MeasurementProgressReport> ProgressReceiver::receive() const {
    return state_ ? state_->receive() : std::nullopt;
}

bool ProgressReceiver::senders_gone() const {
    return !state_ || state_->closed();
}

std::pair<ProgressSender, ProgressReceiver> make_progress_channel() {
    auto state = std::make_shared<ProgressChannelState>();
    // The count goes from 0 to 1 here. The temporaries moved into the pair end up empty, so their
    // destructors neither close the channel nor drop the receiver.
    return {ProgressSender(state), ProgressReceiver(state)};
}

// --- where the device comes from ----------------------------------------------

FindKestrin usb_kestrin_source() {
    return [](bool verbose) -> hc::Result<OpenedKestrin, hc::DeviceError> {
        auto device = hc::open_device(verbose);
        if (!device) {
            return device.error();
        }
        return OpenedKestrin{nullptr, std::move(device).value()};
    };
}

#if defined(QUORVANE_SIMULATED_DEVICE)
std::optional<FindKestrin> simulated_kestrin_source(std::string_view scenario) {
    auto options = hc::simulated::simulated_scenario(scenario);
    if (!options) {
        return std::nullopt;
    }
    return FindKestrin([options = std::move(*options)](
                           bool verbose) -> hc::Result<OpenedKestrin, hc::DeviceError> {
        auto backend = std::make_shared<hc::simulated::SimulatedKestrin>(options);
        auto device = hc::open_device(*backend, verbose);
        if (!device) {
            return device.error();
        }
        return OpenedKestrin{std::move(backend), std::move(device).value()};
    });
}

ScanCommandEnvironment scan_environment_for_setting(const char* simulated_scenario) {
    if (simulated_scenario == nullptr || *simulated_scenario == '\0') {
        return ScanCommandEnvironment{usb_kestrin_source(), {}};
    }
    if (auto source = simulated_kestrin_source(simulated_scenario)) {
        return ScanCommandEnvironment{std::move(*source), {}};
    }
    // A mistyped scenario must not quietly scan a real device instead.
    std::string known;
    for (const auto& name : hc::simulated::simulated_scenario_names()) {
        known += " " + name;
    }
    error_line(std::string(kSimulatedKestrinSetting) + ": unknown simulated Kestrin scenario \"" +
               simulated_scenario + "\"; no device will be found. Scenarios:" + known);
    return ScanCommandEnvironment{[](bool) -> hc::Result<OpenedKestrin, hc::DeviceError> {
                                      return hc::DeviceError::DeviceNotFound;
                                  },
                                  {}};
}
#endif

const ScanCommandEnvironment& program_scan_environment() {
#if defined(QUORVANE_SIMULATED_DEVICE)
    static const ScanCommandEnvironment environment =
        scan_environment_for_setting(std::getenv(kSimulatedKestrinSetting));
#else
    static const ScanCommandEnvironment environment{usb_kestrin_source(), {}};
#endif
    return environment;
}

namespace {
// Decided when the program starts, so a mistyped scenario shows at once.
[[maybe_unused]] const ScanCommandEnvironment& kProgramScanEnvironment = program_scan_environment();
}  // namespace

// --- the scan thread ----------------------------------------------------------

ScanWorkerResult scan_worker(OpenedKestrin device, ProgressSender tx) {
    // Destroyed in reverse order: the device is closed before the sending end
    // goes, so the command stops relaying only once the device is free again.
    struct Owned {
        ProgressSender tx;
        OpenedKestrin device;
    } owned{std::move(tx), std::move(device)};

    auto client = hc::init_hardware_client(owned.device.device);
    if (!client) {
        error_line("Failed to initialize hardware client: " +
                   std::string(hc::to_name(client.error())));
        return client.error();
    }
    hc::MeasurementSettings settings = hc::scan_command_settings();
    // Called during run_scan with owned captured by reference, which is valid because owned
    // outlives that call. The result of send is ignored: losing the receiver does not stop the
    // scan.
    const hc::ProgressObserver observer = [&owned](const hc::MeasurementProgressReport& report) {
        static_cast<void>(owned.tx.send(report));
    };
    std::optional<nlohmann::json> serialized;
    {
        auto matrix = hc::run_scan(client.value(), settings, observer);
        if (!matrix) {
            error_line("Error running Kestrin scan: " + std::string(hc::to_name(matrix.error())));
            return matrix.error();
        }
        serialized = hc::data_matrix_to_json(matrix.value());
    }
    if (!serialized) {
        return hc::ScanError::SerializationError;
    }
    return std::move(*serialized);
}

// Keeps the address of outcome, so the caller's slot must stay alive until the job has run or been
// released.
ScanJob::ScanJob(OpenedKestrin device, ProgressSender tx, std::optional<ScanWorkerResult>& outcome)
    : tx_(std::move(tx)), device_(std::move(device)), outcome_(&outcome) {}

// An exception leaving a thread's function would terminate the process, so both handlers stop it
// here and leave the outcome empty.
void ScanJob::run() noexcept {
    hc::use_minimum_timer_slack();
    try {
        *outcome_ = scan_worker(std::move(*device_), std::move(tx_));
    } catch (const std::exception& failure) {
        error_line(std::string("Scan thread failed: ") + failure.what());
    } catch (...) {
        error_line("Scan thread failed: unknown failure");
    }
}

// --- the command ------------------------------------------------------------

ScanAnswer run_kestrin_usb_test(const EmitEvent& emit, const ScanCommandEnvironment& environment) {
    auto found = environment.find_device(false);
    if (!found) {
        error_line("Error finding Kestrin device: " + std::string(hc::to_name(found.error())));
        return std::string(kNoDeviceAnswer);
    }

    // Declared before the thread and its join guard, so it is destroyed after them: on an early
    // exit the thread is joined while the slot it writes to still exists.
    std::optional<ScanWorkerResult> outcome;
    std::thread scan_thread;
    ScanThreadJoin join(scan_thread);
    {
        auto [tx, rx] = make_progress_channel();
        // Moving tx into the job leaves no live sending end in this function; a copy here would
        // keep relay_progress waiting forever.
        auto job = std::make_unique<ScanJob>(std::move(found).value(), std::move(tx), outcome);
        try {
            scan_thread = start_scan_thread(environment, std::move(job));
        } catch (const std::system_error& refused) {
            // The job went unrun and has given the device back.
            error_line(std::string("Error starting scan thread: ") + refused.what());
            error_line("Scan failed: " + std::string(hc::to_name(hc::ScanError::ThreadFailure)));
            return std::string(hc::scan_error_text(hc::ScanError::ThreadFailure));
        }
        relay_progress(rx, emit);
    }
    // The relay can end before the outcome is stored, since the worker's sending end goes as
    // scan_worker returns and the assignment follows. Joining makes the write complete and visible
    // before the read below.
    join.join();

    // Still empty after the join means that run() caught an exception; a failure reported as a
    // code arrives as a ScanError instead.
    if (!outcome) {
        return std::string(kScanThreadFailedAnswer);
    }
    if (const auto* code = std::get_if<hc::ScanError>(&*outcome)) {
        error_line("Scan failed: " + std::string(hc::to_name(*code)));
        return std::string(hc::scan_error_text(*code));
    }
    return std::get<nlohmann::json>(std::move(*outcome));
}

bool emit_event_text(shell::App& appHandle, std::string_view event,
                     const std::string& payload_json) {
    if (!shell::valid_event_name(event)) {
        return false;
    }
    // The same road as App::emit (the main thread's queue keeps the order),
    // but the text goes as it is.
    appHandle.main_thread().post([&appHandle, name = std::string(event), payload_json] {
        // Listeners are counted when the main thread reaches this event, not when it was posted.
        // The name and payload were copied into the closure, so the caller's buffers may be gone
        // by then.
        if (appHandle.listener_count(name) > 0) {
            appHandle.main_thread().deliver_event(name, payload_json);
        }
    });
    // True means the event was queued, not that a listener received it.
    return true;
}

ScanAnswer run_kestrin_usb_test(shell::App& appHandle) {
    const EmitEvent emit = [&appHandle](std::string_view event, const std::string& payload_json) {
        return emit_event_text(appHandle, event, payload_json);
    };
    return run_kestrin_usb_test(emit, program_scan_environment());
}

}  // namespace quorvane
