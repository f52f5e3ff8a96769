#pragma once

#include <cstdint>
#include <vector>

#include "hardware_client/measurements/time_since_epoch.hpp"

namespace quorvane::hardware_client {

// One reading: the converter's raw shunt value, unscaled, and when it arrived.
struct MeasurementSample {
    TimestampMs timestamp_ms = 0;
    double sample_value = 0.0;
};

// The readings of one front/back electrode pair, in the order taken.
struct PairMeasurement {
    std::vector<MeasurementSample> samples;
    std::uint64_t front_index = 0;
    std::uint64_t back_index = 0;
};

}  // namespace quorvane::hardware_client
