#pragma once

#include <cstdint>
#include <span>

#include "hardware_client/result.hpp"
#include "hardware_client/usb/usb_write.hpp"

namespace quorvane::hardware_client {

struct QuorvaneKestrinDriverUSB;

// Largest payload of one I2C write: the report's 64 bytes less the 4-byte
// header.
inline constexpr std::size_t kMaxI2cWriteBytes = 60;

// Writes count bytes to register `reg` of the I2C device at 7-bit `address`.
// Address 1..127 and count 1..60 equal to data.size(), else refused before
// anything is sent. A status other than 0 from the bridge is I2CWriteError.
Status<UsbWriteError> i2c_write_command(QuorvaneKestrinDriverUSB& driver, std::uint8_t address,
                                        std::uint8_t reg, std::size_t count,
                                        std::span<const std::uint8_t> data);

Status<UsbWriteError> i2c_write_byte(QuorvaneKestrinDriverUSB& driver, std::uint8_t address,
                                     std::uint8_t reg, std::uint8_t value);

}  // namespace quorvane::hardware_client
