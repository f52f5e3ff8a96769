// The sealed in-memory files reads are handed over in: what goes in is what
// comes out and cannot be changed, and checking or converting text a piece at
// a time finds exactly what a look at the whole would.
#include "sealed_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorvane::shell::check_utf8;
using quorvane::shell::invalid_utf8_at;
using quorvane::shell::seal_bytes;
using quorvane::shell::seal_copy_of;
using quorvane::shell::seal_utf16_of;
using quorvane::shell::SealedFile;

// UTF-8 as UTF-16 in this machine's byte order, by the C library's own
// converter; nothing when it refuses the text.
std::optional<std::string> iconv_utf16(const std::string& utf8) {
    const char* to = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    iconv_t cd = iconv_open(to, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out(utf8.size() * 2 + 4, '\0');
    auto* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* at = out.data();
    std::size_t out_left = out.size();
    const auto done = iconv(cd, &in, &in_left, &at, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
}

TEST(SealedFile, HoldsWhatWasCopiedUpToTheLimitAndCannotBeChanged) {
    char pattern[] = "/tmp/quorvane-sealed-XXXXXX";
    const int made = ::mkstemp(pattern);
    ASSERT_GE(made, 0);
    ::close(made);
    const std::filesystem::path path = pattern;
    const std::string bytes = "{\"FirstName\":\"Jos\xC3\xA9\"}\n";
    std::ofstream(path, std::ios::binary) << bytes;

    for (const std::size_t limit : {std::size_t{1} << 20, bytes.size(), std::size_t{5}}) {
        const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(from, 0);
        SealedFile file = seal_copy_of(from, limit);
        ::close(from);
        ASSERT_TRUE(file.valid()) << limit;
        const auto expected = bytes.substr(0, limit);
        EXPECT_EQ(file.size(), expected.size()) << limit;
        EXPECT_EQ(file.contents(), expected) << limit;
        // Neither written to, grown nor cut.
        EXPECT_EQ(::write(file.fd(), "x", 1), -1);
        EXPECT_EQ(errno, EPERM);
        EXPECT_NE(::ftruncate(file.fd(), 0), 0);
        EXPECT_NE(::ftruncate(file.fd(), 1 << 20), 0);
    }

    // What the kernel cannot copy file to file (a pipe) comes through a buffer.
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    std::string streamed(300000, '\0');
    for (std::size_t i = 0; i < streamed.size(); ++i)
        streamed[i] = static_cast<char>(i * 7);
    std::thread writer([&] {
        std::size_t done = 0;
        while (done < streamed.size()) {
            const auto n = ::write(pipe_ends[1], streamed.data() + done, streamed.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(pipe_ends[1]);
    });
    SealedFile piped = seal_copy_of(pipe_ends[0], std::size_t{1} << 20);
    writer.join();
    ::close(pipe_ends[0]);
    ASSERT_TRUE(piped.valid());
    EXPECT_EQ(piped.contents(), streamed);

    // A descriptor that cannot be read gives no file, and says why.
    SealedFile none = seal_copy_of(-1, 10);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(errno, EBADF);
    std::filesystem::remove(path);
}

// Texts whose every letter and fault may fall across the pieces' edges.
std::vector<std::string> texts() {
    std::vector<std::string> all = {
        "",
        "plain ASCII text, longer than eight bytes at a time",
        "Jos\xC3\xA9 12 \xE2\x82\xAC \xF0\x9D\x84\x9E",
        "\xEF\xBB\xBF\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E",
        std::string("NUL\0inside \xC3\xBF and \xC4\x80", 21),
        "\xC3\xA9\xC3\xA9\xC3\xA9 Latin-1 only",
        // Faults: Latin-1, lone continuation, overlong, surrogate, beyond
        // U+10FFFF, cut short, a letter of five bytes' lead.
        "{\"FirstName\":\"Jos\xE9\"}",
        "abc\x80",
        "\xC0\xAF",
        "12345678\xE0\x80\xAF",
        "x\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "price \xE2\x82",
        "\xF0\x9D\x84",
        "ok \xF8\x88\x80\x80\x80",
        "\xF0\x9D\x84\x9E\x80\x80\x80\x80",
    };
    // And random mixtures of good letters and stray bytes.
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {
        "a",        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9D\x84\x9E",
        "\xC4\x80", "\x80",     "\xE2\x82",     "\xFF"};
    for (int t = 0; t < 200; ++t) {
        std::string text;
        const auto length = random() % 24;
        for (unsigned k = 0; k < length; ++k) {
            // Mostly good letters: the faulty ones come rarely.
            const auto pick = random() % 40;
            text += pieces[pick < 35 ? pick % 5 : 5 + pick % 3];
        }
        all.push_back(text);
    }
    return all;
}

TEST(SealedFile, ChecksAndConvertsTextPieceByPieceAsItWouldWhole) {
    for (const auto& text : texts()) {
        const SealedFile file = seal_bytes(text);
        ASSERT_TRUE(file.valid());
        const auto whole_fault = invalid_utf8_at(text);
        const auto reference = iconv_utf16(text);
        // The library's converter and our check agree on what is UTF-8.
        EXPECT_EQ(reference.has_value(), !whole_fault.has_value()) << testing::PrintToString(text);
        bool beyond_latin1 = false;
        if (reference) {
            for (std::size_t i = 0; i + 1 < reference->size(); i += 2) {
                char16_t unit = 0;
                std::memcpy(&unit, reference->data() + i, 2);
                beyond_latin1 = beyond_latin1 || unit > 0xFF;
            }
        }
        for (const std::size_t piece : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 1u << 20}) {
            const auto check = check_utf8(file, piece);
            EXPECT_TRUE(check.read);
            EXPECT_EQ(check.invalid_at, whole_fault)
                << testing::PrintToString(text) << " in pieces of " << piece;
            if (whole_fault)
                continue;
            EXPECT_EQ(check.beyond_latin1, beyond_latin1) << testing::PrintToString(text);
            const SealedFile utf16 = seal_utf16_of(file, piece);
            ASSERT_TRUE(utf16.valid());
            EXPECT_EQ(utf16.contents(), reference)
                << testing::PrintToString(text) << " in pieces of " << piece;
        }
    }
}

}  // namespace
