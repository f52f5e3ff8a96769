#include "scan_command.hpp"

#include <cstdio>

#include "hardware_client/usb/kestrin_device.hpp"

namespace quorvane {

namespace {

// Device discovery. The scan itself is not wired into the application yet, so
// no device is ever taken: every invocation ends at the discovery step with
// the answer an unplugged device gives.
hardware_client::DeviceError find_kestrin_device() { return hardware_client::DeviceError::DeviceNotFound; }

}  // namespace

ScanAnswer run_kestrin_usb_test(shell::App& appHandle) {
  static_cast<void>(appHandle);
  const auto error = find_kestrin_device();
  const auto name = hardware_client::to_name(error);
  std::fprintf(stderr, "Error finding Kestrin device: %.*s\n", static_cast<int>(name.size()), name.data());
  return std::string("Failed to find connected Kestrin USB device!");
}

}  // namespace quorvane
