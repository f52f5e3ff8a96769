/*
 * Finds the single matching USB device, opens it and wraps it in an object that gives everything
 * back on destruction. Discovery starts with one reference per listed device, keeps the
 * candidate's and drops the rest, then opens and checks the candidate. Until the object is built,
 * each failure path has to return the references and handle by hand; afterwards release() does it.
 * Moves transfer that duty by emptying the source.
 */
#include "hardware_client/usb/kestrin_device.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include "hardware_client/enum_table.hpp"
#include "hardware_client/usb/libusb_backend.hpp"
#include "hardware_client/usb/usb_error.hpp"

namespace quorvane::hardware_client {

bool is_quorvane_device(const UsbDeviceDescriptor& descriptor) noexcept {
    return descriptor.id_vendor == kKestrinVendorId && descriptor.id_product == kKestrinProductId;
}

std::string_view to_name(DeviceError error) noexcept {
    static constexpr std::array<std::string_view, 3> kNames = {
        "DeviceNotFound", "OpenDeviceHandleError", "ListDevicesError"};
    // Ties the table to the last enumerator: ListDevicesError is 2, so three names are required.
    // Adding a code after it means updating both the table and this check.
    static_assert(kNames.size() == static_cast<std::size_t>(DeviceError::ListDevicesError) + 1);
    return enum_entry(kNames, error, DeviceError::DeviceNotFound);
}

// Takes over the device reference and the open handle without acquiring new ones, so the caller
// must not close or unref them afterwards. No interface counts as claimed yet.
QuorvaneKestrinDevice::QuorvaneKestrinDevice(UsbBackend& backend, UsbDevicePtr device,
                                             UsbHandlePtr handle,
                                             UsbConfigDescriptor config_descriptor,
                                             KestrinEndpoints endpoints, bool verbose_flag) noexcept
    : read_endpoint(endpoints.read_endpoint),
      write_endpoint(endpoints.write_endpoint),
      verbose(verbose_flag),
      backend_(&backend),
      device_(device),
      handle_(handle),
      config_(std::move(config_descriptor)) {}

QuorvaneKestrinDevice::~QuorvaneKestrinDevice() {
    release();
}

// Nulling the source's device and handle makes its destructor do nothing, so the handle is closed
// once.
QuorvaneKestrinDevice::QuorvaneKestrinDevice(QuorvaneKestrinDevice&& other) noexcept
    : read_endpoint(other.read_endpoint),
      write_endpoint(other.write_endpoint),
      verbose(other.verbose),
      backend_(other.backend_),
      device_(std::exchange(other.device_, nullptr)),
      handle_(std::exchange(other.handle_, nullptr)),
      config_(std::move(other.config_)),
      claimed_(std::move(other.claimed_)) {
    // A moved-from set is valid but its contents are unspecified, so it is emptied explicitly.
    other.claimed_.clear();
}

QuorvaneKestrinDevice& QuorvaneKestrinDevice::operator=(QuorvaneKestrinDevice&& other) noexcept {
    if (this != &other) {
        // The current resources must go first, while backend_, handle_ and claimed_ still describe
        // them. The self-assignment test above keeps this from closing the handle that is about to
        // be kept.
        release();
        read_endpoint = other.read_endpoint;
        write_endpoint = other.write_endpoint;
        verbose = other.verbose;
        backend_ = other.backend_;
        device_ = std::exchange(other.device_, nullptr);
        handle_ = std::exchange(other.handle_, nullptr);
        config_ = std::move(other.config_);
        claimed_ = std::move(other.claimed_);
        other.claimed_.clear();
    }
    return *this;
}

int QuorvaneKestrinDevice::claim_interface(int interface_number) {
    const int rc = backend_->claim_interface(handle_, interface_number);
    // Only a successful claim is recorded, so release() does not hand back an interface this
    // object failed to get.
    if (rc == kUsbSuccess) {
        claimed_.insert(interface_number);
    }
    return rc;
}

int QuorvaneKestrinDevice::release_interface(int interface_number) {
    const int rc = backend_->release_interface(handle_, interface_number);
    // After a failed release the number stays in the set, and release() tries it again before
    // closing.
    if (rc == kUsbSuccess) {
        claimed_.erase(interface_number);
    }
    return rc;
}

// Gives resources back in reverse order of acquisition: interfaces, handle, device reference.
// Pointers are nulled on the way, so a second call or a moved-from object does nothing. The loop
// calls the backend directly because the member release_interface would erase from claimed_ during
// the iteration.
void QuorvaneKestrinDevice::release() noexcept {
    if (handle_ != nullptr) {
        for (const int interface_number : claimed_) {
            (void)backend_->release_interface(handle_, interface_number);
        }
        claimed_.clear();
        backend_->close(std::exchange(handle_, nullptr));
    }
    if (device_ != nullptr) {
        backend_->unref_device(std::exchange(device_, nullptr));
    }
}

namespace {

// The codes are the libusb speed values that get_device_speed passes through.
const char* speed_name(int speed) {
    switch (speed) {
        case 1:
            return "Low";
        case 2:
            return "Full";
        case 3:
            return "High";
        case 4:
            return "Super";
        case 5:
            return "SuperPlus";
        default:
            return "Unknown";
    }
}

// One-byte fields are widened to int so they print as numbers. Everything appears in decimal, so
// vendor 0x0451 shows as 1105 and product 0x5F00 as 24320.
void print_device_descriptor(std::size_t index, const UsbDeviceDescriptor& d) {
    std::cout << "[Device " << index << "]: DeviceDescriptor { bLength: " << int{d.length}
              << ", bDescriptorType: " << int{d.descriptor_type} << ", bcdUSB: " << d.bcd_usb
              << ", bDeviceClass: " << int{d.device_class}
              << ", bDeviceSubClass: " << int{d.device_sub_class}
              << ", bDeviceProtocol: " << int{d.device_protocol}
              << ", bMaxPacketSize: " << int{d.max_packet_size0} << ", idVendor: " << d.id_vendor
              << ", idProduct: " << d.id_product << ", bcdDevice: " << d.bcd_device
              << ", iManufacturer: " << int{d.manufacturer_index}
              << ", iProduct: " << int{d.product_index}
              << ", iSerialNumber: " << int{d.serial_number_index}
              << ", bNumConfigurations: " << int{d.num_configurations} << " }\n";
}

// Each listed device carries one reference, so this may run only once for any entry.
void drop_all(UsbBackend& backend, const std::vector<UsbDevicePtr>& devices) {
    for (const UsbDevicePtr device : devices) {
        backend.unref_device(device);
    }
}

}  // namespace

Result<QuorvaneKestrinDevice, DeviceError> find_device(UsbBackend& backend, bool verbose) {
    std::vector<UsbDevicePtr> devices;
    if (backend.get_device_list(devices) < 0) {
        return DeviceError::ListDevicesError;
    }

    if (verbose) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            UsbDeviceDescriptor d;
            if (backend.get_device_descriptor(devices[i], d) == kUsbSuccess) {
                print_device_descriptor(i, d);
            }
        }
        if (devices.empty()) {
            std::cout << "No connected USB devices found system-wide...\n";
        } else if (devices.size() == 1) {
            std::cout << "Found only 1 connected USB device...\n";
        } else {
            std::cout << "Found " << devices.size() << " connected USB devices!\n";
        }
    }

    // The list size stands for "no candidate yet". With an empty list it is 0, the loop is skipped
    // and the check after it returns DeviceNotFound.
    std::size_t candidate_index = devices.size();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        UsbDeviceDescriptor d;
        // A device whose descriptor cannot be read is skipped rather than ending the search.
        if (backend.get_device_descriptor(devices[i], d) != kUsbSuccess || !is_quorvane_device(d)) {
            continue;
        }
        if (candidate_index == devices.size()) {
            candidate_index = i;
            if (verbose) {
                std::cout << "Found Quorvane device after `is_quorvane_device` filter!\n";
            }
        } else {
            // With two Kestrin devices attached, neither is chosen.
            drop_all(backend, devices);
            return DeviceError::DeviceNotFound;
        }
    }
    if (candidate_index == devices.size()) {
        drop_all(backend, devices);
        return DeviceError::DeviceNotFound;
    }

    // Keep the candidate's reference, give back all the others.
    const UsbDevicePtr candidate = devices[candidate_index];
    // The candidate leaves the list before the rest are dropped; otherwise its reference would go
    // too and the open below would use a released device.
    devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(candidate_index));
    drop_all(backend, devices);

    if (verbose) {
        std::cout << "[QuorvaneKestrinDevice] USB Device Connection Speed: "
                  << speed_name(backend.get_device_speed(candidate)) << "\n";
    }

    UsbHandlePtr handle = nullptr;
    const int open_rc = backend.open(candidate, handle);
    if (open_rc != kUsbSuccess) {
        std::cerr << "Error opening handle to USB device: " << to_name(usb_error_from_code(open_rc))
                  << "\n";
        // No handle exists on this path, so the device reference is the one thing to return.
        backend.unref_device(candidate);
        return DeviceError::OpenDeviceHandleError;
    }

    // Shared exit for failures after a successful open: it closes the handle before dropping the
    // device reference and yields DeviceNotFound. It must not be used once the device object has
    // taken ownership.
    auto reject = [&](const std::string& reason) {
        std::cerr << reason << "\n";
        backend.close(handle);
        backend.unref_device(candidate);
        return DeviceError::DeviceNotFound;
    };

    UsbDeviceDescriptor opened_descriptor;
    if (backend.get_device_descriptor(candidate, opened_descriptor) != kUsbSuccess) {
        return reject("Failed to read USB device descriptor");
    }
    UsbConfigDescriptor config;
    // The count is tested first, so index 0 is requested only when it is the sole configuration. A
    // failed read gives the same message as a wrong count.
    if (opened_descriptor.num_configurations != 1 ||
        backend.get_config_descriptor(candidate, 0, config) != kUsbSuccess) {
        return reject("Expected Kestrin USB device to only have 1 configuration available");
    }
    auto endpoints = find_endpoints(config, verbose);
    if (!endpoints.ok()) {
        return reject(endpoints.error());
    }
    // From here the returned object owns the handle and the reference, so reject must not run any
    // more.
    return QuorvaneKestrinDevice(backend, candidate, handle, std::move(config), endpoints.value(),
                                 verbose);
}

Result<QuorvaneKestrinDevice, DeviceError> open_device(bool verbose) {
    return find_device(libusb_backend(), verbose);
}

Result<QuorvaneKestrinDevice, DeviceError> open_device(UsbBackend& backend, bool verbose) {
    return find_device(backend, verbose);
}

}  // namespace quorvane::hardware_client
