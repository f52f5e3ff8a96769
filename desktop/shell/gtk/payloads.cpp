// Files read for the page cross to it as open descriptors, not as messages:
// the shell puts the bytes it has read and checked into a sealed in-memory
// file and sends that file's descriptor to the page's web process under a
// one-time ticket, and the answer to the invocation names the ticket and the
// size. Our web extension in that process (web_extension/) gives the file to
// the bridge script, which asks for it with the run's key, as an ArrayBuffer
// over its pages or as the text decoded from them. Sent through script
// messages instead, each megabyte was copied, converted and serialized some
// six times on its way (base64 or UTF-16, the script value, the message),
// about 30 ms per MiB; fetched from the local origin it came through WebKit's
// scheme handler 8 KiB at a time. What the page reads is what the shell
// checked: the sealed file can no longer change.
//
// Text with letters beyond Latin-1 crosses as UTF-16, the form the page's
// script engine holds such text in, so that the web process can make the
// page's string straight from the sealed file's pages. Written here a piece
// at a time, the pages of the in-memory file are made by the kernel, which is
// far cheaper than the first touch of fresh memory in a process (tens of
// microseconds a page in a virtual machine).
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"

namespace quorvane::shell::gtk {

namespace {

constexpr const char* kExtensionFile = "libquorvane-web-extension.so";

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* from = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, from + written, size - written);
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

// Seals a file once written whole; -1 (and the file closed) when it was not.
int sealed(int fd, bool written) {
    if (!written ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int sealed_file(const std::string& bytes) {
    const int fd = new_file();
    return fd < 0 ? -1 : sealed(fd, write_all(fd, bytes.data(), bytes.size()));
}

bool beyond_latin1(std::string_view utf8) {
    // In UTF-8, U+0100 and above begin with a byte of 0xC4 or more, and no
    // other byte is that large.
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0xC4)
            return true;
    }
    return false;
}

int sealed_utf16_file(std::string_view utf8) {
    const int fd = new_file();
    if (fd < 0)
        return -1;
    std::vector<char16_t> piece(std::size_t{1} << 19);
    std::size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    bool written = true;
    for (std::size_t i = 0; i < n && written;) {
        // A letter is at most two units; the piece goes out before it is full.
        if (used + 2 > piece.size()) {
            written = write_all(fd, piece.data(), used * sizeof(char16_t));
            used = 0;
        }
        const unsigned c = p[i];
        const auto next = [&](std::size_t k) { return static_cast<unsigned>(p[i + k] & 0x3F); };
        if (c < 0x80) {
            piece[used++] = static_cast<char16_t>(c);
            i += 1;
        } else if (c < 0xE0) {
            piece[used++] = static_cast<char16_t>(((c & 0x1F) << 6) | next(1));
            i += 2;
        } else if (c < 0xF0) {
            piece[used++] = static_cast<char16_t>(((c & 0x0F) << 12) | (next(1) << 6) | next(2));
            i += 3;
        } else {
            const unsigned point =
                (((c & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3)) - 0x10000;
            piece[used++] = static_cast<char16_t>(0xD800 + (point >> 10));
            piece[used++] = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
            i += 4;
        }
    }
    if (written)
        written = write_all(fd, piece.data(), used * sizeof(char16_t));
    return sealed(fd, written);
}

std::string hand_over_file(Backend& backend, int fd, HandedKind kind) {
    auto ticket = random_key();
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
    const char* kind_name = kind == HandedKind::Bytes  ? "bytes"
                            : kind == HandedKind::Text ? "text"
                                                       : "utf16";
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        "quorvane-file", g_variant_new("(ss)", ticket.c_str(), kind_name), fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(backend.view, message, nullptr, nullptr, nullptr);
    return ticket;
}

std::string web_extension_directory() {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto program = fs::read_symlink("/proc/self/exe", error);
    // Installed: beside the program's folder; otherwise the build's own.
    for (const fs::path& dir : {program.parent_path() / QUORVANE_WEB_EXTENSION_INSTALLED_DIR,
                                fs::path(QUORVANE_WEB_EXTENSION_BUILD_DIR)}) {
        if (!error && fs::is_regular_file(dir / kExtensionFile, error))
            return fs::weakly_canonical(dir, error).string();
        error.clear();
    }
    std::fprintf(stderr,
                 "Quorvane's web extension (%s) is missing beside the program: files cannot be "
                 "read for the page. Install Quorvane again.\n",
                 kExtensionFile);
    return {};
}

}  // namespace quorvane::shell::gtk
