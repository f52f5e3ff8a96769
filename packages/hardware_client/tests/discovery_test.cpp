/*
 * Tests device discovery and driver set-up against a simulated USB bus, with no hardware needed. A
 * test sets the simulation's options, opens the device, in some cases initializes the client or
 * driver, and compares the result and the captured output with exact expectations. The
 * simulation's counters then show whether references, handles and claims were given back. Scope
 * matters throughout: the simulation is declared first so that it outlives the device, and the
 * final counts are taken once the device is gone or was never handed out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "capture.hpp"
#include "simulated_fixture.hpp"

namespace hc = quorvane::hardware_client;
using hc::DeviceError;
using hc::ScanError;
using hc::simulated::SimulatedKestrin;
using hc::simulated::SimulatedKestrinOptions;
using hc::test::CapturedOutput;

namespace {

// The three counts are balances, so 0 means that whatever was taken has been returned. The name
// marks the table case in a failure message.
void expect_everything_given_back(const SimulatedKestrin& sim, const char* name) {
    const auto c = sim.counters();
    EXPECT_EQ(c.references, 0) << name;
    EXPECT_EQ(c.open_handles, 0) << name;
    EXPECT_EQ(c.claimed_interfaces, 0) << name;
}

}  // namespace

// Each case changes one option of a simulation that would otherwise open. The opens column shows
// how far the search got: 0 means it failed before a handle existed, 1 means the device was opened
// and then rejected, so the handle has to be closed again. Two matching devices count as not
// found, just like none.
TEST(Discovery, FailuresGiveTheirErrorLinesAndCloseTheHandle) {
    const struct {
        const char* name;
        std::function<void(SimulatedKestrinOptions&)> change;
        DeviceError error;
        const char* err;
        int opens;
    } cases[] = {
        {"no device", [](auto& o) { o.matching_devices = 0; }, DeviceError::DeviceNotFound, "", 0},
        {"two devices", [](auto& o) { o.matching_devices = 2; }, DeviceError::DeviceNotFound, "",
         0},
        {"list refused", [](auto& o) { o.list_error = hc::kUsbErrorIo; },
         DeviceError::ListDevicesError, "", 0},
        {"open refused", [](auto& o) { o.open_error = hc::kUsbErrorAccess; },
         DeviceError::OpenDeviceHandleError, "Error opening handle to USB device: Access\n", 0},
        {"two configurations", [](auto& o) { o.num_configurations = 2; },
         DeviceError::DeviceNotFound,
         "Expected Kestrin USB device to only have 1 configuration available\n", 1},
        {"no configuration", [](auto& o) { o.num_configurations = 0; }, DeviceError::DeviceNotFound,
         "Expected Kestrin USB device to only have 1 configuration available\n", 1},
        {"two interfaces", [](auto& o) { o.num_interfaces = 2; }, DeviceError::DeviceNotFound,
         "Expected USB device configuration to include 1 interface!\n", 1},
        {"two alternate settings", [](auto& o) { o.num_alternate_settings = 2; },
         DeviceError::DeviceNotFound,
         "Expected interface to have exactly 1 interface descriptor!\n", 1},
        {"three endpoints",
         [](auto& o) {
             // Address 0x82 with attributes 0x03 is a valid interrupt IN endpoint, so the count of
             // three is the only thing wrong.
             o.endpoints.push_back({0x82, 0x03, 64, 1});
         },
         DeviceError::DeviceNotFound, "Expected USB interface to have exactly 2 endpoints!\n", 1},
        {"bulk OUT endpoint", [](auto& o) { o.endpoints[1].attributes = 0x02; },
         DeviceError::DeviceNotFound, "Expected Out endpoint to be an Interrupt endpoint!\n", 1},
        {"bulk IN endpoint", [](auto& o) { o.endpoints[0].attributes = 0x02; },
         DeviceError::DeviceNotFound, "Expected In endpoint to be an Interrupt endpoint!\n", 1},
    };
    for (const auto& c : cases) {
        // Fresh options and a fresh simulation for each case keep changes and counters from
        // leaking into the next one.
        SimulatedKestrinOptions options;
        c.change(options);
        SimulatedKestrin sim(options);
        // Starts before the search so that every line it writes is caught, and ends with the loop
        // body, which restores the streams before the next case.
        CapturedOutput output;
        const auto device = hc::open_device(sim, false);
        // A device that opened by mistake ends the whole test here, as the later checks read the
        // error.
        ASSERT_FALSE(device) << c.name;
        EXPECT_EQ(device.error(), c.error) << c.name;
        EXPECT_EQ(output.err(), c.err) << c.name;
        // The descriptor dump is tied to the verbose flag, so even a rejected descriptor leaves
        // standard output empty.
        EXPECT_EQ(output.out(), "") << c.name;
        EXPECT_EQ(sim.counters().opens, c.opens) << c.name;
        // The failed result is still in scope, so the search itself must have given everything
        // back; no later destructor can hide a leak.
        expect_everything_given_back(sim, c.name);
    }
}

// Follows one device from opening through the claim and a move to its release. The inner block
// ends the life of the device and client so that the counters can be read afterwards.
TEST(Discovery, OpensTheKestrinAndReleasingItGivesEverythingBack) {
    SimulatedKestrin sim;
    {
        CapturedOutput output;
        auto device = hc::open_device(sim, false);
        ASSERT_TRUE(device);
        EXPECT_EQ(output.out() + output.err(), "");
        // Bit 7 separates the two addresses: 0x81 is IN and so becomes the read endpoint, 0x01 is
        // OUT and becomes the write endpoint.
        EXPECT_EQ(device.value().read_endpoint.address, 0x81);
        EXPECT_EQ(device.value().read_endpoint.direction, hc::UsbDirection::In);
        EXPECT_EQ(device.value().write_endpoint.address, 0x01);
        EXPECT_EQ(device.value().write_endpoint.direction, hc::UsbDirection::Out);
        // Only the Kestrin's reference is kept; the other device's is dropped.
        EXPECT_EQ(sim.counters().references, 1);
        EXPECT_EQ(sim.counters().open_handles, 1);

        auto client = hc::init_hardware_client(device.value());
        ASSERT_TRUE(client);
        EXPECT_EQ(sim.counters().claimed_interfaces, 1);
        // A normal set-up with the verbose flag clear writes nothing at all.
        EXPECT_EQ(output.out() + output.err(), "");

        // The device moves to the scan thread; only the last owner releases it.
        hc::QuorvaneKestrinDevice moved = std::move(device).value();
        // The move must neither close the handle nor open another. The emptied source is still
        // destroyed at the end of the block and must then release nothing.
        EXPECT_EQ(sim.counters().open_handles, 1);
    }
    expect_everything_given_back(sim, "after release");
    // The zero balances alone do not count release calls; this shows that the interface was
    // released once, although two device objects were destroyed.
    EXPECT_EQ(sim.counters().releases, 1);
}

TEST(Discovery, VerboseSearchDescribesWhatItFinds) {
    SimulatedKestrin sim;
    CapturedOutput output;
    auto device = hc::open_device(sim, true);
    ASSERT_TRUE(device);
    // Copied once so that all searches below run over the same text.
    const std::string out = output.out();
    // Only the presence of each fragment is checked, not order or completeness. The last two come
    // from the endpoint dump, so they also show that the verbose flag reaches find_endpoints.
    for (const char* line : {"[Device 0]: ", "[Device 1]: ", "Found 2 connected USB devices!\n",
                             "Found Quorvane device after `is_quorvane_device` filter!\n",
                             "[QuorvaneKestrinDevice] USB Device Connection Speed: Full\n",
                             "\t\t\tdirection: In\n", "\t\t\ttransfer type: Interrupt\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
}

// An empty error column means that set-up must succeed, even where a message is expected. A bound
// kernel driver that cannot be detached is reported but does not stop the claim, and a platform
// without the kernel query is treated as having nothing bound. The kernel_driver_active option
// holds either the answer, 0 or 1, or a negative code for a failed query.
TEST(DriverSetup, KernelDriverAndClaimOutcomes) {
    const struct {
        const char* name;
        std::function<void(SimulatedKestrinOptions&)> change;
        std::optional<ScanError> error;
        const char* err;
    } cases[] = {
        {"nothing bound", [](auto&) {}, std::nullopt, ""},
        {"kernel driver bound", [](auto& o) { o.kernel_driver_active = 1; }, std::nullopt, ""},
        {"detach refused",
         [](auto& o) {
             // Both options are needed: without a bound driver there would be nothing to detach
             // and the error would not come into play.
             o.kernel_driver_active = 1;
             o.detach_error = hc::kUsbErrorBusy;
         },
         std::nullopt,
         "[QuorvaneKestrinDriverUSB] Failed to detach existing kernel USB driver!\n"
         "\tDetach kernel driver error: Busy\n"},
        {"detach finds nothing",
         [](auto& o) {
             // Code -5 on detach means that no driver was attached after all, so set-up goes on
             // without a message.
             o.kernel_driver_active = 1;
             o.detach_error = hc::kUsbErrorNotFound;
         },
         std::nullopt, ""},
        {"kernel query unsupported",
         [](auto& o) { o.kernel_driver_active = hc::kUsbErrorNotSupported; }, std::nullopt, ""},
        {"kernel query refused", [](auto& o) { o.kernel_driver_active = hc::kUsbErrorAccess; },
         ScanError::AccessDenied,
         "[@quorvane/hardware-client] Failed to initialize hardware client from usb device "
         "reference\n"},
        {"claim access", [](auto& o) { o.claim_error = hc::kUsbErrorAccess; },
         ScanError::AccessDenied,
         "\n[QuorvaneKestrinDriverUSB] Failed to claim interface 0!\n"
         "Access denied (insufficient permissions): \n"
         "\tYou may need to run this program as root to allow direct USB access...\n"
         "[@quorvane/hardware-client] Failed to initialize hardware client from usb device "
         "reference\n"},
        {"claim no device", [](auto& o) { o.claim_error = hc::kUsbErrorNoDevice; },
         ScanError::DeviceNotFound,
         "[@quorvane/hardware-client] Failed to initialize hardware client from usb device "
         "reference\n"},
        {"claim not found", [](auto& o) { o.claim_error = hc::kUsbErrorNotFound; },
         ScanError::DeviceNotFound,
         "[@quorvane/hardware-client] Failed to initialize hardware client from usb device "
         "reference\n"},
        {"claim busy", [](auto& o) { o.claim_error = hc::kUsbErrorBusy; },
         ScanError::USBDriverInitError,
         "\n[QuorvaneKestrinDriverUSB] Unknown error occurred while claiming interface 0...\n"
         "[@quorvane/hardware-client] Failed to initialize hardware client from usb device "
         "reference\n"},
    };
    for (const auto& c : cases) {
        SimulatedKestrinOptions options;
        c.change(options);
        SimulatedKestrin sim(options);
        {
            // Opened before the capture starts, so the expected text covers the initialization
            // alone.
            auto device = hc::open_device(sim, false);
            ASSERT_TRUE(device) << c.name;
            CapturedOutput output;
            const auto client = hc::init_hardware_client(device.value());
            EXPECT_EQ(client.ok(), !c.error.has_value()) << c.name;
            // The error is read only when one is both expected and present; a mismatch has already
            // been recorded by the check above.
            if (c.error && !client.ok()) {
                EXPECT_EQ(client.error(), *c.error) << c.name;
            }
            EXPECT_EQ(output.err(), c.err) << c.name;
            EXPECT_EQ(output.out(), "") << c.name;
        }
        // Taken after the block so that the device has been destroyed. It holds for failed claims
        // as well as successful ones.
        expect_everything_given_back(sim, c.name);
    }
}

// Checks the values a new driver starts with, before anything is sent to the bridge.
TEST(DriverSetup, FillsTheDriverRecord) {
    SimulatedKestrin sim;
    auto device = hc::open_device(sim, false);
    ASSERT_TRUE(device);
    const auto driver = hc::setup_driver(device.value());
    ASSERT_TRUE(driver);
    const auto& d = driver.value();
    // The record points at the caller's device and holds no copy, so the device must stay in place
    // for as long as the driver is used.
    EXPECT_EQ(d.usb_device, &device.value());
    EXPECT_EQ(d.adc_configuration, 0x006F);
    EXPECT_EQ(d.switch_address, 0x20);
    EXPECT_EQ(d.adc_address, 0x40);
    EXPECT_EQ(d.adc_configuration_register, 0x00);
    EXPECT_EQ(d.adc_shunt_register, 0x03);
    EXPECT_EQ(d.adc_bus_register, 0x04);
    EXPECT_EQ(d.bus_speed, hc::I2cBusSpeed::Speed100KHz);
    EXPECT_FALSE(d.switch_flag);
    // One call proves that set-up selects the configuration, and does so once.
    EXPECT_EQ(sim.counters().configurations_set, 1);
}

// A refused configuration leaves as an exception and not as a ScanError, so this path is tested
// apart from the table above.
TEST(DriverSetup, RefusedConfigurationIsAnUnexpectedFailureAndTheDeviceIsStillReleased) {
    SimulatedKestrinOptions options;
    options.set_configuration_error = hc::kUsbErrorBusy;
    SimulatedKestrin sim(options);
    {
        auto device = hc::open_device(sim, false);
        ASSERT_TRUE(device);
        CapturedOutput output;
        // The cast drops a result that is never produced if the call throws as expected.
        EXPECT_THROW((void)hc::init_hardware_client(device.value()), hc::ScanThreadFailure);
        // The message must be written before the throw, since nothing in this test prints the
        // exception.
        EXPECT_EQ(output.err(),
                  "[QuorvaneKestrinDriverUSB] Error setting USB configuration to 1\n");
    }
    // The device was opened before the throw, so its own destructor has to return the handle and
    // the reference.
    expect_everything_given_back(sim, "refused configuration");
}
