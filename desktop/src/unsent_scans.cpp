#include "unsent_scans.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

using nlohmann::json;

class Failure : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw Failure(what + " " + path.string() + ": " + std::strerror(errno));
}

// The id becomes a file name, so only the 8-4-4-4-12 hexadecimal form passes:
// no separators, no dots, nothing that leaves the folder.
bool is_scan_id(const std::string& id) {
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? id[i] != '-' : std::isxdigit(static_cast<unsigned char>(id[i])) == 0)
            return false;
    }
    return true;
}

std::string scan_id_of(const json& args) {
    const auto it = args.find("scan_id");
    if (it == args.end() || !it->is_string() || !is_scan_id(it->get<std::string>()))
        throw Failure("invalid argument scan_id: not a scan id");
    return it->get<std::string>();
}

void make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw Failure("failed to create " + folder.string() + ": " + error.message());
    ::chmod(folder.c_str(), 0700);
}

void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Written beside its place and renamed over it once on disk, so a crash
// mid-write leaves the earlier file (or none) whole, never a torn one.
void keep(const std::filesystem::path& folder, const std::string& id, const std::string& text) {
    make_folder(folder);
    const auto target = folder / (id + ".json");
    const auto partial = folder / (id + ".json.partial");
    const int fd =
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("failed to open", partial);
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(partial.c_str());
            errno = error;
            fail("failed to write", partial);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        errno = error;
        fail("failed to write", partial);
    }
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(partial.c_str());
        errno = error;
        fail("failed to rename", partial);
    }
    sync_folder(folder);
}

void forget(const std::filesystem::path& folder, const std::string& id) {
    const auto target = folder / (id + ".json");
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        fail("failed to remove", target);
    sync_folder(folder);
}

std::optional<std::string> read_record(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxUnsentScanBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxUnsentScanBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

// Every kept record; what a crash left half written (".partial") is dropped,
// since its scan's previous record, if any, is still whole beside it.
json list(const std::filesystem::path& folder) {
    json records = json::array();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return records;
    for (const auto& entry : entries) {
        const auto name = entry.path().filename().string();
        if (name.size() == 36 + 13 && name.ends_with(".json.partial") &&
            is_scan_id(name.substr(0, 36))) {
            ::unlink(entry.path().c_str());
            continue;
        }
        if (name.size() != 36 + 5 || !name.ends_with(".json") || !is_scan_id(name.substr(0, 36)))
            continue;
        if (auto text = read_record(entry.path()))
            records.push_back(std::move(*text));
    }
    return records;
}

}  // namespace

bool is_unsent_scans_command(std::string_view command) {
    return command == kKeepUnsentScanCommand || command == kForgetUnsentScanCommand ||
           command == kListUnsentScansCommand;
}

std::optional<std::filesystem::path> unsent_scans_folder(const shell::App& app) {
    auto data = app.directories().resolve("AppData");
    if (!data)
        return std::nullopt;
    return *data / "unsent_scans";
}

void unsent_scans_command_task(shell::Invocation invocation,
                               std::optional<std::filesystem::path> folder) {
    try {
        if (!folder)
            throw Failure("the application's data folder is unknown");
        if (invocation.command == kListUnsentScansCommand) {
            invocation.resolve(list(*folder));
            return;
        }
        const auto id = scan_id_of(invocation.args);
        if (invocation.command == kKeepUnsentScanCommand) {
            const auto it = invocation.args.find("record");
            if (it == invocation.args.end() || !it->is_string())
                throw Failure("invalid argument record: not text");
            keep(*folder, id, it->get<std::string>());
        } else {
            forget(*folder, id);
        }
        invocation.resolve(nullptr);
    } catch (const std::exception& failure) {
        invocation.reject(failure.what());
    }
}

}  // namespace quorvane
