/*
 * Translates libusb's integer return codes into UsbError and looks up the name and the human text
 * for each kind. Both lookups index one table by the enum's value, so the table must keep the
 * enum's order.
 */
#include "hardware_client/usb/usb_error.hpp"

#include "hardware_client/enum_table.hpp"

namespace quorvane::hardware_client {

namespace {

struct UsbErrorEntry {
    std::string_view name;
    std::string_view text;
};

// In declaration order: libusb's codes -1 to -12, then the two without one.
constexpr std::array<UsbErrorEntry, 14> kUsbErrors = {{
    {"Io", "Input/Output Error"},
    {"InvalidParam", "Invalid parameter"},
    {"Access", "Access denied (insufficient permissions)"},
    {"NoDevice", "No such device (it may have been disconnected)"},
    {"NotFound", "Entity not found"},
    {"Busy", "Resource busy"},
    {"Timeout", "Operation timed out"},
    {"Overflow", "Overflow"},
    {"Pipe", "Pipe error"},
    {"Interrupted", "System call interrupted (perhaps due to signal)"},
    {"NoMem", "Insufficient memory"},
    {"NotSupported", "Operation not supported or unimplemented on this platform"},
    {"BadDescriptor", "Malformed descriptor"},
    {"Other", "Other error"},
}};
// Catches a missing or extra row, but not two rows that have been swapped.
static_assert(kUsbErrors.size() == static_cast<std::size_t>(UsbError::Other) + 1);

}  // namespace

UsbError usb_error_from_code(int code) noexcept {
    // NotSupported has value 11, and -11 - 1 gives -12.
    constexpr int kLastLibusbCode = -static_cast<int>(UsbError::NotSupported) - 1;  // -12
    // Code -7 becomes 6, Timeout. Zero, positive codes and those below -12 become Other, so
    // success must be ruled out before calling.
    return code <= -1 && code >= kLastLibusbCode ? static_cast<UsbError>(-code - 1)
                                                 : UsbError::Other;
}

std::string_view to_name(UsbError error) noexcept {
    return enum_entry(kUsbErrors, error, UsbError::Other).name;
}

std::string_view usb_error_text(UsbError error) noexcept {
    return enum_entry(kUsbErrors, error, UsbError::Other).text;
}

}  // namespace quorvane::hardware_client
