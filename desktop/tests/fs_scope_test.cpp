// The file-system plugin's scope: the user's Desktop, Documents and Downloads
// and the application's folders, with ".." and symlinks resolved first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core_services.hpp"
#include "plugins/fs_plugin.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorvane::testing::invoke;

// Members are built in the order they are declared, and the constructor body then writes the user
// folder settings before it creates the App, so the App finds them in place however early it reads
// them. Teardown runs the other way: app goes first, while the main_thread and home it was built
// on still exist.
class FsScopeTest : public ::testing::Test {
  protected:
    FsScopeTest() {
        // Downloads lives elsewhere, as user-dirs.dirs allows.
        std::ofstream(home.path() / ".config/user-dirs.dirs")
            << "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n";
        // The temporary stream above is destroyed at its semicolon, so the settings are flushed
        // and closed by this point.
        fs::create_directories(home.path() / "Fetched");
        app = std::make_unique<quorvane::shell::App>(quorvane::generated_context(), main_thread);
        // These are EXPECT checks because a fatal ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(app->add_plugin(quorvane::shell::make_fs_plugin()).ok());
        // The tests that obtain a rid end it with plugin:resources|close, so this service is
        // needed beside the file-system plugin.
        EXPECT_TRUE(app->add_plugin(quorvane::shell::make_resources_service()).ok());
    }

    // Reads the bytes unchanged. A file that cannot be opened gives an empty string, so comparing
    // with a non-empty text also proves that the file exists.
    std::string text_of(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    quorvane::testing::TemporaryHome home;
    quorvane::testing::QueueMainThread main_thread;
    std::unique_ptr<quorvane::shell::App> app;
};

// With a base folder the path is relative and the text arrives as base64. The file must land in
// Fetched, since XDG_DOWNLOAD_DIR replaced the usual Downloads.
TEST_F(FsScopeTest, WritesIntoDownloadsByBaseFolderAndAbsolutePath) {
    auto answer = invoke(
        *app, "plugin:fs|write_file",
        {{"path", "anonymized-dataset.json"}, {"base_dir", "download"}, {"data", "eyJhIjoxfQ=="}});
    ASSERT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(text_of(home.path() / "Fetched/anonymized-dataset.json"), R"({"a":1})");

    // Without base_dir the absolute path itself has to lie in the scope. The data here is an array
    // of byte values: 104 and 105 are "hi".
    answer =
        invoke(*app, "plugin:fs|write_file",
               {{"path", (home.path() / "Documents/notes.txt").string()}, {"data", {104, 105}}});
    ASSERT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(text_of(home.path() / "Documents/notes.txt"), "hi");
}

// Three kinds of link are planted inside allowed folders: one to a folder, one to an existing file
// and one to a file that does not exist. Each leads to secret, which lies outside the scope.
TEST_F(FsScopeTest, RefusesEveryWayOut) {
    fs::create_directories(home.path() / "secret");
    std::ofstream(home.path() / "secret/key.txt") << "top secret";
    fs::create_directory_symlink(home.path() / "secret", home.path() / "Fetched/link-out");
    fs::create_symlink(home.path() / "secret/key.txt", home.path() / "Desktop/key-link.txt");
    // The target is never created. An existence check through this link says no, yet an ordinary
    // creating open would follow it and make secret/planted.txt.
    fs::create_symlink(home.path() / "secret/planted.txt", home.path() / "Desktop/dangling.txt");

    // From Fetched, "../escape.txt" and "missing/../../escape.txt" both come to escape.txt in the
    // home. "Fetched/../outside.txt" starts with an allowed folder and still ends outside it, so
    // comparing prefixes before resolving would let it through. An absolute path is refused even
    // with a base folder, as joining it with std::filesystem would discard the base.
    const json refused_writes[] = {
        {{"path", "../escape.txt"}, {"base_dir", "download"}},
        {{"path", "missing/../../escape.txt"}, {"base_dir", "download"}},
        {{"path", "link-out/escape.txt"}, {"base_dir", "download"}},
        {{"path", (home.path() / "outside.txt").string()}},
        {{"path", (home.path() / "Fetched/../outside.txt").string()}},
        {{"path", "/etc/quorvane-test.txt"}},
        {{"path", "relative-without-base.txt"}},
        {{"path", "/abs.txt"}, {"base_dir", "download"}},
        {{"path", "x.txt"}, {"base_dir", "Windows"}},
        {{"path", "key-link.txt"}, {"base_dir", "desktop"}},
        {{"path", "dangling.txt"}, {"base_dir", "desktop"}},
    };
    // Each row is copied, because the table is const and the data is added here. The data is valid
    // base64, which leaves the path or its base as the reason for a refusal.
    for (auto args : refused_writes) {
        args["data"] = "aGk=";
        const auto answer = invoke(*app, "plugin:fs|write_file", args);
        EXPECT_FALSE(answer.ok) << args;
    }
    // A refusal could still come after a file was created, so the disk is checked as well, at the
    // place each path would have reached.
    EXPECT_FALSE(fs::exists(home.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(home.path() / "outside.txt"));
    EXPECT_FALSE(fs::exists(home.path() / "secret/escape.txt"));
    EXPECT_FALSE(fs::exists(home.path() / "secret/planted.txt"));
    EXPECT_EQ(text_of(home.path() / "secret/key.txt"), "top secret");

    const auto read = invoke(*app, "plugin:fs|read_text_file",
                             {{"path", "link-out/key.txt"}, {"base_dir", "download"}});
    // This must be fatal: a successful read would carry some other payload, and the next line
    // takes it for the error text. rfind with position 0 tests for a prefix.
    ASSERT_FALSE(read.ok);
    EXPECT_EQ(read.payload.get<std::string>().rfind("forbidden path: ", 0), 0u);
}

// Paths whose real place the scope cannot establish (longer than PATH_MAX
// once resolved, or through a symlink loop), or that reach a link by way of a
// folder that does not exist, must not lead every operation out through a
// link inside Downloads.
TEST_F(FsScopeTest, NoOperationEscapesThroughALinkTheCheckCouldNotResolve) {
    fs::create_directories(home.path() / "secret");
    std::ofstream(home.path() / "secret/key.txt") << "top secret";
    fs::create_directory_symlink(home.path() / "secret", home.path() / "Fetched/link");
    // This folder has to exist so that each "a/../" step in the padding is a real walk that
    // returns to Fetched.
    fs::create_directory(home.path() / "Fetched/a");
    // The relative target names the link itself, so following it never arrives anywhere.
    fs::create_symlink("loop", home.path() / "Fetched/loop");

    std::string padded;
    // 900 repeats of five characters give 4500, above the 4096 of PATH_MAX on Linux, before the
    // base folder is even added.
    for (int i = 0; i < 900; ++i)
        padded += "a/../";
    // If the dots are removed as mere text, each form shrinks to "link/key.txt", which looks as if
    // it were inside Downloads but goes through the link to secret. A check that falls back on
    // such text when resolving fails would be fooled.
    const std::pair<const char*, std::string> forms[] = {
        {"padded past PATH_MAX", padded},
        {"through a symlink loop", "loop/../"},
        {"through a missing folder", "missing/../"},
    };
    struct Operation {
        const char* command;
        const char* target;
        json extra;
    };
    // Eleven operations under three forms make 33 calls. Reads aim at the existing key.txt, while
    // the creating ones use new names, so that anything made in secret can be told apart
    // afterwards.
    const Operation operations[] = {
        {"plugin:fs|exists", "link/key.txt", json::object()},
        {"plugin:fs|read_file", "link/key.txt", json::object()},
        {"plugin:fs|read_text_file", "link/key.txt", json::object()},
        {"plugin:fs|read_text_file_lines", "link/key.txt", json::object()},
        {"plugin:fs|read_dir", "link", json::object()},
        {"plugin:fs|open", "link/key.txt", json::object()},
        {"plugin:fs|open", "link/opened.txt", {{"write", true}}},
        {"plugin:fs|write_file", "link/key.txt", {{"data", "b3duZWQ="}}},
        {"plugin:fs|write_file", "link/written.txt", {{"data", "aGk="}}},
        {"plugin:fs|mkdir", "link/made", json::object()},
        {"plugin:fs|mkdir", "link/deep/made", {{"recursive", true}}},
    };
    for (const auto& [form, prefix] : forms) {
        for (const auto& op : operations) {
            // The copy keeps one form's path from staying in the table for the next.
            json args = op.extra;
            args["path"] = prefix + op.target;
            args["base_dir"] = "download";
            const auto answer = invoke(*app, op.command, args);
            // Refused, or (for exists) told nothing is there.
            EXPECT_TRUE(!answer.ok || answer.payload == json(false))
                << form << " " << op.command << " " << op.target << ": " << answer.payload;
        }
    }
    EXPECT_EQ(text_of(home.path() / "secret/key.txt"), "top secret");
    // "deep" is listed beside "made" because a recursive mkdir could create the parent and then
    // fail.
    for (const char* made : {"opened.txt", "written.txt", "made", "deep"}) {
        EXPECT_FALSE(fs::exists(home.path() / "secret" / made)) << made;
    }
}

// The counterpart to the refusals: a link is judged by where it leads, so one that ends inside
// Downloads must serve reading, listing, writing and creating folders.
TEST_F(FsScopeTest, LinksThatStayInsideTheScopeStillWork) {
    fs::create_directories(home.path() / "Fetched/exports/2026");
    std::ofstream(home.path() / "Fetched/exports/2026/list.csv") << "id\n1\n";
    // A relative link target is resolved from the folder that holds the link, so latest leads to
    // Fetched/exports/2026.
    fs::create_directory_symlink("exports/2026", home.path() / "Fetched/latest");

    const auto text = invoke(*app, "plugin:fs|read_text_file",
                             {{"path", "latest/list.csv"}, {"base_dir", "download"}});
    ASSERT_TRUE(text.ok) << text.payload;
    EXPECT_EQ(text.payload, "id\n1\n");
    const auto listing =
        invoke(*app, "plugin:fs|read_dir", {{"path", "latest"}, {"base_dir", "download"}});
    ASSERT_TRUE(listing.ok) << listing.payload;
    // The listing is compared whole, so it has to be taken before more.csv and sub are added
    // below.
    EXPECT_EQ(listing.payload,
              json::parse(R"([{"name":"list.csv","is_directory":false,"is_file":true,)"
                          R"("is_symlink":false}])"));
    EXPECT_TRUE(invoke(*app, "plugin:fs|write_file",
                       {{"path", "latest/more.csv"}, {"base_dir", "download"}, {"data", "aGk="}})
                    .ok);
    EXPECT_EQ(text_of(home.path() / "Fetched/exports/2026/more.csv"), "hi");
    // Neither sub nor deeper exists yet, so the recursive form must create two levels behind the
    // link.
    EXPECT_TRUE(
        invoke(*app, "plugin:fs|mkdir",
               {{"path", "latest/sub/deeper"}, {"base_dir", "download"}, {"recursive", true}})
            .ok);
    EXPECT_TRUE(fs::is_directory(home.path() / "Fetched/exports/2026/sub/deeper"));
}

// This test stands outside the fixture because its user-dirs.dirs must be in place before the App
// is built. Taken literally, "$HOME/" is the home, "$HOME/.." its parent and "/" the whole disk,
// and any one of them would bring .bashrc into the scope.
TEST(FsScopeUserDirs, FolderDisabledByPointingAtHomeDoesNotOpenTheHome) {
    quorvane::testing::TemporaryHome home;
    std::ofstream(home.path() / ".config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                                                             "XDG_DOCUMENTS_DIR=\"$HOME/..\"\n"
                                                             "XDG_DOWNLOAD_DIR=\"/\"\n";
    quorvane::testing::QueueMainThread main_thread;
    quorvane::shell::App app(quorvane::generated_context(), main_thread);
    ASSERT_TRUE(app.add_plugin(quorvane::shell::make_fs_plugin()).ok());
    for (const auto& outside : {home.path() / ".bashrc", home.path() / ".ssh/id_ed25519"}) {
        EXPECT_FALSE(
            invoke(app, "plugin:fs|write_file", {{"path", outside.string()}, {"data", "aGk="}}).ok)
            << outside;
    }
    EXPECT_FALSE(fs::exists(home.path() / ".bashrc"));
    // Each disabled folder falls back to its usual place below the home.
    for (const auto& [base, folder] :
         {std::pair{"desktop", "Desktop"}, {"document", "Documents"}, {"download", "Downloads"}}) {
        const auto answer = invoke(app, "plugin:fs|write_file",
                                   {{"path", "x.txt"}, {"base_dir", base}, {"data", "aGk="}});
        EXPECT_TRUE(answer.ok) << base << ": " << answer.payload;
        EXPECT_TRUE(fs::exists(home.path() / folder / "x.txt")) << base;
    }
}

// The path is absolute and has no base_dir, so it passes only if the application's data folder is
// itself in the scope. The recursive flag covers parents that may not exist.
TEST_F(FsScopeTest, ApplicationFoldersAreInScope) {
    const auto dir = (home.path() / ".local/share/com.quorvane.app/cache").string();
    ASSERT_TRUE(invoke(*app, "plugin:fs|mkdir", {{"path", dir}, {"recursive", true}}).ok);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(FsScopeTest, PickedFoldersBecomeReadableForTheSession) {
    const auto legacy = home.path() / "legacy-export";
    fs::create_directories(legacy / "patients");
    std::ofstream(legacy / "patients/p1.json") << "line one\r\nline two\n";
    const json args{{"path", (legacy / "patients/p1.json").string()}};
    // The refusal before the grant shows that the later success comes from the grant alone.
    EXPECT_FALSE(invoke(*app, "plugin:fs|read_text_file", args).ok);

    // The file lies in patients, one level below the picked folder, so the grant must reach
    // further than the folder's direct entries.
    app->fs_scope().allow_read_for_session(legacy, true);
    const auto text = invoke(*app, "plugin:fs|read_text_file", args);
    ASSERT_TRUE(text.ok) << text.payload;
    EXPECT_EQ(text.payload, "line one\r\nline two\n");
    const auto listing = invoke(*app, "plugin:fs|read_dir", {{"path", legacy.string()}});
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(listing.payload.at(0).at("name"), "patients");
    // Reading only: the picked folder is not writable.
    EXPECT_FALSE(invoke(*app, "plugin:fs|write_file",
                        {{"path", (legacy / "new.json").string()}, {"data", "aGk="}})
                     .ok);

    // The line reader answers with a rid that later calls pass back. Unlike read_text_file, which
    // kept "\r\n" above, it strips both kinds of line ending.
    const auto rid = invoke(*app, "plugin:fs|read_text_file_lines", args);
    ASSERT_TRUE(rid.ok);
    const json next{{"rid", rid.payload}};
    EXPECT_EQ(invoke(*app, "plugin:fs|read_text_file_lines_next", next).payload.at("line"),
              "line one");
    EXPECT_EQ(invoke(*app, "plugin:fs|read_text_file_lines_next", next).payload.at("line"),
              "line two");
    // The final "\n" ends the second line and does not start an empty third one.
    EXPECT_EQ(invoke(*app, "plugin:fs|read_text_file_lines_next", next).payload.at("done"), true);
    EXPECT_TRUE(invoke(*app, "plugin:resources|close", next).ok);
    // A closed rid is an error, not another "done".
    EXPECT_FALSE(invoke(*app, "plugin:fs|read_text_file_lines_next", next).ok);
}

TEST_F(FsScopeTest, OpenWriteAndExists) {
    const json target{{"path", "log.txt"}, {"base_dir", "document"}};
    EXPECT_EQ(invoke(*app, "plugin:fs|exists", target).payload, false);
    // A copy gets the write flag, so target stays usable for the exists and read_file calls below.
    auto opened = target;
    opened["write"] = true;
    const auto rid = invoke(*app, "plugin:fs|open", opened);
    ASSERT_TRUE(rid.ok) << rid.payload;
    // 111 and 107 are "ok", and the answer is the number of bytes written. The rid is closed
    // before the content is read back.
    EXPECT_EQ(invoke(*app, "plugin:fs|write", {{"rid", rid.payload}, {"data", {111, 107}}}).payload,
              2);
    EXPECT_TRUE(invoke(*app, "plugin:resources|close", {{"rid", rid.payload}}).ok);
    EXPECT_EQ(invoke(*app, "plugin:fs|exists", target).payload, true);
    EXPECT_EQ(text_of(home.path() / "Documents/log.txt"), "ok");
    const auto bytes = invoke(*app, "plugin:fs|read_file", target);
    // A JSON binary value differs from an array of the same numbers, so this also fixes the form
    // of the answer.
    EXPECT_EQ(bytes.payload, json::binary({111, 107}));
    // The path is allowed, so the refusal must come from data that is not base64.
    EXPECT_FALSE(invoke(*app, "plugin:fs|write_file",
                        {{"path", "x"}, {"base_dir", "document"}, {"data", "%%%"}})
                     .ok);
}

}  // namespace
