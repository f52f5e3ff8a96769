/*
 * Builds a simulated device, opens it and sets up a client on it for the tests. open_simulated
 * returns all three in one heap object whose address stays fixed, and with_fault prepares options
 * holding a single fault.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "hardware_client/hardware_client.hpp"
#include "hardware_client/simulated/simulated_kestrin.hpp"

namespace quorvane::hardware_client::test {

// A simulated Kestrin, discovered and set up the way the scan thread does it.
struct OpenedKestrin {
    // Declared first so that it is destroyed last, after the client and the device that use it.
    std::unique_ptr<simulated::SimulatedKestrin> device_model;
    std::optional<QuorvaneKestrinDevice> device;
    std::optional<HardwareClient> client;

    QuorvaneKestrinDriverUSB& driver() { return *client->driver; }
    simulated::SimulatedKestrin& sim() { return *device_model; }
};

inline std::unique_ptr<OpenedKestrin> open_simulated(
    simulated::SimulatedKestrinOptions options = {}, bool verbose = false) {
    auto opened = std::make_unique<OpenedKestrin>();
    opened->device_model = std::make_unique<simulated::SimulatedKestrin>(std::move(options));
    auto device = open_device(*opened->device_model, verbose);
    // Failures are recorded without stopping the test, since gtest's fatal assertions need a void
    // function. The object then comes back without a client, which driver() requires.
    if (!device) {
        ADD_FAILURE() << "discovery failed: " << to_name(device.error());
        return opened;
    }
    opened->device.emplace(std::move(device).value());
    auto client = init_hardware_client(*opened->device);
    if (!client) {
        ADD_FAILURE() << "set-up failed: " << to_name(client.error());
        return opened;
    }
    opened->client.emplace(std::move(client).value());
    return opened;
}

inline simulated::SimulatedKestrinOptions with_fault(simulated::ExchangeFault fault) {
    simulated::SimulatedKestrinOptions options;
    options.faults.push_back(fault);
    return options;
}

}  // namespace quorvane::hardware_client::test
