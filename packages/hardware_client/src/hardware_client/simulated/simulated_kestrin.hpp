#pragma once

// A Kestrin device in software, behind the same USB seam as the real one. It
// speaks the bridge's report protocol (bus speed, I2C write, I2C read, status
// and response codes) with the electrode switch at 0x20 and the converter at
// 0x40, and can inject every fault the hardware client must survive.
// Development and test infrastructure: compiled only with
// QUORVANE_SIMULATED_DEVICE, never into a release build.

#if !defined(QUORVANE_SIMULATED_DEVICE)
#error "The simulated Kestrin device is built only with QUORVANE_SIMULATED_DEVICE"
#endif

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware_client/usb/usb_backend.hpp"
#include "hardware_client/usb/usb_write.hpp"

namespace quorvane::hardware_client::simulated {

// A fault at one exchange (one OUT report and its answer), counted from 1.
struct ExchangeFault {
    enum class Kind {
        WriteError,     // the OUT transfer fails with `code`
        ReadError,      // the IN transfer fails with `code`
        WrongResponse,  // the answer's byte 0 is not the expected response code
        BadStatus,      // the answer carries status 1
        ShortRead,      // the IN transfer delivers only `bytes` bytes
        ShortWrite,     // the OUT transfer moves only `bytes` bytes
    };
    Kind kind = Kind::BadStatus;
    std::uint32_t exchange = 1;
    int code = kUsbErrorTimeout;
    int bytes = 1;
};

struct SimulatedKestrinOptions {
    int matching_devices = 1;      // devices with vendor 0x0451 / product 0x5F00
    bool unrelated_device = true;  // another device ahead of the Kestrin in the list
    int list_error = 0;            // get_device_list answers this code when set
    int open_error = 0;
    std::uint8_t num_configurations = 1;
    int num_interfaces = 1;
    int num_alternate_settings = 1;
    std::vector<UsbEndpointDescriptor> endpoints = {{0x81, 0x03, 64, 1}, {0x01, 0x03, 64, 1}};
    int set_configuration_error = 0;
    int kernel_driver_active = 0;  // 1 bound, 0 not bound, or the query's error code
    int detach_error = 0;
    int claim_error = 0;
    // Bridge and converter behaviour.
    bool refuse_bus_speed = false;  // status 1 on the bus-speed command
    std::uint16_t bus_raw = 9975;   // 4.9875 V
    std::vector<ExchangeFault> faults;
    // Every transfer and claim after this many exchanges answers NoDevice.
    std::optional<std::uint32_t> unplug_after_exchanges;
    // The commutation and inter-sample waits a scan on this device uses in
    // place of the scan command's own, so that a soak of many scans runs in
    // minutes. At least 1 ms: samples of a pair need distinct timestamps.
    std::optional<std::uint64_t> scan_wait_ms;
};

// The raw shunt reading the simulator answers for sample k of pair (front, back).
std::uint16_t simulated_shunt_reading(unsigned front, unsigned back, unsigned k) noexcept;

// Exchange numbers of a scan against this device: 1 bus speed, 2 converter
// configuration, 3 bus voltage, then per pair (in scan order, from 0) the
// switch write and the readings.
constexpr std::uint32_t switch_exchange(std::uint32_t pair) noexcept {
    return 4 + 6 * pair;
}
constexpr std::uint32_t reading_exchange(std::uint32_t pair, std::uint32_t k) noexcept {
    return 5 + 6 * pair + k;
}

class SimulatedKestrin final : public UsbBackend {
  public:
    explicit SimulatedKestrin(SimulatedKestrinOptions options = {});
    ~SimulatedKestrin() override;
    SimulatedKestrin(const SimulatedKestrin&) = delete;
    SimulatedKestrin& operator=(const SimulatedKestrin&) = delete;

    int get_device_list(std::vector<UsbDevicePtr>& devices) override;
    void unref_device(UsbDevicePtr device) override;
    int get_device_descriptor(UsbDevicePtr device, UsbDeviceDescriptor& descriptor) override;
    int get_config_descriptor(UsbDevicePtr device, std::uint8_t index,
                              UsbConfigDescriptor& descriptor) override;
    int get_device_speed(UsbDevicePtr device) override;
    int open(UsbDevicePtr device, UsbHandlePtr& handle) override;
    void close(UsbHandlePtr handle) override;
    int set_configuration(UsbHandlePtr handle, int configuration) override;
    int kernel_driver_active(UsbHandlePtr handle, int interface_number) override;
    int detach_kernel_driver(UsbHandlePtr handle, int interface_number) override;
    int claim_interface(UsbHandlePtr handle, int interface_number) override;
    int release_interface(UsbHandlePtr handle, int interface_number) override;
    int interrupt_transfer(UsbHandlePtr handle, std::uint8_t endpoint, std::uint8_t* data,
                           int length, int& transferred, unsigned int timeout_ms) override;

    // What the device saw, for tests.
    struct Counters {
        int references = 0;  // device references handed out and not dropped
        int open_handles = 0;
        int opens = 0;
        int claimed_interfaces = 0;
        int claims = 0;
        int releases = 0;
        int configurations_set = 0;
        int detaches = 0;
    };
    [[nodiscard]] Counters counters() const;
    [[nodiscard]] std::vector<Report> out_reports() const;
    [[nodiscard]] std::uint32_t exchanges() const;
    [[nodiscard]] std::uint8_t connected_electrode_byte() const;
    [[nodiscard]] std::uint16_t adc_configuration() const;
    [[nodiscard]] std::optional<std::uint64_t> scan_wait_ms() const {
        return options_.scan_wait_ms;
    }

  private:
    struct Device;
    struct Handle;

    Report answer(const Report& request);
    const ExchangeFault* fault_for(ExchangeFault::Kind kind) const;
    bool unplugged() const;

    SimulatedKestrinOptions options_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::unique_ptr<Handle>> handles_;
    Counters counters_;
    std::vector<Report> out_reports_;
    std::uint32_t exchanges_ = 0;  // OUT reports accepted so far
    std::uint32_t answered_ = 0;   // exchanges whose answer was read
    std::optional<Report> pending_answer_;
    bool pending_short_write_fault_ = false;
    std::uint8_t electrode_byte_ = 0;
    std::uint32_t readings_on_pair_ = 0;
    std::uint16_t adc_configuration_ = 0x399F;  // the converter's power-on value
};

// Named fault scenarios for the scan driver; empty for an unknown name. For a
// scenario that changes between device searches, its first device.
std::optional<SimulatedKestrinOptions> simulated_scenario(std::string_view name);

// The device that each successive search finds under a scenario, the last one
// for every further search: one entry for most scenarios;
// "unplug-mid-scan-then-replug" is unplugged after 100 samples of its first
// scan, missing for the next two searches, then plugged back healthy.
std::optional<std::vector<SimulatedKestrinOptions>> simulated_scenario_searches(
    std::string_view name);
std::vector<std::string> simulated_scenario_names();

}  // namespace quorvane::hardware_client::simulated
