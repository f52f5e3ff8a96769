/*
 * Reads registers of an I2C device behind the USB bridge by packing the request into one report
 * and exchanging it through transceive. Arguments are checked before anything is sent, and the
 * data bytes are copied out of the answer after its status byte has been tested.
 */
#include "hardware_client/usb/i2c_read.hpp"

#include <iostream>

#include "hardware_client/usb/driver.hpp"
#include "hardware_client/usb/usb_commands.hpp"

namespace quorvane::hardware_client {

Result<std::vector<std::uint8_t>, UsbReadError> i2c_read_command(QuorvaneKestrinDriverUSB& driver,
                                                                 std::uint8_t address,
                                                                 std::uint8_t reg,
                                                                 std::size_t count) {
    if (address < 1 || address > 127) {
        return UsbReadError::BadAddressStart;
    }
    // With the maximum of 61, the copy below ends before index 63, inside the 64-byte report.
    if (count < 1 || count > kMaxI2cReadBytes) {
        return UsbReadError::BadNumBytes;
    }
    const auto write_address = static_cast<std::uint8_t>(address << 1U);
    UsbCommand command{kI2cReadRequest, 0x95, {}};
    command.packet[0] = kI2cReadRequest;
    command.packet[1] = write_address;
    command.packet[2] = reg;
    // The 7-bit address is shifted left and its low bit marks a read: 0x40 gives 0x80 for the
    // write phase and 0x81 here.
    command.packet[3] = static_cast<std::uint8_t>(write_address + 1U);
    command.packet[4] = static_cast<std::uint8_t>(count);

    const auto response = transceive(driver, command);
    if (!response) {
        std::cerr << "Error reading from I2C: ()\n";
        return UsbReadError::I2CReadError;
    }
    const Report& in = response.value();
    if (in[1] != 0) {
        return UsbReadError::I2CReadError;
    }
    return std::vector<std::uint8_t>(in.begin() + 2,
                                     in.begin() + 2 + static_cast<std::ptrdiff_t>(count));
}

}  // namespace quorvane::hardware_client
