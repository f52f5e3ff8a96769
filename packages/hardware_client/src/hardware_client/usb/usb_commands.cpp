/*
 * Carries out one request and its reply over the driver's two interrupt endpoints, and builds the
 * bus speed command on top of that exchange. A caller fills a UsbCommand; transceive stamps the
 * request code into byte 0, writes the report, reads the reply and compares its byte 0 with the
 * expected code. Failures on the way are printed here and collapse into an empty
 * TransceiveFailure, so the caller learns only that the exchange failed. Byte 1 of the reply is
 * left to the caller, as set_bus_speed shows.
 */
#include "hardware_client/usb/usb_commands.hpp"

#include <iostream>
#include <utility>

#include "hardware_client/usb/driver.hpp"

namespace quorvane::hardware_client {

std::string_view to_name(ResponseType type) noexcept {
    // The response codes are not consecutive: the table pairs each with its name.
    static constexpr std::pair<ResponseType, std::string_view> kNames[] = {
        {ResponseType::VersionResponse, "VersionResponse"},
        {ResponseType::I2cWriteResponse, "I2cWriteResponse"},
        {ResponseType::I2cReadResponse, "I2cReadResponse"},
        {ResponseType::EepromBlockWriteResponse, "EepromBlockWriteResponse"},
        {ResponseType::EepromBlockReadResponse, "EepromBlockReadResponse"},
        {ResponseType::SetPullUpsResponse, "SetPullUpsResponse"},
        {ResponseType::SetBusSpeedResponse, "SetBusSpeedResponse"},
        {ResponseType::RunTestProgramResponse, "RunTestProgramResponse"},
    };
    for (const auto& [value, name] : kNames) {
        if (value == type)
            return name;
    }
    // Reached only by a value outside the table, such as a cast from an unlisted byte.
    return "RunTestProgramResponse";
}

std::string_view to_name(I2cBusSpeed speed) noexcept {
    return speed == I2cBusSpeed::Speed400KHz ? "Speed400KHz" : "Speed100KHz";
}

std::string_view to_name(ConfigureError error) noexcept {
    return error == ConfigureError::SetBusSpeedError ? "SetBusSpeedError"
                                                     : "SetADCConfigurationError";
}

Result<Report, TransceiveFailure> transceive(QuorvaneKestrinDriverUSB& driver,
                                             const UsbCommand& command) {
    QuorvaneKestrinDevice& device = *driver.usb_device;
    const bool verbose = device.verbose;

    // Byte 0 is set on a copy: the request field decides what is sent even if the packet's own
    // byte 0 differs, and the caller's command stays unchanged.
    Report outgoing = command.packet;
    outgoing[0] = command.request;
    if (const auto written = interrupt_write(device, device.write_endpoint, outgoing, verbose);
        !written) {
        std::cerr << "Error during USB write interrupt: " << to_name(written.error()) << "\n"
                  << "Interrupt write failed: " << to_name(written.error()) << "\n";
        return TransceiveFailure{};
    }

    // Zeroed because a short read leaves the tail untouched: after a 2-byte reply, bytes 2 to 63
    // are 0.
    Report response{};
    if (const auto read = interrupt_read(device, device.read_endpoint, response, verbose); !read) {
        std::cerr << "Error during USB Read Interrupt: " << to_name(read.error()) << "\n"
                  << "Interrupt read failed: " << to_name(read.error()) << "\n";
        return TransceiveFailure{};
    }

    // By now the reply has been consumed. The byte is printed in decimal, so a stray 0x94 appears
    // as 148.
    if (response[0] != command.expected_response) {
        std::cerr << "Error: Unexpected response type byte in interrupt read response: "
                  << int{response[0]} << "\n";
        return TransceiveFailure{};
    }
    if (verbose) {
        std::cout << "First byte in response matches ("
                  << to_name(static_cast<ResponseType>(command.expected_response))
                  << " == " << int{response[0]} << ") (i.e. response is valid for request type).\n";
    }
    return response;
}

Status<ConfigureError> set_bus_speed(QuorvaneKestrinDriverUSB& driver) {
    const bool verbose = driver.usb_device->verbose;
    const auto speed_byte = static_cast<std::uint8_t>(driver.bus_speed);
    if (verbose) {
        std::cout << "Setting I2C bus speed (" << to_name(driver.bus_speed) << ") byte to "
                  << int{speed_byte} << "\n";
    }
    // The expected code is the request with bit 7 set: 0x1B + 0x80 = 0x9B. For Speed400KHz the
    // report starts 27, 1 and the rest is zero.
    UsbCommand command{kSetBusSpeedRequest, 0x9B, {}};
    command.packet[0] = kSetBusSpeedRequest;
    command.packet[1] = speed_byte;

    const auto response = transceive(driver, command);
    if (!response) {
        if (verbose) {
            std::cerr << "Error: Failed to set I2C Bus Speed: ()\n";
        }
        return ConfigureError::SetBusSpeedError;
    }
    const std::uint8_t status = response.value()[1];
    if (verbose) {
        std::cout << "Set I2C bus speed result flag byte: " << int{status} << "\n";
    }
    // A refusal by the device gives the same error as a failed exchange; only the verbose lines
    // tell them apart.
    if (status != 0) {
        if (verbose) {
            std::cerr << "Error: Status byte not equal to 0 in response from device after setting "
                         "speed!\n";
        }
        return ConfigureError::SetBusSpeedError;
    }
    return {};
}

}  // namespace quorvane::hardware_client
