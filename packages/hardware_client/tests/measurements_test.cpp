/*
 * Checks how samples are arranged into a front-by-back grid and written as JSON, down to the exact
 * text. Most cases build a list of pairs, move it into build_data_matrix, convert the result with
 * data_matrix_to_json and, where the text matters, print it with data_matrix_json_text. Failure
 * takes two forms: a ScanThreadFailure for an unusable pair list or clock, and an empty result for
 * a timestamp that JSON conversion cannot hold. The tests need no device and share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "capture.hpp"
#include "hardware_client/measurements/data_matrix.hpp"
#include "hardware_client/measurements/json_number.hpp"
#include "hardware_client/measurements/measurement_progress.hpp"
#include "hardware_client/scan_thread_failure.hpp"

namespace hc = quorvane::hardware_client;
using hc::MeasurementSettings;
using hc::PairMeasurement;

namespace {

// A time point with a negative count, 1.5 seconds before the epoch, for the clock failure test.
std::chrono::system_clock::time_point clock_before_epoch() {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(-1500));
}

// Runs the last two steps of the chain. A failed conversion is recorded and gives an empty string,
// so the caller's comparison still runs and no empty result is dereferenced.
std::string text_of(const hc::DataMatrix& m) {
    const auto json = hc::data_matrix_to_json(m);
    EXPECT_TRUE(json.has_value());
    return json ? hc::data_matrix_json_text(*json) : std::string();
}

// Makes a pair with a single sample. The value comes before the time in the arguments, but the
// sample itself stores the time first.
PairMeasurement pair(std::uint64_t f, std::uint64_t b, double value, hc::TimestampMs t) {
    return PairMeasurement{{{t, value}}, f, b};
}

}  // namespace

// Keys come out in alphabetical order at both levels, unlike the order in which the settings are
// filled in below. The electrode indices are not written; a pair is identified by its place in the
// nested arrays.
TEST(MeasurementJson, DataMatrixExampleIsWrittenByteForByte) {
    // Filled by position: front leads, back leads, samples per pair, commutation delay, delay
    // between samples, bus voltage, scale factor, shunt resistor.
    const MeasurementSettings settings{1, 1, 2, 22, 100, 4.9875, 0.001, 140.0};
    std::vector<PairMeasurement> pairs{PairMeasurement{{{1000, 1234.0}, {1100, 1236.0}}, 0, 0}};
    EXPECT_EQ(
        text_of(hc::build_data_matrix(settings, std::move(pairs))),
        R"({"matrix":[[[{"sample_value":1234.0,"timestamp_ms":1000},{"sample_value":1236.0,"timestamp_ms":1100}]]],"measurement_settings":{"commutation_delay_ms":22,"input_bus_voltage":4.9875,"inter_sample_delay_ms":100,"num_back_leads":1,"num_front_leads":1,"num_samples_per_pair":2,"shunt_resistor":140.0,"voltage_measurement_scale_factor":0.001}})");
}

// Progress reports keep the order of their fields, so they must not go through a writer that sorts
// keys as the matrix does.
TEST(MeasurementJson, ProgressReportExampleKeepsDeclaredKeyOrder) {
    EXPECT_EQ(
        hc::serialize_progress_report({2, 6, 4, 1236.0, 1100}),
        R"({"front_electrode_index":2,"back_electrode_index":6,"sample_index":4,"measurement_value":1236.0,"timestamp_ms":1100})");
}

TEST(MeasurementJson, ProgressReportWritesTimestampsBeyond64BitsInFull) {
    // Widened before the shift, because shifting a 64-bit value by 64 is undefined. The result is
    // 18446744073709551616 + 5.
    const hc::TimestampMs beyond = (static_cast<hc::TimestampMs>(1) << 64U) + 5U;
    const std::string text = hc::serialize_progress_report({255, 0, 255, 0.0, beyond});
    EXPECT_EQ(
        text,
        R"({"front_electrode_index":255,"back_electrode_index":0,"sample_index":255,"measurement_value":0.0,"timestamp_ms":18446744073709551621})");
    // All 128 bits set gives the largest timestamp, which takes 39 digits.
    const hc::TimestampMs max = ~static_cast<hc::TimestampMs>(0);
    EXPECT_EQ(hc::timestamp_to_decimal(max), "340282366920938463463374607431768211455");
}

// The cases sit on both sides of the switch to exponents: 1e15 is written out but 1e16 is not, and
// 0.00001 is written out but 1e-6 is not. The sum 0.1 + 0.2 needs all 17 digits to read back as
// the same double. NaN and infinity become null because JSON has no number for them.
TEST(MeasurementJson, RealsUseShortestFormWithFraction) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1234.0, "1234.0"},
        {0.001, "0.001"},
        {140.0, "140.0"},
        {0.0, "0.0"},
        {4.9875, "4.9875"},
        {65535.0, "65535.0"},
        {-1.0, "-1.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e17, "1.5e17"},
        {0.00001, "0.00001"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hc::format_json_real(c.value), c.text) << c.text;
    }
}

// Four pairs satisfy the count for a 2 x 2 grid, but (0,0) is named twice and (1,1) not at all.
// The list is accepted, the later value 4.0 replaces 1.0, and the gap is filled with a zero
// sample.
TEST(DataMatrix, LaterDuplicatePairWinsAndUnnamedPositionKeepsPlaceholders) {
    const MeasurementSettings settings{2, 2, 1, 0, 1, 5.0, 0.001, 140.0};
    std::vector<PairMeasurement> pairs{pair(0, 0, 1.0, 10), pair(0, 1, 2.0, 20),
                                       pair(1, 0, 3.0, 30), pair(0, 0, 4.0, 40)};
    // Together with `after`, brackets the build so the placeholder's time can be checked without
    // knowing it exactly.
    const hc::TimestampMs before = hc::now_ms();
    const hc::DataMatrix m = hc::build_data_matrix(settings, std::move(pairs));
    const hc::TimestampMs after = hc::now_ms();

    EXPECT_EQ(m.matrix[0][0].samples[0].sample_value, 4.0);
    EXPECT_EQ(m.matrix[0][1].samples[0].sample_value, 2.0);
    EXPECT_EQ(m.matrix[1][0].samples[0].sample_value, 3.0);
    // Fatal on failure, since the lines below index the first sample. The placeholder has as many
    // samples as the settings ask for, here one.
    ASSERT_EQ(m.matrix[1][1].samples.size(), 1U);
    EXPECT_EQ(m.matrix[1][1].samples[0].sample_value, 0.0);
    // The placeholder is stamped by the clock while the matrix is built.
    EXPECT_TRUE(m.matrix[1][1].samples[0].timestamp_ms >= before);
    EXPECT_TRUE(m.matrix[1][1].samples[0].timestamp_ms <= after);
    EXPECT_EQ(m.matrix[1][1].front_index, 1U);
    EXPECT_EQ(m.matrix[1][1].back_index, 1U);
}

// A wrong count and a wrong index give the same message. The two "outside" cases hold the right
// number of pairs, four, so they fail purely on index 2 in a grid whose indices end at 1.
TEST(DataMatrix, WrongPairCountOrOutOfGridPairIsAnUnexpectedFailure) {
    const MeasurementSettings settings{2, 2, 1, 0, 1, 5.0, 0.001, 140.0};
    const struct {
        const char* name;
        std::vector<PairMeasurement> pairs;
    } cases[] = {
        {"too few", {pair(0, 0, 1, 1), pair(0, 1, 1, 1), pair(1, 0, 1, 1)}},
        {"too many",
         {pair(0, 0, 1, 1), pair(0, 1, 1, 1), pair(1, 0, 1, 1), pair(1, 1, 1, 1),
          pair(1, 1, 1, 1)}},
        {"front outside", {pair(0, 0, 1, 1), pair(0, 1, 1, 1), pair(1, 0, 1, 1), pair(2, 0, 1, 1)}},
        {"back outside", {pair(0, 0, 1, 1), pair(0, 1, 1, 1), pair(1, 0, 1, 1), pair(1, 2, 1, 1)}},
    };
    for (const auto& c : cases) {
        // The cases are const and the builder takes its list by move, so it is given a copy.
        auto pairs = c.pairs;
        try {
            (void)hc::build_data_matrix(settings, std::move(pairs));
            // Reached when the builder accepts the list, which would otherwise go unnoticed.
            ADD_FAILURE() << c.name;
        } catch (const hc::ScanThreadFailure& failure) {
            EXPECT_STREQ(failure.what(),
                         "Incorrect number of electrode pairs to create a measurement data matrix!")
                << c.name;
        }
    }
}

TEST(DataMatrix, ScanSizedMatrixHasShapeAndSortedKeys) {
    const MeasurementSettings settings{7, 7, 5, 22, 100, 4.9875, 0.001, 140.0};
    std::vector<PairMeasurement> pairs;
    for (std::uint64_t f = 0; f < 7; ++f) {
        for (std::uint64_t b = 0; b < 7; ++b) {
            PairMeasurement p{{}, f, b};
            // Values encode the position and times run from 1000 to 1400, so a pair stored in the
            // wrong cell can be told apart.
            for (unsigned k = 0; k < 5; ++k) {
                p.samples.push_back({1000U + k * 100U, static_cast<double>(1200 + 10 * f + b)});
            }
            pairs.push_back(p);
        }
    }
    const auto json = hc::data_matrix_to_json(hc::build_data_matrix(settings, std::move(pairs)));
    ASSERT_TRUE(json);
    const auto& matrix = (*json)["matrix"];
    // Fatal, because row 3 is indexed further down.
    ASSERT_EQ(matrix.size(), 7U);
    for (const auto& row : matrix) {
        ASSERT_EQ(row.size(), 7U);
        for (const auto& samples : row) {
            EXPECT_EQ(samples.size(), 5U);
        }
    }
    // 1200 + 10 x 3 + 5 = 1235; with front and back swapped it would be 1253.
    EXPECT_EQ(matrix[3][5][0]["sample_value"].get<double>(), 1235.0);

    const std::string text = hc::data_matrix_json_text(*json);
    // Every sample object lists its keys sorted and keeps the ".0" of a whole value.
    const auto count = [&text](const std::string& needle) {
        std::size_t n = 0;
        // Resumes one character after the start of the last match, so the search moves forward and
        // ends.
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count(R"({"sample_value":)"), 245U);
    // Finding the timestamp straight after the value confirms the key order, and 7 x 7 x 5 = 245
    // accounts for all samples.
    EXPECT_EQ(count(R"(.0,"timestamp_ms":)"), 245U);
    // A backward search limited to position 0 succeeds only if the text starts with this prefix.
    EXPECT_EQ(text.rfind("{\"matrix\":[[[", 0), 0U);
    EXPECT_NE(
        text.find(
            R"("measurement_settings":{"commutation_delay_ms":22,"input_bus_voltage":4.9875,"inter_sample_delay_ms":100,"num_back_leads":7,"num_front_leads":7,"num_samples_per_pair":5,"shunt_resistor":140.0,"voltage_measurement_scale_factor":0.001}})"),
        std::string::npos);
}

// 2^64 is the smallest timestamp that does not fit in 64 bits. The matrix conversion refuses it
// instead of cutting it down to 0, whereas a progress report writes such values in full.
TEST(DataMatrix, TimestampBeyond64BitsCannotBeSerialized) {
    const MeasurementSettings settings{1, 1, 1, 0, 1, 5.0, 0.001, 140.0};
    std::vector<PairMeasurement> pairs{pair(0, 0, 1.0, static_cast<hc::TimestampMs>(1) << 64U)};
    EXPECT_FALSE(hc::data_matrix_to_json(hc::build_data_matrix(settings, std::move(pairs))));
}

TEST(Clock, WholeMillisecondsSinceEpochAndFailureBeforeIt) {
    using namespace std::chrono;
    // 1.999999999 seconds gives 1999 ms, so the fraction is cut off and not rounded up to 2000.
    // The cast is needed because the system clock's tick may be coarser than a nanosecond.
    EXPECT_TRUE(hc::timestamp_of(system_clock::time_point(duration_cast<system_clock::duration>(
                    seconds(1) + nanoseconds(999'999'999)))) == 1999U);

    // In place before the call, since the error text is written before the exception reaches the
    // handler below.
    hc::test::CapturedOutput output;
    try {
        (void)hc::timestamp_of(clock_before_epoch());
        ADD_FAILURE() << "a clock before the epoch must fail";
    } catch (const hc::ScanThreadFailure& failure) {
        EXPECT_STREQ(failure.what(), "Error calculating timestamp for measurement sample");
    }
    // Compares the start alone; the detail after the colon is left open.
    EXPECT_EQ(output.err().rfind("Error calculating timestamp for measurement sample: ", 0), 0U);
    EXPECT_EQ(output.err().back(), '\n');
}
