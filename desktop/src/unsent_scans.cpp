#include "unsent_scans.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "sealed_file.hpp"

namespace quorvane {

namespace {

using nlohmann::json;

class Failure : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw Failure(what + " " + path.string() + ": " + std::strerror(errno));
}

constexpr std::string_view kRecordSuffix = ".json";
constexpr std::string_view kPartialSuffix = ".partial";
constexpr const char* kSetAsideFolder = "set_aside";

// When this run began: a partial file last written before it belongs to no
// keep of this run, and is what a crash left behind.
const std::chrono::system_clock::time_point run_started = std::chrono::system_clock::now();

// The id becomes a file name, so only the 8-4-4-4-12 hexadecimal form passes:
// no separators, no dots, nothing that leaves the folder.
bool is_scan_id(std::string_view id) {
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

// "<scan id>.json": a kept record.
bool is_record_name(std::string_view name) {
    return name.size() == 36 + kRecordSuffix.size() && name.ends_with(kRecordSuffix) &&
           is_scan_id(name.substr(0, 36));
}

// "<scan id>.json.<writer>.partial" (or, from earlier versions,
// "<scan id>.json.partial"): a record being written, or left half written.
bool is_partial_name(std::string_view name) {
    return name.size() >= 36 + kRecordSuffix.size() + kPartialSuffix.size() &&
           is_record_name(name.substr(0, 36 + kRecordSuffix.size())) &&
           name.ends_with(kPartialSuffix);
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    // Closes it, answering whether everything written reached the file.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// The folder, opened as itself: a symlink planted in its place (or a file)
// is refused, never followed, and everything below is reached through this
// descriptor, so the folder cannot be swapped between a check and a write.
Descriptor open_folder(const std::filesystem::path& folder, bool create) {
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error)
            throw Failure("failed to create " + folder.parent_path().string() + ": " +
                          error.message());
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            fail("failed to create", folder);
    }
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            throw Failure("refused to use " + folder.string() + ": it is not a folder");
        if (errno == ENOENT && !create)
            return dir;
        fail("failed to open", folder);
    }
    if (::fchmod(dir.get(), 0700) != 0)
        fail("failed to protect", folder);
    return dir;
}

void sync_folder(const Descriptor& dir, const std::filesystem::path& folder) {
    if (::fsync(dir.get()) != 0)
        fail("failed to sync", folder);
}

// Each write has a temporary file of its own, made new (O_EXCL: whatever is
// planted under that name, a link included, is never opened), written,
// synced and renamed over its place; a crash mid-write leaves the earlier
// record (or none) whole, and two keeps of one scan leave one whole record.
void keep(const std::filesystem::path& folder, const std::string& id, const std::string& text) {
    static std::atomic<unsigned long> writes{0};
    const auto dir = open_folder(folder, true);
    const auto record = id + std::string(kRecordSuffix);
    std::string partial;
    Descriptor file;
    for (int attempt = 0; file.get() < 0; ++attempt) {
        partial = record + "." + std::to_string(::getpid()) + "-" + std::to_string(writes++) +
                  std::string(kPartialSuffix);
        file = Descriptor(::openat(dir.get(), partial.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0 && (errno != EEXIST || attempt == 1000))
            fail("failed to create", folder / partial);
    }
    const auto discard = [&](const char* what) {
        const int error = errno;
        ::unlinkat(dir.get(), partial.c_str(), 0);
        errno = error;
        fail(what, folder / partial);
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            discard("failed to write");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(file.get()) != 0 || !file.close())
        discard("failed to write");
    if (::renameat(dir.get(), partial.c_str(), dir.get(), record.c_str()) != 0)
        discard("failed to rename");
    sync_folder(dir, folder);
}

void forget(const std::filesystem::path& folder, const std::string& name) {
    const auto dir = open_folder(folder, false);
    if (dir.get() < 0)
        return;
    const auto record = name + std::string(kRecordSuffix);
    if (::unlinkat(dir.get(), record.c_str(), 0) != 0 && errno != ENOENT)
        fail("failed to remove", folder / record);
    sync_folder(dir, folder);
}

// Why a file cannot be a record, or nothing when `text` holds one: whole
// UTF-8 text (refused, never altered) of a JSON object. The check builds no
// document, so nesting however deep costs no stack.
std::optional<std::string> record_fault(const std::string& text) {
    if (const auto at = shell::invalid_utf8_at(text))
        return "it is not UTF-8 text (byte " + std::to_string(*at) + ")";
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] != '{' || !json::accept(text))
        return std::string("it is not a JSON object");
    return std::nullopt;
}

struct Read {
    std::optional<std::string> text;
    std::string fault;  // when there is no text
    bool gone = false;  // forgotten meanwhile
};

// A record, opened without following a link and without blocking (a FIFO
// would never answer), and read only when it is a regular file of one name
// and of a record's size.
Read read_record(int dir, const std::string& name) {
    Descriptor file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return {std::nullopt, {}, true};
        if (errno == ELOOP)
            return {std::nullopt, "it is a link, not a regular file"};
        return {std::nullopt, std::string("it cannot be opened: ") + std::strerror(errno)};
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return {std::nullopt, std::string("it cannot be read: ") + std::strerror(errno)};
    if (!S_ISREG(st.st_mode))
        return {std::nullopt, "it is not a regular file"};
    if (st.st_nlink > 1)
        return {std::nullopt, "it has more than one link"};
    if (static_cast<std::uint64_t>(st.st_size) > kMaxUnsentScanBytes)
        return {std::nullopt,
                "it holds more than " + std::to_string(kMaxUnsentScanBytes) + " bytes"};
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const auto n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {std::nullopt, std::string("it cannot be read: ") + std::strerror(errno)};
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxUnsentScanBytes)
            return {std::nullopt,
                    "it holds more than " + std::to_string(kMaxUnsentScanBytes) + " bytes"};
    }
    if (auto fault = record_fault(text))
        return {std::nullopt, std::move(*fault)};
    return {std::move(text), {}};
}

// Moves a file that is no record into the set-aside folder, under a name not
// yet taken there, so it is reported by this listing and never again; when it
// cannot be moved, why is added to the reason.
std::string set_aside(int dir, const std::filesystem::path& folder, const std::string& name,
                      std::string reason) {
    if (::mkdirat(dir, kSetAsideFolder, 0700) != 0 && errno != EEXIST)
        return reason + "; it could not be set aside: " + std::strerror(errno);
    Descriptor aside(
        ::openat(dir, kSetAsideFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (aside.get() < 0)
        return reason + "; it could not be set aside: " + std::strerror(errno);
    for (int n = 0; n < 1000; ++n) {
        const auto target = n == 0 ? name : name + "." + std::to_string(n);
        if (::renameat2(dir, name.c_str(), aside.get(), target.c_str(), RENAME_NOREPLACE) == 0) {
            ::fsync(aside.get());
            return reason + "; it was moved to " + (folder / kSetAsideFolder / target).string();
        }
        if (errno != EEXIST)
            break;
    }
    return reason + "; it could not be set aside: " + std::strerror(errno);
}

// The kept records, each with the name it was found under. A partial file is
// removed only when it was last written before this run began: what a crash
// left behind, never a keep under way.
json list(const std::filesystem::path& folder) {
    json records = json::array();
    json set_apart = json::array();
    const auto dir = open_folder(folder, false);
    if (dir.get() < 0)
        return {{"records", records}, {"set_aside", set_apart}};
    const int listing = ::dup(dir.get());
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr) {
        if (listing >= 0)
            ::close(listing);
        fail("failed to read", folder);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries))
        names.emplace_back(entry->d_name);
    ::closedir(entries);
    bool removed = false;
    for (const auto& name : names) {
        if (is_partial_name(name)) {
            struct stat st {};
            if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                std::chrono::system_clock::time_point(
                    std::chrono::seconds(st.st_mtim.tv_sec) +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::nanoseconds(st.st_mtim.tv_nsec))) < run_started) {
                removed = ::unlinkat(dir.get(), name.c_str(), 0) == 0 || removed;
            }
            continue;
        }
        if (!is_record_name(name))
            continue;
        auto read = read_record(dir.get(), name);
        const auto file = name.substr(0, 36);
        if (read.text) {
            records.push_back({{"file", file}, {"record", std::move(*read.text)}});
        } else if (!read.gone) {
            set_apart.push_back(
                {{"file", file}, {"reason", set_aside(dir.get(), folder, name, read.fault)}});
        }
    }
    if (removed || !set_apart.empty())
        ::fsync(dir.get());
    return {{"records", std::move(records)}, {"set_aside", std::move(set_apart)}};
}

}  // namespace

bool is_unsent_scans_command(std::string_view command) {
    return command == kKeepUnsentScanCommand || command == kForgetUnsentScanCommand ||
           command == kListUnsentScansCommand;
}

std::optional<std::size_t> count_kept_scans(const std::filesystem::path& folder) {
    try {
        const auto dir = open_folder(folder, false);
        if (dir.get() < 0)
            return 0;
        const int listing = ::dup(dir.get());
        DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (entries == nullptr) {
            if (listing >= 0)
                ::close(listing);
            return std::nullopt;
        }
        std::size_t count = 0;
        while (const dirent* entry = ::readdir(entries)) {
            struct stat st {};
            // Only what a listing would hand over: a regular file of one link.
            if (is_record_name(entry->d_name) &&
                ::fstatat(dir.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && st.st_nlink == 1)
                ++count;
        }
        ::closedir(entries);
        return count;
    } catch (const std::exception&) {
        return std::nullopt;
    }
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
            if (it->get_ref<const std::string&>().size() > kMaxUnsentScanBytes)
                throw Failure("invalid argument record: more than " +
                              std::to_string(kMaxUnsentScanBytes) + " bytes");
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
