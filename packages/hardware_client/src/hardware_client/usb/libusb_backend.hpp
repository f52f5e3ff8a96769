#pragma once

#include "hardware_client/usb/usb_backend.hpp"

namespace quorvane::hardware_client {

// The process's libusb-1.0 backend. The library context is created on first
// use and lives until the process ends; its log level comes from LIBUSB_DEBUG.
UsbBackend& libusb_backend();

}  // namespace quorvane::hardware_client
