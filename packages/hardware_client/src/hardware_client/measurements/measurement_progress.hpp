#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hardware_client/measurements/time_since_epoch.hpp"

namespace quorvane::hardware_client {

// Sent once per sample while a scan runs; a plain value, copied to whoever
// listens.
struct MeasurementProgressReport {
    std::uint8_t front_electrode_index = 0;
    std::uint8_t back_electrode_index = 0;
    std::uint8_t sample_index = 0;
    double measurement_value = 0.0;
    TimestampMs timestamp_ms = 0;
};

// Compact JSON text with the keys in declared order (not sorted) and the
// timestamp in full decimal, however many bits it needs.
std::string serialize_progress_report(const MeasurementProgressReport& report);

// Receives each report as the scan takes it. It runs on the scan thread and
// must not block for long or throw; a sender whose receiver has gone simply
// drops the report.
using ProgressObserver = std::function<void(const MeasurementProgressReport&)>;

}  // namespace quorvane::hardware_client
