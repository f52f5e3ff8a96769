/*
 * Checks the USB layer beneath the scan: I2C reads and writes, raw interrupt transfers, the bus
 * speed command and the error names. Each protocol case opens its own simulated device, issues a
 * command directly, and compares the returned error, the recorded reports and the printed text.
 * Opening the device performs no exchange, so a fault at exchange 1 hits the command under test.
 * Errors pass upwards through several layers, each of which may replace the code and print its own
 * line, so the expected text also records the path taken.
 */
#include <gtest/gtest.h>

#include <vector>

#include "capture.hpp"
#include "simulated_fixture.hpp"

namespace hc = quorvane::hardware_client;
using hc::UsbReadError;
using hc::UsbWriteError;
using hc::simulated::ExchangeFault;
using Kind = hc::simulated::ExchangeFault::Kind;
using hc::test::CapturedOutput;
using hc::test::open_simulated;
using hc::test::with_fault;

// Accepted writes have an address from 1 to 127, a length from 1 to 60 and as many data bytes as
// the length says. Anything else must be refused without touching the device.
TEST(I2cWrite, AddressAndLengthBoundsAreCheckedBeforeAnythingIsSent) {
    const std::vector<std::uint8_t> sixty(60, 0xAB);
    const std::vector<std::uint8_t> sixty_one(61, 0xAB);
    // When refused is empty, the command must go out. The limits are tested from both sides: 127
    // and 128 for the address, 60 and 61 for the length. Four header bytes and 60 data bytes add
    // up to 64.
    const struct {
        const char* name;
        std::uint8_t address;
        std::size_t count;
        std::vector<std::uint8_t> data;
        bool sent;
        std::optional<UsbWriteError> refused;
    } cases[] = {
        {"address 0", 0, 1, {1}, false, UsbWriteError::BadI2CWriteAddress},
        {"address 128", 128, 1, {1}, false, UsbWriteError::BadI2CWriteAddress},
        {"address 255", 255, 1, {1}, false, UsbWriteError::BadI2CWriteAddress},
        {"count 0", 0x20, 0, {}, false, UsbWriteError::BadI2CWriteLength},
        {"61 bytes", 0x20, 61, sixty_one, false, UsbWriteError::BadI2CWriteLength},
        {"count differs from data", 0x20, 2, {1}, false, UsbWriteError::BadI2CWriteLength},
        {"address 127", 127, 1, {1}, true, std::nullopt},
        {"60 bytes", 0x40, 60, sixty, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto k = open_simulated();
        CapturedOutput output;
        const auto result = hc::i2c_write_command(k->driver(), c.address, 0x05, c.count, c.data);
        const auto reports = k->sim().out_reports();
        ASSERT_EQ(reports.size(), c.sent ? 1U : 0U) << c.name;
        // A refusal is silent: the caller gets the error value and nothing is printed.
        if (c.refused) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), *c.refused) << c.name;
            EXPECT_EQ(output.err(), "") << c.name;
        } else {
            // For accepted writes only the outgoing report is examined. Whether the device
            // answered is not part of this test, so the result is left alone.
            const auto& r = reports[0];
            EXPECT_EQ(r[0], 0x14) << c.name;
            // The 7-bit address moves up one bit, so 127 becomes 0xFE. Address 128 would shift to
            // 0x100 and lose its only set bit in the byte, leaving 0.
            EXPECT_EQ(r[1], static_cast<std::uint8_t>(c.address << 1U)) << c.name;
            EXPECT_EQ(r[2], 0x05) << c.name;
            EXPECT_EQ(r[3], c.count) << c.name;
            // The data starts after the four header bytes. This form of std::equal takes its
            // length from c.data, so whatever follows the data in the report is not compared.
            EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), r.begin() + 4)) << c.name;
        }
    }
}

// Reads allow one byte more than writes, 61 instead of 60, and the same addresses from 1 to 127.
TEST(I2cRead, AddressAndCountBounds) {
    const struct {
        const char* name;
        std::uint8_t address;
        std::size_t count;
        // Sent and refused are separate because a valid request can still fail: address 127 passes
        // the checks and goes out, then ends in I2CReadError.
        bool sent;
        std::optional<UsbReadError> refused;
    } cases[] = {
        {"address 0", 0, 2, false, UsbReadError::BadAddressStart},
        {"address 128", 128, 2, false, UsbReadError::BadAddressStart},
        {"count 0", 0x40, 0, false, UsbReadError::BadNumBytes},
        {"count 62", 0x40, 62, false, UsbReadError::BadNumBytes},
        {"address 127", 127, 2, true, UsbReadError::I2CReadError},  // nothing answers there
        {"count 61", 0x40, 61, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto k = open_simulated();
        CapturedOutput output;
        const auto result = hc::i2c_read_command(k->driver(), c.address, 0x04, c.count);
        const auto reports = k->sim().out_reports();
        ASSERT_EQ(reports.size(), c.sent ? 1U : 0U) << c.name;
        // Holds for each case, including the read that was sent and failed, so a failed I2C status
        // on a read is reported only through the return value.
        EXPECT_EQ(output.err(), "") << c.name;
        if (c.refused) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), *c.refused) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result.value().size(), c.count);
            // Bus register 9975 = 0x26F7, most significant byte first.
            EXPECT_EQ(result.value()[0], 0x26);
            EXPECT_EQ(result.value()[1], 0xF7);
            // The count is written out as 61 because that is the only case that succeeds. Address
            // 0x40 appears as 0x80 for selecting the register and as 0x81 for reading.
            const hc::Report expected{0x15, 0x80, 0x04, 0x81, 61};
            EXPECT_EQ(reports[0], expected);
        }
    }
}

// Shows how each kind of device failure is translated on its way up. An I2C command always ends in
// I2CWriteError or I2CReadError here, and the cause survives only in the printed lines.
TEST(Transceive, DeviceFailuresGiveTheirErrorsAndLines) {
    // A bad status prints a line for a write but none for a read. The type byte 148 is 0x94, the
    // write request 0x14 with its top bit set, which is why a read must reject it. A write timeout
    // becomes UnknownWriteError on the way up, whereas NotFound has its own code,
    // WriteEndpointNotFound.
    const struct {
        const char* name;
        ExchangeFault fault;
        bool write;  // an I2C write, else an I2C read
        // Held as an int because the two error enums are different types. The write flag tells
        // which of them the number belongs to.
        int error;   // UsbWriteError or UsbReadError
        const char* err;
    } cases[] = {
        {"write status 1",
         {Kind::BadStatus, 1},
         true,
         static_cast<int>(UsbWriteError::I2CWriteError),
         "Result buffer did not have a success flag at index 1\n"},
        {"read status 1",
         {Kind::BadStatus, 1},
         false,
         static_cast<int>(UsbReadError::I2CReadError),
         ""},
        {"read answered as a write",
         {Kind::WrongResponse, 1},
         false,
         static_cast<int>(UsbReadError::I2CReadError),
         "Error: Unexpected response type byte in interrupt read response: 148\n"
         "Error reading from I2C: ()\n"},
        {"write timeout",
         {Kind::WriteError, 1, hc::kUsbErrorTimeout},
         true,
         static_cast<int>(UsbWriteError::I2CWriteError),
         "Error writing to interrupt write endpoint: Timeout\n"
         "Error during USB write interrupt: UnknownWriteError\n"
         "Interrupt write failed: UnknownWriteError\n"
         "Error writing to I2C ()\n"},
        {"write endpoint not found",
         {Kind::WriteError, 1, hc::kUsbErrorNotFound},
         true,
         static_cast<int>(UsbWriteError::I2CWriteError),
         "Error writing to interrupt write endpoint: NotFound\n"
         "Error during USB write interrupt: WriteEndpointNotFound\n"
         "Interrupt write failed: WriteEndpointNotFound\n"
         "Error writing to I2C ()\n"},
        {"read timeout",
         {Kind::ReadError, 1, hc::kUsbErrorTimeout},
         false,
         static_cast<int>(UsbReadError::I2CReadError),
         "USB Interrupt Read Error: Operation timed out\n"
         "Error during USB Read Interrupt: InterruptReadError\n"
         "Interrupt read failed: InterruptReadError\n"
         "Error reading from I2C: ()\n"},
    };
    for (const auto& c : cases) {
        // The fault sits at exchange 1, the single command issued below.
        auto k = open_simulated(with_fault(c.fault));
        CapturedOutput output;
        if (c.write) {
            // The same write a scan makes to connect f0/b0: address 0x20 with 0x80 as both
            // register and data.
            const auto result = hc::i2c_write_byte(k->driver(), 0x20, 0x80, 0x80);
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(static_cast<int>(result.error()), c.error) << c.name;
        } else {
            const auto result = hc::i2c_read_command(k->driver(), 0x40, 0x03, 2);
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(static_cast<int>(result.error()), c.error) << c.name;
        }
        // The full text is compared, so an added, missing or reordered line from any layer fails
        // the case.
        EXPECT_EQ(output.err(), c.err) << c.name;
        EXPECT_EQ(output.out(), "") << c.name;
    }
}

// A response that breaks off after one byte is not treated as an error. The missing status reads
// as 0, which means success, and the missing data as zeros where the register would have given
// 0x26 and 0xF7. A caller cannot tell this from a real reading of zero.
TEST(Transceive, ShortReadCountsAsSuccessWithZeros) {
    auto k = open_simulated(with_fault({Kind::ShortRead, 1, 0, 1}));
    const auto result = hc::i2c_read_command(k->driver(), 0x40, 0x04, 2);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), (std::vector<std::uint8_t>{0, 0}));
}

// A write that transfers too few bytes is not turned into a UsbWriteError. It leaves as a
// ScanThreadFailure, so callers that only look at the Result will not see it. The message must
// exist, but its wording is not fixed here.
TEST(Transceive, ShortWriteIsAnUnexpectedFailure) {
    auto k = open_simulated(with_fault({Kind::ShortWrite, 1, 0, 63}));
    CapturedOutput output;
    EXPECT_THROW((void)hc::i2c_write_byte(k->driver(), 0x20, 0x80, 0x80), hc::ScanThreadFailure);
    EXPECT_NE(output.err(), "");
}

// Calls the transfer functions directly on the device, below the I2C commands, so each failure
// prints just one line.
TEST(InterruptTransfers, DirectionChecks) {
    auto k = open_simulated();
    CapturedOutput output;
    auto& device = *k->device;
    hc::Report report{};
    // The endpoints are swapped on purpose. The role stored in the endpoint is checked first,
    // which gives an error of its own for each direction.
    const auto wrong_write = hc::interrupt_write(device, device.read_endpoint, report, false);
    ASSERT_FALSE(wrong_write);
    EXPECT_EQ(wrong_write.error(), UsbWriteError::WrongEndpointDirection);
    const auto wrong_read = hc::interrupt_read(device, device.write_endpoint, report, false);
    ASSERT_FALSE(wrong_read);
    EXPECT_EQ(wrong_read.error(), UsbReadError::WrongEndpointDirection);
    // An OUT role whose address says IN never reaches the device.
    const hc::UsbEndpoint mislabelled{hc::UsbDirection::Out, hc::UsbTransferType::Interrupt, 0x81};
    const auto invalid = hc::interrupt_write(device, mislabelled, report, false);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), UsbWriteError::UnknownWriteError);
    EXPECT_EQ(output.err(),
              "Error: Incorrect USB write endpoint direction\n"
              "Error: Incorrect USB read endpoint direction\n"
              "Error writing to interrupt write endpoint: InvalidParam\n");
    // None of the three calls may have reached the simulated device.
    EXPECT_TRUE(k->sim().out_reports().empty());
}

// Separates a refusal by the device from a failed transfer. The refusal is only returned unless
// verbose is set, because a scan can go on without it, while a failed transfer prints its lines in
// either mode.
TEST(BusSpeed, SendsSpeedByteAndReportsRefusalOnlyWhenVerbose) {
    {
        auto k = open_simulated();
        ASSERT_TRUE(hc::set_bus_speed(k->driver()));
        const hc::Report expected{0x1B, 0x00};
        // Uses at() so that a missing report raises an exception instead of reading beyond the end
        // of the vector.
        EXPECT_EQ(k->sim().out_reports().at(0), expected);
    }
    {
        hc::simulated::SimulatedKestrinOptions refused;
        refused.refuse_bus_speed = true;
        auto quiet = open_simulated(refused);
        CapturedOutput output;
        const auto result = hc::set_bus_speed(quiet->driver());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), hc::ConfigureError::SetBusSpeedError);
        EXPECT_EQ(output.out() + output.err(), "");
    }
    {
        // A timeout instead of a refusal: the request goes out, but no answer can be read.
        auto failed = open_simulated(with_fault({Kind::ReadError, 1, hc::kUsbErrorTimeout}));
        CapturedOutput output;
        EXPECT_FALSE(hc::set_bus_speed(failed->driver()));
        EXPECT_EQ(output.err(),
                  "USB Interrupt Read Error: Operation timed out\n"
                  "Error during USB Read Interrupt: InterruptReadError\n"
                  "Interrupt read failed: InterruptReadError\n");
    }
    {
        hc::simulated::SimulatedKestrinOptions refused;
        refused.refuse_bus_speed = true;
        // The capture begins after opening, since a verbose device may also print while it is
        // being opened.
        auto verbose = open_simulated(refused, true);
        CapturedOutput output;
        EXPECT_FALSE(hc::set_bus_speed(verbose->driver()));
        EXPECT_NE(output.out().find("Setting I2C bus speed (Speed100KHz) byte to 0\n"),
                  std::string::npos);
        // The expected response type 155 is 0x9B, the request byte 0x1B with its top bit set. It
        // matches here even though the speed is refused, so the refusal has to come from the
        // status byte that follows.
        EXPECT_NE(output.out().find("First byte in response matches (SetBusSpeedResponse == 155) "
                                    "(i.e. response is valid for request type).\n"),
                  std::string::npos);
        // A flag of 0 means the speed was accepted, so the 1 shown here is the refusal.
        EXPECT_NE(output.out().find("Set I2C bus speed result flag byte: 1\n"), std::string::npos);
        EXPECT_EQ(
            output.err(),
            "Error: Status byte not equal to 0 in response from device after setting speed!\n");
    }
}

// Spot checks of the mapping from libusb's negative codes, including -99, which lies far from the
// others. BadDescriptor is named directly because none of the codes tested here leads to it.
TEST(ErrorNames, UsbErrorsMapFromLibusbCodes) {
    EXPECT_EQ(hc::to_name(hc::usb_error_from_code(-7)), "Timeout");
    EXPECT_EQ(hc::usb_error_text(hc::usb_error_from_code(-3)),
              "Access denied (insufficient permissions)");
    EXPECT_EQ(hc::to_name(hc::usb_error_from_code(-12)), "NotSupported");
    EXPECT_EQ(hc::to_name(hc::usb_error_from_code(-99)), "Other");
    EXPECT_EQ(hc::usb_error_text(hc::UsbError::BadDescriptor), "Malformed descriptor");
    EXPECT_EQ(hc::scan_error_text(hc::ScanError::AccessDenied), "Scan failed: USB access denied");
    EXPECT_EQ(hc::to_name(hc::ScanError::MultipleDevicesFound), "MultipleDevicesFound");
}

// Fixes each name and text letter by letter, because the printed messages in the other tests are
// built from them.
TEST(ErrorNames, EveryKindHasItsNameAndText) {
    // Codes outside libusb's set must fall back to Other instead of failing. This covers -13,
    // which lies just past the last consecutive code, as well as 0 and the positive value 1.
    const struct {
        int code;
        const char* name;
        const char* text;
    } usb[] = {
        {-1, "Io", "Input/Output Error"},
        {-2, "InvalidParam", "Invalid parameter"},
        {-3, "Access", "Access denied (insufficient permissions)"},
        {-4, "NoDevice", "No such device (it may have been disconnected)"},
        {-5, "NotFound", "Entity not found"},
        {-6, "Busy", "Resource busy"},
        {-7, "Timeout", "Operation timed out"},
        {-8, "Overflow", "Overflow"},
        {-9, "Pipe", "Pipe error"},
        {-10, "Interrupted", "System call interrupted (perhaps due to signal)"},
        {-11, "NoMem", "Insufficient memory"},
        {-12, "NotSupported", "Operation not supported or unimplemented on this platform"},
        {-13, "Other", "Other error"},
        {0, "Other", "Other error"},
        {1, "Other", "Other error"},
    };
    for (const auto& c : usb) {
        EXPECT_EQ(hc::to_name(hc::usb_error_from_code(c.code)), c.name) << c.code;
        EXPECT_EQ(hc::usb_error_text(hc::usb_error_from_code(c.code)), c.text) << c.code;
    }

    // The position in the array is the numeric value of the enumerator, starting at 0. Inserting
    // or reordering a ScanError therefore needs the same change here, and one added at the end is
    // not tested until it gets a row.
    const std::pair<const char*, const char*> scan[] = {
        {"USBDriverInitError", "Scan failed: Failed to initialize USB driver"},
        {"UnknownExchangeReportsError", "Scan failed: Unknown exchange reports error"},
        {"ExportEEPROMFailure", "Scan failed: EEPROM export failure"},
        {"USBDriverNotInitialized", "Scan failed: USB driver not initialized"},
        {"USBDriverAlreadyInitialized", "Scan failed: USB driver already initialized"},
        {"DeviceNotFound", "Scan failed: USB Device not found"},
        {"FailedToConnectElectrodePairsError", "Scan failed: Failed to connect electrode pairs"},
        {"FailedToReadVoltageError", "Scan failed: Failed to read voltage"},
        {"FailedToInitializeADCDevice", "Scan failed: Failed to initialize ADC device"},
        {"SerializationError", "Scan failed: Serialization error"},
        {"ThreadFailure", "Scan failed: Thread failure"},
        {"AccessDenied", "Scan failed: USB access denied"},
        {"PlatformNotSupported", "Scan failed: Platform not supported"},
        {"MultipleDevicesFound", "Scan failed: Multiple devices found"},
    };
    // std::size keeps the loop in step with the table, so a new row is picked up without changing
    // a count.
    for (std::size_t code = 0; code < std::size(scan); ++code) {
        const auto error = static_cast<hc::ScanError>(code);
        EXPECT_EQ(hc::to_name(error), scan[code].first) << code;
        EXPECT_EQ(hc::scan_error_text(error), scan[code].second) << code;
    }

    // This table and the three after it follow the same rule: the index is cast to the enum, so
    // the order of the strings must match the order of the enumerators.
    const char* writes[] = {
        "WrongEndpointDirection", "UnknownWriteError",    "WriteEndpointNotFound",
        "BadEEPROMWriteAddress",  "BadEEPROMWriteLength", "BadEEPROMWriteOverflow",
        "EEPROMWriteError",       "ByteLengthMismatch",   "BadI2CWriteAddress",
        "BadI2CWriteLength",      "I2CWriteError"};
    for (std::size_t code = 0; code < std::size(writes); ++code) {
        EXPECT_EQ(hc::to_name(static_cast<UsbWriteError>(code)), writes[code]) << code;
    }
    // Read errors have their own numbering. WrongEndpointDirection is 5 here but 0 among the write
    // errors, so a bare number has no meaning without its enum.
    const char* reads[] = {"BadAddressStart",
                           "BadNumBytes",
                           "AddressPlusBytesEqualsOverflow",
                           "UnexpectedInterruptResponseByte",
                           "InterruptReadError",
                           "WrongEndpointDirection",
                           "EepromReadError",
                           "I2CReadError",
                           "ADCReadError"};
    for (std::size_t code = 0; code < std::size(reads); ++code) {
        EXPECT_EQ(hc::to_name(static_cast<UsbReadError>(code)), reads[code]) << code;
    }
    const char* devices[] = {"DeviceNotFound", "OpenDeviceHandleError", "ListDevicesError"};
    for (std::size_t code = 0; code < std::size(devices); ++code) {
        EXPECT_EQ(hc::to_name(static_cast<hc::DeviceError>(code)), devices[code]) << code;
    }
    const char* connections[] = {"BadFrontElectrodeIndex", "BadBackElectrodeIndex",
                                 "ChangeConnectedError"};
    for (std::size_t code = 0; code < std::size(connections); ++code) {
        EXPECT_EQ(hc::to_name(static_cast<hc::ElectrodeConnectionError>(code)), connections[code])
            << code;
    }
    // Response types carry protocol values, 155 for SetBusSpeedResponse for example, instead of
    // counting up from 0. They are therefore checked by name and not by casting an index.
    EXPECT_EQ(hc::to_name(hc::ResponseType::VersionResponse), "VersionResponse");
    EXPECT_EQ(hc::to_name(hc::ResponseType::SetBusSpeedResponse), "SetBusSpeedResponse");
    EXPECT_EQ(hc::to_name(hc::ResponseType::RunTestProgramResponse), "RunTestProgramResponse");
}
