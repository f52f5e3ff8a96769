#pragma once
// The user's and the application's folders, from the XDG settings of the
// environment (~/.config/user-dirs.dirs for the user folders).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::shell {

class BaseDirectories {
  public:
    // Reads HOME and the XDG variables now; `identifier` names the
    // application's own folders.
    static BaseDirectories from_environment(std::string_view identifier);

    // Names: "Desktop", "Document", "Download", "Home", "Temp", "AppData",
    // "AppLocalData", "AppConfig", "AppCache", "AppLog". Unknown names give nothing.
    std::optional<std::filesystem::path> resolve(std::string_view name) const;
    // Scope variables such as "$DOWNLOAD" or "$APPDATA".
    std::optional<std::filesystem::path> resolve_variable(std::string_view variable) const;

  private:
    std::map<std::string, std::filesystem::path, std::less<>> folders_;
};

}  // namespace quorvane::shell
