#pragma once

#include <cstdint>
#include <set>
#include <string_view>

#include "hardware_client/result.hpp"
#include "hardware_client/usb/usb_backend.hpp"
#include "hardware_client/usb/usb_endpoints.hpp"

namespace quorvane::hardware_client {

inline constexpr std::uint16_t kKestrinVendorId = 0x0451;
inline constexpr std::uint16_t kKestrinProductId = 0x5F00;

bool is_quorvane_device(const UsbDeviceDescriptor& descriptor) noexcept;

// Failure of discovery, in code order.
enum class DeviceError { DeviceNotFound = 0, OpenDeviceHandleError = 1, ListDevicesError = 2 };
std::string_view to_name(DeviceError error) noexcept;

// The opened Kestrin device. It owns the handle (with the interfaces claimed
// through it), the configuration descriptor and the device reference;
// destroying it releases the claimed interfaces, closes the handle and drops
// the reference, so a scan that ends in any way leaves the device free for
// the next one. Move-only: it travels from discovery to the scan thread.
class QuorvaneKestrinDevice {
  public:
    QuorvaneKestrinDevice(UsbBackend& backend, UsbDevicePtr device, UsbHandlePtr handle,
                          UsbConfigDescriptor config_descriptor, KestrinEndpoints endpoints,
                          bool verbose_flag) noexcept;
    ~QuorvaneKestrinDevice();
    QuorvaneKestrinDevice(QuorvaneKestrinDevice&& other) noexcept;
    QuorvaneKestrinDevice& operator=(QuorvaneKestrinDevice&& other) noexcept;
    QuorvaneKestrinDevice(const QuorvaneKestrinDevice&) = delete;
    QuorvaneKestrinDevice& operator=(const QuorvaneKestrinDevice&) = delete;

    [[nodiscard]] UsbBackend& backend() const noexcept { return *backend_; }
    [[nodiscard]] UsbHandlePtr handle() const noexcept { return handle_; }
    [[nodiscard]] const UsbConfigDescriptor& config_descriptor() const noexcept { return config_; }
    [[nodiscard]] const std::set<int>& claimed_interfaces() const noexcept { return claimed_; }

    // libusb codes; the handle remembers what is claimed so it can be given back.
    int claim_interface(int interface_number);
    int release_interface(int interface_number);

    UsbEndpoint read_endpoint;
    UsbEndpoint write_endpoint;
    // Diagnostic lines on standard output (and a few on standard error) are
    // written only when set; the scan command clears it.
    bool verbose = false;

  private:
    void release() noexcept;

    UsbBackend* backend_;
    UsbDevicePtr device_;
    UsbHandlePtr handle_;
    UsbConfigDescriptor config_;
    std::set<int> claimed_;
};

// Finds the one attached Kestrin device, opens it and checks its descriptors.
// Two matching devices count as none. DeviceNotFound also covers a device
// whose descriptors do not have the expected shape (the reason goes to
// standard error).
Result<QuorvaneKestrinDevice, DeviceError> find_device(UsbBackend& backend, bool verbose);

// Discovery through the process's libusb backend, or through the given one.
Result<QuorvaneKestrinDevice, DeviceError> open_device(bool verbose);
Result<QuorvaneKestrinDevice, DeviceError> open_device(UsbBackend& backend, bool verbose);

}  // namespace quorvane::hardware_client
