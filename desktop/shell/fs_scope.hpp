#pragma once
// Which files the page may touch through the file-system plugin. Every path is
// made absolute, normalised and resolved through symlinks before it is
// compared with the allowed folders, so "Downloads/../x" and a symlink that
// leads out of an allowed folder are refused alike; a path whose real place
// cannot be established (too long, a symlink loop) is refused. The file is
// then opened from the allowed folder downwards without following any link,
// so what is opened is what was checked.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paths.hpp"
#include "result.hpp"

namespace quorvane::shell {

enum class FsAccess { Read, Write };

// A checked path: the allowed folder it lies in (resolved) and the rest of it.
struct ScopedPath {
    std::filesystem::path root;
    std::filesystem::path relative;  // empty for the folder itself
    std::filesystem::path full() const { return relative.empty() ? root : root / relative; }
};

// Opens a checked path from its folder downwards, refusing every symlink on
// the way (also the last part). Returns a descriptor, or -1 with errno set.
int open_beneath(const ScopedPath& path, int flags);

// Makes a directory at a checked path (and the folders above it within the
// allowed folder, and that folder itself, when `recursive`), without
// following links. Returns 0 or
// -1 with errno set.
int make_directory_beneath(const ScopedPath& path, bool recursive);

class FsScope {
  public:
    // Patterns: "$DOWNLOAD" (the folder itself), "$DOWNLOAD/**" (everything
    // below it), or the same forms with an absolute path.
    FsScope(const BaseDirectories& dirs, const std::vector<std::string>& allow,
            const std::vector<std::string>& deny);

    // The path the operation may use, or an error naming the refused path.
    // `base_dir` is a folder name of BaseDirectories; without one the path must
    // be absolute.
    Result<ScopedPath> check(std::string_view path, std::optional<std::string_view> base_dir,
                             FsAccess access) const;

    // Folders the user picked in the open dialog: readable, with everything
    // below them, until the application ends.
    void allow_read_for_session(const std::filesystem::path& folder_or_file, bool recursive);

  private:
    struct Rule {
        std::filesystem::path root;
        bool recursive;
    };
    // The resolved root of the first rule that takes the path.
    static std::optional<std::filesystem::path> matches(const std::vector<Rule>& rules,
                                                        const std::filesystem::path& path);

    const BaseDirectories& dirs_;
    std::vector<Rule> allow_;
    std::vector<Rule> deny_;
    mutable std::mutex mutex_;
    std::vector<Rule> session_read_;
};

}  // namespace quorvane::shell
