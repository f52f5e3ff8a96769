#pragma once

// The hardware client's public face: find and open the Kestrin device, set it
// up, and run one scan over every electrode pair.

#include <cstdint>
#include <optional>

#include "hardware_client/measurements/data_matrix.hpp"
#include "hardware_client/measurements/measurement_progress.hpp"
#include "hardware_client/result.hpp"
#include "hardware_client/scan_error.hpp"
#include "hardware_client/scan_thread_failure.hpp"
#include "hardware_client/usb/driver.hpp"
#include "hardware_client/usb/i2c_read.hpp"
#include "hardware_client/usb/i2c_write.hpp"
#include "hardware_client/usb/kestrin_device.hpp"
#include "hardware_client/usb/usb_error.hpp"
#include "hardware_client/usb/usb_write.hpp"

namespace quorvane::hardware_client {

// A client that can scan (it has a driver) or cannot (it has none).
struct HardwareClient {
    std::optional<QuorvaneKestrinDriverUSB> driver;
    bool verbose = false;
};

// Sets up the driver on the opened device. The client works on the device by
// reference: the device must outlive the client and stay where it is.
// Fails with USBDriverInitError (0), DeviceNotFound (5) or AccessDenied (11).
Result<HardwareClient, ScanError> init_hardware_client(QuorvaneKestrinDevice& device);

// Writes the converter's configuration register.
Status<ConfigureError> configure_adc(QuorvaneKestrinDriverUSB& driver);
// The converter's bus voltage in volts (raw / 2000).
Result<double, UsbReadError> read_bus_voltage(QuorvaneKestrinDriverUSB& driver);
// The converter's raw shunt reading, unscaled.
Result<std::uint16_t, UsbReadError> read_shunt_sample(QuorvaneKestrinDriverUSB& driver);

// The electrode switch's byte for a pair: register and data of its I2C write.
std::uint8_t electrode_byte(std::uint8_t front, std::uint8_t back, bool switch_flag) noexcept;

// Runs one scan: bus speed, converter set-up, bus voltage (written into
// settings.input_bus_voltage), then every front/back pair, front outer. Each
// reading goes to the observer (when given) before it is stored. Fails with
// USBDriverInitError (0), FailedToConnectElectrodePairsError (6) or
// FailedToReadVoltageError (7), discarding what was read. Throws
// ScanThreadFailure for what no code describes (short write, clock before the
// epoch, more than 256 samples per pair with an observer).
Result<DataMatrix, ScanError> run_scan(HardwareClient& client, MeasurementSettings& settings,
                                       const ProgressObserver& observer = {});

// The settings the scan command always uses.
MeasurementSettings scan_command_settings() noexcept;

// Sets the calling thread's timer slack to the minimum (1 ns) where the
// system has one (Linux), so each of a scan's 294 waits ends when it should
// instead of up to the default 50 us late. The scan thread calls it first.
void use_minimum_timer_slack() noexcept;

// Blocks the calling thread for at least `ms` milliseconds and returns as
// soon after as it can. A plain sleep wakes late by the system's wake-up
// latency (tens of microseconds at rest, a millisecond on a busy machine),
// and a scan's 294 waits add that up; this one sleeps to shortly before the
// end, by a margin learnt from how late this thread's sleeps woke, and waits
// out the rest on the steady clock. Never returns early; 0 returns at once.
void wait_at_least_ms(std::uint64_t ms) noexcept;

}  // namespace quorvane::hardware_client
