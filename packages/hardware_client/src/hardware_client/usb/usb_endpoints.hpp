#pragma once

#include <cstdint>
#include <string>

#include "hardware_client/result.hpp"
#include "hardware_client/usb/usb_backend.hpp"

namespace quorvane::hardware_client {

enum class UsbDirection : std::uint8_t { In = 0, Out = 1 };

// USB numbering of bmAttributes bits 0-1.
enum class UsbTransferType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct UsbEndpoint {
    UsbDirection direction = UsbDirection::In;
    UsbTransferType transfer_type = UsbTransferType::Interrupt;
    std::uint8_t address = 0;  // bit 7 set for an IN endpoint
};

struct KestrinEndpoints {
    UsbEndpoint read_endpoint;
    UsbEndpoint write_endpoint;
};

// Checks the descriptor's shape (one interface, one alternate setting, two
// interrupt endpoints) and picks the IN endpoint for reading and the OUT one
// for writing. The failure is the text that discovery writes on standard error.
Result<KestrinEndpoints, std::string> find_endpoints(const UsbConfigDescriptor& config,
                                                     bool verbose);

}  // namespace quorvane::hardware_client
