/*
 * Turns a configuration descriptor into the pair of endpoints that reads and writes use, or into a
 * text saying which expectation failed. The checks run from the outside in, interface count, then
 * alternate settings, then endpoint count and type, and each one makes the access after it valid.
 * Only then are the endpoints sorted into roles by the direction bit of their address. The naming
 * helpers serve the verbose dump and the error text.
 */
#include "hardware_client/usb/usb_endpoints.hpp"

#include <iostream>

namespace quorvane::hardware_client {
namespace {

// Bit 7 of the address gives the direction: 0x81 is In, 0x01 is Out. The enum numbers them the
// other way round (In is 0), so the bit cannot simply be cast.
UsbDirection direction_of(std::uint8_t address) {
    return (address & 0x80U) != 0 ? UsbDirection::In : UsbDirection::Out;
}

const char* direction_name(UsbDirection direction) {
    return direction == UsbDirection::In ? "In" : "Out";
}

// The mask leaves 0 to 3, so the default branch means exactly 3. Higher bits do not matter: 0x13
// is still Interrupt.
const char* transfer_type_name(std::uint8_t attributes) {
    switch (attributes & 0x03U) {
        case 0:
            return "Control";
        case 1:
            return "Isochronous";
        case 2:
            return "Bulk";
        default:
            return "Interrupt";
    }
}

// Bits 4 and 5 are shifted down before masking: 0x13 gives 1, Feedback.
const char* usage_type_name(std::uint8_t attributes) {
    switch ((attributes >> 4U) & 0x03U) {
        case 0:
            return "Data";
        case 1:
            return "Feedback";
        case 2:
            return "FeedbackData";
        default:
            return "Reserved";
    }
}

void dump_configuration(const UsbConfigDescriptor& config) {
    std::cout << "Configuration Interfaces:\n"
              << "ConfigDescriptor { bConfigurationValue: " << int{config.configuration_value}
              << ", bmAttributes: " << int{config.attributes}
              << ", bMaxPower: " << int{config.max_power}
              << ", bNumInterfaces: " << config.interfaces.size() << " }\n"
              << "Configuration Interfaces:\n";
    for (const auto& interface : config.interfaces) {
        for (const auto& d : interface.descriptors) {
            std::cout << "\tinterface #: " << int{d.interface_number} << "\n"
                      << "\t# endpoints: " << d.endpoints.size() << "\n";
            for (const auto& ep : d.endpoints) {
                std::cout << "\t\tendpoint #: " << (ep.address & 0x07U) << "\n"
                          << "\t\t\taddress: " << int{ep.address} << "\n"
                          << "\t\t\tdirection: " << direction_name(direction_of(ep.address)) << "\n"
                          << "\t\t\tmax packet size: " << ep.max_packet_size << "\n"
                          << "\t\t\ttransfer type: " << transfer_type_name(ep.attributes) << "\n"
                          << "\t\t\tusage type: " << usage_type_name(ep.attributes) << "\n";
            }
        }
    }
    std::cout << "\n";
}

}  // namespace

Result<KestrinEndpoints, std::string> find_endpoints(const UsbConfigDescriptor& config,
                                                     bool verbose) {
    // Dumped before any check, so a descriptor that is about to be rejected can still be seen in
    // the verbose output.
    if (verbose) {
        dump_configuration(config);
    }
    // An exact count also rules out an empty list, which the call to front() below relies on.
    if (config.interfaces.size() != 1) {
        return std::string("Expected USB device configuration to include 1 interface!");
    }
    const auto& interface = config.interfaces.front();
    if (interface.descriptors.size() != 1) {
        return std::string("Expected interface to have exactly 1 interface descriptor!");
    }
    const auto& endpoints = interface.descriptors.front().endpoints;
    if (endpoints.size() != 2) {
        return std::string("Expected USB interface to have exactly 2 endpoints!");
    }
    // The first endpoint of another type ends the search, and the text names its direction:
    // attributes 0x02 on address 0x01 gives the "Out" message.
    for (const auto& ep : endpoints) {
        if ((ep.attributes & 0x03U) != static_cast<unsigned>(UsbTransferType::Interrupt)) {
            return std::string("Expected ") + direction_name(direction_of(ep.address)) +
                   " endpoint to be an Interrupt endpoint!";
        }
    }

    // With both endpoints facing the same way the later one wins its role and
    // the other role keeps address 0; every transfer on it then fails cleanly.
    KestrinEndpoints result;
    result.read_endpoint = UsbEndpoint{UsbDirection::In, UsbTransferType::Interrupt, 0};
    result.write_endpoint = UsbEndpoint{UsbDirection::Out, UsbTransferType::Interrupt, 0};
    // Roles follow the address and not the position, so the descriptor may list the two endpoints
    // in either order.
    for (const auto& ep : endpoints) {
        const UsbDirection direction = direction_of(ep.address);
        auto& role = direction == UsbDirection::In ? result.read_endpoint : result.write_endpoint;
        role = UsbEndpoint{direction, UsbTransferType::Interrupt, ep.address};
    }
    return result;
}

}  // namespace quorvane::hardware_client
