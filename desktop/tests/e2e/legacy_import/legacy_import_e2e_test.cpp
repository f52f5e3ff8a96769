// The real program under the X server that xvfb-run provides, with a test page
// that runs the legacy import's own gathering and conversion (bundled from the
// web client's sources) against exports it wrote into Documents: every listing,
// existence test, read and path join goes through the shell's plugins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../shell_process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::optional<json> run_page(quorvane::e2e::ShellProcess& shell, std::chrono::seconds limit) {
    std::optional<json> results;
    shell.wait_for(
        [&] {
            auto parsed =
                json::parse(shell.read("Downloads/legacy-import-results.json"), nullptr, false);
            if (parsed.is_discarded())
                return false;
            results = std::move(parsed);
            return true;
        },
        limit);
    return results;
}

std::string id(char kind, int n, int set) {
    char text[40];
    std::snprintf(text, sizeof text, "%ce9a%04d-0000-4000-8000-%012d", kind, set, n);
    return text;
}

TEST(LegacyImportEndToEnd, GathersAndConvertsExportsThroughTheShell) {
    quorvane::e2e::ShellProcess shell(QUORVANE_LEGACY_IMPORT_E2E_APP, {});
    const auto results = run_page(shell, std::chrono::seconds(120));
    ASSERT_TRUE(results.has_value()) << "no results; program stderr:\n" << shell.read("stderr.txt");
    ASSERT_EQ((*results)["ok"], true) << results->dump();
    const json& r = (*results)["value"];

    const fs::path documents = shell.home() / "Documents";
    EXPECT_EQ(r["toasts"],
              json::array({"Analyzing '" + (documents / "legacy-good").string() + "'",
                           "Analyzing '" + (documents / "legacy-hostile").string() + "'",
                           "List of files to upload prepared successfully"}));
    EXPECT_EQ(r["gathered"], json({{"practitioners", 6}, {"patients", 15}, {"scans", 19}}));
    // Within one folder the files come in the order the shell lists them, which the platform
    // chooses.
    const fs::path first_scan = r["firstScanPath"].get<std::string>();
    EXPECT_EQ(first_scan.parent_path(), documents / "legacy-good" / "scans");
    EXPECT_EQ(first_scan.filename().string().substr(0, 4), "3e9a");

    auto sorted = [](json list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(r["converted"]["clinicians"], 3);
    EXPECT_EQ(sorted(r["converted"]["clinics"]),
              json::array({"Legacy Clinic 1", "Legacy Clinic 2", "Unknown Clinic Name"}));
    EXPECT_EQ(r["converted"]["patients"], 7);
    EXPECT_EQ(r["converted"]["scans"], 9);
    EXPECT_EQ(r["firstScanSample"], 1664);

    // The hostile export's bad files, each with its kind.
    const int h = 7;
    const json expected = json::array({
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('1', 2, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('1', 3, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('1', 4, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('2', 3, h)}},
        {{"type", "INVALID_PATIENT_SEX"}, {"id", id('2', 4, h)}},
        {{"type", "PATIENT_HAS_NO_PRACTITIONER_ID"}, {"id", id('2', 5, h)}},
        {{"type", "PATIENT_UNREALISTICALLY_OLD"}, {"id", id('2', 6, h)}},
        {{"type", "PATIENT_DOB_IN_FUTURE"}, {"id", id('2', 7, h)}},
        {{"type", "INVALID_BIOMETRIC_DATA"}, {"id", id('2', 8, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('2', 9, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('2', 11, h)}},
        {{"type", "SCAN_HAS_INVALID_PATIENT"}, {"id", id('3', 2, h)}},
        {{"type", "PATIENT_ID_NOT_FOUND_FOR_SCAN"}, {"id", id('3', 3, h)}},
        {{"type", "SCAN_MATRIX_NONNUMBER_SAMPLE_VALUE"}, {"id", id('3', 4, h)}},
        {{"type", "SCAN_MATRIX_NEGATIVE_SAMPLE_VALUE"}, {"id", id('3', 5, h)}},
        {{"type", "SCAN_MATRIX_UNACCEPTABLE_NUM_ZERO_SAMPLE_VALUES"}, {"id", id('3', 6, h)}},
        {{"type", "SCAN_INVALID_MATRIX_UNKNOWN"}, {"id", id('3', 7, h)}},
        {{"type", "SCAN_MEASUREMENT_TIME_IN_FUTURE"}, {"id", id('3', 8, h)}},
        {{"type", "SCAN_MEASUREMENT_SETTINGS_INVALID"}, {"id", id('3', 9, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('3', 10, h)}},
        {{"type", "JSON_PARSE_ERROR"}, {"id", id('3', 11, h)}},
    });
    EXPECT_EQ(sorted(r["errors"]), sorted(expected));

    // The patient saved as Latin-1 is a file the import cannot parse, because the shell
    // refuses to read it as text; no layer hands on a replaced letter.
    const std::string latin1 = r["latin1"]["path"];
    EXPECT_EQ(r["latin1"]["details"],
              "Failed to parse JSON file for patient ID " + id('2', 11, h) + " at path " + latin1 +
                  ": NativeCommandError: file is not valid UTF-8 text: " + latin1 + " (byte 61)");

    // A folder outside the shell's scope is refused by the shell, and the gathering says it failed.
    EXPECT_NE(r["outside"].get<std::string>().find("/etc"), std::string::npos) << r["outside"];
    EXPECT_EQ(
        r["outsideToasts"],
        json::array({"Analyzing '/etc'", "Failed to load directories of legacy data to upload!"}));
}

}  // namespace
