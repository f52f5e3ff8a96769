/*
 * Writes a JSON value as compact text with a fixed style for reals. to_compact_json_text starts an
 * empty string, write_compact appends to it while recursing through objects and arrays, and
 * floating-point values go through format_json_real. That function takes the shortest round-trip
 * digits and decides from the place of the decimal point between plain and exponent notation.
 */
#include "hardware_client/measurements/json_number.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace quorvane::hardware_client {

std::string format_json_real(double value) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        return "null";
    }
    // signbit also catches negative zero, which comes out as "-0.0".
    std::string out = std::signbit(value) ? "-" : "";
    value = std::fabs(value);
    if (value == 0.0) {
        return out + "0.0";
    }
    // Shortest round-trip digits in scientific form, e.g. "1.2345e+03".
    char buffer[64];
    // Shortest scientific text needs about 24 characters at most, so the call cannot run out of
    // room and ec can be ignored.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e_pos = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e_pos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    // atoi needs a terminated string, which a view into the buffer is not, hence the copy. It
    // accepts the sign and leading zero, so "+03" gives 3.
    const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
    const int length = static_cast<int>(digits.size());
    // Position of the decimal point relative to the start of the digits.
    const int point = exponent + 1;

    if (length <= point && point <= 16) {
        // Whole numbers: 1500 has digits "15" and point 4, giving "15" + "00" + ".0".
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (0 < point && point <= 16) {
        // The point falls inside the digits: 1234.5 has digits "12345" and point 4.
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (-5 < point && point <= 0) {
        // Small fractions: 0.0005 has digit "5" and point -3, giving "0." + "000" + "5". The
        // smallest power of ten written this way is 0.00001.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        // All other magnitudes get an exponent without plus sign or padding: 1e16 gives "1e16",
        // 0.00000015 gives "1.5e-7".
        out += digits.substr(0, 1);
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(exponent);
    }
    return out;
}

namespace {

void write_compact(const nlohmann::json& value, std::string& out) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) {
                    out += ',';
                }
                first = false;
                // Dumping the key as a JSON string adds the quotes and escapes.
                out += nlohmann::json(key).dump();
                out += ':';
                write_compact(item, out);
            }
            out += '}';
            break;
        }
        case nlohmann::json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) {
                    out += ',';
                }
                first = false;
                write_compact(item, out);
            }
            out += ']';
            break;
        }
        case nlohmann::json::value_t::number_float:
            out += format_json_real(value.get<double>());
            break;
        default:
            // Strings, integers, booleans and null are already compact in the library's own form.
            out += value.dump();
            break;
    }
}

}  // namespace

std::string to_compact_json_text(const nlohmann::json& value) {
    std::string out;
    write_compact(value, out);
    return out;
}

}  // namespace quorvane::hardware_client
