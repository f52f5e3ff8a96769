#include "hardware_client/scan_error.hpp"

namespace quorvane::hardware_client {

std::string_view to_name(ScanError error) noexcept {
    switch (error) {
        case ScanError::USBDriverInitError:
            return "USBDriverInitError";
        case ScanError::UnknownExchangeReportsError:
            return "UnknownExchangeReportsError";
        case ScanError::ExportEEPROMFailure:
            return "ExportEEPROMFailure";
        case ScanError::USBDriverNotInitialized:
            return "USBDriverNotInitialized";
        case ScanError::USBDriverAlreadyInitialized:
            return "USBDriverAlreadyInitialized";
        case ScanError::DeviceNotFound:
            return "DeviceNotFound";
        case ScanError::FailedToConnectElectrodePairsError:
            return "FailedToConnectElectrodePairsError";
        case ScanError::FailedToReadVoltageError:
            return "FailedToReadVoltageError";
        case ScanError::FailedToInitializeADCDevice:
            return "FailedToInitializeADCDevice";
        case ScanError::SerializationError:
            return "SerializationError";
        case ScanError::ThreadFailure:
            return "ThreadFailure";
        case ScanError::AccessDenied:
            return "AccessDenied";
        case ScanError::PlatformNotSupported:
            return "PlatformNotSupported";
        case ScanError::MultipleDevicesFound:
            return "MultipleDevicesFound";
    }
    return "ThreadFailure";
}

std::string_view scan_error_text(ScanError error) noexcept {
    switch (error) {
        case ScanError::USBDriverInitError:
            return "Scan failed: Failed to initialize USB driver";
        case ScanError::UnknownExchangeReportsError:
            return "Scan failed: Unknown exchange reports error";
        case ScanError::ExportEEPROMFailure:
            return "Scan failed: EEPROM export failure";
        case ScanError::USBDriverNotInitialized:
            return "Scan failed: USB driver not initialized";
        case ScanError::USBDriverAlreadyInitialized:
            return "Scan failed: USB driver already initialized";
        case ScanError::DeviceNotFound:
            return "Scan failed: USB Device not found";
        case ScanError::FailedToConnectElectrodePairsError:
            return "Scan failed: Failed to connect electrode pairs";
        case ScanError::FailedToReadVoltageError:
            return "Scan failed: Failed to read voltage";
        case ScanError::FailedToInitializeADCDevice:
            return "Scan failed: Failed to initialize ADC device";
        case ScanError::SerializationError:
            return "Scan failed: Serialization error";
        case ScanError::ThreadFailure:
            return "Scan failed: Thread failure";
        case ScanError::AccessDenied:
            return "Scan failed: USB access denied";
        case ScanError::PlatformNotSupported:
            return "Scan failed: Platform not supported";
        case ScanError::MultipleDevicesFound:
            return "Scan failed: Multiple devices found";
    }
    return "Scan failed: Thread failure";
}

std::string_view to_name(ElectrodeConnectionError error) noexcept {
    switch (error) {
        case ElectrodeConnectionError::BadFrontElectrodeIndex:
            return "BadFrontElectrodeIndex";
        case ElectrodeConnectionError::BadBackElectrodeIndex:
            return "BadBackElectrodeIndex";
        case ElectrodeConnectionError::ChangeConnectedError:
            return "ChangeConnectedError";
    }
    return "ChangeConnectedError";
}

}  // namespace quorvane::hardware_client
