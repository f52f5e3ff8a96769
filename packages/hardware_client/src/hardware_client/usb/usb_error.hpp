#pragma once

#include <string_view>

namespace quorvane::hardware_client {

// The USB library's failure kinds, mapped from libusb's return codes.
enum class UsbError {
    Io,             // -1
    InvalidParam,   // -2
    Access,         // -3
    NoDevice,       // -4
    NotFound,       // -5
    Busy,           // -6
    Timeout,        // -7
    Overflow,       // -8
    Pipe,           // -9
    Interrupted,    // -10
    NoMem,          // -11
    NotSupported,   // -12
    BadDescriptor,  // no libusb code: a descriptor that cannot be parsed
    Other,          // any other code
};

// Maps a negative libusb return code to its kind; unknown codes are Other.
UsbError usb_error_from_code(int code) noexcept;

// The variant name that log lines print ("Timeout").
std::string_view to_name(UsbError error) noexcept;
// The human text ("Operation timed out").
std::string_view usb_error_text(UsbError error) noexcept;

}  // namespace quorvane::hardware_client
