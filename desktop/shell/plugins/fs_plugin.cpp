#include "fs_plugin.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../base64.hpp"
#include "../command_table.hpp"

namespace quorvane::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

fs::path scoped(const json& args, App& app, FsAccess access) {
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

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("failed to open", path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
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

// O_NOFOLLOW: a symlink planted where the file is to be written must not
// carry the write out of the scope (the scope check resolves only links that
// lead somewhere).
struct OpenFile : Resource {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() override { ::close(fd); }
    int fd;
};

int open_file(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        fail("failed to open", path);
    return fd;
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
    explicit LineReader(const fs::path& path) : in(path) {}
    std::ifstream in;
    std::mutex mutex;
};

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
                std::error_code ec;
                return json(fs::exists(scoped(args, app, FsAccess::Read), ec));
            },
            worker);
        add(
            "mkdir",
            [](const json& args, App& app) {
                const auto path = scoped(args, app, FsAccess::Write);
                std::error_code ec;
                if (optional_arg<bool>(args, "recursive", false)) {
                    fs::create_directories(path, ec);
                } else {
                    fs::create_directory(path, ec);
                }
                if (ec)
                    throw CommandError("failed to create directory " + path.string() + ": " +
                                       ec.message());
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
                const auto path = scoped(args, app, FsAccess::Read);
                std::error_code ec;
                json entries = json::array();
                for (const auto& entry : fs::directory_iterator(path, ec)) {
                    entries.push_back({{"name", entry.path().filename().string()},
                                       {"is_directory", entry.is_directory()},
                                       {"is_file", entry.is_regular_file()},
                                       {"is_symlink", entry.is_symlink()}});
                }
                if (ec)
                    throw CommandError("failed to read directory " + path.string() + ": " +
                                       ec.message());
                return entries;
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
                auto reader = std::make_shared<LineReader>(path);
                if (!reader->in)
                    fail("failed to open", path);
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
                std::string line;
                if (!std::getline(reader->in, line))
                    return json{{"line", nullptr}, {"done", true}};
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
                write_all(file.fd, bytes, path);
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
