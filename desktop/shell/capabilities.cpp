/*
 * Turns a JSON capability document into the sets and lists that say what a window's pages may
 * invoke and reach. parse() stops at the first error and expands each named permission set,
 * through the document's own catalogue, into command names and folder patterns. No method changes
 * a set once it is parsed; route_command() asks grants() before it lets a plugin command through.
 */
#include "capabilities.hpp"

#include <regex>

namespace quorvane::shell {

namespace {
// Null counts as an empty list, because callers look keys up with a null default, so a missing key
// arrives here as null.
Result<std::vector<std::string>> string_list(const nlohmann::json& value, std::string_view what) {
    std::vector<std::string> out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        return Error{std::string(what) + " must be a list"};
    for (const auto& item : value) {
        if (!item.is_string())
            return Error{std::string(what) + " must hold only texts"};
        out.push_back(item.get<std::string>());
    }
    return out;
}
}  // namespace

Result<CapabilitySet> CapabilitySet::parse(const nlohmann::json& document) {
    if (!document.is_object())
        return Error{"capability document must be an object"};
    CapabilitySet set;
    auto windows = string_list(document.value("windows", nlohmann::json()), "windows");
    if (!windows)
        return Error{windows.error()};
    set.windows_.insert(windows.value().begin(), windows.value().end());
    set.local_only_ = document.value("local_only", true);

    const auto catalogue = document.value("catalogue", nlohmann::json::object());
    auto permissions = string_list(document.value("permissions", nlohmann::json()), "permissions");
    if (!permissions)
        return Error{permissions.error()};
    for (const auto& name : permissions.value()) {
        if (!catalogue.contains(name))
            return Error{"unknown permission set " + name};
        const auto& entry = catalogue.at(name);
        auto commands = string_list(entry.value("commands", nlohmann::json()), name);
        auto scope = string_list(entry.value("fs_scope", nlohmann::json()), name);
        if (!commands || !scope)
            return Error{"malformed permission set " + name};
        for (auto& command : commands.value()) {
            // route_command() consults the grants only for names with this prefix, and cuts the
            // plugin's name out between prefix and bar: in "plugin:path|join" the bar is at 11 and
            // the prefix takes 7, which leaves the 4 characters "path".
            if (!command.starts_with("plugin:") || command.find('|') == std::string::npos) {
                return Error{"permission set " + name + " names " + command};
            }
            // Two sets that name the same command leave one grant, so grant_count() counts
            // distinct entries.
            set.grants_.insert(command);
        }
        // A scope grant counts as a grant of its own (it opens folders, not commands).
        if (!scope.value().empty())
            set.grants_.insert("scope:" + name);
        for (auto& pattern : scope.value())
            set.fs_allow_.push_back(pattern);
    }

    const auto scopes = document.value("scopes", nlohmann::json::object());
    const auto fs = scopes.value("fs", nlohmann::json::object());
    auto fs_allow = string_list(fs.value("allow", nlohmann::json()), "fs allow");
    auto fs_deny = string_list(fs.value("deny", nlohmann::json()), "fs deny");
    auto http = string_list(
        scopes.value("http", nlohmann::json::object()).value("allow", nlohmann::json()), "http");
    if (!fs_allow || !fs_deny || !http)
        return Error{"malformed scopes"};
    // The document's own patterns go ahead of those from permission sets; order counts where the
    // first match wins, as in FsScope::matches().
    set.fs_allow_.insert(set.fs_allow_.begin(), fs_allow.value().begin(), fs_allow.value().end());
    set.fs_deny_ = std::move(fs_deny.value());
    set.http_allow_ = std::move(http.value());
    set.shell_open_rule_ =
        scopes.value("shell_open", std::string(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)"));
    try {
        // Compiled only to reject a bad rule here; the text is what is kept.
        std::regex check(set.shell_open_rule_);
    } catch (const std::regex_error&) {
        return Error{"shell open rule is not a valid regular expression"};
    }
    return set;
}

// Both names must match in full. A document that lists no windows grants nothing, whatever its
// permissions.
bool CapabilitySet::grants(std::string_view window, std::string_view command) const {
    return windows_.contains(window) && grants_.contains(command);
}

}  // namespace quorvane::shell
