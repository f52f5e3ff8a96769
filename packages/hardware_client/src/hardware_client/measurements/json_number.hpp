#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quorvane::hardware_client {

// A real in the shortest decimal form that reads back as the same double,
// always with a fraction ("1234.0", "0.001", "4.9875"); exponent form only
// from 1e16 up and below 1e-5 ("1e16", "1.5e-7"); "null" when not finite.
std::string format_json_real(double value);

// Compact JSON text (no spaces or line breaks) with reals written by
// format_json_real. Objects list their keys as the value holds them, which
// for nlohmann::json is bytewise sorted.
std::string to_compact_json_text(const nlohmann::json& value);

}  // namespace quorvane::hardware_client
