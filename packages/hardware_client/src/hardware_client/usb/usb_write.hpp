#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hardware_client/result.hpp"
#include "hardware_client/usb/kestrin_device.hpp"

namespace quorvane::hardware_client {

inline constexpr std::size_t kReportSize = 64;
using Report = std::array<std::uint8_t, kReportSize>;

// Every transfer waits at most this long.
inline constexpr unsigned int kTransferTimeoutMs = 20;

// Failures of a write, in code order (0 to 10). The EEPROM kinds and
// ByteLengthMismatch are produced by no operation of this system.
enum class UsbWriteError {
    WrongEndpointDirection,
    UnknownWriteError,
    WriteEndpointNotFound,
    BadEEPROMWriteAddress,
    BadEEPROMWriteLength,
    BadEEPROMWriteOverflow,
    EEPROMWriteError,
    ByteLengthMismatch,
    BadI2CWriteAddress,
    BadI2CWriteLength,
    I2CWriteError,
};

// Failures of a read, in code order (0 to 8).
enum class UsbReadError {
    BadAddressStart,
    BadNumBytes,
    AddressPlusBytesEqualsOverflow,
    UnexpectedInterruptResponseByte,
    InterruptReadError,
    WrongEndpointDirection,
    EepromReadError,
    I2CReadError,
    ADCReadError,
};

std::string_view to_name(UsbWriteError error) noexcept;
std::string_view to_name(UsbReadError error) noexcept;

// "[1, 2, 3]": how reports and data are written in log lines.
template <class Bytes>
std::string byte_list(const Bytes& bytes) {
    std::string out = "[";
    bool first = true;
    for (const auto byte : bytes) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += std::to_string(static_cast<unsigned>(byte));
    }
    out += ']';
    return out;
}

// Sends one whole report to the OUT endpoint. A write that moves fewer than
// 64 bytes throws ScanThreadFailure.
Status<UsbWriteError> interrupt_write(QuorvaneKestrinDevice& device, const UsbEndpoint& endpoint,
                                      const Report& report, bool verbose);

// Reads one report from the IN endpoint into the buffer. A short report is
// accepted; the bytes not received keep what the buffer held.
Status<UsbReadError> interrupt_read(QuorvaneKestrinDevice& device, const UsbEndpoint& endpoint,
                                    Report& buffer, bool verbose);

}  // namespace quorvane::hardware_client
