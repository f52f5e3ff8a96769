// The JSON the native side hands to the web client: the number writer, the
// progress report and the data matrix. Whatever the values, the text must be
// valid compact JSON that reads back to the same numbers, with whole reals
// ending ".0", exponents only where the form allows them and null for what
// is not finite.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzzed_backend.hpp"
#include "hardware_client/measurements/data_matrix.hpp"
#include "hardware_client/measurements/json_number.hpp"
#include "hardware_client/measurements/measurement_progress.hpp"

namespace hc = quorvane::hardware_client;
using hc::fuzz::require;

namespace {

// Drawing raw bits reaches every kind of double: NaNs, infinities, subnormals and negative zero.
// memcpy is the defined way to reinterpret them.
double any_double(FuzzedDataProvider& in) {
    const auto bits = in.ConsumeIntegral<std::uint64_t>();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Compares bytes, not values: 0.0 and -0.0 differ, so a lost sign is noticed, and a NaN equals
// itself if its bits match.
bool same_double(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Checks one number's text for its form, then reads it back with two independent parsers.
// Everything after the first branch relies on the value being finite.
void check_real(double value) {
    const std::string text = hc::format_json_real(value);
    if (!std::isfinite(value)) {
        return require(text == "null", "non-finite real not written as null");
    }
    // "5.0" and "1e+20" pass, while a bare "5" does not.
    require(text.find_first_of(".e") != std::string::npos, "real written without a fraction");
    const double magnitude = std::fabs(value);
    // Zero is excluded because it lies below 1e-5 yet must be written plainly. The lower limit
    // itself is plain and the upper one is not: 1e-5 takes no exponent, 1e16 does.
    const bool exponent = magnitude != 0.0 && (magnitude >= 1e16 || magnitude < 1e-5);
    require((text.find('e') != std::string::npos) == exponent, "exponent form in the wrong range");
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so end must have reached the terminator.
    require(*end == '\0', "real text has trailing characters");
    require(same_double(back, value), "real does not read back as the same value");
    // Shortest: dropping the last significant digit must change the value
    // (a lone ".0" is the required fraction, not a digit).
    const std::size_t e = text.find('e');
    // Without an exponent e is npos, and substr then returns the whole text.
    const std::string mantissa = text.substr(0, e);
    // Skips mantissas with nothing to drop, such as "5.0" or the "5" of "5e-324".
    if (mantissa.size() > 2 && mantissa.compare(mantissa.size() - 2, 2, ".0") != 0 &&
        mantissa.back() != '.') {
        // The exponent is put back so that only the digit differs: "1.25e+20" is tried as
        // "1.2e+20", and "0.25" as "0.2".
        std::string shorter = mantissa.substr(0, mantissa.size() - 1);
        if (e != std::string::npos) {
            shorter += text.substr(e);
        }
        require(!same_double(std::strtod(shorter.c_str(), nullptr), value),
                "real is not in its shortest form");
    }
    // strtod also accepts forms that JSON forbids, such as ".5", so a JSON parser has to agree as
    // well.
    const auto parsed = nlohmann::json::parse(text);
    require(same_double(parsed.get<double>(), value),
            "JSON reader disagrees with the written real");
}

// Looks at the text itself as well as the parsed object, because the parser sorts keys and cannot
// hold an integer wider than 64 bits.
void check_progress(FuzzedDataProvider& in) {
    hc::MeasurementProgressReport report;
    report.front_electrode_index = in.ConsumeIntegral<std::uint8_t>();
    report.back_electrode_index = in.ConsumeIntegral<std::uint8_t>();
    report.sample_index = in.ConsumeIntegral<std::uint8_t>();
    report.measurement_value = any_double(in);
    // In about half of the runs the upper 64 bits are drawn too, which covers timestamps beyond
    // 2^64.
    const auto high = in.ConsumeBool() ? in.ConsumeIntegral<std::uint64_t>() : 0;
    report.timestamp_ms =
        (static_cast<hc::TimestampMs>(high) << 64U) | in.ConsumeIntegral<std::uint64_t>();
    const std::string text = hc::serialize_progress_report(report);
    require(text.find_first_of(" \n\t") == std::string::npos, "progress text not compact");
    const auto parsed = nlohmann::json::parse(text);
    const std::string keys[] = {"front_electrode_index", "back_electrode_index", "sample_index",
                                "measurement_value", "timestamp_ms"};
    std::size_t at = 0;
    // A key must be found no earlier than the one before it, which fixes their order in the text.
    for (const auto& key : keys) {
        const std::size_t found = text.find("\"" + key + "\"");
        require(found != std::string::npos && found >= at, "progress keys out of order");
        at = found;
    }
    require(parsed.at("front_electrode_index") == report.front_electrode_index, "front index");
    require(parsed.at("back_electrode_index") == report.back_electrode_index, "back index");
    require(parsed.at("sample_index") == report.sample_index, "sample index");
    // The timestamp's digits, read back with 128-bit arithmetic.
    const std::size_t ts = text.find("\"timestamp_ms\":") + 15;
    // The 15 added above is the length of the key with its two quotes and the colon, so ts is
    // where the first digit should stand.
    hc::TimestampMs back = 0;
    std::size_t i = ts;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // "120" builds up as 1, 12, 120.
        back = back * 10U + static_cast<unsigned>(text[i] - '0');
    }
    // Demands at least one digit and then only the closing brace. That rules out a fraction or
    // exponent and makes the timestamp the last field.
    require(i > ts && text.substr(i) == "}", "timestamp not a plain integer");
    require(back == report.timestamp_ms, "timestamp changed on the way to text");
    if (std::isfinite(report.measurement_value)) {
        require(same_double(parsed.at("measurement_value").get<double>(), report.measurement_value),
                "progress value changed on the way to text");
    } else {
        require(parsed.at("measurement_value").is_null(), "non-finite progress value not null");
    }
}

// Builds a small matrix, at most 4 by 4 pairs of 3 samples, and compares its JSON with the values
// it was built from. Zero counts are included, so empty rows and empty pairs occur.
void check_matrix(FuzzedDataProvider& in) {
    // Braced initialisers are evaluated from left to right, so the draws keep a fixed order and an
    // input can be replayed.
    hc::MeasurementSettings s{in.ConsumeIntegralInRange<std::uint64_t>(0, 4),
                              in.ConsumeIntegralInRange<std::uint64_t>(0, 4),
                              in.ConsumeIntegralInRange<std::uint64_t>(0, 3),
                              in.ConsumeIntegral<std::uint64_t>(),
                              in.ConsumeIntegral<std::uint64_t>(),
                              any_double(in),
                              any_double(in),
                              any_double(in)};
    hc::DataMatrix m;
    m.measurement_settings = s;
    bool representable = true;
    // Rows exist even when there are no back leads; they are then empty.
    m.matrix.resize(s.num_front_leads);
    for (std::uint64_t f = 0; f < s.num_front_leads; ++f) {
        for (std::uint64_t b = 0; b < s.num_back_leads; ++b) {
            hc::PairMeasurement pair{{}, f, b};
            for (std::uint64_t k = 0; k < s.num_samples_per_pair; ++k) {
                hc::TimestampMs t = in.ConsumeIntegral<std::uint64_t>();
                // About one sample in 64 is pushed past the 64-bit range, and one is enough to
                // make the whole matrix unrepresentable. An exhausted provider returns 0 here, so
                // later samples are then all out of range.
                if (in.ConsumeIntegralInRange<int>(0, 63) == 0) {
                    t += static_cast<hc::TimestampMs>(1) << 64U;
                    representable = false;
                }
                pair.samples.push_back({t, any_double(in)});
            }
            m.matrix[f].push_back(std::move(pair));
        }
    }
    const auto json = hc::data_matrix_to_json(m);
    // Comparing for equality catches both mistakes: refusing a matrix that fits and writing one
    // that does not.
    require(json.has_value() == representable, "matrix JSON present exactly when representable");
    if (!json) {
        return;
    }
    const std::string text = hc::data_matrix_json_text(*json);
    require(text.find_first_of(" \n\t") == std::string::npos, "matrix text not compact");
    const auto parsed = nlohmann::json::parse(text);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    require(text.rfind("{\"matrix\":[", 0) == 0, "matrix key first");
    const auto& settings = parsed.at("measurement_settings");
    // The count exposes a setting that was added or left out, even though only the two delays are
    // compared by value below.
    require(settings.size() == 8, "eight settings");
    require(settings.at("commutation_delay_ms") == s.commutation_delay_ms, "delay");
    require(settings.at("inter_sample_delay_ms") == s.inter_sample_delay_ms, "inter-sample delay");
    const auto& rows = parsed.at("matrix");
    for (std::uint64_t f = 0; f < s.num_front_leads; ++f) {
        for (std::uint64_t b = 0; b < s.num_back_leads; ++b) {
            for (std::uint64_t k = 0; k < s.num_samples_per_pair; ++k) {
                // at throws for a missing row, column or sample, and nothing here catches it, so a
                // short matrix also ends the run.
                const auto& sample = rows.at(f).at(b).at(k);
                const auto& expected = m.matrix[f][b].samples[k];
                require(sample.size() == 2, "sample has two keys");
                // Narrowing loses nothing: this point is reached only when all timestamps fit in
                // 64 bits.
                require(sample.at("timestamp_ms").get<std::uint64_t>() ==
                            static_cast<std::uint64_t>(expected.timestamp_ms),
                        "timestamp");
                if (std::isfinite(expected.sample_value)) {
                    require(
                        same_double(sample.at("sample_value").get<double>(), expected.sample_value),
                        "sample value");
                } else {
                    // JSON has no NaN or infinity, and any_double can draw both.
                    require(sample.at("sample_value").is_null(), "non-finite sample not null");
                }
            }
        }
    }
}

}  // namespace

// The first draw picks one of the three checks, and the rest of the input feeds it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:
            // A double takes eight bytes. Stopping when fewer remain keeps values padded out by an
            // empty provider from being checked.
            for (int i = 0; i < 8 && in.remaining_bytes() >= 8; ++i) {
                check_real(any_double(in));
            }
            break;
        case 1:
            check_progress(in);
            break;
        default:
            check_matrix(in);
            break;
    }
    return 0;
}
