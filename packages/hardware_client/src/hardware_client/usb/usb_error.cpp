#include "hardware_client/usb/usb_error.hpp"

namespace quorvane::hardware_client {

UsbError usb_error_from_code(int code) noexcept {
    switch (code) {
        case -1:
            return UsbError::Io;
        case -2:
            return UsbError::InvalidParam;
        case -3:
            return UsbError::Access;
        case -4:
            return UsbError::NoDevice;
        case -5:
            return UsbError::NotFound;
        case -6:
            return UsbError::Busy;
        case -7:
            return UsbError::Timeout;
        case -8:
            return UsbError::Overflow;
        case -9:
            return UsbError::Pipe;
        case -10:
            return UsbError::Interrupted;
        case -11:
            return UsbError::NoMem;
        case -12:
            return UsbError::NotSupported;
        default:
            return UsbError::Other;
    }
}

std::string_view to_name(UsbError error) noexcept {
    switch (error) {
        case UsbError::Io:
            return "Io";
        case UsbError::InvalidParam:
            return "InvalidParam";
        case UsbError::Access:
            return "Access";
        case UsbError::NoDevice:
            return "NoDevice";
        case UsbError::NotFound:
            return "NotFound";
        case UsbError::Busy:
            return "Busy";
        case UsbError::Timeout:
            return "Timeout";
        case UsbError::Overflow:
            return "Overflow";
        case UsbError::Pipe:
            return "Pipe";
        case UsbError::Interrupted:
            return "Interrupted";
        case UsbError::NoMem:
            return "NoMem";
        case UsbError::NotSupported:
            return "NotSupported";
        case UsbError::BadDescriptor:
            return "BadDescriptor";
        case UsbError::Other:
            return "Other";
    }
    return "Other";
}

std::string_view usb_error_text(UsbError error) noexcept {
    switch (error) {
        case UsbError::Io:
            return "Input/Output Error";
        case UsbError::InvalidParam:
            return "Invalid parameter";
        case UsbError::Access:
            return "Access denied (insufficient permissions)";
        case UsbError::NoDevice:
            return "No such device (it may have been disconnected)";
        case UsbError::NotFound:
            return "Entity not found";
        case UsbError::Busy:
            return "Resource busy";
        case UsbError::Timeout:
            return "Operation timed out";
        case UsbError::Overflow:
            return "Overflow";
        case UsbError::Pipe:
            return "Pipe error";
        case UsbError::Interrupted:
            return "System call interrupted (perhaps due to signal)";
        case UsbError::NoMem:
            return "Insufficient memory";
        case UsbError::NotSupported:
            return "Operation not supported or unimplemented on this platform";
        case UsbError::BadDescriptor:
            return "Malformed descriptor";
        case UsbError::Other:
            return "Other error";
    }
    return "Other error";
}

}  // namespace quorvane::hardware_client
