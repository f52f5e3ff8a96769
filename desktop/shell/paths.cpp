/*
 * Builds a table of folder paths once from environment variables and the user folder settings
 * file, then answers lookups from that table alone. The base folders are worked out first, because
 * the settings file is looked for under the config folder and its entries are expanded with the
 * home folder. Scope variables are translated to table names and go through the same lookup as
 * plain names, so both give the same path.
 */
#include "paths.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace quorvane::shell {

namespace fs = std::filesystem;

namespace {
// A value counts only if it starts with a slash, so an unset, empty or relative one gives the
// fallback.
fs::path env_or(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? fs::path(value) : fallback;
}

// "/home/ann/" normalizes to a path with an empty last part, so its parent "/home/ann" is
// returned. The root has no file name either and is kept as it is.
fs::path without_trailing_separator(fs::path path) {
    path = path.lexically_normal();
    return path.has_filename() || path == path.root_path() ? path : path.parent_path();
}

// user-dirs.dirs lines look like XDG_DOWNLOAD_DIR="$HOME/Downloads".
std::map<std::string, fs::path> read_user_dirs(const fs::path& config_home, const fs::path& home) {
    std::map<std::string, fs::path> dirs;
    std::ifstream in(config_home / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        // The shortest accepted line ends in ="" and has exactly eq + 3 characters. A lone quote
        // is one shorter, and would make the length below wrap around.
        if (eq == std::string::npos || line.size() < eq + 3 || line[eq + 1] != '"' ||
            line.back() != '"')
            continue;
        std::string value = line.substr(eq + 2, line.size() - eq - 3);
        if (value.rfind("$HOME", 0) == 0) {
            value = home.string() + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        const auto folder = without_trailing_separator(value);
        // xdg-user-dirs disables a folder by pointing it at the home folder; taking
        // it at its word would open the whole home to the file-system scope of
        // "$DESKTOP/**" and the like. The same goes for any folder above the home.
        const auto home_folder = without_trailing_separator(home);
        // Paths are compared part by part. With home "/home/ann", both "/home/ann" and "/home" run
        // out without a difference and are dropped, while "/home/ann/Desktop" stays. A trailing
        // separator would add an empty part and spoil the match, so both sides have it removed.
        if (std::mismatch(folder.begin(), folder.end(), home_folder.begin(), home_folder.end())
                .first == folder.end()) {
            continue;
        }
        dirs[line.substr(0, eq)] = folder;
    }
    return dirs;
}
}  // namespace

BaseDirectories BaseDirectories::from_environment(std::string_view identifier) {
    BaseDirectories d;
    const fs::path home = env_or("HOME", "/");
    const fs::path config = env_or("XDG_CONFIG_HOME", home / ".config");
    const fs::path data = env_or("XDG_DATA_HOME", home / ".local/share");
    const fs::path cache = env_or("XDG_CACHE_HOME", home / ".cache");
    const fs::path state = env_or("XDG_STATE_HOME", home / ".local/state");
    const auto user = read_user_dirs(config, home);
    // A key that was absent or skipped in the settings file gets the default folder under home.
    auto user_dir = [&](const char* key, const char* fallback) {
        const auto it = user.find(key);
        return it != user.end() ? it->second : home / fallback;
    };
    d.folders_["Home"] = home;
    d.folders_["Temp"] = env_or("TMPDIR", "/tmp");
    d.folders_["Desktop"] = user_dir("XDG_DESKTOP_DIR", "Desktop");
    d.folders_["Document"] = user_dir("XDG_DOCUMENTS_DIR", "Documents");
    d.folders_["Download"] = user_dir("XDG_DOWNLOAD_DIR", "Downloads");
    const std::string id(identifier);
    d.folders_["AppData"] = data / id;
    d.folders_["AppLocalData"] = data / id;
    d.folders_["AppConfig"] = config / id;
    d.folders_["AppCache"] = cache / id;
    d.folders_["AppLog"] = state / id / "logs";
    return d;
}

std::optional<fs::path> BaseDirectories::resolve(std::string_view name) const {
    // The page may write "download" or "Download".
    for (const auto& [folder, path] : folders_) {
        // Sizes must match first, since std::equal reads as many characters of the name as the
        // folder has.
        if (folder.size() == name.size() &&
            std::equal(folder.begin(), folder.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> BaseDirectories::resolve_variable(std::string_view variable) const {
    static constexpr std::pair<std::string_view, std::string_view> names[] = {
        {"$DESKTOP", "Desktop"},
        {"$DOCUMENT", "Document"},
        {"$DOWNLOAD", "Download"},
        {"$HOME", "Home"},
        {"$TEMP", "Temp"},
        {"$APPDATA", "AppData"},
        {"$APPLOCALDATA", "AppLocalData"},
        {"$APPCONFIG", "AppConfig"},
        {"$APPCACHE", "AppCache"},
        {"$APPLOG", "AppLog"},
    };
    for (const auto& [var, name] : names) {
        // The match is exact and case-sensitive, unlike that of names: "$home" or "$HOME/x" gives
        // nothing.
        if (var == variable)
            return resolve(name);
    }
    return std::nullopt;
}

}  // namespace quorvane::shell
