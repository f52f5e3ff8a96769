/*
 * Maps the two error enums to fixed texts held in constant tables. The to_name and scan_error_text
 * functions pass a table, the error and a fallback enumerator to enum_entry, and the views they
 * return point at string literals, so callers need not free or copy them.
 */
#include "hardware_client/scan_error.hpp"

#include "hardware_client/enum_table.hpp"

namespace quorvane::hardware_client {

namespace {

struct ScanErrorEntry {
    std::string_view name;
    std::string_view text;
};

// Rows follow the enumerator values: FailedToReadVoltageError is 7 and has the eighth row. A new
// error needs its row at the same position.
constexpr std::array<ScanErrorEntry, 14> kScanErrors = {{
    {"USBDriverInitError", "Scan failed: Failed to initialize USB driver"},
    {"UnknownExchangeReportsError", "Scan failed: Unknown exchange reports error"},
    {"ExportEEPROMFailure", "Scan failed: EEPROM export failure"},
    {"USBDriverNotInitialized", "Scan failed: USB driver not initialized"},
    {"USBDriverAlreadyInitialized", "Scan failed: USB driver already initialized"},
    {"DeviceNotFound", "Scan failed: USB Device not found"},
    {"FailedToConnectElectrodePairsError", "Scan failed: Failed to connect electrode pairs"},
    {"FailedToReadVoltageError", "Scan failed: Failed to read voltage"},
    {"FailedToInitializeADCDevice", "Scan failed: Failed to initialize ADC device"},
    {"SerializationError", "Scan failed: Serialization error"},
    {"ThreadFailure", "Scan failed: Thread failure"},
    {"AccessDenied", "Scan failed: USB access denied"},
    {"PlatformNotSupported", "Scan failed: Platform not supported"},
    {"MultipleDevicesFound", "Scan failed: Multiple devices found"},
}};
// Catches a missing or extra row when the last enumerator is still MultipleDevicesFound. It
// compares sizes only, so two swapped rows would compile and give the wrong text.
static_assert(kScanErrors.size() == static_cast<std::size_t>(ScanError::MultipleDevicesFound) + 1);

constexpr std::array<std::string_view, 3> kElectrodeConnectionErrors = {
    "BadFrontElectrodeIndex", "BadBackElectrodeIndex", "ChangeConnectedError"};
static_assert(kElectrodeConnectionErrors.size() ==
              static_cast<std::size_t>(ElectrodeConnectionError::ChangeConnectedError) + 1);

}  // namespace

// Uses the same table and the same fallback as scan_error_text, so the name in a log and the text
// shown to the user come from one row.
std::string_view to_name(ScanError error) noexcept {
    return enum_entry(kScanErrors, error, ScanError::ThreadFailure).name;
}

std::string_view scan_error_text(ScanError error) noexcept {
    return enum_entry(kScanErrors, error, ScanError::ThreadFailure).text;
}

std::string_view to_name(ElectrodeConnectionError error) noexcept {
    return enum_entry(kElectrodeConnectionErrors, error,
                      ElectrodeConnectionError::ChangeConnectedError);
}

}  // namespace quorvane::hardware_client
