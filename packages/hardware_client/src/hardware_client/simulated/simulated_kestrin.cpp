/*
 * Plays a USB device in memory, so that a scan can run without hardware. A caller lists devices,
 * opens one, claims an interface and then alternates OUT and IN interrupt transfers: the OUT
 * report is decoded by answer, which updates the switch and converter state, and the reply waits
 * in a single slot for the next IN transfer. The options decide which step fails, while counters
 * and recorded reports show what happened. One mutex guards the state that changes. The functions
 * at the end turn scenario names into such options.
 */
#include "hardware_client/simulated/simulated_kestrin.hpp"

#include <algorithm>
#include <set>

namespace quorvane::hardware_client::simulated {

namespace {
constexpr std::uint8_t kOutEndpoint = 0x01;
constexpr std::uint8_t kInEndpoint = 0x81;
constexpr std::uint8_t kSwitchAddress = 0x20;
constexpr std::uint8_t kAdcAddress = 0x40;
// These two match libusb's LIBUSB_ERROR_PIPE and LIBUSB_SPEED_FULL.
constexpr int kUsbErrorPipe = -9;
constexpr int kUsbSpeedFull = 2;
}  // namespace

// The value depends on nothing but its arguments, so a test can compute what a scan should read:
// pair (2, 3), sample 4 gives 1200 + 74 + 39 + 8 = 1321.
std::uint16_t simulated_shunt_reading(unsigned front, unsigned back, unsigned k) noexcept {
    // A few hundred counts apart between pairs, a little drift within one.
    return static_cast<std::uint16_t>(1200U + 37U * front + 13U * back + 2U * k);
}

// Its address, cast to UsbDevicePtr, is what callers hold. Each one is allocated separately so
// that the address stays the same when the vector grows.
struct SimulatedKestrin::Device {
    UsbDeviceDescriptor descriptor;
    bool kestrin = false;
};

// Its address serves as the UsbHandlePtr until close destroys it. The set remembers which
// interfaces this handle still has claimed.
struct SimulatedKestrin::Handle {
    Device* device = nullptr;
    std::set<int> claimed;
};

SimulatedKestrin::SimulatedKestrin(SimulatedKestrinOptions options) : options_(std::move(options)) {
    auto add = [this](std::uint16_t vendor, std::uint16_t product, std::uint8_t configurations,
                      bool kestrin) {
        auto device = std::make_unique<Device>();
        device->descriptor.bcd_usb = 0x0200;
        device->descriptor.max_packet_size0 = 64;
        device->descriptor.id_vendor = vendor;
        device->descriptor.id_product = product;
        device->descriptor.num_configurations = configurations;
        device->kestrin = kestrin;
        devices_.push_back(std::move(device));
    };
    // It goes first, so a search that took the first entry without comparing ids would pick the
    // wrong device.
    if (options_.unrelated_device) {
        add(0x1D6B, 0x0002, 1, false);  // a root hub
    }
    for (int i = 0; i < options_.matching_devices; ++i) {
        add(0x0451, 0x5F00, options_.num_configurations, true);
    }
}

// Defined here because Device and Handle are complete only in this file, and unique_ptr needs the
// full type to delete them.
SimulatedKestrin::~SimulatedKestrin() = default;

// On an error the caller's list is left untouched and no reference is counted. Otherwise each
// entry adds one: a root hub and one match need two unref_device calls to bring the count back.
int SimulatedKestrin::get_device_list(std::vector<UsbDevicePtr>& devices) {
    std::lock_guard lock(mutex_);
    if (options_.list_error != 0) {
        return options_.list_error;
    }
    devices.clear();
    for (const auto& device : devices_) {
        devices.push_back(reinterpret_cast<UsbDevicePtr>(device.get()));
        ++counters_.references;
    }
    return static_cast<int>(devices.size());
}

// Only the count drops; the device itself lives as long as the simulator.
void SimulatedKestrin::unref_device(UsbDevicePtr) {
    std::lock_guard lock(mutex_);
    --counters_.references;
}

int SimulatedKestrin::get_device_descriptor(UsbDevicePtr device, UsbDeviceDescriptor& descriptor) {
    descriptor = reinterpret_cast<Device*>(device)->descriptor;
    return kUsbSuccess;
}

// Takes no lock, as the devices and the options read here do not change after construction. Every
// valid index gets the same contents, so a device with two configurations differs only in their
// number.
int SimulatedKestrin::get_config_descriptor(UsbDevicePtr device, std::uint8_t index,
                                            UsbConfigDescriptor& descriptor) {
    const Device* d = reinterpret_cast<Device*>(device);
    if (index >= d->descriptor.num_configurations) {
        return kUsbErrorNotFound;
    }
    descriptor = UsbConfigDescriptor{1, 0x80, 50, {}};
    for (int i = 0; i < options_.num_interfaces; ++i) {
        UsbInterface interface;
        for (int a = 0; a < options_.num_alternate_settings; ++a) {
            interface.descriptors.push_back(UsbInterfaceDescriptor{
                static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(a), 3, options_.endpoints});
        }
        descriptor.interfaces.push_back(std::move(interface));
    }
    return kUsbSuccess;
}

int SimulatedKestrin::get_device_speed(UsbDevicePtr) {
    return kUsbSpeedFull;
}

int SimulatedKestrin::open(UsbDevicePtr device, UsbHandlePtr& handle) {
    std::lock_guard lock(mutex_);
    if (options_.open_error != 0) {
        return options_.open_error;
    }
    auto opened = std::make_unique<Handle>();
    opened->device = reinterpret_cast<Device*>(device);
    // Moving the unique_ptr into handles_ does not move the Handle, so this pointer stays good
    // until close.
    handle = reinterpret_cast<UsbHandlePtr>(opened.get());
    handles_.push_back(std::move(opened));
    ++counters_.open_handles;
    ++counters_.opens;
    return kUsbSuccess;
}

void SimulatedKestrin::close(UsbHandlePtr handle) {
    std::lock_guard lock(mutex_);
    const auto* h = reinterpret_cast<Handle*>(handle);
    // Interfaces still claimed are given up with the handle, without counting as releases. This
    // has to come before the erase, which frees h.
    counters_.claimed_interfaces -= static_cast<int>(h->claimed.size());
    std::erase_if(handles_, [h](const auto& owned) { return owned.get() == h; });
    --counters_.open_handles;
}

int SimulatedKestrin::set_configuration(UsbHandlePtr, int) {
    std::lock_guard lock(mutex_);
    if (options_.set_configuration_error != 0) {
        return options_.set_configuration_error;
    }
    ++counters_.configurations_set;
    return kUsbSuccess;
}

// Passed on as configured, so a negative error code reaches the caller in place of 0 or 1.
int SimulatedKestrin::kernel_driver_active(UsbHandlePtr, int) {
    std::lock_guard lock(mutex_);
    return options_.kernel_driver_active;
}

int SimulatedKestrin::detach_kernel_driver(UsbHandlePtr, int) {
    std::lock_guard lock(mutex_);
    if (options_.detach_error != 0) {
        return options_.detach_error;
    }
    ++counters_.detaches;
    // Later queries then answer "not bound", on any handle and interface.
    options_.kernel_driver_active = 0;
    return kUsbSuccess;
}

int SimulatedKestrin::claim_interface(UsbHandlePtr handle, int interface_number) {
    std::lock_guard lock(mutex_);
    // Tested before claim_error, so an unplugged device answers NoDevice whatever claim failure is
    // configured.
    if (unplugged()) {
        return kUsbErrorNoDevice;
    }
    if (options_.claim_error != 0) {
        return options_.claim_error;
    }
    auto* h = reinterpret_cast<Handle*>(handle);
    // Claiming the same interface twice on one handle succeeds, but claimed_interfaces grows only
    // the first time, while claims counts both.
    if (h->claimed.insert(interface_number).second) {
        ++counters_.claimed_interfaces;
    }
    ++counters_.claims;
    return kUsbSuccess;
}

int SimulatedKestrin::release_interface(UsbHandlePtr handle, int interface_number) {
    std::lock_guard lock(mutex_);
    auto* h = reinterpret_cast<Handle*>(handle);
    if (h->claimed.erase(interface_number) == 0) {
        return kUsbErrorNotFound;  // libusb's answer for an interface not claimed
    }
    --counters_.claimed_interfaces;
    ++counters_.releases;
    return kUsbSuccess;
}

// Counts answers that were read, not requests sent. With a limit of 123 the 123rd answer still
// arrives and the next transfer or claim fails. The caller must hold mutex_.
bool SimulatedKestrin::unplugged() const {
    return options_.unplug_after_exchanges && answered_ >= *options_.unplug_after_exchanges;
}

// An OUT transfer raises exchanges_ and the IN transfer after it leaves it alone, so both halves
// of an exchange match the same number. The first matching fault wins. The caller must hold
// mutex_.
const ExchangeFault* SimulatedKestrin::fault_for(ExchangeFault::Kind kind) const {
    for (const auto& fault : options_.faults) {
        if (fault.kind == kind && fault.exchange == exchanges_) {
            return &fault;
        }
    }
    return nullptr;
}

Report SimulatedKestrin::answer(const Report& request) {
    Report out{};
    out[0] = static_cast<std::uint8_t>(request[0] | 0x80U);
    // Starts as refused; only a request that is recognised and well formed sets 0.
    std::uint8_t status = 1;
    // Byte 1 carries the 7-bit address shifted left: 0x40 is the switch at 0x20, 0x80 the
    // converter at 0x40.
    const auto address = static_cast<std::uint8_t>(request[1] >> 1U);
    switch (request[0]) {
        case 0x1B:  // set I2C bus speed
            status = (request[1] <= 1 && !options_.refuse_bus_speed) ? 0 : 1;
            break;
        case 0x14: {  // I2C write: [0x14, address << 1, register, n, data...]
            const std::uint8_t reg = request[2];
            const std::uint8_t n = request[3];
            // The switch accepts a single data byte, and it must repeat the register byte.
            if (address == kSwitchAddress && n == 1 && request[4] == reg) {
                // Bit 7 means connected, bits 0 to 2 hold the front index and bits 3 to 5 the
                // back: 0x9A is front 2, back 3. Resetting the sample count makes each newly
                // written pair start at k = 0, even when it is the same pair again.
                electrode_byte_ = reg;
                readings_on_pair_ = 0;
                status = 0;
            } else if (address == kAdcAddress && reg == 0x00 && n == 2) {
                // High byte first: 0x39, 0x9F becomes 0x399F.
                adc_configuration_ = static_cast<std::uint16_t>(request[4] << 8U | request[5]);
                status = 0;
            }
            break;
        }
        case 0x15: {  // I2C read: [0x15, address << 1, register, (address << 1) + 1, n]
            const std::uint8_t reg = request[2];
            const std::uint8_t n = request[4];
            // Byte 3 must be the address with the read bit set, 0x81 for the converter. Anything
            // else, or a length outside 1 to 61, keeps status 1.
            if (address != kAdcAddress || request[3] != ((address << 1U) | 1U) || n < 1 || n > 61) {
                break;
            }
            std::uint16_t value = 0;
            if (reg == 0x00) {
                value = adc_configuration_;
            } else if (reg == 0x03) {
                // Nothing is connected until the switch has been written.
                if ((electrode_byte_ & 0x80U) != 0) {
                    value =
                        simulated_shunt_reading(electrode_byte_ & 0x07U,
                                                (electrode_byte_ >> 3U) & 0x07U, readings_on_pair_);
                }
                // Moves on even when nothing is connected; the next switch write sets it back.
                ++readings_on_pair_;
            } else if (reg == 0x04) {
                value = options_.bus_raw;
            } else {
                break;
            }
            // Both bytes are filled in whatever n asks for, high byte first: 1321 is 0x0529 and
            // goes out as 0x05, 0x29.
            out[2] = static_cast<std::uint8_t>(value >> 8U);
            out[3] = static_cast<std::uint8_t>(value & 0xFFU);
            status = 0;
            break;
        }
        default:
            break;
    }
    out[1] = status;
    return out;
}

// Faults are tried in a fixed order, and that order decides what the device has already done when
// the caller sees the failure. An OUT transfer ends with at most one waiting answer. The handle
// and the timeout are ignored, so a timeout is reported at once without waiting.
int SimulatedKestrin::interrupt_transfer(UsbHandlePtr, std::uint8_t endpoint, std::uint8_t* data,
                                         int length, int& transferred, unsigned int) {
    std::lock_guard lock(mutex_);
    transferred = 0;
    if (unplugged()) {
        pending_answer_.reset();
        return kUsbErrorNoDevice;
    }
    if (endpoint == kOutEndpoint) {
        // Raised before any fault lookup, so numbering starts at 1 and a failed write uses up a
        // number too.
        ++exchanges_;
        // An unread answer is dropped, so it cannot be taken for the reply to this request.
        pending_answer_.reset();
        if (const auto* fault = fault_for(ExchangeFault::Kind::WriteError)) {
            return fault->code;
        }
        // A short request is padded with zeros, and bytes beyond the report size are ignored.
        Report request{};
        std::copy_n(data, std::min<int>(length, static_cast<int>(kReportSize)), request.begin());
        out_reports_.push_back(request);
        // The report is recorded but never acted on: no state changes and no answer waits, so a
        // following read times out. The call still returns success, and only the transferred count
        // shows the loss.
        if (const auto* fault = fault_for(ExchangeFault::Kind::ShortWrite)) {
            transferred = fault->bytes;
            return kUsbSuccess;
        }
        // Runs before the next two faults, so a switch write reported as failed has still switched
        // the pair.
        Report reply = answer(request);
        if (fault_for(ExchangeFault::Kind::WrongResponse) != nullptr) {
            // The answer to a different request: a write's code for a read and
            // the other way round.
            reply[0] = reply[0] == 0x94 ? 0x95 : 0x94;
        }
        if (fault_for(ExchangeFault::Kind::BadStatus) != nullptr) {
            reply[1] = 1;
        }
        pending_answer_ = reply;
        transferred = length;
        return kUsbSuccess;
    }
    if (endpoint == kInEndpoint) {
        if (const auto* fault = fault_for(ExchangeFault::Kind::ReadError)) {
            // The answer is lost and does not count as answered, so it does not bring an unplug
            // nearer.
            pending_answer_.reset();
            return fault->code;
        }
        if (!pending_answer_) {
            return kUsbErrorTimeout;  // the bridge only answers a request
        }
        int bytes = std::min<int>(length, static_cast<int>(kReportSize));
        if (const auto* fault = fault_for(ExchangeFault::Kind::ShortRead)) {
            // The bytes cut off here cannot be fetched later, because the slot is emptied below,
            // and the exchange still counts as answered.
            bytes = std::min(bytes, fault->bytes);
        }
        std::copy_n(pending_answer_->begin(), bytes, data);
        pending_answer_.reset();
        ++answered_;
        transferred = bytes;
        return kUsbSuccess;
    }
    return kUsbErrorPipe;
}

// This and the four accessors below copy under the lock, so a test can call them while a scan
// thread is transferring.
SimulatedKestrin::Counters SimulatedKestrin::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}
std::vector<Report> SimulatedKestrin::out_reports() const {
    std::lock_guard lock(mutex_);
    return out_reports_;
}
// Includes writes that failed, which out_reports leaves out, so it can be larger than that list.
std::uint32_t SimulatedKestrin::exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}
std::uint8_t SimulatedKestrin::connected_electrode_byte() const {
    std::lock_guard lock(mutex_);
    return electrode_byte_;
}
std::uint16_t SimulatedKestrin::adc_configuration() const {
    std::lock_guard lock(mutex_);
    return adc_configuration_;
}

std::optional<SimulatedKestrinOptions> simulated_scenario(std::string_view name) {
    auto searches = simulated_scenario_searches(name);
    if (!searches) {
        return std::nullopt;
    }
    // There is always a first entry, since every known name gives a list of at least one.
    return searches->front();
}

// Starts from a healthy device and changes only what the scenario needs. A fault is written as
// kind, exchange, code, bytes, and its exchange number comes from the scan order that
// switch_exchange and reading_exchange describe.
std::optional<std::vector<SimulatedKestrinOptions>> simulated_scenario_searches(
    std::string_view name) {
    using Kind = ExchangeFault::Kind;
    if (name == "unplug-mid-scan-then-replug") {
        SimulatedKestrinOptions unplugged_mid_scan;
        // Pair 19, sample 4 is exchange 5 + 6 * 19 + 4 = 123, the last reading of the twentieth
        // pair: 20 * 5 = 100 samples.
        unplugged_mid_scan.unplug_after_exchanges = reading_exchange(19, 4);
        SimulatedKestrinOptions missing;
        missing.matching_devices = 0;
        return std::vector<SimulatedKestrinOptions>{unplugged_mid_scan, missing, missing,
                                                    SimulatedKestrinOptions{}};
    }
    SimulatedKestrinOptions o;
    // The empty branch keeps the defaults; without it the name would fall through to the unknown
    // case.
    if (name == "healthy") {
    } else if (name == "no-device") {
        o.matching_devices = 0;
    } else if (name == "two-devices") {
        o.matching_devices = 2;
    } else if (name == "open-refused") {
        o.open_error = kUsbErrorAccess;
    } else if (name == "two-configurations") {
        o.num_configurations = 2;
    } else if (name == "three-endpoints") {
        o.endpoints.push_back({0x82, 0x03, 64, 1});
    } else if (name == "bulk-out-endpoint") {
        // Entry 1 is the OUT endpoint 0x01; its transfer type goes from interrupt (3) to bulk (2).
        o.endpoints[1].attributes = 0x02;
    } else if (name == "kernel-driver-bound") {
        o.kernel_driver_active = 1;
    } else if (name == "kernel-query-refused") {
        o.kernel_driver_active = kUsbErrorAccess;
    } else if (name == "set-configuration-refused") {
        o.set_configuration_error = kUsbErrorBusy;
    } else if (name == "claim-access") {
        o.claim_error = kUsbErrorAccess;
    } else if (name == "claim-busy") {
        o.claim_error = kUsbErrorBusy;
    } else if (name == "claim-no-device") {
        o.claim_error = kUsbErrorNoDevice;
    } else if (name == "bus-speed-refused") {
        o.refuse_bus_speed = true;
    } else if (name == "converter-silent") {
        // Exchange 2 is the converter's configuration write, which goes out but gets no answer.
        o.faults.push_back({Kind::ReadError, 2, kUsbErrorTimeout, 0});
    } else if (name == "write-timeout") {
        o.faults.push_back({Kind::WriteError, switch_exchange(0), kUsbErrorTimeout, 0});
    } else if (name == "read-timeout") {
        o.faults.push_back({Kind::ReadError, reading_exchange(0, 0), kUsbErrorTimeout, 0});
    } else if (name == "wrong-response") {
        // Exchange 3 reads the bus voltage, so its 0x95 reply becomes 0x94.
        o.faults.push_back({Kind::WrongResponse, 3, 0, 0});
    } else if (name == "bad-status") {
        o.faults.push_back({Kind::BadStatus, switch_exchange(0), 0, 0});
    } else if (name == "short-read") {
        o.faults.push_back({Kind::ShortRead, 3, 0, 1});
    } else if (name == "short-write") {
        o.faults.push_back({Kind::ShortWrite, reading_exchange(0, 0), 0, 32});
    } else if (name == "reading-100-fails") {
        // Here the 100th reading itself fails, so 99 arrive. The unplug scenario below uses the
        // same number but still delivers that reading.
        o.faults.push_back({Kind::ReadError, reading_exchange(19, 4), kUsbErrorIo, 0});
    } else if (name == "unplug-after-100-samples") {
        o.unplug_after_exchanges = reading_exchange(19, 4);
    } else {
        return std::nullopt;
    }
    return std::vector<SimulatedKestrinOptions>{o};
}

// Kept by hand beside the branches of simulated_scenario_searches: a new scenario has to be added
// in both places to be listed and to work.
std::vector<std::string> simulated_scenario_names() {
    return {"healthy",
            "no-device",
            "two-devices",
            "open-refused",
            "two-configurations",
            "three-endpoints",
            "bulk-out-endpoint",
            "kernel-driver-bound",
            "kernel-query-refused",
            "set-configuration-refused",
            "claim-access",
            "claim-busy",
            "claim-no-device",
            "bus-speed-refused",
            "converter-silent",
            "write-timeout",
            "read-timeout",
            "wrong-response",
            "bad-status",
            "short-read",
            "short-write",
            "reading-100-fails",
            "unplug-after-100-samples",
            "unplug-mid-scan-then-replug"};
}

}  // namespace quorvane::hardware_client::simulated
