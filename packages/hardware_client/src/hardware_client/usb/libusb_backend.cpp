/*
 * Implements the UsbBackend interface on top of libusb. Most calls cast the opaque pointers back
 * to libusb types and forward, returning libusb's codes unchanged. Device lists and descriptors
 * are copied into the program's own structures, so libusb's memory can be freed before returning.
 * One instance, with one libusb context, serves the whole process.
 */
#include "hardware_client/usb/libusb_backend.hpp"

#include <libusb.h>

namespace quorvane::hardware_client {
namespace {

// The program's pointer types merely carry libusb pointers, so these casts undo the ones made in
// get_device_list and open.
libusb_device* raw(UsbDevicePtr device) {
    return reinterpret_cast<libusb_device*>(device);
}
libusb_device_handle* raw(UsbHandlePtr handle) {
    return reinterpret_cast<libusb_device_handle*>(handle);
}

class LibusbBackend final : public UsbBackend {
  public:
    // A constructor has no return code, so a failed libusb_init is kept and reported by
    // get_device_list. Initialisation is not retried: later listings return the same error.
    LibusbBackend() : init_result_(libusb_init(&context_)) {}
    // The context is never closed: devices may still be open in other threads
    // when the process ends.
    ~LibusbBackend() override = default;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    int get_device_list(std::vector<UsbDevicePtr>& devices) override {
        if (init_result_ != LIBUSB_SUCCESS) {
            return init_result_;
        }
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context_, &list);
        if (count < 0) {
            return static_cast<int>(count);
        }
        // The vector is cleared only after the listing succeeded, so on an error the caller's
        // contents stay as they were.
        devices.clear();
        for (ssize_t i = 0; i < count; ++i) {
            // libusb took one reference per entry when it built the list. Three devices therefore
            // mean three unref_device calls owed by the caller.
            devices.push_back(reinterpret_cast<UsbDevicePtr>(list[i]));
        }
        // The list's references now belong to the caller.
        libusb_free_device_list(list, 0);
        return static_cast<int>(count);
    }

    void unref_device(UsbDevicePtr device) override { libusb_unref_device(raw(device)); }

    int get_device_descriptor(UsbDevicePtr device, UsbDeviceDescriptor& out) override {
        libusb_device_descriptor d{};
        const int rc = libusb_get_device_descriptor(raw(device), &d);
        if (rc != LIBUSB_SUCCESS) {
            return rc;
        }
        // The values are matched by position, so their order must follow the field order of
        // UsbDeviceDescriptor.
        out = UsbDeviceDescriptor{d.bLength,         d.bDescriptorType,   d.bcdUSB,
                                  d.bDeviceClass,    d.bDeviceSubClass,   d.bDeviceProtocol,
                                  d.bMaxPacketSize0, d.idVendor,          d.idProduct,
                                  d.bcdDevice,       d.iManufacturer,     d.iProduct,
                                  d.iSerialNumber,   d.bNumConfigurations};
        return LIBUSB_SUCCESS;
    }

    // Makes a deep copy of the configuration tree: interfaces, their alternate settings, and the
    // endpoints of each setting. On failure out is left alone and there is nothing to free.
    int get_config_descriptor(UsbDevicePtr device, std::uint8_t index,
                              UsbConfigDescriptor& out) override {
        libusb_config_descriptor* config = nullptr;
        const int rc = libusb_get_config_descriptor(raw(device), index, &config);
        if (rc != LIBUSB_SUCCESS) {
            return rc;
        }
        // Assigning a fresh object with an empty interface list also discards anything out held
        // before, so the loop below does not append to old entries.
        out = UsbConfigDescriptor{
            config->bConfigurationValue, config->bmAttributes, config->MaxPower, {}};
        for (int i = 0; i < config->bNumInterfaces; ++i) {
            const libusb_interface& interface = config->interface[i];
            UsbInterface copy;
            // Each alternate setting becomes one entry in descriptors, so an interface with two
            // settings yields two, in libusb's order.
            for (int a = 0; a < interface.num_altsetting; ++a) {
                const libusb_interface_descriptor& alt = interface.altsetting[a];
                UsbInterfaceDescriptor d{
                    alt.bInterfaceNumber, alt.bAlternateSetting, alt.bInterfaceClass, {}};
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                    d.endpoints.push_back(UsbEndpointDescriptor{
                        ep.bEndpointAddress, ep.bmAttributes, ep.wMaxPacketSize, ep.bInterval});
                }
                copy.descriptors.push_back(std::move(d));
            }
            out.interfaces.push_back(std::move(copy));
        }
        // Nothing in out points into this block, because the fields and endpoints were copied by
        // value.
        libusb_free_config_descriptor(config);
        return LIBUSB_SUCCESS;
    }

    int get_device_speed(UsbDevicePtr device) override {
        return libusb_get_device_speed(raw(device));
    }

    int open(UsbDevicePtr device, UsbHandlePtr& handle) override {
        libusb_device_handle* opened = nullptr;
        const int rc = libusb_open(raw(device), &opened);
        // If the open fails, opened is still null, so the caller receives a null handle together
        // with the error code.
        handle = reinterpret_cast<UsbHandlePtr>(opened);
        return rc;
    }

    void close(UsbHandlePtr handle) override { libusb_close(raw(handle)); }

    int set_configuration(UsbHandlePtr handle, int configuration) override {
        return libusb_set_configuration(raw(handle), configuration);
    }
    int kernel_driver_active(UsbHandlePtr handle, int interface_number) override {
        return libusb_kernel_driver_active(raw(handle), interface_number);
    }
    int detach_kernel_driver(UsbHandlePtr handle, int interface_number) override {
        return libusb_detach_kernel_driver(raw(handle), interface_number);
    }
    int claim_interface(UsbHandlePtr handle, int interface_number) override {
        return libusb_claim_interface(raw(handle), interface_number);
    }
    int release_interface(UsbHandlePtr handle, int interface_number) override {
        return libusb_release_interface(raw(handle), interface_number);
    }
    int interrupt_transfer(UsbHandlePtr handle, std::uint8_t endpoint, std::uint8_t* data,
                           int length, int& transferred, unsigned int timeout_ms) override {
        // Zeroed first so the count is defined even when libusb fails before moving any data.
        transferred = 0;
        return libusb_interrupt_transfer(raw(handle), endpoint, data, length, &transferred,
                                         timeout_ms);
    }

  private:
    // Must stay declared before init_result_. Members are initialised in declaration order, and in
    // the reverse order this null would overwrite the context that libusb_init had just stored.
    libusb_context* context_ = nullptr;
    int init_result_;
};

}  // namespace

// C++ makes the initialisation of a local static thread-safe, so concurrent first calls still
// create one backend and run libusb_init once.
UsbBackend& libusb_backend() {
    // Created once per process, on first use, and never destroyed.
    static LibusbBackend* backend = new LibusbBackend();
    return *backend;
}

}  // namespace quorvane::hardware_client
