#include "sealed_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace quorvane::shell {

SealedFile::SealedFile(SealedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

SealedFile& SealedFile::operator=(SealedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SealedFile::~SealedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

int SealedFile::release() {
    size_ = 0;
    return std::exchange(fd_, -1);
}

namespace {

// Reads up to `count` bytes at `offset`, again when a signal interrupts the
// read; -1 on failure.
ssize_t read_at(int fd, char* into, std::size_t count, std::size_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* from = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, from + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

int new_file() {
    return memfd_create("quorvane-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// The written file sealed; an invalid one (the file closed, errno kept) when
// it was not written whole or cannot be sealed.
SealedFile sealed(int fd, std::size_t size, bool written) {
    if (!written ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return {};
    }
    return {fd, size};
}

// The length of the part of `p[0, n)` that does not end inside a letter,
// judged by the last lead byte: the rest (at most three bytes) belongs with
// what follows. Bytes that are not UTF-8 stay where they are, for the check
// to find.
std::size_t whole_letters(const unsigned char* p, std::size_t n) {
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = p[n - back];
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// Hands `each(piece, offset)` the file's bytes in pieces that end between
// letters (the last holds whatever is left) with where each begins; `each`
// returns false to stop. False when the file could not be read.
template <typename Each>
bool for_each_piece(const SealedFile& file, std::size_t piece_bytes, Each each) {
    piece_bytes = std::max<std::size_t>(piece_bytes, 1);
    std::vector<char> buffer(piece_bytes + 3);
    std::size_t carried = 0;
    std::size_t offset = 0;
    std::size_t at = 0;
    for (;;) {
        const ssize_t n = read_at(file.fd(), buffer.data() + carried,
                                  std::min(piece_bytes, file.size() - at), at);
        if (n < 0)
            return false;
        at += static_cast<std::size_t>(n);
        const std::size_t held = carried + static_cast<std::size_t>(n);
        const bool last = n == 0 || at >= file.size();
        const std::size_t whole =
            last ? held
                 : whole_letters(reinterpret_cast<const unsigned char*>(buffer.data()), held);
        if (!each(std::string_view(buffer.data(), whole), offset) || last)
            return true;
        carried = held - whole;
        std::memmove(buffer.data(), buffer.data() + whole, carried);
        offset += whole;
    }
}

// UTF-8 that has been checked, as UTF-16 units; `out` has room for one unit
// per byte. Returns the units written.
std::size_t to_utf16(std::string_view text, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        std::uint64_t eight = 0;
        if (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080u) == 0)) {
            for (std::size_t k = 0; k < 8; ++k)
                out[used + k] = p[i + k];
            used += 8;
            i += 8;
            continue;
        }
        const unsigned c = p[i];
        const auto next = [&](std::size_t k) { return static_cast<unsigned>(p[i + k] & 0x3F); };
        if (c < 0x80) {
            out[used++] = static_cast<char16_t>(c);
            i += 1;
        } else if (c < 0xE0) {
            out[used++] = static_cast<char16_t>(((c & 0x1F) << 6) | next(1));
            i += 2;
        } else if (c < 0xF0) {
            out[used++] = static_cast<char16_t>(((c & 0x0F) << 12) | (next(1) << 6) | next(2));
            i += 3;
        } else {
            const unsigned point =
                (((c & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3)) - 0x10000;
            out[used++] = static_cast<char16_t>(0xD800 + (point >> 10));
            out[used++] = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
            i += 4;
        }
    }
    return used;
}

}  // namespace

std::optional<std::string> SealedFile::contents() const {
    std::string out(size_, '\0');
    std::size_t done = 0;
    while (done < size_) {
        const ssize_t n = read_at(fd_, out.data() + done, size_ - done, done);
        if (n <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return out;
}

SealedFile seal_copy_of(int from, std::size_t limit) {
    const int fd = new_file();
    if (fd < 0)
        return {};
    // The kernel copies from file to file; where it cannot (a pipe, some
    // file systems), the bytes go through one small buffer.
    std::size_t copied = 0;
    bool by_kernel = true;
    std::vector<char> buffer;
    for (;;) {
        const std::size_t want = std::min<std::size_t>(limit - copied, std::size_t{1} << 30);
        if (want == 0)
            break;
        if (by_kernel) {
            const ssize_t n = ::sendfile(fd, from, nullptr, want);
            if (n > 0) {
                copied += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0)
                break;
            if (errno == EINTR)
                continue;
            if (copied == 0 && (errno == EINVAL || errno == ENOSYS)) {
                by_kernel = false;
                buffer.resize(kPieceBytes);
                continue;
            }
            return sealed(fd, 0, false);
        }
        const ssize_t n = ::read(from, buffer.data(), std::min(want, buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return sealed(fd, 0, false);
        if (n == 0)
            break;
        if (!write_all(fd, buffer.data(), static_cast<std::size_t>(n)))
            return sealed(fd, 0, false);
        copied += static_cast<std::size_t>(n);
    }
    return sealed(fd, copied, true);
}

SealedFile seal_bytes(std::string_view bytes) {
    const int fd = new_file();
    if (fd < 0)
        return {};
    return sealed(fd, bytes.size(), write_all(fd, bytes.data(), bytes.size()));
}

std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return i;
        for (std::size_t k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        }
        i += length;
    }
    return std::nullopt;
}

Utf8Check check_utf8(const SealedFile& file, std::size_t piece_bytes) {
    Utf8Check check;
    check.read = for_each_piece(file, piece_bytes, [&](std::string_view piece, std::size_t offset) {
        if (const auto at = invalid_utf8_at(piece)) {
            check.invalid_at = offset + *at;
            return false;
        }
        // In UTF-8, U+0100 and above begin with a byte of 0xC4 or more, and
        // no other byte is that large.
        check.beyond_latin1 =
            check.beyond_latin1 || std::any_of(piece.begin(), piece.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0xC4;
            });
        return true;
    });
    return check;
}

SealedFile seal_utf16_of(const SealedFile& utf8, std::size_t piece_bytes) {
    const int fd = new_file();
    if (fd < 0)
        return {};
    std::vector<char16_t> units(std::max<std::size_t>(piece_bytes, 1) + 3);
    std::size_t size = 0;
    bool written = true;
    const bool read = for_each_piece(utf8, piece_bytes, [&](std::string_view piece, std::size_t) {
        const std::size_t used = to_utf16(piece, units.data());
        written = write_all(fd, units.data(), used * sizeof(char16_t));
        size += used * sizeof(char16_t);
        return written;
    });
    return sealed(fd, size, read && written);
}

}  // namespace quorvane::shell
