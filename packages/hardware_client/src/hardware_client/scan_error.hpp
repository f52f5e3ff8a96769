#pragma once

#include <string_view>

namespace quorvane::hardware_client {

// The fourteen failures of a scan, in code order. Only 0, 5, 6, 7, 9 and 11
// are produced; the rest exist for the scan command's table of messages.
enum class ScanError {
    USBDriverInitError = 0,
    UnknownExchangeReportsError = 1,
    ExportEEPROMFailure = 2,
    USBDriverNotInitialized = 3,
    USBDriverAlreadyInitialized = 4,
    DeviceNotFound = 5,
    FailedToConnectElectrodePairsError = 6,
    FailedToReadVoltageError = 7,
    FailedToInitializeADCDevice = 8,
    SerializationError = 9,
    ThreadFailure = 10,
    AccessDenied = 11,
    PlatformNotSupported = 12,
    MultipleDevicesFound = 13,
};

// The variant name that log lines print ("FailedToReadVoltageError").
std::string_view to_name(ScanError error) noexcept;
// The display text the scan command answers with ("Scan failed: Failed to read voltage").
std::string_view scan_error_text(ScanError error) noexcept;

// Failures of switching an electrode pair, in code order.
enum class ElectrodeConnectionError {
    BadFrontElectrodeIndex = 0,
    BadBackElectrodeIndex = 1,
    ChangeConnectedError = 2,
};
std::string_view to_name(ElectrodeConnectionError error) noexcept;

}  // namespace quorvane::hardware_client
