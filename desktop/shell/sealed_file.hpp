#pragma once
// A file's contents held for the page in a sealed in-memory file: written
// once, then sealed, so that neither the shell nor the process it is handed to
// can change or resize it (gtk/payloads.cpp hands it over). The kernel copies
// the file into it, and checks and conversions read it back a piece at a time
// into one small buffer: a large file never passes through fresh memory of the
// shell's own, whose every page costs several microseconds when first touched
// in a virtual machine (a quarter of a second for 64 MiB).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::shell {

class SealedFile {
  public:
    SealedFile() = default;
    SealedFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
    SealedFile(SealedFile&& other) noexcept;
    SealedFile& operator=(SealedFile&& other) noexcept;
    SealedFile(const SealedFile&) = delete;
    SealedFile& operator=(const SealedFile&) = delete;
    ~SealedFile();

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::size_t size() const { return size_; }
    // The descriptor, from now on the caller's to close.
    int release();
    // The whole contents, for receivers that take them as a value; nothing
    // when they cannot be read.
    std::optional<std::string> contents() const;

  private:
    int fd_ = -1;
    std::size_t size_ = 0;
};

// The pieces checks and conversions read at a time.
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// What `from` holds from its current offset on, at most `limit` bytes, in a
// sealed file; an invalid one, with errno saying why, when it cannot be made.
SealedFile seal_copy_of(int from, std::size_t limit);
SealedFile seal_bytes(std::string_view bytes);

// Where `text` stops being UTF-8 (overlong forms, surrogates and code points
// beyond U+10FFFF included), or nothing when it is UTF-8 throughout.
std::optional<std::size_t> invalid_utf8_at(std::string_view text);

struct Utf8Check {
    bool read = true;                       // false: the file could not be read (errno)
    std::optional<std::size_t> invalid_at;  // as invalid_utf8_at() of the whole
    bool beyond_latin1 = false;             // a letter from U+0100 on
};
Utf8Check check_utf8(const SealedFile& file, std::size_t piece_bytes = kPieceBytes);

// Text check_utf8() passed, as UTF-16 in this machine's byte order, in a
// sealed file of its own; an invalid one when it cannot be made.
SealedFile seal_utf16_of(const SealedFile& utf8, std::size_t piece_bytes = kPieceBytes);

}  // namespace quorvane::shell
