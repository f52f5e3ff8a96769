#include "fs_plugin.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "../base64.hpp"
#include "../command_table.hpp"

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
    int fd;
};

std::string read_all(const ScopedPath& path) {
    OpenFile file(open_file(path, O_RDONLY));
    std::string out;
    char buffer[65536];
    for (;;) {
        const auto n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("failed to read", path.full());
        if (n == 0)
            return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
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

struct LineReader : Resource {
    explicit LineReader(int fd) : file(::fdopen(fd, "rb")) {
        if (file == nullptr)
            ::close(fd);
    }
    ~LineReader() override {
        if (file != nullptr)
            std::fclose(file);
        std::free(line);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    std::FILE* file;
    char* line = nullptr;
    std::size_t capacity = 0;
    std::mutex mutex;
};

json directory_entries(const ScopedPath& path) {
    const int fd = open_file(path, O_RDONLY | O_DIRECTORY);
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
        struct stat own {};
        struct stat target {};
        const bool has_own = ::fstatat(::dirfd(dir), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0;
        const bool has_target = ::fstatat(::dirfd(dir), entry->d_name, &target, 0) == 0;
        entries.push_back({{"name", name},
                           {"is_directory", has_target && S_ISDIR(target.st_mode)},
                           {"is_file", has_target && S_ISREG(target.st_mode)},
                           {"is_symlink", has_own && S_ISLNK(own.st_mode)}});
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

json bytes_json(const std::string& bytes) {
    json out = json::array();
    for (char c : bytes)
        out.push_back(static_cast<unsigned char>(c));
    return out;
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
        add(
            "open",
            [](const json& args, App& app) {
                const bool write = optional_arg<bool>(args, "write", false) ||
                                   optional_arg<bool>(args, "append", false);
                const auto path = scoped(args, app, write ? FsAccess::Write : FsAccess::Read);
                int flags = write ? O_WRONLY : O_RDONLY;
                if (optional_arg<bool>(args, "append", false))
                    flags |= O_APPEND;
                if (write && optional_arg<bool>(args, "create", true))
                    flags |= O_CREAT;
                if (write && optional_arg<bool>(args, "truncate", false))
                    flags |= O_TRUNC;
                return json(
                    app.resources().add(std::make_shared<OpenFile>(open_file(path, flags))));
            },
            worker);
        add(
            "read_dir",
            [](const json& args, App& app) {
                return directory_entries(scoped(args, app, FsAccess::Read));
            },
            worker);
        add(
            "read_file",
            [](const json& args, App& app) {
                return bytes_json(read_all(scoped(args, app, FsAccess::Read)));
            },
            worker);
        add(
            "read_text_file",
            [](const json& args, App& app) {
                return json(read_all(scoped(args, app, FsAccess::Read)));
            },
            worker);
        add(
            "read_text_file_lines",
            [](const json& args, App& app) {
                const auto path = scoped(args, app, FsAccess::Read);
                auto reader = std::make_shared<LineReader>(open_file(path, O_RDONLY));
                if (reader->file == nullptr)
                    fail("failed to open", path.full());
                return json(app.resources().add(std::move(reader)));
            },
            worker);
        add(
            "read_text_file_lines_next",
            [](const json& args, App& app) {
                auto reader =
                    app.resources().get<LineReader>(required_arg<std::uint32_t>(args, "rid"));
                if (!reader)
                    throw CommandError("resource id is invalid");
                std::lock_guard lock(reader->mutex);
                const auto n = ::getline(&reader->line, &reader->capacity, reader->file);
                if (n < 0)
                    return json{{"line", nullptr}, {"done", true}};
                std::string line(reader->line, static_cast<std::size_t>(n));
                if (!line.empty() && line.back() == '\n')
                    line.pop_back();
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return json{{"line", line}, {"done", false}};
            },
            worker);
        add(
            "write",
            [](const json& args, App& app) {
                auto file = app.resources().get<OpenFile>(required_arg<std::uint32_t>(args, "rid"));
                if (!file)
                    throw CommandError("resource id is invalid");
                const auto bytes = bytes_of(args);
                write_all(file->fd, bytes, "open file");
                return json(bytes.size());
            },
            worker);
        add(
            "write_file",
            [](const json& args, App& app) {
                const auto path = scoped(args, app, FsAccess::Write);
                const auto bytes = bytes_of(args);
                int flags =
                    O_WRONLY | (optional_arg<bool>(args, "append", false) ? O_APPEND : O_TRUNC);
                if (optional_arg<bool>(args, "create", true))
                    flags |= O_CREAT;
                OpenFile file(open_file(path, flags));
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
