// The kept unsent scans through the shell's own command routing, against a
// folder someone else may have planted files in, and under keeps and listings
// running at once.
#include "unsent_scans.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core_services.hpp"
#include "dispatch_command.hpp"
#include "restart_notice.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorvane::testing::invoke;

constexpr const char* kFirst = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
constexpr const char* kSecond = "7a2b3c4d-5e6f-4071-8b9c-0d1e2f3a4b5c";

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class UnsentScansTest : public ::testing::Test {
  protected:
    UnsentScansTest() {
        app = std::make_unique<quorvane::shell::App>(quorvane::generated_context(), main_thread);
        EXPECT_TRUE(app->add_plugin(quorvane::shell::make_path_service()).ok());
        app->set_command_handler(quorvane::dispatch_command);
        folder = *app->directories().resolve("AppData") / "unsent_scans";
        outside = home.path() / "Documents";
    }

    quorvane::testing::Answer keep(const std::string& id, const std::string& record) {
        return invoke(*app, "keep_unsent_scan", {{"scan_id", id}, {"record", record}});
    }

    // The listing's answer, checked for its shape.
    json list() {
        const auto answer = invoke(*app, "list_unsent_scans");
        EXPECT_TRUE(answer.ok) << answer.payload;
        EXPECT_TRUE(answer.payload.is_object()) << answer.payload;
        if (!answer.payload.is_object())
            return {{"records", json::array()}, {"set_aside", json::array()}};
        return answer.payload;
    }

    // file name -> record text, of a listing's records.
    static std::map<std::string, std::string> records_of(const json& listing) {
        std::map<std::string, std::string> records;
        for (const auto& entry : listing.at("records"))
            records[entry.at("file")] = entry.at("record");
        return records;
    }

    static std::set<std::string> set_aside_of(const json& listing) {
        std::set<std::string> names;
        for (const auto& entry : listing.at("set_aside")) {
            EXPECT_FALSE(entry.at("reason").get<std::string>().empty()) << entry;
            names.insert(entry.at("file"));
        }
        return names;
    }

    quorvane::testing::TemporaryHome home;
    quorvane::testing::QueueMainThread main_thread;
    std::unique_ptr<quorvane::shell::App> app;
    fs::path folder;
    fs::path outside;
};

// A keep answers only once the record is whole in its place; keeps and
// listings at once lose nothing: a listing never takes away the file a keep
// is writing, and two keeps of the same scan leave one whole record.
TEST_F(UnsentScansTest, KeepsAndListingsAtOnceAllSucceed) {
    constexpr int kKeepers = 6;
    constexpr int kKeepsEach = 6;
    constexpr int kListers = 3;
    // Two keepers share each scan; every record is 4 MiB and names its writer.
    const auto id_of = [](int keeper) {
        return "00000000-0000-4000-8000-00000000000" + std::to_string(keeper / 2);
    };
    const auto record_of = [](int keeper, int n) {
        return R"({"keeper":)" + std::to_string(keeper) + R"(,"n":)" + std::to_string(n) +
               R"(,"data":")" + std::string(4u << 20, static_cast<char>('a' + keeper)) + "\"}";
    };
    std::atomic<int> keepers_left{kKeepers};
    std::atomic<int> keep_failures{0};
    std::atomic<int> list_failures{0};
    std::atomic<int> listings{0};
    std::vector<std::string> problems(kKeepers + kListers);
    std::vector<std::thread> threads;
    for (int k = 0; k < kKeepers; ++k) {
        threads.emplace_back([&, k] {
            for (int n = 0; n < kKeepsEach; ++n) {
                const auto answer = keep(id_of(k), record_of(k, n));
                if (!answer.ok) {
                    ++keep_failures;
                    problems[static_cast<std::size_t>(k)] = answer.payload.dump();
                }
            }
            --keepers_left;
        });
    }
    for (int l = 0; l < kListers; ++l) {
        threads.emplace_back([&, l] {
            while (keepers_left > 0) {
                const auto answer = invoke(*app, "list_unsent_scans");
                ++listings;
                if (!answer.ok || !answer.payload.is_object() ||
                    !answer.payload.value("set_aside", json::array()).empty()) {
                    ++list_failures;
                    problems[static_cast<std::size_t>(kKeepers + l)] =
                        answer.payload.dump().substr(0, 400);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(keep_failures, 0) << ::testing::PrintToString(problems);
    EXPECT_EQ(list_failures, 0) << ::testing::PrintToString(problems);
    std::printf("%d keeps of 4 MiB beside %d listings\n", kKeepers * kKeepsEach, listings.load());

    // Each scan holds one whole record, the last write of one of its two keepers.
    const auto records = records_of(list());
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kKeepers / 2));
    for (int k = 0; k < kKeepers; k += 2) {
        const auto& record = records.at(id_of(k));
        EXPECT_TRUE(record == record_of(k, kKeepsEach - 1) ||
                    record == record_of(k + 1, kKeepsEach - 1))
            << record.substr(0, 40);
    }
    // Nothing half written is left beside them.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
}

// What a crash left half written in an earlier run is removed by a listing;
// the records beside it stay whole.
TEST_F(UnsentScansTest, ListingRemovesOnlyWhatAnEarlierRunLeftHalfWritten) {
    ASSERT_TRUE(keep(kFirst, R"({"n":1})").ok);
    const auto earlier = folder / (std::string(kFirst) + ".json.4242-0.partial");
    const auto older_form = folder / (std::string(kSecond) + ".json.partial");
    const auto current = folder / (std::string(kSecond) + ".json.4243-0.partial");
    for (const auto& path : {earlier, older_form, current})
        write(path, R"({"n":)");
    const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(earlier, yesterday);
    fs::last_write_time(older_form, yesterday);

    const auto listing = list();
    EXPECT_EQ(records_of(listing), (std::map<std::string, std::string>{{kFirst, R"({"n":1})"}}));
    EXPECT_TRUE(listing.at("set_aside").empty());
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_FALSE(fs::exists(older_form));
    // Written during this run: a keep may be writing it right now.
    EXPECT_TRUE(fs::exists(current));
}

// Files planted where records and their temporary files go are never written
// through: the file a link leads to stays as it was, and the keep still lands.
TEST_F(UnsentScansTest, KeepsNeverWriteThroughPlantedLinks) {
    ASSERT_TRUE(keep(kSecond, "{}").ok);  // makes the folder
    const auto victim = outside / "victim.txt";
    const auto target = outside / "target.txt";
    write(victim, "the clinic's own file");
    write(target, "another file");
    const std::string partial = std::string(kFirst) + ".json.partial";
    ASSERT_EQ(::link(victim.c_str(), (folder / partial).c_str()), 0);
    // Hard links and symlinks under every name this process's next keeps
    // could choose for their temporary files.
    for (int n = 0; n < 64; ++n) {
        const auto name = std::string(kFirst) + ".json." + std::to_string(::getpid()) + "-" +
                          std::to_string(n) + ".partial";
        if (n % 2 == 0)
            ASSERT_EQ(::link(victim.c_str(), (folder / name).c_str()), 0);
        else
            fs::create_symlink(target, folder / name);
    }
    const std::string record = R"({"scan":"kept"})";
    const auto answer = keep(kFirst, record);
    EXPECT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(contents(victim), "the clinic's own file");
    EXPECT_EQ(contents(target), "another file");
    EXPECT_EQ(contents(folder / (std::string(kFirst) + ".json")), record);
    EXPECT_EQ(fs::status(victim).permissions(), fs::status(target).permissions());

    // A hard link planted as a record is replaced by a keep, not written into.
    const auto second = folder / (std::string(kSecond) + ".json");
    fs::remove(second);
    ASSERT_EQ(::link(victim.c_str(), second.c_str()), 0);
    EXPECT_TRUE(keep(kSecond, R"({"n":2})").ok);
    EXPECT_EQ(contents(victim), "the clinic's own file");
    EXPECT_EQ(contents(folder / (std::string(kSecond) + ".json")), R"({"n":2})");
}

// A symlink planted as the folder itself is refused: nothing is written where
// it leads, and its permissions are left alone.
TEST_F(UnsentScansTest, AFolderThatIsASymlinkIsRefused) {
    const auto elsewhere = outside / "shared";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::all);
    fs::create_directories(folder.parent_path());
    fs::create_symlink(elsewhere, folder);

    const auto answer = keep(kFirst, "{}");
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.payload.is_string());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(fs::status(elsewhere).permissions(), fs::perms::all);
    // A record placed there by someone else is not read either.
    write(elsewhere / (std::string(kFirst) + ".json"), R"({"planted":true})");
    EXPECT_FALSE(invoke(*app, "list_unsent_scans").ok);
    EXPECT_FALSE(invoke(*app, "forget_unsent_scan", {{"scan_id", kFirst}}).ok);
    EXPECT_TRUE(fs::exists(elsewhere / (std::string(kFirst) + ".json")));
}

// Files that are no record are moved aside and named by the one listing that
// moved them; the records beside them are listed under their file names, and
// a FIFO holds no listing up.
TEST_F(UnsentScansTest, FilesThatAreNoRecordAreSetAsideOnceAndReportedOnce) {
    ASSERT_TRUE(keep(kFirst, R"({"n":1})").ok);
    const std::string fifo = "11111111-1111-4111-8111-111111111111";
    const std::string latin1 = "22222222-2222-4222-8222-222222222222";
    const std::string array = "33333333-3333-4333-8333-333333333333";
    const std::string torn = "44444444-4444-4444-8444-444444444444";
    const std::string huge = "55555555-5555-4555-8555-555555555555";
    const std::string symlink = "66666666-6666-4666-8666-666666666666";
    const std::string linked = "77777777-7777-4777-8777-777777777777";
    const std::string renamed = "88888888-8888-4888-8888-888888888888";
    const std::string deep = "99999999-9999-4999-8999-999999999999";
    const auto at = [&](const std::string& id) { return folder / (id + ".json"); };

    ASSERT_EQ(::mkfifo(at(fifo).c_str(), 0600), 0);
    const std::string latin1_text = "{\"patient\":\"Jos\xe9\"}";
    write(at(latin1), latin1_text);
    write(at(array), "[1,2,3]");
    write(at(torn), R"({"n":)");
    {
        // Larger than any record may be, without taking the disk: a sparse file.
        std::ofstream(at(huge)) << "{";
        fs::resize_file(at(huge), std::uintmax_t{65} << 20);
    }
    write(outside / "secret.json", R"({"secret":true})");
    fs::create_symlink(outside / "secret.json", at(symlink));
    ASSERT_EQ(::link((outside / "secret.json").c_str(), at(linked).c_str()), 0);
    // A record whose content names another scan: listed and forgotten by its file name.
    write(at(renamed), R"({"scan_id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"})");
    // Nesting far deeper than any stack would take in one call per level.
    write(at(deep), R"({"a":)" + std::string(1u << 20, '['));

    const auto first = list();
    EXPECT_EQ(records_of(first),
              (std::map<std::string, std::string>{
                  {kFirst, R"({"n":1})"},
                  {renamed, R"({"scan_id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"})"},
              }));
    EXPECT_EQ(set_aside_of(first),
              (std::set<std::string>{fifo, latin1, array, torn, huge, symlink, linked, deep}));
    // Set aside whole: a file that is not UTF-8 is kept as it was, not altered.
    EXPECT_EQ(contents(folder / "set_aside" / (latin1 + ".json")), latin1_text);
    EXPECT_EQ(contents(outside / "secret.json"), R"({"secret":true})");

    const auto second = list();
    EXPECT_EQ(records_of(second), records_of(first));
    EXPECT_TRUE(second.at("set_aside").empty()) << second.at("set_aside");

    EXPECT_TRUE(invoke(*app, "forget_unsent_scan", {{"scan_id", renamed}}).ok);
    EXPECT_EQ(records_of(list()), (std::map<std::string, std::string>{{kFirst, R"({"n":1})"}}));

    // A file planted later under a name already set aside does not replace it.
    write(at(latin1), "\xff");
    EXPECT_EQ(set_aside_of(list()), std::set<std::string>{latin1});
    EXPECT_EQ(contents(folder / "set_aside" / (latin1 + ".json")), latin1_text);
}

// A keep that cannot be written (here: more than the process may write) is
// an error with a plain text; nothing half written stays and the earlier
// record is whole.
TEST_F(UnsentScansTest, AWriteThatFailsIsAnErrorAndKeepsTheEarlierRecord) {
    ASSERT_TRUE(keep(kFirst, R"({"n":1})").ok);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto answer = keep(kFirst, R"({"data":")" + std::string(2u << 20, 'x') + "\"}");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(answer.ok);
    ASSERT_TRUE(answer.payload.is_string());
    EXPECT_FALSE(answer.payload.get<std::string>().empty());
    EXPECT_EQ(records_of(list()), (std::map<std::string, std::string>{{kFirst, R"({"n":1})"}}));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
}

// The notice after a web process ended tells what is on disk: the records a
// listing would hand over, counted without being read, and what was lost.
TEST_F(UnsentScansTest, TheRestartNoticeClaimsKeptOnlyWhatIsOnDisk) {
    EXPECT_EQ(quorvane::count_kept_scans(folder), std::optional<std::size_t>(0));
    ASSERT_TRUE(keep(kFirst, R"({"scan_id":"a"})").ok);
    ASSERT_TRUE(keep(kSecond, R"({"scan_id":"b"})").ok);
    // Neither a half-written file, nor a link, nor a stranger counts.
    write(folder / "8b3c4d5e-6f70-4182-9cad-1e2f3a4b5c6d.json.1-1.partial", "{");
    write(outside / "elsewhere.json", "{}");
    fs::create_symlink(outside / "elsewhere.json",
                       folder / "9c4d5e6f-7081-4293-adbe-2f3a4b5c6d7e.json");
    fs::create_hard_link(outside / "elsewhere.json",
                         folder / "ad5e6f70-8192-43a4-becf-3a4b5c6d7e8f.json");
    write(folder / "notes.txt", "x");
    EXPECT_EQ(quorvane::count_kept_scans(folder), std::optional<std::size_t>(2));

    const std::string lost =
        "Lost: a scan that was under way, notes that were not saved, and any scan Quorvane said "
        "could not be saved on this computer. Take or type them again.";
    const struct {
        std::optional<std::size_t> kept;
        std::string text;
    } cases[] = {
        {0, "Nothing is kept on this computer for the server. " + lost},
        {1,
         "Kept on this computer for the server: 1 scan or its tags. It is uploaded once the "
         "user who took it signs in. " +
             lost},
        {2,
         "Kept on this computer for the server: 2 scans or their tags. They are uploaded once "
         "the user who took each signs in. " +
             lost},
        {std::nullopt,
         "Quorvane could not read what it keeps on this computer, so scans that had "
         "not reached the server may be lost. " +
             lost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quorvane::shell::restart_notice_text(c.kept), c.text);
}

}  // namespace
