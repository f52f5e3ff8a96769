// The real program with the simulated Kestrin under the X server that
// xvfb-run provides: a packaged test page listens to "scan_progress", invokes
// the scan command and writes what it saw into Downloads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../shell_process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The program with the simulated Kestrin in the given scenario.
class ScanProgram {
  public:
    // The variable is both set and listed as a dropped prefix. ShellProcess applies the prefixes
    // only to the inherited environment and adds its extra entries afterwards, so a value exported
    // by the caller cannot end up beside the scenario chosen here.
    explicit ScanProgram(const std::string& scenario)
        : shell_(QUORVANE_SCAN_E2E_APP, {"QUORVANE_SIMULATED_KESTRIN=" + scenario},
                 {"QUORVANE_SIMULATED_KESTRIN="}) {}

    // What the page wrote, once it has; empty when the program ended first
    // or time ran out.
    std::optional<json> results(std::chrono::seconds limit) {
        std::optional<json> results;
        // The limit runs from the moment the program was started, not from this call. When the
        // program ends early, wait_for tries the lambda once more, so results written just before
        // the exit still count.
        shell_.wait_for(
            [&] {
                // With exceptions turned off, a missing file (read as an empty string) or a
                // half-written one comes back as discarded, and the lambda is tried again 50 ms
                // later.
                auto parsed =
                    json::parse(read("Downloads/scan-command-results.json"), nullptr, false);
                if (parsed.is_discarded()) {
                    return false;
                }
                results = std::move(parsed);
                return true;
            },
            limit);
        return results;
    }

    std::string read(const fs::path& relative) const { return shell_.read(relative); }

  private:
    quorvane::e2e::ShellProcess shell_;
};

TEST(ScanCommandEndToEnd, PageGets245EventsBeforeTheMatrix) {
    ScanProgram program("healthy");
    const auto results = program.results(std::chrono::seconds(150));
    ASSERT_TRUE(results.has_value()) << "no results; program stderr:\n"
                                     << program.read("stderr.txt");
    const json& r = *results;
    ASSERT_EQ(r["answer"]["ok"], true) << r["answer"].dump();

    const json& events = r["events"];
    ASSERT_EQ(events.size(), 245u);
    EXPECT_EQ(r["events_before_answer"], 245);
    // Arrays compare in order, so the page must report exactly these five keys in this sequence.
    const json declared_keys = {"front_electrode_index", "back_electrode_index", "sample_index",
                                "measurement_value", "timestamp_ms"};
    // Samples vary fastest, then the back electrode, then the front one. For i = 52: 52 / 35 = 1,
    // 52 / 5 % 7 = 10 % 7 = 3 and 52 % 5 = 2, so that event must name front 1, back 3, sample 2.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const json& event = events[i];
        ASSERT_EQ(event["after_answer"], false) << i;
        ASSERT_EQ(event["keys"], declared_keys) << i;
        const json& p = event["payload"];
        ASSERT_EQ(p["front_electrode_index"], i / 35) << i;
        ASSERT_EQ(p["back_electrode_index"], i / 5 % 7) << i;
        ASSERT_EQ(p["sample_index"], i % 5) << i;
    }

    // A valid 7 x 7 x 5 matrix whose samples are the ones reported.
    const json& value = r["answer"]["value"];
    ASSERT_TRUE(value.is_object());
    EXPECT_EQ(value.size(), 2u);
    const json& settings = value["measurement_settings"];
    EXPECT_EQ(settings["num_front_leads"], 7);
    EXPECT_EQ(settings["num_back_leads"], 7);
    EXPECT_EQ(settings["num_samples_per_pair"], 5);
    EXPECT_EQ(settings["commutation_delay_ms"], 22);
    EXPECT_EQ(settings["inter_sample_delay_ms"], 100);
    EXPECT_EQ(settings["input_bus_voltage"], 4.9875);
    EXPECT_EQ(settings["voltage_measurement_scale_factor"], 0.001);
    EXPECT_EQ(settings["shunt_resistor"], 140.0);
    const json& matrix = value["matrix"];
    ASSERT_EQ(matrix.size(), 7u);
    // One counter runs through all three loops, so the matrix must hold its samples in event
    // order: matrix[1][3][2] is paired with event 35 + 15 + 2 = 52. The size assertions keep the
    // counter below 245.
    std::size_t i = 0;
    for (const json& row : matrix) {
        ASSERT_EQ(row.size(), 7u);
        for (const json& pair : row) {
            ASSERT_EQ(pair.size(), 5u);
            for (const json& sample : pair) {
                ASSERT_EQ(sample.size(), 2u);
                const json& p = events[i++]["payload"];
                EXPECT_EQ(sample["sample_value"], p["measurement_value"]);
                EXPECT_EQ(sample["timestamp_ms"], p["timestamp_ms"]);
                // The JSON parser marks only non-negative whole numbers as unsigned, so a negative
                // or fractional timestamp fails here.
                EXPECT_TRUE(sample["timestamp_ms"].is_number_unsigned());
            }
        }
    }
    EXPECT_EQ(program.read("stderr.txt").find("Scan failed"), std::string::npos);
}

TEST(ScanCommandEndToEnd, FailingScanRejectsWithThePlainMessage) {
    ScanProgram program("claim-access");
    const auto results = program.results(std::chrono::seconds(90));
    ASSERT_TRUE(results.has_value()) << "no results; program stderr:\n"
                                     << program.read("stderr.txt");
    const json& r = *results;
    // The whole object is compared, so an extra field in the answer fails too. The page gets the
    // readable message, while the error's name is looked for on stderr below.
    EXPECT_EQ(
        r["answer"],
        json({{"ok", false}, {"error", "Scan failed: USB access denied"}, {"type", "string"}}));
    EXPECT_EQ(r["events"], json::array());
    const auto err = program.read("stderr.txt");
    EXPECT_NE(err.find("Failed to initialize hardware client: AccessDenied\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("Scan failed: AccessDenied\n"), std::string::npos) << err;
}

}  // namespace
