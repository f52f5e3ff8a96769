#include "fs_scope.hpp"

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

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    auto out = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : out;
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
}  // namespace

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

bool FsScope::matches(const std::vector<Rule>& rules, const fs::path& path) {
    for (const auto& rule : rules) {
        // The allowed folder may itself be a symlink (a Downloads folder on
        // another disk); compare with where it really is.
        const auto root = resolved(rule.root);
        if (path == root || (rule.recursive && is_within(path, root)))
            return true;
    }
    return false;
}

Result<fs::path> FsScope::check(std::string_view path_text,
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
    const auto real = resolved(path);
    bool allowed = matches(allow_, real);
    if (!allowed && access == FsAccess::Read) {
        std::lock_guard lock(mutex_);
        allowed = matches(session_read_, real);
    }
    if (!allowed || matches(deny_, real))
        return Error{"forbidden path: " + path.lexically_normal().string()};
    return real;
}

void FsScope::allow_read_for_session(const fs::path& folder_or_file, bool recursive) {
    std::lock_guard lock(mutex_);
    session_read_.push_back({resolved(folder_or_file), recursive});
}

}  // namespace quorvane::shell
