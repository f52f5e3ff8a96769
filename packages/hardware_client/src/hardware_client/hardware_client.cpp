/*
 * Runs one measurement scan over USB: init_hardware_client wraps an opened device in a client, and
 * run_scan takes that client through set-up, switching, sampling and assembly. The bus speed and
 * the converter's configuration are written before the first reading; the loops then switch a pair
 * on, wait, and take its samples. Bus failures while switching or sampling are written to standard
 * error and mapped onto a few error codes, so the caller gets the code and the log keeps the
 * detail. Finished pairs go to build_data_matrix. The one state kept between calls here is the
 * per-thread margin in wait_at_least_ms.
 */
#include "hardware_client/hardware_client.hpp"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane::hardware_client {
namespace {

constexpr const char* kPrefix = "[@quorvane/hardware-client] ";

// Shortest text that reads back as the same value, never with an exponent:
// "5" rather than "5.0", "0.0005" rather than "5e-04".
std::string plain_decimal(double value) {
    // The longest fixed form of a double is a little under 330 characters (a tiny value with all
    // its leading zeros), so the text fits and the std::to_string fallback is only a guard.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

Result<std::uint16_t, UsbReadError> read_adc_register(QuorvaneKestrinDriverUSB& driver,
                                                      std::uint8_t reg) {
    // Both readings, bus voltage and shunt, come through here and differ only in the register
    // number.
    const auto bytes = i2c_read_command(driver, driver.adc_address, reg, 2);
    if (!bytes) {
        std::cerr << "Error reading from ADC register: " << to_name(bytes.error()) << "\n";
        return UsbReadError::ADCReadError;
    }
    // The two indexed reads below rely on exactly two bytes having arrived.
    if (bytes.value().size() != 2) {
        return UsbReadError::BadNumBytes;
    }
    // The high byte comes first: 0x1F, 0x40 gives 31 * 256 + 64 = 8000.
    return static_cast<std::uint16_t>(bytes.value()[0] * 256U + bytes.value()[1]);
}

// Switches a pair onto the converter; the failure line is written here.
Status<ElectrodeConnectionError> connect_electrodes(QuorvaneKestrinDriverUSB& driver,
                                                    std::uint64_t front, std::uint64_t back) {
    // The indexes are checked at full width, before the narrowing casts and before electrode_byte
    // masks them to three bits; otherwise index 8 would silently select electrode 0.
    if (front > 7) {
        return ElectrodeConnectionError::BadFrontElectrodeIndex;
    }
    if (back > 7) {
        return ElectrodeConnectionError::BadBackElectrodeIndex;
    }
    const std::uint8_t e = electrode_byte(static_cast<std::uint8_t>(front),
                                          static_cast<std::uint8_t>(back), driver.switch_flag);
    // The same byte is passed twice because the switch takes it both as register and as data.
    if (const auto written = i2c_write_byte(driver, driver.switch_address, e, e); !written) {
        std::cerr << "Error connecting electrodes " << front << " and " << back << ": "
                  << to_name(written.error()) << "\n";
        return ElectrodeConnectionError::ChangeConnectedError;
    }
    return {};
}

}  // namespace

Result<HardwareClient, ScanError> init_hardware_client(QuorvaneKestrinDevice& device) {
    auto driver = setup_driver(device);
    if (!driver) {
        std::cerr << kPrefix << "Failed to initialize hardware client from usb device reference\n";
        // The driver's own error is handed on unchanged, so the caller can tell the different
        // set-up failures apart.
        return driver.error();
    }
    if (device.verbose) {
        std::cout << kPrefix << "Setting up hardware client...\n";
    }
    return HardwareClient{std::move(driver).value(), device.verbose};
}

Status<ConfigureError> configure_adc(QuorvaneKestrinDriverUSB& driver) {
    // High byte first, the same order in which read_adc_register puts its two bytes together:
    // 0x1234 is sent as 0x12, 0x34.
    const std::uint8_t data[2] = {static_cast<std::uint8_t>(driver.adc_configuration >> 8U),
                                  static_cast<std::uint8_t>(driver.adc_configuration & 0xFFU)};
    const auto written =
        i2c_write_command(driver, driver.adc_address, driver.adc_configuration_register, 2, data);
    if (!written) {
        std::cerr << "Error setting ADC settings: " << to_name(written.error()) << "\n";
        return ConfigureError::SetADCConfigurationError;
    }
    return {};
}

Result<double, UsbReadError> read_bus_voltage(QuorvaneKestrinDriverUSB& driver) {
    const auto raw = read_adc_register(driver, driver.adc_bus_register);
    if (!raw) {
        return raw.error();
    }
    // One count is 0.5 mV, so a raw 6600 reads as 3.3 V.
    return static_cast<double>(raw.value()) / 2000.0;
}

Result<std::uint16_t, UsbReadError> read_shunt_sample(QuorvaneKestrinDriverUSB& driver) {
    return read_adc_register(driver, driver.adc_shunt_register);
}

std::uint8_t electrode_byte(std::uint8_t front, std::uint8_t back, bool switch_flag) noexcept {
    // Bit 7 is the switch's enable, active when the flag is clear; bits 3-5
    // pick the back electrode and bits 0-2 the front one.
    const unsigned enable = switch_flag ? 0U : 1U;
    // Front 2 and back 3 with the flag clear give 0x80 | 0x18 | 0x02 = 0x9A; with the flag set,
    // 0x1A.
    return static_cast<std::uint8_t>((enable << 7U) | ((back & 0x07U) << 3U) | (front & 0x07U));
}

void use_minimum_timer_slack() noexcept {
#if defined(__linux__)
    // Best effort: a refusal leaves the default slack, which only costs time.
    static_cast<void>(::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL));
#endif
}

void wait_at_least_ms(std::uint64_t ms) noexcept {
    using Clock = std::chrono::steady_clock;
    if (ms == 0) {
        return;
    }
    // The deadline is fixed first, so the time spent working out the sleep counts towards the
    // wait.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // How late this thread's last sleep woke, kept between waits: the sleep
    // stops that much (and a little more) before the end. Bounded so a single
    // very late wake on a loaded machine does not turn waits into spinning.
    constexpr auto kLeastMargin = std::chrono::microseconds(200);
    constexpr auto kMostMargin = std::chrono::microseconds(2000);
    // Being thread_local, the margin needs no lock, and each thread learns its own lateness
    // starting from 500 us.
    thread_local std::chrono::nanoseconds margin = std::chrono::microseconds(500);
    // A wait no longer than the margin puts this point in the past: the sleep is skipped, the
    // margin stays as it was, and the loop at the end covers the whole wait.
    const auto wake_at = end - margin;
    if (wake_at > Clock::now()) {
        std::this_thread::sleep_until(wake_at);
        const auto late = Clock::now() - wake_at;
        // The margin follows the lateness seen, moving a quarter of the way each time.
        const auto wanted = std::clamp<std::chrono::nanoseconds>(late * 2 + kLeastMargin,
                                                                 kLeastMargin, kMostMargin);
        // With a margin of 500 us and a wake 100 us late, wanted is 2 * 100 + 200 = 400 us, and
        // the margin moves to 500 - 100 / 4 = 475 us. Since wanted is clamped, the margin stays
        // between 200 and 2000 us.
        margin += (wanted - margin) / 4;
    }
    // This loop is what guarantees the minimum: whatever the sleep did, the function returns only
    // once the deadline has passed.
    while (Clock::now() < end) {
        std::this_thread::yield();
    }
}

MeasurementSettings scan_command_settings() noexcept {
    // The values are positional, so they must follow the declaration order of MeasurementSettings.
    // The grid is 7 * 7 = 49 pairs of 5 samples, and the delays alone add up to 49 * 22 + 245 *
    // 100 = 25578 ms. The -1.0 is the bus voltage placeholder that run_scan overwrites.
    return MeasurementSettings{7, 7, 5, 22, 100, -1.0, 0.001, 140.0};
}

Result<DataMatrix, ScanError> run_scan(HardwareClient& client, MeasurementSettings& settings,
                                       const ProgressObserver& observer) {
    const bool v = client.verbose;
    if (v) {
        std::cout << kPrefix << "Attempting Kestrin USB scan...\n";
    }
    if (!client.driver) {
        return ScanError::USBDriverInitError;
    }
    QuorvaneKestrinDriverUSB& driver = *client.driver;
    if (v) {
        std::cout << kPrefix << "Configuring device...\n";
    }

    // The bridge works at its default speed when it refuses ours.
    if (const auto speed = set_bus_speed(driver); !speed) {
        // A refused speed does not end the scan, so it is reported only in verbose mode; the
        // failures that do end it are always written.
        if (v) {
            std::cerr << kPrefix << "Failed to configure I2C bus speed: " << to_name(speed.error())
                      << "... Using default\n";
        }
    } else if (v) {
        std::cout << kPrefix << "Set device I2C bus speed successfully!\n";
    }

    if (const auto configured = configure_adc(driver); !configured) {
        std::cerr << kPrefix << "Failed to configure ADC device: " << to_name(configured.error())
                  << "\n";
        // There is no separate scan code for a failed configuration; it shares the one for failed
        // readings, and the log line tells them apart.
        return ScanError::FailedToReadVoltageError;
    }
    if (v) {
        std::cout << kPrefix << "Configured ADC device successfully!\n";
    }

    const auto volts = read_bus_voltage(driver);
    if (!volts) {
        std::cerr << kPrefix
                  << "Failed to read ADC bus voltage (Vinput): " << to_name(volts.error()) << "\n";
        return ScanError::FailedToReadVoltageError;
    }
    // This changes the caller's object, and the new value stays there even if the scan fails
    // later.
    settings.input_bus_voltage = volts.value();
    if (v) {
        std::cout << kPrefix << "ADC Bus Voltage (Vinput): " << plain_decimal(volts.value()) << "\n"
                  << kPrefix << "Beginning scan...\n";
    }

    // The switch takes indexes 0 to 7 only: no scan holds more pairs than
    // that, whatever counts the settings ask for.
    constexpr std::uint64_t kSwitchPositions = 8;
    std::vector<PairMeasurement> pairs;
    // Capping both counts keeps the reservation at 64 pairs or fewer even for huge settings; the
    // loops still run on the uncapped counts and stop with an error at the first index of 8.
    pairs.reserve(std::min(settings.num_front_leads, kSwitchPositions) *
                  std::min(settings.num_back_leads, kSwitchPositions));
    for (std::uint64_t f = 0; f < settings.num_front_leads; ++f) {
        for (std::uint64_t b = 0; b < settings.num_back_leads; ++b) {
            if (const auto connected = connect_electrodes(driver, f, b); !connected) {
                std::cerr << kPrefix << "Failed to connect electrodes f" << f << "/b" << b << ": "
                          << to_name(connected.error()) << "\n";
                // Returning here drops the pairs collected so far; a caller gets a complete matrix
                // or none.
                return ScanError::FailedToConnectElectrodePairsError;
            }
            if (v) {
                std::cout << kPrefix << "Successfully connected electrodes f" << f << "/b" << b
                          << "...\n";
            }
            // This delay separates the switching from the pair's first sample.
            wait_at_least_ms(settings.commutation_delay_ms);

            PairMeasurement pair;
            pair.front_index = f;
            pair.back_index = b;
            for (std::uint64_t k = 0; k < settings.num_samples_per_pair; ++k) {
                const auto raw = read_shunt_sample(driver);
                if (!raw) {
                    std::cerr << kPrefix
                              << "Error reading ADC shunt voltage: " << to_name(raw.error())
                              << "\n";
                    return ScanError::FailedToReadVoltageError;
                }
                // The stamp is taken after the read returns, so it marks the end of the transfer,
                // and the report and the stored sample share it.
                const TimestampMs t = now_ms();
                const auto value = static_cast<double>(raw.value());
                if (observer) {
                    if (v) {
                        std::cout << kPrefix << "Reporting progress to observer thread...\n";
                    }
                    // A report carries the sample index in one byte, so 256 would turn into 0.
                    // Without an observer there is no such limit.
                    if (k > 0xFFU) {
                        const std::string message = "Sample index " + std::to_string(k) +
                                                    " does not fit in a progress report";
                        std::cerr << kPrefix << message << "\n";
                        throw ScanThreadFailure(message);
                    }
                    // Indexes above 7 never get here: the switch refuses them. A report
                    // that cannot be delivered is dropped; the scan goes on.
                    try {
                        observer(MeasurementProgressReport{static_cast<std::uint8_t>(f),
                                                           static_cast<std::uint8_t>(b),
                                                           static_cast<std::uint8_t>(k), value, t});
                    } catch (const std::exception&) {
                    }
                }
                pair.samples.push_back(MeasurementSample{t, value});
                if (v) {
                    std::cout << kPrefix << "Sleeping for " << settings.inter_sample_delay_ms
                              << "ms until next sample...\n";
                }
                // The wait also follows a pair's last sample, so 5 samples mean 5 waits and the
                // next switching comes after a full delay.
                wait_at_least_ms(settings.inter_sample_delay_ms);
            }
            pairs.push_back(std::move(pair));
        }
    }
    // Reaching this point means the loops ran to the end, so the number of pairs matches the
    // product that build_data_matrix checks. The settings passed on already hold the measured bus
    // voltage.
    return build_data_matrix(settings, std::move(pairs));
}

}  // namespace quorvane::hardware_client
