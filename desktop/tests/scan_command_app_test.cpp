// The scan command as the application routes it, through a shell without a
// window, with the program's simulated Kestrin (QUORVANE_SIMULATED_KESTRIN is
// set to "healthy" for this program by CTest).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "core_services.hpp"
#include "dispatch_command.hpp"
#include "scan_command.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;

TEST(ScanCommandThroughTheShell, SecondInvocationDuringAScanRunsOnItsOwnWorker) {
    // Without the setting the command would not be sure to meet the simulated device, so the test
    // stops before it builds anything.
    const char* setting = std::getenv(quorvane::kSimulatedKestrinSetting);
    ASSERT_TRUE(setting != nullptr && std::string(setting) == "healthy")
        << "run through CTest, which sets QUORVANE_SIMULATED_KESTRIN=healthy";

    quorvane::testing::TemporaryHome home;
    quorvane::testing::QueueMainThread main_thread;
    quorvane::shell::App app(quorvane::generated_context(), main_thread);
    ASSERT_TRUE(app.add_plugin(quorvane::shell::make_event_service()).ok());
    app.set_command_handler(quorvane::dispatch_command);
    // The event service needs a listener for scan_progress, or there would be no deliveries to
    // count.
    ASSERT_TRUE(quorvane::testing::invoke(app, "plugin:event|listen",
                                          {{"event", "scan_progress"}, {"id", 1}})
                    .ok);

    // The responder's callbacks run on the workers, hence the mutex. The checks at the end read
    // without it, once both answers are in.
    struct Answered {
        std::mutex mutex;
        std::vector<std::pair<quorvane::testing::Answer, std::thread::id>> answers;
        std::vector<std::string> texts;
    } answered;
    // A responder takes either a JSON value or finished text. Both callbacks record an answer, but
    // only the second fills texts, so texts.size() later proves that both scans answered with
    // text.
    const auto invoke_scan = [&] {
        auto responder = std::make_shared<quorvane::shell::Responder>(
            [&](bool ok, json payload) {
                std::lock_guard lock(answered.mutex);
                answered.answers.push_back({{ok, std::move(payload)}, std::this_thread::get_id()});
            },
            [&](std::string text) {
                std::lock_guard lock(answered.mutex);
                // The text is parsed here before the next line moves it away.
                answered.answers.push_back({{true, json::parse(text)}, std::this_thread::get_id()});
                answered.texts.push_back(std::move(text));
            });
        app.handle({"run_kestrin_usb_test", json::object(), "main", responder});
    };
    const auto answers = [&] {
        std::lock_guard lock(answered.mutex);
        return answered.answers.size();
    };

    testing::internal::CaptureStderr();
    invoke_scan();
    // One deadline covers both waits. With four gaps of 100 ms in each of 49 pairs, a scan takes
    // at least 19.6 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Reports wait in the main thread's queue until drain() runs them, so this thread must keep
    // draining. The first delivery proves that the first scan is under way.
    while (main_thread.delivered.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        main_thread.drain();
    }
    ASSERT_FALSE(main_thread.delivered.empty());
    invoke_scan();  // the first scan is running
    while (answers() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        main_thread.drain();
    }
    // Reports queued between the last drain and the second answer are still waiting, and the count
    // of 490 needs them.
    main_thread.drain();
    const auto err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(answers(), 2u) << err;
    EXPECT_EQ(err, "");

    // Both scans ran to the end, each on a worker of its own.
    EXPECT_NE(answered.answers[0].second, answered.answers[1].second);
    for (const auto& [answer, worker] : answered.answers) {
        ASSERT_TRUE(answer.ok) << answer.payload.dump();
        EXPECT_EQ(answer.payload["matrix"].size(), 7u);
        EXPECT_EQ(answer.payload["measurement_settings"]["num_samples_per_pair"], 5);
    }

    // The answer's text is the data matrix's own: compact, with its number
    // forms (reals always with a fraction).
    ASSERT_EQ(answered.texts.size(), 2u);
    // The closing braces end the settings and then the whole answer, so the settings must come
    // last.
    const std::string settings_text =
        R"("measurement_settings":{"commutation_delay_ms":22,"input_bus_voltage":4.9875,)"
        R"("inter_sample_delay_ms":100,"num_back_leads":7,"num_front_leads":7,)"
        R"("num_samples_per_pair":5,"shunt_resistor":140.0,"voltage_measurement_scale_factor":0.001}})";
    for (const auto& text : answered.texts) {
        EXPECT_EQ(text.rfind(R"({"matrix":[[[{"sample_value":)", 0), 0u) << text.substr(0, 80);
        EXPECT_TRUE(text.ends_with(settings_text)) << text.substr(text.size() - 300);
        EXPECT_EQ(text.find(' '), std::string::npos);
    }

    // Every sample of both scans reached the page as its report's own text,
    // keys in declared order.
    ASSERT_EQ(main_thread.delivered.size(), 490u);
    std::map<std::tuple<int, int, int>, int> seen;
    for (const auto& [event, payload] : main_thread.delivered) {
        EXPECT_EQ(event, "scan_progress");
        // Key order is checked on the raw text, because parsing into json sorts the keys.
        EXPECT_EQ(payload.rfind("{\"front_electrode_index\":", 0), 0u) << payload;
        const json report = json::parse(payload);
        ++seen[{report["front_electrode_index"], report["back_electrode_index"],
                report["sample_index"]}];
    }
    // The total alone would hide a lost report made up for by a duplicate. 245 distinct samples,
    // each seen twice, rule that out.
    EXPECT_EQ(seen.size(), 245u);
    for (const auto& [sample, count] : seen) {
        EXPECT_EQ(count, 2);
    }
}

}  // namespace
