/*
 * Moves single 64-byte reports over interrupt endpoints and turns the outcome into the write and
 * read error kinds. Both public operations first check the endpoint's declared direction, then go
 * through transfer, which checks the address and makes the backend call. They differ on short
 * transfers: a write that moves too few bytes throws, while a read accepts what came. Error lines
 * are printed regardless of the verbose flag, which adds only the progress lines on standard
 * output.
 */
#include "hardware_client/usb/usb_write.hpp"

#include <iostream>

#include "hardware_client/enum_table.hpp"
#include "hardware_client/scan_thread_failure.hpp"
#include "hardware_client/usb/usb_error.hpp"

namespace quorvane::hardware_client {

namespace {

// Indexed by the enum's value, so the names must stay in declaration order; the assertion below
// checks only their number.
constexpr std::array<std::string_view, 11> kUsbWriteErrors = {
    "WrongEndpointDirection", "UnknownWriteError",    "WriteEndpointNotFound",
    "BadEEPROMWriteAddress",  "BadEEPROMWriteLength", "BadEEPROMWriteOverflow",
    "EEPROMWriteError",       "ByteLengthMismatch",   "BadI2CWriteAddress",
    "BadI2CWriteLength",      "I2CWriteError"};
static_assert(kUsbWriteErrors.size() == static_cast<std::size_t>(UsbWriteError::I2CWriteError) + 1);

// The order differs from the write table: WrongEndpointDirection is entry 5 here and entry 0
// there.
constexpr std::array<std::string_view, 9> kUsbReadErrors = {"BadAddressStart",
                                                            "BadNumBytes",
                                                            "AddressPlusBytesEqualsOverflow",
                                                            "UnexpectedInterruptResponseByte",
                                                            "InterruptReadError",
                                                            "WrongEndpointDirection",
                                                            "EepromReadError",
                                                            "I2CReadError",
                                                            "ADCReadError"};
static_assert(kUsbReadErrors.size() == static_cast<std::size_t>(UsbReadError::ADCReadError) + 1);

}  // namespace

std::string_view to_name(UsbWriteError error) noexcept {
    return enum_entry(kUsbWriteErrors, error, UsbWriteError::UnknownWriteError);
}

std::string_view to_name(UsbReadError error) noexcept {
    return enum_entry(kUsbReadErrors, error, UsbReadError::InterruptReadError);
}

namespace {

// One interrupt transfer with libusb's outcome rules: an interrupted transfer
// that still moved bytes counts as done. Returns 0 or a libusb code.
int transfer(QuorvaneKestrinDevice& device, const UsbEndpoint& endpoint, bool inbound,
             std::uint8_t* data, int& moved) {
    // Set first so that the count is defined even when the direction check returns before any
    // transfer.
    moved = 0;
    // The address's bit 7 must agree with the direction; libusb is not asked.
    if (((endpoint.address & 0x80U) != 0) != inbound) {
        return kUsbErrorInvalidParam;
    }
    const int rc = device.backend().interrupt_transfer(device.handle(), endpoint.address, data,
                                                       static_cast<int>(kReportSize), moved,
                                                       kTransferTimeoutMs);
    // Code -10 with 12 bytes moved becomes success, and the count tells the caller how much
    // arrived; with 0 bytes it stays -10. Other codes, a timeout included, are passed on whatever
    // was moved.
    if (rc == kUsbSuccess || (rc == kUsbErrorInterrupted && moved > 0)) {
        return kUsbSuccess;
    }
    return rc;
}

}  // namespace

Status<UsbWriteError> interrupt_write(QuorvaneKestrinDevice& device, const UsbEndpoint& endpoint,
                                      const Report& report, bool verbose) {
    // This tests the direction recorded in the endpoint, and transfer tests bit 7 of its address.
    // Both must say OUT before the backend is called.
    if (endpoint.direction != UsbDirection::Out) {
        std::cerr << "Error: Incorrect USB write endpoint direction\n";
        return UsbWriteError::WrongEndpointDirection;
    }
    if (verbose) {
        std::cout << "Attempting to write to USB write endpoint at address: "
                  << int{endpoint.address} << " with buffer: " << byte_list(report) << "\n";
    }
    Report outgoing = report;  // libusb takes a mutable buffer
    int moved = 0;
    const int rc = transfer(device, endpoint, false, outgoing.data(), moved);
    if (rc != kUsbSuccess) {
        const UsbError kind = usb_error_from_code(rc);
        std::cerr << "Error writing to interrupt write endpoint: " << to_name(kind) << "\n";
        // Only code -5 has its own kind. A timeout, a lost device and the rest share
        // UnknownWriteError, and the line printed above is what keeps the detail.
        return kind == UsbError::NotFound ? UsbWriteError::WriteEndpointNotFound
                                          : UsbWriteError::UnknownWriteError;
    }
    // An interrupted transfer that moved 12 bytes gets here, because transfer reports it as
    // success. It leaves as an exception and not as a Status, so callers that test only the
    // result, such as transceive, do not stop it.
    if (moved != static_cast<int>(kReportSize)) {
        // The bridge acts on whole reports only; half a command on the wire
        // leaves the device in a state no error kind describes.
        const std::string message = "Interrupt write moved " + std::to_string(moved) + " of " +
                                    std::to_string(kReportSize) + " bytes";
        std::cerr << message << "\n";
        throw ScanThreadFailure(message);
    }
    if (verbose) {
        std::cout << "Successfully wrote " << moved << " bytes to interrupt write endpoint!\n";
    }
    return {};
}

Status<UsbReadError> interrupt_read(QuorvaneKestrinDevice& device, const UsbEndpoint& endpoint,
                                    Report& buffer, bool verbose) {
    if (endpoint.direction != UsbDirection::In) {
        std::cerr << "Error: Incorrect USB read endpoint direction\n";
        return UsbReadError::WrongEndpointDirection;
    }
    if (verbose) {
        std::cout << "Attempting to read from USB read endpoint at address "
                  << int{endpoint.address} << "...\n";
    }
    int moved = 0;
    const int rc = transfer(device, endpoint, true, buffer.data(), moved);
    // Every failure code becomes InterruptReadError, so a timeout can be told from a lost device
    // only by the printed text.
    if (rc != kUsbSuccess) {
        std::cerr << "USB Interrupt Read Error: " << usb_error_text(usb_error_from_code(rc))
                  << "\n";
        return UsbReadError::InterruptReadError;
    }
    // The list shows the whole 64-byte buffer. After a short read, the entries from position moved
    // onwards are what the buffer held before.
    if (verbose) {
        std::cout << "Successful interrupt read of " << moved
                  << " bytes from USB: " << byte_list(buffer) << "\n";
    }
    return {};
}

}  // namespace quorvane::hardware_client
