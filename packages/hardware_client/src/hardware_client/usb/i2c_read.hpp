#pragma once

#include <cstdint>
#include <vector>

#include "hardware_client/result.hpp"
#include "hardware_client/usb/usb_write.hpp"

namespace quorvane::hardware_client {

struct QuorvaneKestrinDriverUSB;

// Largest I2C read: the answer's data sits in IN bytes 2..62.
inline constexpr std::size_t kMaxI2cReadBytes = 61;

// Reads count bytes from register `reg` of the I2C device at 7-bit `address`.
// Address 1..127 (else BadAddressStart), count 1..61 (else BadNumBytes); a
// failed exchange or a status other than 0 is I2CReadError.
Result<std::vector<std::uint8_t>, UsbReadError> i2c_read_command(QuorvaneKestrinDriverUSB& driver,
                                                                 std::uint8_t address,
                                                                 std::uint8_t reg,
                                                                 std::size_t count);

}  // namespace quorvane::hardware_client
