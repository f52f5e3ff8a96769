/*
 * Plain value types that carry the application's settings, package details, icon and permissions.
 * Context holds the others by value, except the asset table, which it only points to. The app
 * service answers pages from it through app.context().
 */
#pragma once
// The packaged configuration the shell is built from: one value, assembled by
// the application's generated_context before the shell starts.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets.hpp"
#include "capabilities.hpp"
#include "result.hpp"

namespace quorvane::shell {

// The two texts are kept without their "-" or "+" sign. Empty means absent, which is unambiguous
// because parse() refuses a sign with nothing after it.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    static Result<SemanticVersion> parse(std::string_view text);
    std::string to_string() const;
};

struct WindowConfig {
    std::string label;
    std::string title;
    std::string url;  // a packaged page, or an absolute address
    double width = 800.0;
    double height = 600.0;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool use_https_scheme = true;
    std::optional<bool> devtools;  // the build's default when unset
};

struct AppConfig {
    std::string identifier;
    std::vector<WindowConfig> windows;
    // Unset is distinct from a policy that is present but empty.
    std::optional<std::string> content_security_policy;
    std::string dev_url;
    bool use_dev_url = false;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    // Starts as an empty object because json::value() throws when called on null.
    nlohmann::json plugins = nlohmann::json::object();
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
};

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

struct Context {
    AppConfig config;
    PackageInfo package;
    Icon default_window_icon;
    // Not owned: the table must outlive the context. Null until it is set.
    const AssetTable* assets = nullptr;
    // A default set has no windows, so it grants nothing.
    CapabilitySet capabilities;
    std::string installer_kind;
};

// The origin the packaged pages are served on.
inline constexpr std::string_view kLocalScheme = "quorvane";
// Spells out kLocalScheme again, so the two must change together.
inline constexpr std::string_view kLocalOrigin = "quorvane://localhost";
// Answers the "shell_version" operation; the application's own version is PackageInfo::version.
inline constexpr std::string_view kShellVersion = "1.0.0";

}  // namespace quorvane::shell
