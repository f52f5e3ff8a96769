// The thin libusb layer, run through real libusb-1.0 against a Kestrin that
// umockdev emulates: the test's device answers the usbfs requests libusb
// makes, so discovery, the claim and interrupt exchanges take the production
// code path. Must run under umockdev-wrapper.

#include <gtest/gtest.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "capture.hpp"
#include "hardware_client/hardware_client.hpp"

namespace hc = quorvane::hardware_client;
using hc::Report;

namespace {

// One expected OUT report and the IN report that answers it (none: the bridge
// stays silent and the read times out).
struct ChatStep {
    Report out;
    std::optional<Report> reply;
};

struct FlyingUrb {
    UMockdevIoctlData* urb = nullptr;
    bool ready = false;
    bool discarded = false;
    std::optional<Report> reply;
};

// State shared between the test thread and umockdev's ioctl handler.
struct EmulatedKestrin {
    std::mutex mutex;
    std::deque<ChatStep> chat;
    std::optional<Report> pending_reply;
    std::vector<FlyingUrb> flying;
    std::vector<Report> unexpected_out;
    std::vector<unsigned> claimed;
    std::vector<unsigned> released;
    std::vector<int> configurations;
};

EmulatedKestrin emulated;

// Device: USB 2.0, vendor 0x0451, product 0x5F00, one configuration with one
// interface (HID class) holding interrupt endpoints 0x81 IN and 0x01 OUT.
constexpr const char* kDescriptors =
    "12010002000000405104005f0001010200"
    "01"
    "09022000010100803209040000020300000007058103400001070501034000"
    "01";

constexpr const char* kDevice =
    "P: /devices/usb1\n"
    "N: bus/usb/001/001\n"
    "E: SUBSYSTEM=usb\n"
    "E: DRIVER=usb\n"
    "E: BUSNUM=001\n"
    "E: DEVNUM=001\n"
    "E: DEVNAME=/dev/bus/usb/001/001\n"
    "E: DEVTYPE=usb_device\n"
    "A: bConfigurationValue=1\\n\n"
    "A: busnum=1\\n\n"
    "A: devnum=1\\n\n"
    "A: speed=12\\n\n";

void complete_with_value(UMockdevIoctlClient* client, std::size_t size,
                         std::vector<unsigned>* out) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* value = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
    unsigned v = 0;
    std::memcpy(&v, value->data, std::min(size, sizeof v));
    out->push_back(v);
    umockdev_ioctl_data_unref(value);
    umockdev_ioctl_client_complete(client, 0, 0);
}

gboolean submit_urb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* urb_data =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        urb_data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);

    FlyingUrb flying{urb_data, false, false, std::nullopt};
    if ((urb->endpoint & 0x80U) == 0) {
        Report out{};
        std::memcpy(
            out.data(), buffer->data,
            std::min<std::size_t>(out.size(), static_cast<std::size_t>(urb->buffer_length)));
        if (emulated.chat.empty() || emulated.chat.front().out != out) {
            emulated.unexpected_out.push_back(out);
            emulated.pending_reply.reset();
        } else {
            emulated.pending_reply = emulated.chat.front().reply;
            emulated.chat.pop_front();
        }
        flying.ready = true;
    } else if (emulated.pending_reply) {
        flying.reply = std::exchange(emulated.pending_reply, std::nullopt);
        flying.ready = true;
    }
    umockdev_ioctl_data_unref(buffer);
    emulated.flying.push_back(flying);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

gboolean reap_urb(UMockdevIoctlClient* client) {
    auto it = std::find_if(emulated.flying.begin(), emulated.flying.end(),
                           [](const FlyingUrb& f) { return f.ready || f.discarded; });
    if (it == emulated.flying.end()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
    }
    FlyingUrb done = *it;
    emulated.flying.erase(it);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(done.urb->data);
    if (done.discarded) {
        urb->status = -ENOENT;
        urb->actual_length = 0;
    } else {
        urb->status = 0;
        urb->actual_length = urb->buffer_length;
        if (done.reply) {
            // Same address space: libusb's buffer can be written directly.
            std::memcpy(urb->buffer, done.reply->data(),
                        std::min<std::size_t>(done.reply->size(),
                                              static_cast<std::size_t>(urb->buffer_length)));
        }
    }
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* urb_ptr = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(urb_ptr, 0, done.urb);
    umockdev_ioctl_data_unref(urb_ptr);
    umockdev_ioctl_data_unref(done.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

gboolean discard_urb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
    for (auto& f : emulated.flying) {
        if (f.urb->client_addr == address && !f.ready) {
            f.discarded = true;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return TRUE;
}

gboolean handle_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer) {
    std::lock_guard lock(emulated.mutex);
    switch (umockdev_ioctl_client_get_request(client)) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
            UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
            const guint32 value =
                USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(caps->data, &value, sizeof value);
            umockdev_ioctl_data_unref(caps);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_SETCONFIGURATION: {
            std::vector<unsigned> values;
            complete_with_value(client, sizeof(int), &values);
            emulated.configurations.push_back(static_cast<int>(values.front()));
            return TRUE;
        }
        case USBDEVFS_GETDRIVER:
            umockdev_ioctl_client_complete(client, -1, ENODATA);  // no kernel driver bound
            return TRUE;
        case USBDEVFS_CLAIMINTERFACE:
            complete_with_value(client, sizeof(unsigned), &emulated.claimed);
            return TRUE;
        case USBDEVFS_RELEASEINTERFACE:
            complete_with_value(client, sizeof(unsigned), &emulated.released);
            return TRUE;
        case USBDEVFS_SUBMITURB:
            return submit_urb(client);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return reap_urb(client);
        case USBDEVFS_DISCARDURB:
            return discard_urb(client);
        default:
            return FALSE;
    }
}

class UmockdevKestrin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* preload = std::getenv("LD_PRELOAD");
        ASSERT_TRUE(preload != nullptr && std::strstr(preload, "umockdev") != nullptr)
            << "run this test under umockdev-wrapper";
        testbed_ = umockdev_testbed_new();
        handler_ = umockdev_ioctl_base_new();
        g_signal_connect_data(handler_, "handle-ioctl", reinterpret_cast<GCallback>(handle_ioctl),
                              nullptr, nullptr, G_CONNECT_AFTER);
        ASSERT_TRUE(
            umockdev_testbed_attach_ioctl(testbed_, "/dev/bus/usb/001/001", handler_, nullptr));
        const std::string device = std::string(kDevice) + "H: descriptors=" + kDescriptors + "\n";
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, device.c_str(), nullptr));
    }

    static void TearDownTestSuite() {
        g_clear_object(&handler_);
        g_clear_object(&testbed_);
    }

    void SetUp() override {
        std::lock_guard lock(emulated.mutex);
        emulated.chat.clear();
        emulated.pending_reply.reset();
        emulated.unexpected_out.clear();
        emulated.claimed.clear();
        emulated.released.clear();
        emulated.configurations.clear();
    }

    static void script(std::vector<ChatStep> steps) {
        std::lock_guard lock(emulated.mutex);
        emulated.chat.assign(steps.begin(), steps.end());
    }

    static void expect_script_done() {
        std::lock_guard lock(emulated.mutex);
        EXPECT_TRUE(emulated.chat.empty());
        EXPECT_TRUE(emulated.unexpected_out.empty());
    }

    static inline UMockdevTestbed* testbed_ = nullptr;
    static inline UMockdevIoctlBase* handler_ = nullptr;
};

TEST_F(UmockdevKestrin, DiscoveryAndSetUpClaimAndReleaseTheInterface) {
    {
        auto device = hc::open_device(false);
        ASSERT_TRUE(device) << hc::to_name(device.error());
        EXPECT_EQ(device.value().read_endpoint.address, 0x81);
        EXPECT_EQ(device.value().write_endpoint.address, 0x01);

        hc::test::CapturedOutput output;
        auto client = hc::init_hardware_client(device.value());
        ASSERT_TRUE(client) << hc::to_name(client.error()) << output.err();
        EXPECT_EQ(output.out() + output.err(), "");
        std::lock_guard lock(emulated.mutex);
        EXPECT_EQ(emulated.configurations, std::vector<int>{1});
        EXPECT_EQ(emulated.claimed, std::vector<unsigned>{0});
        EXPECT_TRUE(emulated.released.empty());
    }
    std::lock_guard lock(emulated.mutex);
    EXPECT_EQ(emulated.released, std::vector<unsigned>{0});
}

TEST_F(UmockdevKestrin, ExchangesRunThroughInterruptTransfers) {
    auto device = hc::open_device(false);
    ASSERT_TRUE(device);
    auto client = hc::init_hardware_client(device.value());
    ASSERT_TRUE(client);
    auto& driver = *client.value().driver;

    script({{Report{0x1B, 0x00}, Report{0x9B, 0x00}},
            {Report{0x14, 0x80, 0x00, 0x02, 0x00, 0x6F}, Report{0x94, 0x00}},
            {Report{0x15, 0x80, 0x04, 0x81, 0x02}, Report{0x95, 0x00, 0x26, 0xF7}},
            {Report{0x14, 0x40, 0x88, 0x01, 0x88}, Report{0x94, 0x01}}});
    hc::test::CapturedOutput output;
    EXPECT_TRUE(hc::set_bus_speed(driver));
    EXPECT_TRUE(hc::configure_adc(driver));
    const auto volts = hc::read_bus_voltage(driver);
    ASSERT_TRUE(volts);
    EXPECT_EQ(volts.value(), 4.9875);
    const auto refused = hc::i2c_write_byte(driver, 0x20, 0x88, 0x88);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), hc::UsbWriteError::I2CWriteError);
    EXPECT_EQ(output.err(), "Result buffer did not have a success flag at index 1\n");
    expect_script_done();
}

TEST_F(UmockdevKestrin, SilentBridgeTimesOutTheRead) {
    auto device = hc::open_device(false);
    ASSERT_TRUE(device);
    auto client = hc::init_hardware_client(device.value());
    ASSERT_TRUE(client);

    script({{Report{0x15, 0x80, 0x03, 0x81, 0x02}, std::nullopt}});
    hc::test::CapturedOutput output;
    const auto reading = hc::read_shunt_sample(*client.value().driver);
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error(), hc::UsbReadError::ADCReadError);
    EXPECT_EQ(output.err(),
              "USB Interrupt Read Error: Operation timed out\n"
              "Error during USB Read Interrupt: InterruptReadError\n"
              "Interrupt read failed: InterruptReadError\n"
              "Error reading from I2C: ()\n"
              "Error reading from ADC register: I2CReadError\n");
    expect_script_done();
}

}  // namespace
