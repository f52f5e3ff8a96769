// The files handed to a page of the web process: each taken once, whichever
// of the file and the request comes first, and none left open when the page
// goes or a request gives up on its file.
#include "web_extension/file_handoffs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using quorvane::web_extension::FileHandoffs;
using quorvane::web_extension::FileKind;
using quorvane::web_extension::HandedFile;
using quorvane::web_extension::OwnedFd;

std::size_t open_fds() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A file whose descriptor is open (the read end of a pipe; the write end is
// closed at once).
HandedFile some_file(FileKind kind = FileKind::Bytes) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    close(ends[1]);
    return HandedFile{OwnedFd(ends[0]), kind};
}

struct Answer {
    bool has_file = false;
    FileKind kind = FileKind::Bytes;
    std::string error;
};

FileHandoffs::Taker record(std::vector<Answer>& answers) {
    return [&answers](HandedFile file, const std::string& error) {
        answers.push_back({file.fd.get() >= 0, file.kind, error});
    };
}

TEST(FileHandoffs, EachFileIsTakenOnceWhicheverComesFirst) {
    const auto fds_before = open_fds();
    {
        FileHandoffs handoffs;
        std::vector<Answer> answers;
        // The file first, then the request; then the same ticket again.
        handoffs.arrive("first", some_file(FileKind::Text));
        handoffs.take("first", record(answers));
        handoffs.take("first", record(answers));
        // The request first: answered when the file comes.
        handoffs.take("second", record(answers));
        EXPECT_EQ(answers.size(), 2u);
        EXPECT_TRUE(handoffs.waits_for("second"));
        handoffs.arrive("second", some_file());
        handoffs.take("second", record(answers));
        // A ticket the shell names twice is not handed over a second time.
        handoffs.arrive("second", some_file());

        ASSERT_EQ(answers.size(), 4u);
        EXPECT_TRUE(answers[0].has_file);
        EXPECT_EQ(answers[0].kind, FileKind::Text);
        EXPECT_EQ(answers[0].error, "");
        EXPECT_FALSE(answers[1].has_file);
        EXPECT_EQ(answers[1].error, "this file was already taken");
        EXPECT_TRUE(answers[2].has_file);
        EXPECT_EQ(answers[2].kind, FileKind::Bytes);
        EXPECT_FALSE(answers[3].has_file);
        EXPECT_EQ(answers[3].error, "this file was already taken");
        EXPECT_EQ(handoffs.held(), 0u);
    }
    // Every descriptor went with its answer or was closed unread.
    EXPECT_EQ(open_fds(), fds_before);
}

TEST(FileHandoffs, NothingStaysOpenWhenTheRequestGivesUpOrThePageGoes) {
    const auto fds_before = open_fds();
    FileHandoffs handoffs;
    std::vector<Answer> answers;
    // A request whose file does not come in time; the file comes later.
    handoffs.take("late", record(answers));
    handoffs.give_up("late", "the file did not arrive from the shell");
    handoffs.arrive("late", some_file());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].has_file);
    EXPECT_EQ(answers[0].error, "the file did not arrive from the shell");
    EXPECT_EQ(handoffs.held(), 0u);
    EXPECT_EQ(open_fds(), fds_before);

    // Files the page never took, and a request still waiting, when it goes.
    for (const char* ticket : {"a", "b", "c"})
        handoffs.arrive(ticket, some_file());
    handoffs.take("d", record(answers));
    EXPECT_EQ(open_fds(), fds_before + 3);
    handoffs.drop_all();
    EXPECT_EQ(open_fds(), fds_before);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(handoffs.waits_for("d"));
    // The next page's files are its own, under new tickets.
    handoffs.arrive("e", some_file());
    handoffs.take("e", record(answers));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].has_file);
    EXPECT_EQ(open_fds(), fds_before);
}

}  // namespace
