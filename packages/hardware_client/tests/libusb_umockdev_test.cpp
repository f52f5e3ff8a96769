// The thin libusb layer, run through real libusb-1.0 against a Kestrin that
// umockdev emulates: the test's device answers the usbfs requests libusb
// makes, so discovery, the claim, interrupt exchanges and whole scans take the
// production code path. As on a Linux machine, the HID driver is bound to the
// device's interface until it is detached, and the kernel answers "busy" to a
// configuration or claim request meanwhile. Must run under umockdev-wrapper.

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
#include <string>
#include <vector>

#include "capture.hpp"
#include "hardware_client/hardware_client.hpp"

namespace hc = quorvane::hardware_client;
using hc::Report;

namespace {

// One expected OUT report and the IN report that answers it (none: the bridge
// stays silent and the read times out).
struct ChatStep {
    // Compared as a whole with what arrives, so bytes left out of a test's braces must be sent as
    // zero.
    Report out;
    std::optional<Report> reply;
};

// One transfer between its submission and the reap that hands it back. It can be reaped once
// `ready` or `discarded` is set; until then it stays in the queue, which is how a read waits for
// an answer.
struct FlyingUrb {
    // Holds the reference taken in submit_urb, which reap_urb gives up once the transfer has been
    // returned.
    UMockdevIoctlData* urb = nullptr;
    bool ready = false;
    bool discarded = false;
    std::optional<Report> reply;
    std::size_t reply_length = 64;  // fewer: a short answer
    bool overflow = false;          // the device sent more than was asked for
};

// How the emulated bridge answers when no script is given: as a healthy
// Kestrin does, with the bus voltage at 4.9875 V and every shunt reading 1234.
// The shunt reading numbered `short_at` (from 1) comes as a one-byte answer,
// the one numbered `overlong_at` longer than the 64 bytes asked for.
struct AutoAnswers {
    // Consulted when the script is empty, so a step still waiting in `chat` takes precedence over
    // these answers.
    bool on = false;
    // Incremented before it is compared, so the first reading is number 1 and a `short_at` or
    // `overlong_at` of 0 never matches.
    int shunt_reads = 0;
    int short_at = 0;
    int overlong_at = 0;
};

// State shared between the test thread and umockdev's ioctl handler.
struct EmulatedKestrin {
    // handle_ioctl holds this for the whole of a request, so the helpers it calls must not lock it
    // again. Tests take it before they touch the fields below.
    std::mutex mutex;
    std::deque<ChatStep> chat;
    // A single slot: an OUT report fills or empties it, and the next IN transfer takes what is
    // there.
    std::optional<Report> pending_reply;
    std::vector<FlyingUrb> flying;
    // Reports that did not match the script. The transfer itself still succeeds, so a mismatch
    // shows up when expect_script_done looks here.
    std::vector<Report> unexpected_out;
    std::vector<unsigned> claimed;
    std::vector<unsigned> released;
    std::vector<int> configurations;
    AutoAnswers auto_answers;
    // Cleared by a detach request and set again by SetUp; releasing the interface does not bind
    // the driver again.
    bool driver_bound = true;
    // Set-up requests in the order they reached the kernel.
    std::vector<std::string> requests;
    // The answer the next IN transfer takes, when answering automatically.
    std::size_t pending_length = 64;
    // Like `pending_length`, put back to its normal value by each OUT report, so an odd answer
    // affects one exchange.
    bool pending_overflow = false;
};

// Global because the handler is connected with null user data and the emulated device outlives a
// single test. SetUp resets the state between cases.
EmulatedKestrin emulated;

// Device: USB 2.0, vendor 0x0451, product 0x5F00, one configuration with one
// interface (HID class) holding interrupt endpoints 0x81 IN and 0x01 OUT.
constexpr const char* kDescriptors =
    "12010002000000405104005f0001010200"
    "01"
    "09022000010100803209040000020300000007058103400001070501034000"
    "01";

// The doubled backslash leaves a literal \n inside an attribute's value, which umockdev turns into
// the newline sysfs would show, while the real newline ends the record. The descriptors are
// appended as one more line in SetUpTestSuite.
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

// Answers a request whose argument points to one integer: fetches the integer, appends it to `out`
// and reports success. The caller must hold the emulation's mutex when `out` is one of its lists.
void complete_with_value(UMockdevIoctlClient* client, std::size_t size,
                         std::vector<unsigned>* out) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // The argument holds a pointer, so it has to be followed to get at the value itself.
    UMockdevIoctlData* value = umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
    unsigned v = 0;
    std::memcpy(&v, value->data, std::min(size, sizeof v));
    out->push_back(v);
    umockdev_ioctl_data_unref(value);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Builds a reply with byte 1 left at zero, which the client takes as success. A request 0x15
// becomes response 0x95, with the register value in bytes 2 and 3, high byte first. It may also
// change the pending length or overflow mark, so submit_urb has to reset those before calling.
Report automatic_answer(const Report& out) {
    Report in{};
    in[0] = static_cast<std::uint8_t>(out[0] | 0x80U);  // the request's response code
    if (out[0] == 0x15) {  // I2C read: the converter's bus or shunt register
        auto& answers = emulated.auto_answers;
        // Register 0x04 yields 0x26F7, or 9975, which the client reports as 4.9875 V. Other
        // registers are answered as a shunt reading of 0x04D2, or 1234.
        if (out[2] == 0x04) {
            in[2] = 0x26;
            in[3] = 0xF7;
        } else {
            in[2] = 0x04;
            in[3] = 0xD2;
            const int n = ++answers.shunt_reads;
            if (n == answers.short_at)
                emulated.pending_length = 1;
            if (n == answers.overlong_at)
                emulated.pending_overflow = true;
        }
    }
    return in;
}

// Queues a transfer and decides its outcome, but leaves the result for reap_urb to deliver. An OUT
// report selects the reply and the following IN transfer collects it, so the two must arrive in
// that order.
gboolean submit_urb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* urb_data =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        urb_data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);

    // Takes over the reference to `urb_data`, which is why the end of this function releases the
    // buffer alone.
    FlyingUrb flying{urb_data, false, false, std::nullopt};
    // The top bit of an endpoint address gives the direction: 0x01 is OUT, 0x81 is IN.
    if ((urb->endpoint & 0x80U) == 0) {
        Report out{};
        // Bounded by both sizes, and a shorter transfer leaves the rest of the report zero.
        std::memcpy(
            out.data(), buffer->data,
            std::min<std::size_t>(out.size(), static_cast<std::size_t>(urb->buffer_length)));
        emulated.pending_length = 64;
        emulated.pending_overflow = false;
        if (emulated.chat.empty() && emulated.auto_answers.on) {
            emulated.pending_reply = automatic_answer(out);
        } else if (emulated.chat.empty() || emulated.chat.front().out != out) {
            // The expected step stays at the front of the script and the old reply is dropped. The
            // read that follows finds nothing and times out, and expect_script_done then sees both
            // the stray report and the unfinished step.
            emulated.unexpected_out.push_back(out);
            emulated.pending_reply.reset();
        } else {
            // May be empty for a scripted silence, in which case the next IN transfer is queued
            // without becoming ready.
            emulated.pending_reply = emulated.chat.front().reply;
            emulated.chat.pop_front();
        }
        flying.ready = true;
    } else if (emulated.pending_reply) {
        // Emptying the slot makes a reply usable once; a second read without a new OUT report
        // would wait until it is discarded.
        flying.reply = std::exchange(emulated.pending_reply, std::nullopt);
        flying.reply_length = emulated.pending_length;
        flying.overflow = emulated.pending_overflow;
        flying.ready = true;
    }
    umockdev_ioctl_data_unref(buffer);
    emulated.flying.push_back(flying);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

// Returns the earliest submitted transfer that is finished, passing over reads still waiting. The
// blocking and the non-blocking request both end up here, and both get EAGAIN when nothing is
// finished.
gboolean reap_urb(UMockdevIoctlClient* client) {
    auto it = std::find_if(emulated.flying.begin(), emulated.flying.end(),
                           [](const FlyingUrb& f) { return f.ready || f.discarded; });
    if (it == emulated.flying.end()) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
        return TRUE;
    }
    // Copied first, because erasing the element invalidates the iterator.
    FlyingUrb done = *it;
    emulated.flying.erase(it);
    auto* urb = reinterpret_cast<usbdevfs_urb*>(done.urb->data);
    if (done.discarded) {
        // The status the kernel gives a cancelled transfer. libusb cancels a transfer whose time
        // has run out, so this is the last step of a read timeout.
        urb->status = -ENOENT;
        urb->actual_length = 0;
    } else if (done.overflow) {
        // libusb turns this status into its overflow error, so the read fails even though the
        // length says the buffer was filled.
        urb->status = -EOVERFLOW;
        urb->actual_length = urb->buffer_length;
    } else {
        urb->status = 0;
        // Stands for an OUT transfer, which counts as fully sent; a reply replaces it with the
        // number of bytes delivered.
        urb->actual_length = urb->buffer_length;
        if (done.reply) {
            // With a reply length of 1 and a 64-byte buffer, one byte is copied and the other 63
            // in libusb's buffer are left alone.
            const auto length = std::min<std::size_t>(done.reply_length,
                                                      static_cast<std::size_t>(urb->buffer_length));
            urb->actual_length = static_cast<int>(length);
            // Same address space: libusb's buffer can be written directly.
            std::memcpy(urb->buffer, done.reply->data(), length);
        }
    }
    // The request's argument is the place where libusb expects the address of the finished urb, by
    // which it finds its own transfer again.
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    UMockdevIoctlData* urb_ptr = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(urb_ptr, 0, done.urb);
    umockdev_ioctl_data_unref(urb_ptr);
    // Balances the reference kept since submission, after the urb's pointer has been stored in the
    // answer.
    umockdev_ioctl_data_unref(done.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
}

// Marks a waiting transfer as cancelled without removing it; libusb still has to reap it to learn
// the outcome.
gboolean discard_urb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Here the argument is the urb's own address, so it is compared as a number and not followed.
    const auto address = reinterpret_cast<gulong>(*reinterpret_cast<void**>(arg->data));
    for (auto& f : emulated.flying) {
        // A transfer that has already finished cannot be cancelled. It falls through to EINVAL and
        // is reaped with its normal result.
        if (f.urb->client_addr == address && !f.ready) {
            f.discarded = true;
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
    }
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return TRUE;
}

// Entry point for the ioctls made on the device node. A request handled here is completed exactly
// once and returns TRUE; FALSE tells umockdev that it was not handled.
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
            // Refused attempts are logged as well, so a client that sets the configuration before
            // detaching the driver fails the exact comparison of `requests`.
            if (emulated.driver_bound) {
                emulated.requests.push_back("set configuration: busy");
                umockdev_ioctl_client_complete(client, -1, EBUSY);
                return TRUE;
            }
            // A temporary list, because the helper appends unsigned values and `configurations`
            // holds ints.
            std::vector<unsigned> values;
            complete_with_value(client, sizeof(int), &values);
            emulated.configurations.push_back(static_cast<int>(values.front()));
            emulated.requests.push_back("set configuration " + std::to_string(values.front()));
            return TRUE;
        }
        case USBDEVFS_GETDRIVER: {
            // ENODATA is the kernel's answer when no driver is bound, and libusb reads it as an
            // inactive kernel driver.
            if (!emulated.driver_bound) {
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            }
            UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
            UMockdevIoctlData* data =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
            auto* query = reinterpret_cast<usbdevfs_getdriver*>(data->data);
            std::strcpy(query->driver, "usbhid");
            umockdev_ioctl_data_unref(data);
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        // A wrapper that carries another request code for one interface. Detaching is the one code
        // emulated; binding the driver again, for example, is reported as not handled.
        case USBDEVFS_IOCTL: {
            UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
            UMockdevIoctlData* data =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
            // Read out before the reference is dropped, since the data may not outlive it.
            const int code = reinterpret_cast<usbdevfs_ioctl*>(data->data)->ioctl_code;
            umockdev_ioctl_data_unref(data);
            if (code != static_cast<int>(USBDEVFS_DISCONNECT))
                return FALSE;
            if (!emulated.driver_bound) {
                umockdev_ioctl_client_complete(client, -1, ENODATA);
                return TRUE;
            }
            emulated.driver_bound = false;
            emulated.requests.push_back("detach kernel driver");
            umockdev_ioctl_client_complete(client, 0, 0);
            return TRUE;
        }
        case USBDEVFS_CLAIMINTERFACE:
            if (emulated.driver_bound) {
                emulated.requests.push_back("claim: busy");
                umockdev_ioctl_client_complete(client, -1, EBUSY);
                return TRUE;
            }
            // Must come before the log entry, which takes the interface number from the end of
            // `claimed`.
            complete_with_value(client, sizeof(unsigned), &emulated.claimed);
            emulated.requests.push_back("claim " + std::to_string(emulated.claimed.back()));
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

// Keeps one emulated device for the whole suite and gives each test fresh state. Tests usually
// open the device, set up a client, then load a script or switch on the automatic answers.
class UmockdevKestrin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The wrapper works by preloading its library. Without it, libusb would look at the
        // machine's real USB devices.
        const char* preload = std::getenv("LD_PRELOAD");
        ASSERT_TRUE(preload != nullptr && std::strstr(preload, "umockdev") != nullptr)
            << "run this test under umockdev-wrapper";
        testbed_ = umockdev_testbed_new();
        handler_ = umockdev_ioctl_base_new();
        g_signal_connect_data(handler_, "handle-ioctl", reinterpret_cast<GCallback>(handle_ioctl),
                              nullptr, nullptr, G_CONNECT_AFTER);
        // Attached before the device is added, so the node never appears without something to
        // answer its ioctls.
        ASSERT_TRUE(
            umockdev_testbed_attach_ioctl(testbed_, "/dev/bus/usb/001/001", handler_, nullptr));
        const std::string device = std::string(kDevice) + "H: descriptors=" + kDescriptors + "\n";
        ASSERT_TRUE(umockdev_testbed_add_from_string(testbed_, device.c_str(), nullptr));
    }

    static void TearDownTestSuite() {
        // Accepts a null pointer, so this also works when the set-up stopped at its first
        // assertion.
        g_clear_object(&handler_);
        g_clear_object(&testbed_);
    }

    // Runs before each test and is also called by the whole-scan test between its cases. Binding
    // the driver again makes every new client go through the detach.
    void SetUp() override {
        std::lock_guard lock(emulated.mutex);
        emulated.chat.clear();
        emulated.pending_reply.reset();
        emulated.unexpected_out.clear();
        emulated.claimed.clear();
        emulated.released.clear();
        emulated.configurations.clear();
        emulated.auto_answers = {};
        emulated.driver_bound = true;
        emulated.requests.clear();
    }

    // Replaces whatever is left of an earlier script. Steps are consumed from the front, one for
    // each matching OUT report.
    static void script(std::vector<ChatStep> steps) {
        std::lock_guard lock(emulated.mutex);
        emulated.chat.assign(steps.begin(), steps.end());
    }

    // Takes the mutex itself, so the caller must not be holding it.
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
        // Declared after `client`, so it is unlocked before the client is destroyed. The order
        // matters: the release request sent on destruction needs the same mutex in handle_ioctl.
        std::lock_guard lock(emulated.mutex);
        // The HID driver bound to the interface is detached before the
        // configuration is set; the kernel would refuse it otherwise.
        EXPECT_EQ(emulated.requests, (std::vector<std::string>{"detach kernel driver",
                                                               "set configuration 1", "claim 0"}));
        EXPECT_EQ(emulated.configurations, std::vector<int>{1});
        EXPECT_EQ(emulated.claimed, std::vector<unsigned>{0});
        EXPECT_TRUE(emulated.released.empty());
    }
    // The scope above has ended, and with it the client and the device, so the release request has
    // been made by now.
    std::lock_guard lock(emulated.mutex);
    EXPECT_EQ(emulated.released, std::vector<unsigned>{0});
}

TEST_F(UmockdevKestrin, ExchangesRunThroughInterruptTransfers) {
    auto device = hc::open_device(false);
    ASSERT_TRUE(device);
    auto client = hc::init_hardware_client(device.value());
    ASSERT_TRUE(client);
    auto& driver = *client.value().driver;

    // Byte 1 of a reply is the success flag: zero in the first three steps, one in the last, which
    // makes the final write fail although its transfer succeeds.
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
    // The capture spans all four calls, so this also shows that the three successful ones printed
    // nothing.
    EXPECT_EQ(output.err(), "Result buffer did not have a success flag at index 1\n");
    expect_script_done();
}

TEST_F(UmockdevKestrin, SilentBridgeTimesOutTheRead) {
    auto device = hc::open_device(false);
    ASSERT_TRUE(device);
    auto client = hc::init_hardware_client(device.value());
    ASSERT_TRUE(client);

    // The request matches but has no reply, so the read stays queued until libusb's timeout
    // discards it. The test therefore lasts as long as the client's real read timeout.
    script({{Report{0x15, 0x80, 0x03, 0x81, 0x02}, std::nullopt}});
    hc::test::CapturedOutput output;
    const auto reading = hc::read_shunt_sample(*client.value().driver);
    ASSERT_FALSE(reading);
    EXPECT_EQ(reading.error(), hc::UsbReadError::ADCReadError);
    // Each layer adds its own line on the way up, starting with the transfer and ending with the
    // register read.
    EXPECT_EQ(output.err(),
              "USB Interrupt Read Error: Operation timed out\n"
              "Error during USB Read Interrupt: InterruptReadError\n"
              "Interrupt read failed: InterruptReadError\n"
              "Error reading from I2C: ()\n"
              "Error reading from ADC register: I2CReadError\n");
    expect_script_done();
}

// Whole scans through real libusb: one where a reading's answer is a single
// byte (the bytes not received read as 0, so that sample is 0.0 and the scan
// goes on), one where a reading's answer is longer than asked for (the read
// fails and the scan ends with its failure code).
TEST_F(UmockdevKestrin, WholeScansRunThroughRealLibusb) {
    const struct {
        const char* name;
        int short_at;
        int overlong_at;
        bool ok;
        // A full scan reports 7 x 7 x 5 = 245 samples. When reading 100 fails, the 99 before it
        // have already been reported.
        std::size_t reports;
    } cases[] = {
        {"short answer to reading 100", 100, 0, true, 245},
        {"over-long answer to reading 100", 0, 100, false, 99},
    };
    for (const auto& c : cases) {
        // The framework calls this once per test, but the second case also needs a bound driver
        // and a reading counter that starts at zero.
        SetUp();
        {
            std::lock_guard lock(emulated.mutex);
            emulated.auto_answers = {true, 0, c.short_at, c.overlong_at};
        }
        auto device = hc::open_device(false);
        ASSERT_TRUE(device) << c.name;
        auto client = hc::init_hardware_client(device.value());
        ASSERT_TRUE(client) << c.name << ": " << hc::to_name(client.error());

        auto settings = hc::scan_command_settings();
        // Without the two delays, the 245 readings run back to back.
        settings.commutation_delay_ms = 0;
        settings.inter_sample_delay_ms = 0;
        std::vector<hc::MeasurementProgressReport> reports;
        hc::test::CapturedOutput output;
        const auto scan = hc::run_scan(client.value(), settings,
                                       [&](const auto& report) { reports.push_back(report); });
        EXPECT_EQ(scan.ok(), c.ok) << c.name << output.err();
        EXPECT_EQ(reports.size(), c.reports) << c.name;
        if (c.ok && scan.ok()) {
            EXPECT_EQ(output.err(), "") << c.name;
            EXPECT_EQ(settings.input_bus_voltage, 4.9875);
            const auto& matrix = scan.value().matrix;
            // Reading 100 is sample 4 of pair f2/b5 (pairs in front-major order).
            for (std::size_t f = 0; f < 7; ++f) {
                // Pair f2/b5 has index 2 x 7 + 5 = 19, so its samples are readings 96 to 100 and k
                // = 4 is the last of them.
                for (std::size_t b = 0; b < 7; ++b) {
                    for (std::size_t k = 0; k < 5; ++k) {
                        const double expected = (f == 2 && b == 5 && k == 4) ? 0.0 : 1234.0;
                        EXPECT_EQ(matrix[f][b].samples[k].sample_value, expected)
                            << f << "/" << b << "/" << k;
                    }
                }
            }
        } else if (!scan.ok()) {
            EXPECT_EQ(scan.error(), hc::ScanError::FailedToReadVoltageError) << c.name;
            EXPECT_EQ(output.err(),
                      "USB Interrupt Read Error: Overflow\n"
                      "Error during USB Read Interrupt: InterruptReadError\n"
                      "Interrupt read failed: InterruptReadError\n"
                      "Error reading from I2C: ()\n"
                      "Error reading from ADC register: I2CReadError\n"
                      "[@quorvane/hardware-client] Error reading ADC shunt voltage: ADCReadError\n")
                << c.name;
        }
    }
}

}  // namespace
