#pragma once

#include <cstdint>

#include "hardware_client/result.hpp"
#include "hardware_client/scan_error.hpp"
#include "hardware_client/usb/kestrin_device.hpp"
#include "hardware_client/usb/usb_commands.hpp"

namespace quorvane::hardware_client {

// What the scan needs to drive the bridge: the opened device (not owned) and
// the I2C addresses and registers of the electrode switch and the converter.
struct QuorvaneKestrinDriverUSB {
    QuorvaneKestrinDevice* usb_device = nullptr;
    std::uint16_t adc_configuration = 0x006F;
    std::uint8_t switch_address = 0x20;
    std::uint8_t adc_address = 0x40;
    std::uint8_t adc_configuration_register = 0x00;
    std::uint8_t adc_shunt_register = 0x03;
    std::uint8_t adc_bus_register = 0x04;
    I2cBusSpeed bus_speed = I2cBusSpeed::Speed100KHz;
    bool switch_flag = false;
};

// Selects the configuration, detaches a kernel driver, claims the interface
// and fills the driver record. Fails with USBDriverInitError (0),
// DeviceNotFound (5) or AccessDenied (11); a configuration the device refuses
// throws ScanThreadFailure.
Result<QuorvaneKestrinDriverUSB, ScanError> setup_driver(QuorvaneKestrinDevice& device);

}  // namespace quorvane::hardware_client
