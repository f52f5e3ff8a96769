/*
 * Writes registers of an I2C device behind the USB bridge, using one report per write. The
 * single-byte form wraps its value in an array and goes through the general form, so both share
 * the same checks and error codes.
 */
#include "hardware_client/usb/i2c_write.hpp"

#include <iostream>

#include "hardware_client/usb/driver.hpp"
#include "hardware_client/usb/usb_commands.hpp"

namespace quorvane::hardware_client {

Status<UsbWriteError> i2c_write_command(QuorvaneKestrinDriverUSB& driver, std::uint8_t address,
                                        std::uint8_t reg, std::size_t count,
                                        std::span<const std::uint8_t> data) {
    if (address < 1 || address > 127) {
        return UsbWriteError::BadI2CWriteAddress;
    }
    // The upper limit keeps 4 + i at 63 or less in the copy loop, and the size match keeps data[i]
    // inside the span.
    if (count < 1 || count > kMaxI2cWriteBytes || count != data.size()) {
        return UsbWriteError::BadI2CWriteLength;
    }
    // The driver must already point at a device, as setup_driver arranges; the pointer is not
    // tested.
    const bool verbose = driver.usb_device->verbose;
    if (verbose) {
        std::cout << "Attempting to write to device address " << int{address} << ", i2c command "
                  << int{reg} << ", num bytes " << count << ", data " << byte_list(data) << "\n";
    }

    UsbCommand command{kI2cWriteRequest, 0x94, {}};
    command.packet[0] = kI2cWriteRequest;
    // The 7-bit address moves up one place and the low bit stays 0 for a write, so 0x20 becomes
    // 0x40.
    command.packet[1] = static_cast<std::uint8_t>(address << 1U);
    command.packet[2] = reg;
    command.packet[3] = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        command.packet[4 + i] = data[i];
    }
    if (verbose) {
        std::cout << "Attempting to write to I2C with the following buffer: "
                  << byte_list(command.packet) << "\n";
    }

    const auto response = transceive(driver, command);
    if (!response) {
        std::cerr << "Error writing to I2C ()\n";
        return UsbWriteError::I2CWriteError;
    }
    // The exchange itself worked, but the bridge reported a non-zero status for the I2C transfer.
    if (response.value()[1] != 0) {
        std::cerr << "Result buffer did not have a success flag at index 1\n";
        return UsbWriteError::I2CWriteError;
    }
    return {};
}

Status<UsbWriteError> i2c_write_byte(QuorvaneKestrinDriverUSB& driver, std::uint8_t address,
                                     std::uint8_t reg, std::uint8_t value) {
    if (driver.usb_device->verbose) {
        // The braces turn the byte into an int; streamed directly it would print as a character.
        std::cout << "Attempting to write byte " << int{value}
                  << " to i2c [device: " << int{address} << ", register: " << int{reg} << "]\n";
    }
    const std::uint8_t data[1] = {value};
    return i2c_write_command(driver, address, reg, 1, data);
}

}  // namespace quorvane::hardware_client
