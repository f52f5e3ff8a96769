// What the file-system plugin reads and writes inside its scope: regular
// files only, none too large to hand over whole, text only when it is UTF-8,
// no write through a second name of a file, nothing told of where a link that
// leads out points, and open files that go with the page that opened them.
#include "plugins/fs_plugin.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "core_services.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorvane::testing::Answer;
using quorvane::testing::invoke;

// The answer, or nothing when none came in time (a read that blocks).
std::optional<Answer> invoke_within(quorvane::shell::App& app, const std::string& command,
                                    const json& args) {
    // The promise is shared because this function may return on a timeout while the command is
    // still running. A late answer then still has a promise to fill, and dropping the future of a
    // plain promise does not block.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    app.handle(quorvane::testing::make_invocation(command, args, promise));
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

bool starts_with(const json& payload, const std::string& prefix) {
    // The type is checked first because get would throw on a payload that is not a string.
    // Searching backwards from position 0 can match only at the very start, so the rest of a long
    // payload is not scanned.
    return payload.is_string() && payload.get<std::string>().rfind(prefix, 0) == 0;
}

class FsPluginTest : public ::testing::Test {
  protected:
    // Each test gets its own home folder and its own App with the two plugins it calls. The
    // resources service is needed beside the file-system plugin because files opened by one are
    // closed through the other, by the same resource id.
    FsPluginTest() {
        app = std::make_unique<quorvane::shell::App>(quorvane::generated_context(), main_thread);
        EXPECT_TRUE(app->add_plugin(quorvane::shell::make_fs_plugin()).ok());
        EXPECT_TRUE(app->add_plugin(quorvane::shell::make_resources_service()).ok());
        app->page_changed();
    }

    fs::path downloads() const { return home.path() / "Downloads"; }
    void write(const fs::path& path, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before the next command runs. Opening it this way also empties an existing file, which
        // lets the loops below reuse one path for case after case.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string text_of(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed in reverse order, so the App goes before the main thread it was
    // constructed with, and both go before the home folder.
    quorvane::testing::TemporaryHome home;
    quorvane::testing::QueueMainThread main_thread;
    std::unique_ptr<quorvane::shell::App> app;
};

TEST_F(FsPluginTest, ReadsAndWritesOnlyRegularFiles) {
    const auto fifo = downloads() / "pipe";
    // Nothing ever opens the other end of this pipe. A plain blocking open of it for reading or
    // for writing would therefore wait without end, which is why this test calls invoke_within and
    // treats silence as a failure.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(downloads() / "folder");
    // A device the user picked on its own in the open dialog.
    app->fs_scope().allow_read_for_session("/dev/null", false);

    struct Case {
        const char* command;
        fs::path path;
        json extra;
    };
    // Each kind of path is tried with several commands, since reading whole, reading by lines,
    // opening and writing must all refuse it. The extra arguments are what the command needs
    // besides the path, which the loop adds.
    const Case cases[] = {
        {"plugin:fs|read_file", fifo, json::object()},
        {"plugin:fs|read_text_file", fifo, json::object()},
        {"plugin:fs|read_text_file_lines", fifo, json::object()},
        {"plugin:fs|open", fifo, json::object()},
        {"plugin:fs|open", fifo, {{"write", true}}},
        {"plugin:fs|write_file", fifo, {{"data", "aGk="}}},
        {"plugin:fs|read_file", "/dev/null", json::object()},
        {"plugin:fs|read_text_file", "/dev/null", json::object()},
        {"plugin:fs|open", "/dev/null", json::object()},
        {"plugin:fs|read_file", downloads() / "folder", json::object()},
        {"plugin:fs|write_file", downloads() / "folder", {{"data", "aGk="}}},
    };
    for (const auto& c : cases) {
        json args = c.extra;
        args["path"] = c.path.string();
        const auto answer = invoke_within(*app, c.command, args);
        // A missing answer ends the test at once, because the optional is dereferenced in the next
        // lines. A wrong answer is only recorded, so the remaining cases still run.
        ASSERT_TRUE(answer.has_value()) << c.command << " " << c.path << " never answered";
        EXPECT_FALSE(answer->ok) << c.command << " " << c.path;
        EXPECT_EQ(answer->payload, "not a regular file: " + c.path.string())
            << c.command << " " << c.path;
    }
}

TEST_F(FsPluginTest, RefusesFilesLargerThanItHandsOver) {
    const auto big = downloads() / "big.json";
    // The file has to exist before resize_file can extend it, so it is created empty first.
    std::ofstream(big).close();
    fs::resize_file(big, 134217729);  // one byte over 128 MiB, sparse
    for (const char* command :
         {"plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|read_text_file_lines"}) {
        const auto answer = invoke(*app, command, {{"path", big.string()}});
        EXPECT_FALSE(answer.ok) << command;
        // The message names the file's size and the limit, 128 * 1048576 = 134217728. One byte
        // more is already refused, which fixes the limit as the largest size allowed.
        EXPECT_EQ(answer.payload, "file too large to read: " + big.string() +
                                      " holds 134217729 bytes, at most 134217728 may be read")
            << command;
    }
}

// Read a line at a time, a file that grows past the limit once opened is
// refused as a whole read would be, rather than held in memory as one line
// without end (sparse: the test takes no disk for it).
TEST_F(FsPluginTest, LinesStopAtTheLimitOfAWholeRead) {
    const auto growing = downloads() / "growing.txt";
    write(growing, "first line\n");
    // The file holds 11 bytes at this point, so opening it passes the size check. Growing it
    // before this call would get it refused right here, as in the test above, and the check made
    // while reading would never be reached.
    const auto rid = invoke(*app, "plugin:fs|read_text_file_lines", {{"path", growing.string()}});
    ASSERT_TRUE(rid.ok) << rid.payload;
    // The file becomes 160 * 1048576 = 167772160 bytes long. Everything after the first line reads
    // as zero bytes with no newline among them, so the second line would run on to the end of the
    // file.
    fs::resize_file(growing, std::uintmax_t{160} << 20);
    const auto first = invoke(*app, "plugin:fs|read_text_file_lines_next", {{"rid", rid.payload}});
    ASSERT_TRUE(first.ok) << first.payload;
    EXPECT_EQ(first.payload.at("line"), "first line");
    // The refusal names 134217729 bytes, one past the limit, and not the 167772160 the file now
    // has. Reading is expected to stop as soon as the limit is passed.
    const auto rest = invoke(*app, "plugin:fs|read_text_file_lines_next", {{"rid", rid.payload}});
    EXPECT_FALSE(rest.ok);
    EXPECT_EQ(rest.payload, "file too large to read: " + growing.string() +
                                " holds 134217729 bytes, at most 134217728 may be read");
}

TEST_F(FsPluginTest, LinesEndAtEachNewlineAndAtTheEndOfTheFile) {
    // A newline ends a line rather than starting another, so "one\n" gives one line and "\n\n"
    // gives two empty ones, while an empty file gives none. A carriage return before the newline
    // is dropped. The line of 200000 characters must come back in one piece.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},           {"one", {"one"}},
        {"one\n", {"one"}}, {"a\r\nb\n\nc", {"a", "b", "", "c"}},
        {"\n\n", {"", ""}}, {std::string(200000, 'x') + "\ny", {std::string(200000, 'x'), "y"}},
    };
    for (const auto& [bytes, lines] : cases) {
        const auto path = downloads() / "lines.txt";
        write(path, bytes);
        const auto rid = invoke(*app, "plugin:fs|read_text_file_lines", {{"path", path.string()}});
        ASSERT_TRUE(rid.ok) << rid.payload;
        std::vector<std::string> read;
        // The number of lines is not known beforehand, so the loop runs until an answer has "done"
        // set; that answer carries no line to collect. The assertion inside also ends the loop
        // when a read fails.
        for (;;) {
            const auto next =
                invoke(*app, "plugin:fs|read_text_file_lines_next", {{"rid", rid.payload}});
            ASSERT_TRUE(next.ok) << next.payload;
            if (next.payload.at("done") == true)
                break;
            read.push_back(next.payload.at("line"));
        }
        EXPECT_EQ(read, lines) << bytes.substr(0, 20);
    }
}

TEST_F(FsPluginTest, TextIsReadOnlyWhenItIsUtf8ThroughAndThrough) {
    // bad_byte is the zero-based offset expected in the error, or nothing when the text is valid.
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<int> bad_byte;
    };
    // The offset is where the faulty sequence starts, not where the fault shows. In the case cut
    // short, "price " fills bytes 0 to 5, so the error names byte 6 although the file ends after
    // byte 7. The UTF-16 case passes its length of 6 because its zero bytes would otherwise end
    // the string after three.
    const Case cases[] = {
        {"Latin-1", "{\"FirstName\":\"Jos\xE9\"}", 17},
        {"lone continuation byte", "a\x80", 1},
        {"overlong slash", "\xC0\xAF", 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0},
        {"surrogate", "x\xED\xA0\x80", 1},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
        {"cut short at the end", "price \xE2\x82", 6},
        {"UTF-16 byte order mark", std::string("\xFF\xFE{\x00}\x00", 6), 0},
        {"UTF-8",
         "{\"FirstName\":\"Jos\xC3\xA9\", \"fee\":\"\xE2\x82\xAC\", \"clef\":\"\xF0\x9D\x84\x9E\"}",
         std::nullopt},
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF{}", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = downloads() / "record.json";
        write(path, c.bytes);
        const auto text = invoke(*app, "plugin:fs|read_text_file", {{"path", path.string()}});
        if (c.bad_byte) {
            EXPECT_FALSE(text.ok) << c.what;
            EXPECT_EQ(text.payload, "file is not valid UTF-8 text: " + path.string() + " (byte " +
                                        std::to_string(*c.bad_byte) + ")")
                << c.what;
        } else {
            ASSERT_TRUE(text.ok) << c.what << ": " << text.payload;
            // The text must equal the file byte for byte, so a leading byte order mark is kept and
            // not stripped.
            EXPECT_EQ(text.payload, c.bytes) << c.what;
        }
        // As bytes, any file reads exactly as it is.
        const auto bytes = invoke(*app, "plugin:fs|read_file", {{"path", path.string()}});
        ASSERT_TRUE(bytes.ok) << c.what;
        // The bytes must arrive as a JSON binary value, not as a string or an array of numbers.
        ASSERT_TRUE(bytes.payload.is_binary()) << c.what;
        EXPECT_EQ(std::string(bytes.payload.get_binary().begin(), bytes.payload.get_binary().end()),
                  c.bytes)
            << c.what;
    }

    // Lines are checked one at a time: opening succeeds and the valid first line is handed over,
    // and the error comes only with the line that holds the bad byte. A whole read of the same
    // file would fail outright.
    write(downloads() / "lines.txt", "first\nJos\xE9\n");
    const auto rid = invoke(*app, "plugin:fs|read_text_file_lines",
                            {{"path", (downloads() / "lines.txt").string()}});
    ASSERT_TRUE(rid.ok) << rid.payload;
    EXPECT_EQ(invoke(*app, "plugin:fs|read_text_file_lines_next", {{"rid", rid.payload}})
                  .payload.at("line"),
              "first");
    const auto second = invoke(*app, "plugin:fs|read_text_file_lines_next", {{"rid", rid.payload}});
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(starts_with(second.payload, "file is not valid UTF-8 text: ")) << second.payload;
}

TEST_F(FsPluginTest, NeverWritesThroughASecondNameOfAFile) {
    fs::create_directories(home.path() / "secret");
    const auto outside = home.path() / "secret/notes.txt";
    write(outside, "kept");
    const auto planted = downloads() / "planted.txt";
    // Both names now refer to one file with a link count of 2. The new name lies in Downloads like
    // any permitted file, so its path alone does not show that a write would change the file in
    // the other folder.
    fs::create_hard_link(outside, planted);

    // Every way of changing the file is covered: replacing, appending, and opening with truncation
    // or for appending.
    const json writes[] = {
        {{"command", "plugin:fs|write_file"}, {"args", {{"data", "b3duZWQ="}}}},
        {{"command", "plugin:fs|write_file"}, {"args", {{"data", "b3duZWQ="}, {"append", true}}}},
        {{"command", "plugin:fs|open"}, {"args", {{"write", true}, {"truncate", true}}}},
        {{"command", "plugin:fs|open"}, {"args", {{"append", true}}}},
    };
    for (const auto& w : writes) {
        json args = w.at("args");
        args["path"] = planted.string();
        const auto answer = invoke(*app, w.at("command").get<std::string>(), args);
        EXPECT_FALSE(answer.ok) << w;
        EXPECT_EQ(answer.payload,
                  "refused to write to a file with more than one link: " + planted.string())
            << w;
        // This catches a refusal that comes too late: had the file been truncated before its links
        // were counted, the answer would be an error but the contents would be gone.
        EXPECT_EQ(text_of(outside), "kept") << w;
    }

    // A file of one name is written as before, truncated first unless appended to.
    const auto own = downloads() / "own.txt";
    // The old contents are longer than the new on purpose. Without truncation the first three
    // bytes would be replaced and "newg old contents" would remain.
    write(own, "long old contents");
    ASSERT_TRUE(
        invoke(*app, "plugin:fs|write_file", {{"path", own.string()}, {"data", "bmV3"}}).ok);
    EXPECT_EQ(text_of(own), "new");
    ASSERT_TRUE(invoke(*app, "plugin:fs|write_file",
                       {{"path", own.string()}, {"data", "IHRhaWw="}, {"append", true}})
                    .ok);
    EXPECT_EQ(text_of(own), "new tail");
}

TEST_F(FsPluginTest, ListingSaysNothingOfWhereALinkOutOfTheScopeLeads) {
    fs::create_directories(home.path() / "secret/inner");
    write(home.path() / "secret/key.txt", "top secret");
    fs::create_directories(downloads() / "exports");
    write(downloads() / "exports/list.csv", "id\n");
    // Three links lead out of Downloads, to a folder, a file and a name that does not exist; the
    // two after them lead to entries inside it. The relative targets are resolved from the folder
    // that holds the link.
    fs::create_directory_symlink(home.path() / "secret", downloads() / "out-folder");
    fs::create_symlink(home.path() / "secret/key.txt", downloads() / "out-file");
    fs::create_symlink(home.path() / "secret/missing", downloads() / "out-dangling");
    fs::create_directory_symlink("exports", downloads() / "in-folder");
    fs::create_symlink("exports/list.csv", downloads() / "in-file");

    const auto listing = invoke(*app, "plugin:fs|read_dir", {{"path", downloads().string()}});
    ASSERT_TRUE(listing.ok) << listing.payload;
    std::map<std::string, json> by_name;
    for (const auto& entry : listing.payload)
        by_name[entry.at("name")] = entry;
    const auto kinds = [](bool directory, bool file, bool link) {
        return json{{"is_directory", directory}, {"is_file", file}, {"is_symlink", link}};
    };
    // The three outward links must look identical, so a listing reveals neither the kind of the
    // target nor whether it exists. Links that stay inside also carry the kind of what they lead
    // to.
    const std::pair<const char*, json> expected[] = {
        {"out-folder", kinds(false, false, true)},   {"out-file", kinds(false, false, true)},
        {"out-dangling", kinds(false, false, true)}, {"in-folder", kinds(true, false, true)},
        {"in-file", kinds(false, true, true)},       {"exports", kinds(true, false, false)},
    };
    for (const auto& [name, kind] : expected) {
        // The comparison covers all that is left once the name is removed, so any additional
        // field, such as a target path, fails it. A name absent from the listing yields null here,
        // and erasing from null throws, which fails the test as well.
        json entry = by_name[name];
        entry.erase("name");
        EXPECT_EQ(entry, kind) << name;
    }
}

TEST_F(FsPluginTest, OpenFilesGoWithThePageThatOpenedThem) {
    const json target{{"path", (downloads() / "log.txt").string()}, {"write", true}};
    const auto rid = invoke(*app, "plugin:fs|open", target);
    ASSERT_TRUE(rid.ok) << rid.payload;
    ASSERT_TRUE(invoke(*app, "plugin:fs|write", {{"rid", rid.payload}, {"data", "b25l"}}).ok);

    // A reload: the earlier page's file is closed and its number leads nowhere.
    app->page_changed();
    EXPECT_EQ(app->resources().size(), 0u);
    // The old id is used again after the page change. The write must fail, and the check of
    // log.txt below shows that nothing was added to the first write.
    const auto late = invoke(*app, "plugin:fs|write", {{"rid", rid.payload}, {"data", "dHdv"}});
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.payload, "resource id is invalid");
    EXPECT_FALSE(invoke(*app, "plugin:resources|close", {{"rid", rid.payload}}).ok);
    EXPECT_EQ(text_of(downloads() / "log.txt"), "one");

    // An open still running for a page that has gone keeps nothing open.
    quorvane::shell::ResourceTable table;
    // The table is told that page 2 is current and is then offered a resource for page 1, as
    // happens when an open finishes after its page was replaced. It must refuse the resource and
    // stay empty.
    table.begin_page(2);
    EXPECT_FALSE(table.add(1, std::make_shared<quorvane::shell::Resource>()).ok());
    EXPECT_EQ(table.size(), 0u);

    // A page holds a bounded number at once; closing one makes room.
    std::vector<json> rids;
    // The page change above left no open resources, so all 128 places are free. The same file is
    // opened each time, which shows that the limit counts open resources and not distinct files.
    for (int i = 0; i < 128; ++i) {
        const auto opened = invoke(*app, "plugin:fs|open", target);
        ASSERT_TRUE(opened.ok) << i << ": " << opened.payload;
        rids.push_back(opened.payload);
    }
    const auto refused = invoke(*app, "plugin:fs|open", target);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.payload, "too many open resources: at most 128 may be open at once");
    // Closing one brings the count to 127, so the next open takes the last free place. The page
    // change that follows has to clear a full table.
    ASSERT_TRUE(invoke(*app, "plugin:resources|close", {{"rid", rids.back()}}).ok);
    EXPECT_TRUE(invoke(*app, "plugin:fs|open", target).ok);
    app->page_changed();
    EXPECT_EQ(app->resources().size(), 0u);
}

}  // namespace
