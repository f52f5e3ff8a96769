#pragma once

#include <cstdint>
#include <string_view>

#include "hardware_client/result.hpp"
#include "hardware_client/usb/usb_write.hpp"

namespace quorvane::hardware_client {

struct QuorvaneKestrinDriverUSB;

// The bridge's response codes (request code with bit 7 set), named for logs.
enum class ResponseType : std::uint8_t {
    VersionResponse = 0x80,
    I2cWriteResponse = 0x94,
    I2cReadResponse = 0x95,
    EepromBlockWriteResponse = 0x98,
    EepromBlockReadResponse = 0x99,
    SetPullUpsResponse = 0x9A,
    SetBusSpeedResponse = 0x9B,
    // Its code is none of the others; it is never expected.
    RunTestProgramResponse = 0xFF,
};
std::string_view to_name(ResponseType type) noexcept;

enum class I2cBusSpeed : std::uint8_t { Speed100KHz = 0, Speed400KHz = 1 };
std::string_view to_name(I2cBusSpeed speed) noexcept;

enum class ConfigureError { SetBusSpeedError = 0, SetADCConfigurationError = 1 };
std::string_view to_name(ConfigureError error) noexcept;

inline constexpr std::uint8_t kSetBusSpeedRequest = 0x1B;
inline constexpr std::uint8_t kI2cWriteRequest = 0x14;
inline constexpr std::uint8_t kI2cReadRequest = 0x15;

// One request/response exchange, made afresh each time.
struct UsbCommand {
    std::uint8_t request = 0;
    std::uint8_t expected_response = 0;
    Report packet{};
};

// A failed exchange; the reason has already been written, so it carries none
// (log lines print it as "()").
struct TransceiveFailure {};

// Writes the command's report and reads the answer; the answer's byte 0 must
// be the expected response code. The status byte is the caller's to check.
Result<Report, TransceiveFailure> transceive(QuorvaneKestrinDriverUSB& driver,
                                             const UsbCommand& command);

// Sends the driver's bus speed to the bridge.
Status<ConfigureError> set_bus_speed(QuorvaneKestrinDriverUSB& driver);

}  // namespace quorvane::hardware_client
