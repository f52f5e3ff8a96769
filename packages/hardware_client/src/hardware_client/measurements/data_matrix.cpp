/*
 * Turns the flat list of pairs from a scan into a front-by-back grid, and that grid into JSON.
 * build_data_matrix starts from the placeholder grid of empty_data_matrix and moves the measured
 * pairs into their cells. data_matrix_to_json then walks the grid by the counts in the stored
 * settings, so settings and grid must agree; where the grid is too short it returns nothing. The
 * text form is left to to_compact_json_text, which has its own rules for reals.
 */
#include "hardware_client/measurements/data_matrix.hpp"

#include <limits>
#include <utility>

#include "hardware_client/measurements/json_number.hpp"
#include "hardware_client/scan_thread_failure.hpp"

namespace quorvane::hardware_client {

namespace {
// Used for a wrong count and for an index outside the grid alike.
constexpr const char* kWrongPairCount =
    "Incorrect number of electrode pairs to create a measurement data matrix!";
}

DataMatrix empty_data_matrix(const MeasurementSettings& settings) {
    DataMatrix result;
    result.measurement_settings = settings;
    result.matrix.resize(settings.num_front_leads);
    for (std::uint64_t f = 0; f < settings.num_front_leads; ++f) {
        auto& row = result.matrix[f];
        row.reserve(settings.num_back_leads);
        for (std::uint64_t b = 0; b < settings.num_back_leads; ++b) {
            PairMeasurement pair;
            pair.front_index = f;
            pair.back_index = b;
            pair.samples.reserve(settings.num_samples_per_pair);
            for (std::uint64_t k = 0; k < settings.num_samples_per_pair; ++k) {
                // The clock is read anew for each placeholder, so stamps within one pair may
                // differ.
                pair.samples.push_back(MeasurementSample{now_ms(), 0.0});
            }
            row.push_back(std::move(pair));
        }
    }
    return result;
}

DataMatrix build_data_matrix(MeasurementSettings settings, std::vector<PairMeasurement>&& pairs) {
    // The count alone does not prove that the grid is covered: with a repeated index pair it can
    // still match, and the cell left out keeps its placeholder samples.
    if (pairs.size() != settings.num_front_leads * settings.num_back_leads) {
        throw ScanThreadFailure(kWrongPairCount);
    }
    DataMatrix result = empty_data_matrix(settings);
    for (auto& pair : pairs) {
        // Both indexes must be checked before the subscripts below, which do no bounds checking of
        // their own.
        if (pair.front_index >= settings.num_front_leads ||
            pair.back_index >= settings.num_back_leads) {
            throw ScanThreadFailure(kWrongPairCount);
        }
        // std::move is only a cast, so the subscripts still read intact indexes before the
        // assignment takes the samples over.
        result.matrix[pair.front_index][pair.back_index] = std::move(pair);
    }
    // Only moved-from pairs are left, so the caller's vector is emptied.
    pairs.clear();
    result.measurement_settings = settings;
    return result;
}

std::optional<nlohmann::json> data_matrix_to_json(const DataMatrix& data_matrix) {
    const MeasurementSettings& s = data_matrix.measurement_settings;
    constexpr auto kMaxTimestamp = std::numeric_limits<std::uint64_t>::max();

    // The counts come from the settings, not from the lengths of the lists; a
    // list shorter than its count cannot be written faithfully.
    nlohmann::json matrix = nlohmann::json::array();
    for (std::uint64_t f = 0; f < s.num_front_leads; ++f) {
        nlohmann::json row = nlohmann::json::array();
        for (std::uint64_t b = 0; b < s.num_back_leads; ++b) {
            nlohmann::json samples = nlohmann::json::array();
            // The row bound is tested first, since matrix[f] may only be touched when f is in
            // range.
            if (f >= data_matrix.matrix.size() || b >= data_matrix.matrix[f].size()) {
                return std::nullopt;
            }
            const auto& pair = data_matrix.matrix[f][b];
            // Surplus samples are tolerated and left out; only a shortage fails.
            if (pair.samples.size() < s.num_samples_per_pair) {
                return std::nullopt;
            }
            for (std::uint64_t k = 0; k < s.num_samples_per_pair; ++k) {
                const auto& sample = pair.samples[k];
                // The test has to come before the cast below, which would otherwise drop the high
                // bits and write a wrong time.
                if (sample.timestamp_ms > kMaxTimestamp) {
                    return std::nullopt;
                }
                nlohmann::json item = nlohmann::json::object();
                item["sample_value"] = sample.sample_value;
                item["timestamp_ms"] = static_cast<std::uint64_t>(sample.timestamp_ms);
                samples.push_back(std::move(item));
            }
            // Only the samples are written; a pair's indexes are implied by its position,
            // matrix[front][back].
            row.push_back(std::move(samples));
        }
        matrix.push_back(std::move(row));
    }

    // nlohmann::json keeps object keys sorted, so the order of these assignments has no effect on
    // the output.
    nlohmann::json settings = nlohmann::json::object();
    settings["commutation_delay_ms"] = s.commutation_delay_ms;
    settings["input_bus_voltage"] = s.input_bus_voltage;
    settings["inter_sample_delay_ms"] = s.inter_sample_delay_ms;
    settings["num_back_leads"] = s.num_back_leads;
    settings["num_front_leads"] = s.num_front_leads;
    settings["num_samples_per_pair"] = s.num_samples_per_pair;
    settings["shunt_resistor"] = s.shunt_resistor;
    settings["voltage_measurement_scale_factor"] = s.voltage_measurement_scale_factor;

    nlohmann::json result = nlohmann::json::object();
    result["matrix"] = std::move(matrix);
    result["measurement_settings"] = std::move(settings);
    return result;
}

std::string data_matrix_json_text(const nlohmann::json& serialized) {
    // A plain dump() would bypass format_json_real, and the form of the reals could then differ.
    return to_compact_json_text(serialized);
}

}  // namespace quorvane::hardware_client
