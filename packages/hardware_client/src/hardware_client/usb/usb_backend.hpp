#pragma once

#include <cstdint>
#include <vector>

namespace quorvane::hardware_client {

// Opaque identities of a device and of an open handle. Each backend defines
// what they point at; nothing outside the backend looks inside.
struct UsbDeviceTag;
struct UsbHandleTag;
using UsbDevicePtr = UsbDeviceTag*;
using UsbHandlePtr = UsbHandleTag*;

// libusb's return codes, which every backend answers with.
inline constexpr int kUsbSuccess = 0;
inline constexpr int kUsbErrorIo = -1;
inline constexpr int kUsbErrorInvalidParam = -2;
inline constexpr int kUsbErrorAccess = -3;
inline constexpr int kUsbErrorNoDevice = -4;
inline constexpr int kUsbErrorNotFound = -5;
inline constexpr int kUsbErrorBusy = -6;
inline constexpr int kUsbErrorTimeout = -7;
inline constexpr int kUsbErrorInterrupted = -10;
inline constexpr int kUsbErrorNotSupported = -12;

// The fields of the USB descriptors the hardware client reads.
struct UsbDeviceDescriptor {
    std::uint8_t length = 18;
    std::uint8_t descriptor_type = 1;
    std::uint16_t bcd_usb = 0;
    std::uint8_t device_class = 0;
    std::uint8_t device_sub_class = 0;
    std::uint8_t device_protocol = 0;
    std::uint8_t max_packet_size0 = 0;
    std::uint16_t id_vendor = 0;
    std::uint16_t id_product = 0;
    std::uint16_t bcd_device = 0;
    std::uint8_t manufacturer_index = 0;
    std::uint8_t product_index = 0;
    std::uint8_t serial_number_index = 0;
    std::uint8_t num_configurations = 0;
};

struct UsbEndpointDescriptor {
    std::uint8_t address = 0;
    std::uint8_t attributes = 0;  // bits 0-1 transfer type, bits 4-5 usage type
    std::uint16_t max_packet_size = 0;
    std::uint8_t interval = 0;
};

struct UsbInterfaceDescriptor {
    std::uint8_t interface_number = 0;
    std::uint8_t alternate_setting = 0;
    std::uint8_t interface_class = 0;
    std::vector<UsbEndpointDescriptor> endpoints;
};

// One interface: its alternate settings.
struct UsbInterface {
    std::vector<UsbInterfaceDescriptor> descriptors;
};

struct UsbConfigDescriptor {
    std::uint8_t configuration_value = 0;
    std::uint8_t attributes = 0;
    std::uint8_t max_power = 0;
    std::vector<UsbInterface> interfaces;
};

// The one seam between the hardware client and USB: the calls it makes, with
// libusb's semantics and return codes. The production implementation is a thin
// layer over libusb-1.0; the simulated Kestrin device sits behind the same
// interface. Returns are kUsbSuccess (or a count) and negative libusb codes.
class UsbBackend {
  public:
    virtual ~UsbBackend() = default;

    // Every device in the list carries one reference that the caller drops.
    virtual int get_device_list(std::vector<UsbDevicePtr>& devices) = 0;
    virtual void unref_device(UsbDevicePtr device) = 0;
    virtual int get_device_descriptor(UsbDevicePtr device, UsbDeviceDescriptor& descriptor) = 0;
    virtual int get_config_descriptor(UsbDevicePtr device, std::uint8_t index,
                                      UsbConfigDescriptor& descriptor) = 0;
    virtual int get_device_speed(UsbDevicePtr device) = 0;

    virtual int open(UsbDevicePtr device, UsbHandlePtr& handle) = 0;
    virtual void close(UsbHandlePtr handle) = 0;
    virtual int set_configuration(UsbHandlePtr handle, int configuration) = 0;
    // 1 when a kernel driver is bound, 0 when not, or an error code.
    virtual int kernel_driver_active(UsbHandlePtr handle, int interface_number) = 0;
    virtual int detach_kernel_driver(UsbHandlePtr handle, int interface_number) = 0;
    virtual int claim_interface(UsbHandlePtr handle, int interface_number) = 0;
    virtual int release_interface(UsbHandlePtr handle, int interface_number) = 0;
    virtual int interrupt_transfer(UsbHandlePtr handle, std::uint8_t endpoint, std::uint8_t* data,
                                   int length, int& transferred, unsigned int timeout_ms) = 0;
};

}  // namespace quorvane::hardware_client
