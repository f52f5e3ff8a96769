/*
 * Plays the USB library for a fuzz run with three slots, whose addresses serve both as devices and
 * as handles. Control follows a fixed path: get_device_list hands out references, open needs one,
 * claim_interface needs an open handle, and interrupt_transfer needs a claim. references_, open_
 * and claimed_ record that state by slot number, and a call out of order aborts the process. A
 * write leaves its first byte in last_request_, from which the next well-formed read builds its
 * reply. Answers are drawn in call order, so the same input and calls replay the same session.
 */
#pragma once

// A USB backend whose every answer comes from the fuzzer's input: the device
// list and descriptors, the outcome of each set-up call, and above all the
// IN reports the bridge sends back. It also keeps the books the hardware
// client must balance: every device reference dropped, every handle closed,
// nothing transferred on a handle that is not open.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "hardware_client/usb/usb_backend.hpp"

namespace quorvane::hardware_client::fuzz {

// Aborting makes the fuzzer keep the input as a crash. Because it is noreturn, index_of and
// handle_index can end in it without returning a value.
[[noreturn]] inline void broken(const char* what) {
    std::cerr << "fuzz invariant broken: " << what << "\n";
    std::abort();
}

// Unlike assert, this stays active when NDEBUG is defined.
inline void require(bool condition, const char* what) {
    if (!condition) {
        broken(what);
    }
}

class FuzzedBackend final : public UsbBackend {
  public:
    // Only a reference is kept, so the provider must outlive the backend. The caller may draw from
    // the same provider in between, which shifts the answers that follow.
    explicit FuzzedBackend(FuzzedDataProvider& input) : in_(input) {}

    int get_device_list(std::vector<UsbDevicePtr>& devices) override {
        // One call in 32 fails, before a device is added, so a failed listing leaves the caller
        // nothing to drop.
        if (in_.ConsumeIntegralInRange<int>(0, 31) == 0) {
            return kUsbErrorIo;
        }
        const auto count = in_.ConsumeIntegralInRange<std::size_t>(0, kSlots);
        for (std::size_t i = 0; i < count; ++i) {
            devices.push_back(device_at(i));
            // A listed device carries one reference. Listing it again adds another, and both must
            // be dropped.
            ++references_[i];
        }
        return static_cast<int>(count);
    }

    void unref_device(UsbDevicePtr device) override {
        const std::size_t i = index_of(device);
        require(references_[i] > 0, "device reference dropped twice");
        --references_[i];
    }

    int get_device_descriptor(UsbDevicePtr device, UsbDeviceDescriptor& descriptor) override {
        const std::size_t i = index_of(device);
        require(references_[i] > 0, "descriptor read without a reference");
        // Mostly a Kestrin with one configuration, sometimes anything.
        const auto shape = in_.ConsumeIntegralInRange<int>(0, 7);
        // Shapes 0, 1 and 2 disturb one field each, so the vendor, product and configuration count
        // are varied separately. Shape 3 fails although the fields are filled, and 4 to 7 give the
        // plain device.
        descriptor.id_vendor = shape == 0 ? in_.ConsumeIntegral<std::uint16_t>() : 0x0451;
        descriptor.id_product = shape == 1 ? in_.ConsumeIntegral<std::uint16_t>() : 0x5F00;
        descriptor.num_configurations = shape == 2 ? in_.ConsumeIntegral<std::uint8_t>() : 1;
        return shape == 3 ? kUsbErrorIo : kUsbSuccess;
    }

    int get_config_descriptor(UsbDevicePtr device, std::uint8_t index,
                              UsbConfigDescriptor& config) override {
        require(references_[index_of(device)] > 0, "configuration read without a reference");
        // Holds even when the device descriptor announced several configurations: asking for
        // another one counts as a client error.
        require(index == 0, "configuration index other than 0");
        if (in_.ConsumeIntegralInRange<int>(0, 15) == 0) {
            return kUsbErrorIo;
        }
        config.configuration_value = in_.ConsumeIntegral<std::uint8_t>();
        if (in_.ConsumeBool()) {
            // The Kestrin's own shape: one interface, IN and OUT interrupt endpoints.
            config.interfaces = {UsbInterface{{UsbInterfaceDescriptor{
                in_.ConsumeIntegral<std::uint8_t>(), 0, 3, {{0x81, 3, 64, 1}, {0x01, 3, 64, 1}}}}}};
            return kUsbSuccess;
        }
        // Every level may be empty: no interface, an interface without descriptors, or a
        // descriptor without endpoints.
        config.interfaces.resize(in_.ConsumeIntegralInRange<std::size_t>(0, 2));
        for (auto& interface : config.interfaces) {
            interface.descriptors.resize(in_.ConsumeIntegralInRange<std::size_t>(0, 2));
            for (auto& d : interface.descriptors) {
                d.interface_number = in_.ConsumeIntegral<std::uint8_t>();
                d.endpoints.resize(in_.ConsumeIntegralInRange<std::size_t>(0, 3));
                for (auto& ep : d.endpoints) {
                    ep.address = in_.ConsumeIntegral<std::uint8_t>();
                    ep.attributes = in_.ConsumeIntegral<std::uint8_t>();
                    ep.max_packet_size = 64;
                }
            }
        }
        return kUsbSuccess;
    }

    int get_device_speed(UsbDevicePtr) override { return in_.ConsumeIntegralInRange<int>(0, 6); }

    // On failure neither handle nor open_ is touched, so no close is owed.
    int open(UsbDevicePtr device, UsbHandlePtr& handle) override {
        const std::size_t i = index_of(device);
        require(references_[i] > 0, "device opened without a reference");
        const int rc = set_up_code();
        if (rc != kUsbSuccess) {
            return rc;
        }
        require(!open_[i], "device opened twice");
        open_[i] = true;
        // The handle has the same address as its device, which lets handle_index find the slot
        // without a separate table.
        handle = reinterpret_cast<UsbHandlePtr>(&slots_[i]);
        return kUsbSuccess;
    }

    // Closing also drops the claim, so a missing release_interface is not reported afterwards. A
    // second close aborts in handle_index, because open_ is already false.
    void close(UsbHandlePtr handle) override {
        const std::size_t i = handle_index(handle);
        claimed_.erase(i);
        open_[i] = false;
    }

    int set_configuration(UsbHandlePtr handle, int) override {
        // Called for its checks alone; the slot number is not needed.
        handle_index(handle);
        return in_.ConsumeIntegralInRange<int>(0, 31) == 0 ? kUsbErrorBusy : kUsbSuccess;
    }

    int kernel_driver_active(UsbHandlePtr handle, int) override {
        handle_index(handle);
        switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
                return 1;
            case 1:
                // This draw can also come back as success, so not every case 1 is an error.
                return set_up_code();
            default:
                return 0;
        }
    }

    int detach_kernel_driver(UsbHandlePtr handle, int) override {
        handle_index(handle);
        return set_up_code();
    }

    // Claims are kept per handle and the interface number is ignored. Claiming twice leaves a
    // single entry, which one release removes.
    int claim_interface(UsbHandlePtr handle, int) override {
        const std::size_t i = handle_index(handle);
        const int rc = set_up_code();
        if (rc == kUsbSuccess) {
            claimed_.insert(i);
        }
        return rc;
    }

    int release_interface(UsbHandlePtr handle, int) override {
        const std::size_t i = handle_index(handle);
        // Releasing without a claim is answered with an error code rather than an abort.
        if (claimed_.erase(i) == 0) {
            return kUsbErrorNotFound;
        }
        return kUsbSuccess;
    }

    int interrupt_transfer(UsbHandlePtr handle, std::uint8_t endpoint, std::uint8_t* data,
                           int length, int& transferred, unsigned int) override {
        const std::size_t i = handle_index(handle);
        require(claimed_.count(i) == 1, "transfer on an interface that is not claimed");
        require(length == 64, "transfer of other than one 64-byte report");
        // Cleared first, so the error returns that set no count report 0 bytes.
        transferred = 0;
        // The top bit of a USB endpoint address gives the direction: 0x81 is IN, 0x01 is OUT.
        if ((endpoint & 0x80U) == 0) {
            // Stored before the outcome is drawn, so a later read answers the last request
            // attempted, even if its write failed.
            last_request_ = data[0];
            return answer_write(transferred);
        }
        return answer_read(data, transferred);
    }

    // After the device is gone: nothing held, nothing open, nothing claimed.
    void check_all_given_back() const {
        // Call this once the client's objects are destroyed; anything they still hold at that
        // point counts as a leak.
        for (std::size_t i = 0; i < kSlots; ++i) {
            require(references_[i] == 0, "device reference never dropped");
            require(!open_[i], "handle never closed");
        }
        require(claimed_.empty(), "interface still claimed");
    }

  private:
    static constexpr std::size_t kSlots = 3;

    UsbDevicePtr device_at(std::size_t i) { return reinterpret_cast<UsbDevicePtr>(&slots_[i]); }

    // Compares addresses only and never dereferences the pointer. One that did not come from
    // device_at aborts.
    std::size_t index_of(UsbDevicePtr device) const {
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (reinterpret_cast<const void*>(device) == &slots_[i]) {
                return i;
            }
        }
        broken("unknown device");
    }

    // Besides finding the slot it insists that the handle is open, which catches use after close
    // in the methods that call it.
    std::size_t handle_index(UsbHandlePtr handle) const {
        for (std::size_t i = 0; i < kSlots; ++i) {
            if (reinterpret_cast<const void*>(handle) == &slots_[i]) {
                require(open_[i], "call on a closed handle");
                return i;
            }
        }
        broken("unknown handle");
    }

    // Success most of the time, otherwise one of libusb's failures.
    int set_up_code() {
        static constexpr std::array<int, 8> kFailures = {
            kUsbErrorIo,   kUsbErrorAccess,  kUsbErrorNoDevice,     kUsbErrorNotFound,
            kUsbErrorBusy, kUsbErrorTimeout, kUsbErrorNotSupported, -99};
        // The range is 0 to 31 and the first 8 values name a failure, so one call in four fails.
        // An exhausted provider returns the minimum, 0, so set-up calls then fail with
        // kUsbErrorIo.
        const auto pick = in_.ConsumeIntegralInRange<std::size_t>(0, 4 * kFailures.size() - 1);
        return pick < kFailures.size() ? kFailures[pick] : kUsbSuccess;
    }

    int transfer_failure() {
        static constexpr std::array<int, 6> kFailures = {kUsbErrorIo,          kUsbErrorNoDevice,
                                                         kUsbErrorNotFound,    kUsbErrorTimeout,
                                                         kUsbErrorInterrupted, -42};
        return kFailures[in_.ConsumeIntegralInRange<std::size_t>(0, kFailures.size() - 1)];
    }

    int answer_write(int& transferred) {
        // Without this check an empty provider would keep yielding 0, which counts as a full
        // write, and a long scan would run on without input.
        if (in_.remaining_bytes() == 0) {
            return kUsbErrorNoDevice;  // unplugged once the input runs out
        }
        const auto choice = in_.ConsumeIntegral<std::uint8_t>();
        // Of 256 values, 240 write the whole report, 0xF0 to 0xF7 fail, and the last 8 draw a byte
        // count that may fall short.
        if (choice < 0xF0) {
            transferred = 64;
            return kUsbSuccess;
        }
        if (choice < 0xF8) {
            return transfer_failure();
        }
        transferred = in_.ConsumeIntegralInRange<int>(0, 64);
        // Only 0xFF pairs the partial count with an interruption; 0xF8 to 0xFE report success with
        // it.
        return choice == 0xFF ? kUsbErrorInterrupted : kUsbSuccess;
    }

    // The bridge's answer: well-formed most of the time (the expected code,
    // a status, two data bytes), else a failure, a short report or raw bytes.
    int answer_read(std::uint8_t* data, int& transferred) {
        // As for writes: an empty provider would otherwise select mode 0 and answer well-formed
        // reports for ever.
        if (in_.remaining_bytes() == 0) {
            return kUsbErrorNoDevice;
        }
        const auto mode = in_.ConsumeIntegralInRange<int>(0, 7);
        if (mode <= 4) {
            // Request 0x12 is answered with code 0x92. Modes 0 to 3 give status 0 and mode 4 any
            // status. Only four bytes are written though 64 are reported, so the rest of the
            // buffer keeps what the caller had in it.
            data[0] = static_cast<std::uint8_t>(last_request_ | 0x80U);
            data[1] = mode == 4 ? in_.ConsumeIntegral<std::uint8_t>() : 0;
            data[2] = in_.ConsumeIntegral<std::uint8_t>();
            data[3] = in_.ConsumeIntegral<std::uint8_t>();
            transferred = 64;
            return kUsbSuccess;
        }
        if (mode == 5) {
            const int rc = transfer_failure();
            if (rc == kUsbErrorInterrupted) {
                // An interrupted read may still report some bytes, but the buffer is left as it
                // was.
                transferred = in_.ConsumeIntegralInRange<int>(0, 64);
            }
            return rc;
        }
        const std::size_t n = mode == 6 ? in_.ConsumeIntegralInRange<std::size_t>(0, 64) : 64;
        const auto bytes = in_.ConsumeBytes<std::uint8_t>(n);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty()) {
            std::memcpy(data, bytes.data(), bytes.size());
        }
        // Taken from the vector rather than n, because ConsumeBytes returns fewer bytes when the
        // input is nearly used up.
        transferred = static_cast<int>(bytes.size());
        return kUsbSuccess;
    }

    FuzzedDataProvider& in_;
    // Only the addresses of these bytes matter. The backend must stay where it is while devices or
    // handles are in use.
    std::array<std::uint8_t, kSlots> slots_{};
    std::array<int, kSlots> references_{};
    std::array<bool, kSlots> open_{};
    std::set<std::size_t> claimed_;
    // A read before any write is answered with code 0x80.
    std::uint8_t last_request_ = 0;
};

}  // namespace quorvane::hardware_client::fuzz
