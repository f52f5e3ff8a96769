// Routing of the page's invocations through a shell without a window: the
// application's command, the three rejection texts, the open rule, events.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core_services.hpp"
#include "dispatch_command.hpp"
#include "plugins/fs_plugin.hpp"
#include "plugins/shell_plugin.hpp"
#include "plugins/updater_plugin.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;
using quorvane::testing::invoke;

// Drives an application shell that has no window, checking how commands, events and kept files
// behave when a page calls them. The fixture builds an App over a temporary home and a queue in
// place of the main thread, adds a chosen set of plugins, then sets the application's own command
// handler. Tests send a command through invoke or app->handle and compare the answer, or look at
// what it left behind: addresses in opened, events in main_thread.delivered, files under AppData.
// Emitted events are checked after main_thread.drain(). A separate test covers the task runtime
// without an App.
class CommandsTest : public ::testing::Test {
  protected:
    CommandsTest() {
        app = std::make_unique<quorvane::shell::App>(quorvane::generated_context(), main_thread);
        // The factories share one loop because they have the same type; the shell plugin takes an
        // opener, so it is added separately below. The image and updater services are left out,
        // and the rejection test relies on both being absent at the start.
        for (auto* make : {quorvane::shell::make_path_service, quorvane::shell::make_event_service,
                           quorvane::shell::make_app_service, quorvane::shell::make_fs_plugin}) {
            EXPECT_TRUE(app->add_plugin(make()).ok());
        }
        // The opener only records the address, so no test starts a browser or mail program. The
        // default Status it returns counts as success, which the open rule test relies on for
        // allowed addresses.
        EXPECT_TRUE(
            app->add_plugin(quorvane::shell::make_shell_plugin([this](const std::string& address) {
                   opened.push_back(address);
                   return quorvane::shell::Status{};
               }))
                .ok());
        app->set_command_handler(quorvane::dispatch_command);
    }

    quorvane::testing::TemporaryHome home;
    quorvane::testing::QueueMainThread main_thread;
    // Declared after main_thread, so it is destroyed before the queue it was given.
    std::unique_ptr<quorvane::shell::App> app;
    std::vector<std::string> opened;
};

TEST_F(CommandsTest, ScanCommandAnswersFromTheRuntimeNotTheCaller) {
    auto promise = std::make_shared<std::promise<quorvane::testing::Answer>>();
    auto future = promise->get_future();
    const auto caller = std::this_thread::get_id();
    std::thread::id answered_on;
    auto responder =
        std::make_shared<quorvane::shell::Responder>([&, promise](bool ok, json payload) {
            // Written before set_value and read after future.get(), so the promise orders the two
            // accesses and the plain variable needs no lock.
            answered_on = std::this_thread::get_id();
            promise->set_value({ok, std::move(payload)});
        });
    // Capture starts before the command is handed over and ends after its answer, so the expected
    // line must be written before the command answers.
    testing::internal::CaptureStderr();
    app->handle({"run_kestrin_usb_test", json::object(), "main", responder});
    // Drops the test's own reference; the answer has to come through the one passed to the shell.
    responder.reset();
    const auto answer = future.get();
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, "Failed to find connected Kestrin USB device!");
    EXPECT_NE(answered_on, caller);
    EXPECT_NE(err.find("Error finding Kestrin device: DeviceNotFound\n"), std::string::npos);
    EXPECT_TRUE(main_thread.delivered.empty());  // no scan_progress without a device
}

TEST_F(CommandsTest, RejectionTextsReachThePage) {
    // Names are matched and echoed exactly, with no trimming or case folding: the trailing blank
    // and the empty name each leave two blanks in the text. A plugin name fails in one of two ways
    // here: the plugin is absent, or it is present and the access list forbids the command.
    const std::pair<const char*, const char*> cases[] = {
        {"run_kestrin_usb_test ", "Command run_kestrin_usb_test  not found"},
        {"Run_kestrin_usb_test", "Command Run_kestrin_usb_test not found"},
        {"RUN_KESTRIN_USB_TEST", "Command RUN_KESTRIN_USB_TEST not found"},
        {"", "Command  not found"},
        {"plugin:fs|remove", "Command plugin:fs|remove not allowed by ACL"},
        {"plugin:http|fetch", "plugin http not found"},
        {"plugin:tray|set_icon", "plugin tray not found"},
        {"plugin:updater|check", "plugin updater not found"},  // before the set-up hook adds it
        {"plugin:image|size", "plugin image not found"},
    };
    for (const auto& [command, text] : cases) {
        const auto answer = invoke(*app, command);
        EXPECT_FALSE(answer.ok) << command;
        EXPECT_EQ(answer.payload, text) << command;
    }
    // With the plugin present, the same call fails one step later: the text now names the command
    // instead of the plugin.
    ASSERT_TRUE(app->add_plugin(quorvane::shell::make_image_service()).ok());
    EXPECT_EQ(invoke(*app, "plugin:image|size").payload, "Command plugin:image|size not found");
}

TEST_F(CommandsTest, AppServiceReportsThePackage) {
    // These values are fixed text, so a new version number must be changed here and in the
    // end-to-end test.
    EXPECT_EQ(invoke(*app, "plugin:app|version").payload, "0.30.0");
    EXPECT_EQ(invoke(*app, "plugin:app|name").payload, "quorvane");
    EXPECT_EQ(invoke(*app, "plugin:app|installer_kind").payload, "NSS");
    const auto download =
        invoke(*app, "plugin:path|resolve_directory", {{"directory", "Download"}});
    EXPECT_EQ(download.payload, (home.path() / "Downloads").string());
    // The join also resolves dots: /a, b and ../c.json make /a/b/../c.json, which becomes
    // /a/c.json.
    EXPECT_EQ(invoke(*app, "plugin:path|join", {{"paths", {"/a", "b", "../c.json"}}}).payload,
              "/a/c.json");
}

TEST_F(CommandsTest, OpenRuleDecidesWhatReachesTheSystem) {
    const auto& rule = app->context().capabilities.shell_open_rule();
    const std::pair<const char*, bool> cases[] = {
        {"https://quorvane.com/help", true},
        {"http://example.com", true},
        {"mailto:care@clinic.example", true},
        {"tel:0123456", true},
        {"ftp://files.example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://x", false},
        {" https://quorvane.com", false},
        {"HTTPS://QUORVANE.COM", false},
    };
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(quorvane::shell::open_rule_allows(rule, address), allowed) << address;
        EXPECT_EQ(invoke(*app, "plugin:shell|open", {{"url", address}}).ok, allowed) << address;
    }
    // Holds the four allowed addresses once each, in call order. A refused address that still
    // reached the opener would show up here even if its answer was a rejection.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://quorvane.com/help", "http://example.com",
                                                "mailto:care@clinic.example", "tel:0123456"}));
}

TEST_F(CommandsTest, EventsReachListenersInEmissionOrderFromAnyThread) {
    ASSERT_TRUE(invoke(*app, "plugin:event|listen", {{"event", "scan_progress"}, {"id", 7}}).ok);
    // Several threads at once: every event arrives, each thread's in the
    // order it emitted them.
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(app->emit("scan_progress", {{"thread", t}, {"sample_index", i}}).ok());
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Emitting without a listener succeeds but delivers nothing, so the count below stays at 4 *
    // 50 = 200.
    EXPECT_TRUE(app->emit("nobody_listens", 1).ok());
    main_thread.drain();
    ASSERT_EQ(main_thread.delivered.size(), static_cast<std::size_t>(kThreads * kEach));
    // next[t] is the sample index expected next from thread t. Threads may interleave freely: 0
    // from thread 0, 0 from thread 1, 1 from thread 0 passes, while 1 before 0 from the same
    // thread fails.
    std::vector<int> next(kThreads, 0);
    for (const auto& [event, payload] : main_thread.delivered) {
        EXPECT_EQ(event, "scan_progress");
        const auto report = json::parse(payload);
        const int t = report.at("thread");
        EXPECT_EQ(report.at("sample_index"), next[static_cast<std::size_t>(t)]++) << payload;
    }
    // Each counter ending at 50 shows that no thread's events were lost or doubled.
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));

    // Names that could smuggle text are refused; payloads travel as JSON text.
    EXPECT_FALSE(app->emit("x'); alert(1); ('", nullptr).ok());
    EXPECT_FALSE(invoke(*app, "plugin:event|listen", {{"event", "a b"}, {"id", 1}}).ok);
    ASSERT_TRUE(app->emit("scan_progress", "\"); window.pwned = 1; //</script>").ok());
    main_thread.drain();
    EXPECT_EQ(json::parse(main_thread.delivered.back().second),
              "\"); window.pwned = 1; //</script>");

    // The id must be the one given to listen above. The emit that follows still succeeds, but the
    // total stays at 200 + 1 = 201.
    ASSERT_TRUE(invoke(*app, "plugin:event|unlisten", {{"event", "scan_progress"}, {"id", 7}}).ok);
    EXPECT_TRUE(app->emit("scan_progress", 1).ok());
    main_thread.drain();
    EXPECT_EQ(main_thread.delivered.size(), static_cast<std::size_t>(kThreads * kEach + 1));
}

TEST(TaskRuntime, LongTaskDoesNotHoldBackOthers) {
    quorvane::shell::TaskRuntime runtime(1);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> second_ran;
    // This task blocks until release is set, and the second must run within 5 s meanwhile. A
    // runtime that ran its tasks one after another on a single thread would time out here.
    runtime.spawn([released] { released.wait(); });
    runtime.spawn([&] { second_ran.set_value(); });
    EXPECT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    release.set_value();
    // An exception leaving a thread's function ends the whole process, so the test passes only if
    // the runtime catches it.
    runtime.spawn([] { throw std::runtime_error("task failure stays on its worker"); });
}

}  // namespace

namespace {

// The kept unsent scans: written whole or not at all, read back, forgotten,
// and only under names made of a scan id.
TEST_F(CommandsTest, UnsentScansAreKeptWholeReadBackAndForgotten) {
    const std::string first = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
    const std::string second = "7a2b3c4d-5e6f-4071-8b9c-0d1e2f3a4b5c";
    const auto folder = *app->directories().resolve("AppData") / "unsent_scans";

    // Listing before anything was kept answers with two empty arrays, not an error.
    const json nothing{{"records", json::array()}, {"set_aside", json::array()}};
    EXPECT_EQ(invoke(*app, "list_unsent_scans").payload, nothing);
    for (const auto& [id, record] : {std::pair{first, R"({"n":1})"}, {second, R"({"n":2})"}}) {
        const auto answer = invoke(*app, "keep_unsent_scan", {{"scan_id", id}, {"record", record}});
        EXPECT_TRUE(answer.ok) << answer.payload;
    }
    // Kept again with new content: the new record replaces the old one.
    EXPECT_TRUE(
        invoke(*app, "keep_unsent_scan", {{"scan_id", first}, {"record", R"({"n":3})"}}).ok);
    const auto records = [&] {
        std::vector<std::pair<std::string, std::string>> listed;
        const auto listing = invoke(*app, "list_unsent_scans").payload;
        for (const auto& entry : listing.at("records"))
            listed.emplace_back(entry.at("file"), entry.at("record"));
        // Sorted so that the comparison does not depend on listing order; first sorts before
        // second because 6 comes before 7.
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    EXPECT_EQ(records(), (std::vector<std::pair<std::string, std::string>>{
                             {first, R"({"n":3})"}, {second, R"({"n":2})"}}));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // What a crash in an earlier run left mid-write is dropped; the record
    // written before stays whole.
    {
        // The inner scope closes the stream before the file time is set; a later flush would make
        // the file look new again.
        std::ofstream torn(folder / (second + ".json.partial"));
        torn << R"({"n":)";
    }
    // An hour's age makes the partial file look like one from an earlier run, not a write still in
    // progress.
    std::filesystem::last_write_time(
        folder / (second + ".json.partial"),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The listing itself removes the old partial file, so this call must come before the existence
    // check.
    EXPECT_EQ(records().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / (second + ".json.partial")));

    EXPECT_TRUE(invoke(*app, "forget_unsent_scan", {{"scan_id", first}}).ok);
    EXPECT_TRUE(invoke(*app, "forget_unsent_scan", {{"scan_id", first}}).ok);  // already gone
    EXPECT_EQ(records(),
              (std::vector<std::pair<std::string, std::string>>{{second, R"({"n":2})"}}));
}

TEST_F(CommandsTest, UnsentScansRefuseNamesThatAreNotScanIds) {
    // The second name has the full 36 characters with a slash as the last, so a check of length
    // alone would let it through. Values that are not text get the same answer as malformed text.
    for (const json& id : {json("../../.bashrc"), json("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4/"),
                           json(""), json(42), json(nullptr)}) {
        const auto answer = invoke(*app, "keep_unsent_scan", {{"scan_id", id}, {"record", "{}"}});
        EXPECT_FALSE(answer.ok) << id;
        EXPECT_EQ(answer.payload, "invalid argument scan_id: not a scan id") << id;
    }
    // The id is valid here, so the refusal can only be about the record.
    const auto answer =
        invoke(*app, "keep_unsent_scan",
               {{"scan_id", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"}, {"record", 7}});
    EXPECT_EQ(answer.payload, "invalid argument record: not text");
    // The refused calls left nothing behind, neither as records nor as files set aside.
    EXPECT_EQ(invoke(*app, "list_unsent_scans").payload,
              (json{{"records", json::array()}, {"set_aside", json::array()}}));
}

}  // namespace
