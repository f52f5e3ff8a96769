#include "fs_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvane::shell {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path> pattern_root(const BaseDirectories& dirs, std::string_view pattern,
                                     bool& recursive) {
    recursive = pattern.ends_with("/**");
    if (recursive)
        pattern.remove_suffix(3);
    if (!pattern.empty() && pattern.front() == '$') {
        const auto slash = pattern.find('/');
        auto base = dirs.resolve_variable(pattern.substr(0, slash));
        if (!base)
            return std::nullopt;
        if (slash != std::string_view::npos)
            *base /= fs::path(pattern.substr(slash + 1));
        return base->lexically_normal();
    }
    if (pattern.empty() || pattern.front() != '/' || pattern.find('*') != std::string_view::npos) {
        return std::nullopt;  // only the two forms above are understood
    }
    return fs::path(pattern).lexically_normal();
}

// Where the path really is, or nothing when that cannot be established: a
// lexical guess would let "a/../" padding or a symlink loop hide a link that
// leads out.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code ec;
    auto out = fs::weakly_canonical(path, ec);
    if (ec)
        return std::nullopt;
    return out;
}

bool is_within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty())
            continue;  // trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(-1); }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

constexpr int kDirectoryStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int open_root(const ScopedPath& path, bool create) {
    if (create) {
        std::error_code ec;
        fs::create_directories(path.root, ec);
    }
    return ::open(path.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Opens every folder of `parts` but the last below `dir`, one at a time, none
// through a link. Consumes `dir`.
int walk_to_parent(Descriptor& dir, const std::vector<fs::path>& parts, bool create) {
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (create && ::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
            return -1;
        const int next = ::openat(dir.get(), parts[i].c_str(), kDirectoryStep);
        if (next < 0)
            return -1;
        dir.reset(next);
    }
    return 0;
}

// The parts of a relative path, refusing any that could climb.
std::optional<std::vector<fs::path>> parts_of(const fs::path& relative) {
    std::vector<fs::path> parts;
    for (const auto& part : relative) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        parts.push_back(part);
    }
    return parts;
}
}  // namespace

int open_beneath(const ScopedPath& path, int flags) {
    const auto parts = parts_of(path.relative);
    if (!parts) {
        errno = EXDEV;
        return -1;
    }
    if (parts->empty()) {
        // The allowed place itself (a folder, or a file picked on its own),
        // already resolved.
        return ::open(path.root.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
    }
    Descriptor dir(open_root(path, false));
    if (dir.get() < 0)
        return -1;
    if (walk_to_parent(dir, *parts, false) != 0)
        return -1;
    return ::openat(dir.get(), parts->back().c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644);
}

int make_directory_beneath(const ScopedPath& path, bool recursive) {
    const auto parts = parts_of(path.relative);
    if (!parts) {
        errno = EXDEV;
        return -1;
    }
    if (parts->empty()) {
        // The allowed folder itself.
        if (::mkdir(path.root.c_str(), 0755) == 0 || (recursive && errno == EEXIST))
            return 0;
        if (!recursive || errno != ENOENT)
            return -1;
        std::error_code ec;
        fs::create_directories(path.root, ec);
        return ec ? -1 : 0;
    }
    Descriptor dir(open_root(path, recursive));
    if (dir.get() < 0 || walk_to_parent(dir, *parts, recursive) != 0)
        return -1;
    if (::mkdirat(dir.get(), parts->back().c_str(), 0755) == 0)
        return 0;
    if (recursive && errno == EEXIST) {
        // Only an existing directory (not a link to one) counts as done.
        struct stat st {};
        if (::fstatat(dir.get(), parts->back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            return 0;
        errno = EEXIST;
    }
    return -1;
}

FsScope::FsScope(const BaseDirectories& dirs, const std::vector<std::string>& allow,
                 const std::vector<std::string>& deny)
    : dirs_(dirs) {
    for (const auto* list : {&allow, &deny}) {
        for (const auto& pattern : *list) {
            bool recursive = false;
            if (auto root = pattern_root(dirs, pattern, recursive)) {
                (list == &allow ? allow_ : deny_).push_back({*root, recursive});
            }
        }
    }
}

std::optional<fs::path> FsScope::matches(const std::vector<Rule>& rules, const fs::path& path) {
    for (const auto& rule : rules) {
        // The allowed folder may itself be a symlink (a Downloads folder on
        // another disk); compare with where it really is.
        const auto root = resolved(rule.root);
        if (root && (path == *root || (rule.recursive && is_within(path, *root))))
            return root;
    }
    return std::nullopt;
}

Result<ScopedPath> FsScope::check(std::string_view path_text,
                                  std::optional<std::string_view> base_dir, FsAccess access) const {
    if (path_text.find('\0') != std::string_view::npos)
        return Error{"invalid path"};
    fs::path path(path_text);
    if (base_dir) {
        auto base = dirs_.resolve(*base_dir);
        if (!base)
            return Error{"unknown base directory " + std::string(*base_dir)};
        if (path.is_absolute())
            return Error{"path must be relative to its base directory"};
        path = *base / path;
    } else if (!path.is_absolute()) {
        return Error{"path must be absolute or name a base directory"};
    }
    const Error refused{"forbidden path: " + path.lexically_normal().string()};
    const auto real = resolved(path);
    if (!real)
        return refused;
    auto root = matches(allow_, *real);
    if (!root && access == FsAccess::Read) {
        std::lock_guard lock(mutex_);
        root = matches(session_read_, *real);
    }
    if (!root || matches(deny_, *real))
        return refused;
    auto relative = real->lexically_relative(*root);
    if (relative == ".")
        relative.clear();
    return ScopedPath{*root, std::move(relative)};
}

void FsScope::allow_read_for_session(const fs::path& folder_or_file, bool recursive) {
    // A picked place whose real path cannot be established adds nothing.
    if (auto real = resolved(folder_or_file)) {
        std::lock_guard lock(mutex_);
        session_read_.push_back({*real, recursive});
    }
}

}  // namespace quorvane::shell
