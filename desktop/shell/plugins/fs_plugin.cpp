#include "fs_plugin.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "../base64.hpp"
#include "../command_table.hpp"
#include "../sealed_file.hpp"

namespace quorvane::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

ScopedPath scoped(const json& args, App& app, FsAccess access) {
    const auto path = required_arg<std::string>(args, "path");
    std::optional<std::string> base;
    if (args.contains("base_dir") && !args.at("base_dir").is_null())
        base = required_arg<std::string>(args, "base_dir");
    auto checked = app.fs_scope().check(path, base, access);
    if (!checked)
        throw CommandError(checked.error());
    return checked.value();
}

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
    throw CommandError(what + " " + path.string() + ": " + std::strerror(errno));
}

// Every open goes through the scope's root, link by link: the checked path
// and the opened file cannot differ. O_NOFOLLOW on the last part: a symlink
// planted where the file is to be written must not carry the write out of
// the scope.
int open_file(const ScopedPath& path, int flags) {
    const int fd = open_beneath(path, flags);
    if (fd < 0)
        fail("failed to open", path.full());
    return fd;
}

struct OpenFile : Resource {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() override { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd;
};

[[noreturn]] void not_regular(const fs::path& path) {
    throw CommandError("not a regular file: " + path.string());
}

// Opens a regular file and nothing else. A FIFO would never answer a read and
// a device would never end one, each holding a worker for good, so the kind
// is checked before anything is opened for reading or writing, and checked
// again on what was opened (it may have been swapped in between). Opening
// without blocking keeps a FIFO swapped in from stalling the open itself.
int open_regular(const ScopedPath& path, int flags, struct stat& st) {
    const int probe = open_beneath(path, O_PATH);
    if (probe >= 0) {
        const bool regular = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
        ::close(probe);
        if (!regular)
            not_regular(path.full());
    }
    const int fd = open_beneath(path, flags | O_NONBLOCK);
    if (fd < 0 && errno == ENXIO)
        not_regular(path.full());
    if (fd < 0)
        fail("failed to open", path.full());
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        not_regular(path.full());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A file to be written. A hard link planted in an allowed folder would carry
// the write to the same file wherever else it is linked, outside the scope
// too, so a file with more than one name is refused. Truncation waits until
// the file is known to be one the page may write.
int open_for_writing(const ScopedPath& path, int flags, bool truncate) {
    struct stat st {};
    const int fd = open_regular(path, flags, st);
    if (st.st_nlink > 1) {
        ::close(fd);
        throw CommandError("refused to write to a file with more than one link: " +
                           path.full().string());
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        fail("failed to truncate", path.full());
    }
    return fd;
}

// The largest file the page may read whole. Reading answers with the file in
// one piece, held in memory until the page has taken it; the web client reads
// legacy records and scans of a few megabytes at most.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{128} << 20;

[[noreturn]] void too_large(const fs::path& path, std::uint64_t size) {
    throw CommandError("file too large to read: " + path.string() + " holds " +
                       std::to_string(size) + " bytes, at most " + std::to_string(kMaxReadBytes) +
                       " may be read");
}

// The file whole, in a sealed in-memory file for the page. A file that grows
// while it is read is read on, up to the limit.
SealedFile read_sealed(const ScopedPath& path) {
    struct stat st {};
    OpenFile file(open_regular(path, O_RDONLY, st));
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxReadBytes)
        too_large(path.full(), size);
    auto sealed = seal_copy_of(file.fd, kMaxReadBytes + 1);
    if (!sealed.valid())
        fail("failed to read", path.full());
    if (sealed.size() > kMaxReadBytes)
        too_large(path.full(), sealed.size());
    return sealed;
}

// Text goes to the page exactly as the file holds it, or not at all: a
// replacement character in place of a byte that is not UTF-8 would change a
// record without anyone noticing.
[[noreturn]] void not_utf8(const fs::path& path, std::size_t at) {
    throw CommandError("file is not valid UTF-8 text: " + path.string() + " (byte " +
                       std::to_string(at) + ")");
}

void require_utf8(std::string_view text, const fs::path& path) {
    if (const auto at = invalid_utf8_at(text))
        not_utf8(path, *at);
}

std::string bytes_of(const json& args) {
    if (args.contains("contents"))
        return required_arg<std::string>(args, "contents");
    const auto& data =
        args.contains("data") ? args.at("data") : throw CommandError("missing argument data");
    // The page sends bytes base64-encoded (compact for large files) or as a
    // list of numbers.
    if (data.is_string()) {
        auto decoded = base64_decode(data.get<std::string>());
        if (!decoded)
            throw CommandError("invalid argument data: not base64");
        return std::move(*decoded);
    }
    if (!data.is_array())
        throw CommandError("invalid argument data");
    std::string bytes;
    bytes.reserve(data.size());
    for (const auto& b : data) {
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
            throw CommandError("invalid argument data");
        }
        bytes.push_back(static_cast<char>(b.get<std::int64_t>()));
    }
    return bytes;
}

void write_all(int fd, const std::string& bytes, const fs::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("failed to write", path);
        done += static_cast<std::size_t>(n);
    }
}

// A text file read a line at a time, under the same limit as a whole read:
// the file is refused when it is larger at the start, and reading stops with
// the same refusal once more than that has been read from a file that grew,
// so no line, however long, takes more memory than a whole read would.
struct LineReader : Resource {
    LineReader(int descriptor, fs::path from) : fd(descriptor), path(std::move(from)) {}
    ~LineReader() override { ::close(fd); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its end ("\n" or "\r\n"), or nothing at the end.
    std::optional<std::string> next() {
        for (;;) {
            const auto end = pending.find('\n', scanned);
            if (end != std::string::npos) {
                std::string line = pending.substr(taken, end - taken);
                taken = scanned = end + 1;
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            scanned = pending.size();
            if (at_end) {
                if (taken == pending.size())
                    return std::nullopt;
                std::string line = pending.substr(taken);
                taken = scanned = pending.size();
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            // What earlier lines took goes before more is read.
            pending.erase(0, taken);
            scanned -= taken;
            taken = 0;
            char buffer[1 << 16];
            const auto room = std::min<std::uint64_t>(sizeof buffer, kMaxReadBytes + 1 - read);
            const auto n = ::read(fd, buffer, static_cast<std::size_t>(room));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail("failed to read", path);
            if (n == 0) {
                at_end = true;
                continue;
            }
            read += static_cast<std::uint64_t>(n);
            if (read > kMaxReadBytes)
                too_large(path, read);
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int fd;
    fs::path path;
    std::string pending;
    std::size_t taken = 0;    // bytes of `pending` handed out as lines
    std::size_t scanned = 0;  // bytes of `pending` known to hold no line end
    std::uint64_t read = 0;
    bool at_end = false;
    std::mutex mutex;
};

// What a listed entry is. For a symlink that is what it leads to, but only
// when it leads somewhere inside the scope: of a link that leads out, the
// page learns nothing (not even whether its target is a file or a folder).
json entry_kinds(App& app, int dir_fd, const fs::path& dir, const char* name) {
    struct stat own {};
    if (::fstatat(dir_fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return {{"is_directory", false}, {"is_file", false}, {"is_symlink", false}};
    if (!S_ISLNK(own.st_mode)) {
        return {{"is_directory", S_ISDIR(own.st_mode)},
                {"is_file", S_ISREG(own.st_mode)},
                {"is_symlink", false}};
    }
    json kinds{{"is_directory", false}, {"is_file", false}, {"is_symlink", true}};
    const auto target = app.fs_scope().check((dir / name).string(), std::nullopt, FsAccess::Read);
    if (!target)
        return kinds;
    const int fd = open_beneath(target.value(), O_PATH);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        kinds["is_directory"] = S_ISDIR(st.st_mode);
        kinds["is_file"] = S_ISREG(st.st_mode);
    }
    if (fd >= 0)
        ::close(fd);
    return kinds;
}

json directory_entries(App& app, const ScopedPath& path) {
    const int fd = open_file(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        fail("failed to read directory", path.full());
    }
    json entries = json::array();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        json listed{{"name", name}};
        listed.update(entry_kinds(app, ::dirfd(dir), path.full(), entry->d_name));
        entries.push_back(std::move(listed));
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        fail("failed to read directory", path.full());
    }
    return entries;
}

std::uint32_t held(Result<std::uint32_t> added) {
    if (!added)
        throw CommandError(added.error());
    return added.value();
}

class FsPlugin : public CommandTablePlugin {
  public:
    FsPlugin() : CommandTablePlugin("fs") {
        constexpr bool worker = true;
        add(
            "exists",
            [](const json& args, App& app) {
                const auto path = scoped(args, app, FsAccess::Read);
                const int fd = open_beneath(path, O_PATH);
                if (fd >= 0) {
                    // A link left at the end is one the check could not
                    // follow: it leads nowhere.
                    struct stat st {};
                    const bool link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
                    ::close(fd);
                    return json(!link);
                }
                if (errno == ENOENT || errno == ENOTDIR)
                    return json(false);
                fail("failed to look up", path.full());
            },
            worker);
        add(
            "mkdir",
            [](const json& args, App& app) {
                const auto path = scoped(args, app, FsAccess::Write);
                if (make_directory_beneath(path, optional_arg<bool>(args, "recursive", false)) != 0)
                    fail("failed to create directory", path.full());
                return json(nullptr);
            },
            worker);
        add_answering(
            "open",
            [](const Invocation& invocation, App& app) {
                const auto& args = invocation.args;
                const bool append = optional_arg<bool>(args, "append", false);
                const bool write = optional_arg<bool>(args, "write", false) || append;
                const auto path = scoped(args, app, write ? FsAccess::Write : FsAccess::Read);
                std::shared_ptr<OpenFile> file;
                if (write) {
                    int flags = O_WRONLY | (append ? O_APPEND : 0);
                    if (optional_arg<bool>(args, "create", true))
                        flags |= O_CREAT;
                    file = std::make_shared<OpenFile>(
                        open_for_writing(path, flags, optional_arg<bool>(args, "truncate", false)));
                } else {
                    struct stat st {};
                    file = std::make_shared<OpenFile>(open_regular(path, O_RDONLY, st));
                }
                invocation.resolve(held(app.resources().add(invocation.page, std::move(file))));
            },
            worker);
        add(
            "read_dir",
            [](const json& args, App& app) {
                return directory_entries(app, scoped(args, app, FsAccess::Read));
            },
            worker);
        add_answering(
            "read_file",
            [](const Invocation& invocation, App& app) {
                invocation.resolve_payload(
                    read_sealed(scoped(invocation.args, app, FsAccess::Read)), PayloadKind::Bytes);
            },
            worker);
        add_answering(
            "read_text_file",
            [](const Invocation& invocation, App& app) {
                const auto path = scoped(invocation.args, app, FsAccess::Read);
                auto text = read_sealed(path);
                const auto check = check_utf8(text);
                if (!check.read)
                    fail("failed to read", path.full());
                if (check.invalid_at)
                    not_utf8(path.full(), *check.invalid_at);
                invocation.resolve_payload(std::move(text), check.beyond_latin1
                                                                ? PayloadKind::WideText
                                                                : PayloadKind::Text);
            },
            worker);
        add_answering(
            "read_text_file_lines",
            [](const Invocation& invocation, App& app) {
                const auto path = scoped(invocation.args, app, FsAccess::Read);
                struct stat st {};
                auto reader =
                    std::make_shared<LineReader>(open_regular(path, O_RDONLY, st), path.full());
                if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes)
                    too_large(path.full(), static_cast<std::uint64_t>(st.st_size));
                invocation.resolve(held(app.resources().add(invocation.page, std::move(reader))));
            },
            worker);
        add_answering(
            "read_text_file_lines_next",
            [](const Invocation& invocation, App& app) {
                auto reader = app.resources().get<LineReader>(
                    invocation.page, required_arg<std::uint32_t>(invocation.args, "rid"));
                if (!reader)
                    throw CommandError("resource id is invalid");
                std::lock_guard lock(reader->mutex);
                auto line = reader->next();
                if (!line) {
                    invocation.resolve(json{{"line", nullptr}, {"done", true}});
                    return;
                }
                require_utf8(*line, reader->path);
                invocation.resolve(json{{"line", std::move(*line)}, {"done", false}});
            },
            worker);
        add_answering(
            "write",
            [](const Invocation& invocation, App& app) {
                auto file = app.resources().get<OpenFile>(
                    invocation.page, required_arg<std::uint32_t>(invocation.args, "rid"));
                if (!file)
                    throw CommandError("resource id is invalid");
                const auto bytes = bytes_of(invocation.args);
                write_all(file->fd, bytes, "open file");
                invocation.resolve(bytes.size());
            },
            worker);
        add(
            "write_file",
            [](const json& args, App& app) {
                const auto path = scoped(args, app, FsAccess::Write);
                const auto bytes = bytes_of(args);
                const bool append = optional_arg<bool>(args, "append", false);
                int flags = O_WRONLY | (append ? O_APPEND : 0);
                if (optional_arg<bool>(args, "create", true))
                    flags |= O_CREAT;
                OpenFile file(open_for_writing(path, flags, !append));
                write_all(file.fd, bytes, path.full());
                return json(nullptr);
            },
            worker);
    }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() {
    return std::make_unique<FsPlugin>();
}

}  // namespace quorvane::shell
