#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "hardware_client/measurements/pair_measurement.hpp"

namespace quorvane::hardware_client {

// The eight settings a scan runs with, in their declared order.
struct MeasurementSettings {
    std::uint64_t num_front_leads = 0;
    std::uint64_t num_back_leads = 0;
    std::uint64_t num_samples_per_pair = 0;
    std::uint64_t commutation_delay_ms = 0;
    std::uint64_t inter_sample_delay_ms = 0;
    // Placeholder on the way in; the scan overwrites it with the measured value.
    double input_bus_voltage = 0.0;
    // Carried with the scan for the web client; never applied natively.
    double voltage_measurement_scale_factor = 0.0;
    double shunt_resistor = 0.0;
};

// A finished scan: matrix[front][back] holds the pair with those indexes.
struct DataMatrix {
    std::vector<std::vector<PairMeasurement>> matrix;
    MeasurementSettings measurement_settings;
};

// Placeholders for every pair of the grid: num_samples_per_pair samples of
// value 0.0, each stamped with the clock as it is made.
DataMatrix empty_data_matrix(const MeasurementSettings& settings);

// Places each pair at [front_index][back_index], later pairs replacing
// earlier ones. A wrong pair count or an index outside the grid breaks the
// scan's contract and throws ScanThreadFailure.
DataMatrix build_data_matrix(MeasurementSettings settings, std::vector<PairMeasurement>&& pairs);

// The SerializedDataMatrix object. Empty when a timestamp needs more than 64
// bits, the one value the JSON form cannot carry.
std::optional<nlohmann::json> data_matrix_to_json(const DataMatrix& data_matrix);

// The compact text the scan command answers with: sorted keys, whole reals
// with ".0".
std::string data_matrix_json_text(const nlohmann::json& serialized);

}  // namespace quorvane::hardware_client
