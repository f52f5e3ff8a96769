/*
 * Takes an opened device to the point where it can carry commands, through a fixed sequence: check
 * the descriptor, select the configuration, drop any old claim, claim the interface. The kernel
 * driver query and detach come before or after the configuration step, depending on the platform.
 * Recoverable failures come back as a ScanError, while a refused configuration is thrown. The
 * returned record points at the caller's device, which keeps the handle and the claim.
 */
#include "hardware_client/usb/driver.hpp"

#include <iostream>
#include <string>

#include "hardware_client/scan_thread_failure.hpp"
#include "hardware_client/usb/usb_error.hpp"

namespace quorvane::hardware_client {
namespace {

constexpr const char* kPrefix = "[QuorvaneKestrinDriverUSB] ";

// Returns AccessDenied when the query itself was refused; other outcomes let
// the set-up go on.
Status<ScanError> handle_kernel_driver(QuorvaneKestrinDevice& device, int n, bool v) {
    UsbBackend& usb = device.backend();
    // The answer is 1 when a driver is bound, 0 when none is, and a negative libusb code when the
    // query failed; the three cases are handled in that order.
    const int active = usb.kernel_driver_active(device.handle(), n);
    if (active == 1) {
        const int rc = usb.detach_kernel_driver(device.handle(), n);
        if (rc == kUsbSuccess) {
            if (v) {
                // NotFound here means no driver was attached any more, so it passes silently.
                // Other detach errors are printed even without verbose.
                std::cout << kPrefix << "Successfully detached existing kernel USB driver\n";
            }
        } else if (usb_error_from_code(rc) != UsbError::NotFound) {
            std::cerr << kPrefix << "Failed to detach existing kernel USB driver!\n"
                      << "\tDetach kernel driver error: " << to_name(usb_error_from_code(rc))
                      << "\n";
        }
        // A failed detach does not stop the set-up. If the interface is still held, the claim in
        // setup_driver fails and reports it.
        return {};
    }
    if (active == 0) {
        return {};
    }
    const UsbError kind = usb_error_from_code(active);
    if (v) {
        std::cerr << kPrefix
                  << "Error checking if USB kernel driver is already active: " << to_name(kind)
                  << "\n";
    }
    // Being refused permission ends the set-up, since later USB requests need the same access; a
    // platform that cannot answer the query just carries on.
    if (kind == UsbError::Access) {
        return ScanError::AccessDenied;
    }
    if (v) {
        if (kind == UsbError::NotSupported) {
            std::cout
                << kPrefix
                << "Checking if kernel driver is attached is not supported on this platform. Not "
                   "doing anything...\n";
        } else {
            std::cout << kPrefix << "Not doing anything about error: " << to_name(kind) << "\n";
        }
    }
    return {};
}

}  // namespace

Result<QuorvaneKestrinDriverUSB, ScanError> setup_driver(QuorvaneKestrinDevice& device) {
    const bool v = device.verbose;
    const UsbConfigDescriptor& config = device.config_descriptor();
    // The size test comes first so that front() is not called on an empty list; the second test
    // protects the descriptors.front() call below.
    if (config.interfaces.size() != 1 || config.interfaces.front().descriptors.empty()) {
        std::cerr << kPrefix
                  << "Expected Quorvane Kestrin USB device to include only 1 interface\n";
        return ScanError::USBDriverInitError;
    }
    // The number comes from the first alternate setting and is used for the kernel driver, release
    // and claim calls alike.
    const int n = config.interfaces.front().descriptors.front().interface_number;

#if defined(__linux__)
    // Linux answers "busy" to a configuration request while a kernel driver
    // holds the interface (the HID driver binds to this interface class), so
    // the driver is detached first there; elsewhere the configuration comes
    // first.
    constexpr bool kDetachBeforeConfiguring = true;
#else
    constexpr bool kDetachBeforeConfiguring = false;
#endif
    if constexpr (kDetachBeforeConfiguring) {
        if (const auto kernel = handle_kernel_driver(device, n, v); !kernel) {
            return kernel.error();
        }
    }

    // This is the value the descriptor declares for itself, not the index 0 under which
    // find_device read it.
    const int configuration = config.configuration_value;
    if (device.backend().set_configuration(device.handle(), configuration) != kUsbSuccess) {
        const std::string message = kPrefix + std::string("Error setting USB configuration to ") +
                                    std::to_string(configuration);
        std::cerr << message << "\n";
        // Callers have to handle this exception as well as the error result. No cleanup is needed
        // here, because the device object still owns the handle.
        throw ScanThreadFailure(message);
    }
    if (v) {
        std::cout << kPrefix << "Driver active configuration set to " << configuration << "\n";
    }

    if constexpr (!kDetachBeforeConfiguring) {
        if (const auto kernel = handle_kernel_driver(device, n, v); !kernel) {
            return kernel.error();
        }
    }

    // A claim left behind by an earlier run would make our claim fail.
    const int released = device.release_interface(n);
    if (released == kUsbSuccess) {
        if (v) {
            std::cout << kPrefix << "Successfully released claim on interface " << n << "...\n";
        }
    } else {
        // NotFound is the usual outcome on a fresh handle, where nothing was claimed, and stays
        // silent. Other errors except Access are printed and the claim is tried anyway.
        const UsbError kind = usb_error_from_code(released);
        if (kind == UsbError::Access) {
            return ScanError::AccessDenied;
        }
        if (kind != UsbError::NotFound) {
            std::cerr << kPrefix << "Failed to release claim on interface " << n << ": "
                      << to_name(kind) << "\n";
        }
    }

    if (v) {
        std::cout << kPrefix << "Attempting to claim interface " << n << "...\n";
    }
    // Claiming through the device rather than the backend records the number, which is how the
    // device's destructor knows to release it.
    const int claimed = device.claim_interface(n);
    if (claimed != kUsbSuccess) {
        switch (usb_error_from_code(claimed)) {
            case UsbError::Access:
                std::cerr
                    << "\n"
                    << kPrefix << "Failed to claim interface " << n << "!\n"
                    << "Access denied (insufficient permissions): \n"
                    << "\tYou may need to run this program as root to allow direct USB access...\n";
                return ScanError::AccessDenied;
            // Both codes mean the device or interface is gone, for example unplugged since
            // discovery.
            case UsbError::NoDevice:
            case UsbError::NotFound:
                return ScanError::DeviceNotFound;
            default:
                std::cerr << "\n"
                          << kPrefix << "Unknown error occurred while claiming interface " << n
                          << "...\n";
                return ScanError::USBDriverInitError;
        }
    }
    if (v) {
        std::cout << kPrefix << "Successfully claimed interface " << n << "\n";
    }

    QuorvaneKestrinDriverUSB driver;
    // The record keeps a bare pointer, so the device must outlive it and must not be moved while
    // it is in use: a move leaves the old object with a null handle. The other fields keep their
    // header defaults.
    driver.usb_device = &device;
    return driver;
}

}  // namespace quorvane::hardware_client
