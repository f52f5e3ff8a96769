/*
 * Builds the JSON object by hand, because a parsed JSON value would sort the keys, and lets
 * format_json_real and timestamp_to_decimal write the two numbers that std::to_string does not
 * cover suitably.
 */
#include "hardware_client/measurements/measurement_progress.hpp"

#include "hardware_client/measurements/json_number.hpp"

namespace quorvane::hardware_client {

std::string serialize_progress_report(const MeasurementProgressReport& report) {
    std::string out = "{\"front_electrode_index\":";
    out += std::to_string(report.front_electrode_index);
    out += ",\"back_electrode_index\":";
    out += std::to_string(report.back_electrode_index);
    out += ",\"sample_index\":";
    out += std::to_string(report.sample_index);
    out += ",\"measurement_value\":";
    out += format_json_real(report.measurement_value);
    out += ",\"timestamp_ms\":";
    out += timestamp_to_decimal(report.timestamp_ms);
    out += '}';
    return out;
}

}  // namespace quorvane::hardware_client
