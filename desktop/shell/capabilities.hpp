#pragma once
// Which commands the pages of a window may invoke, and with which scopes.
// A command addressed to a plugin or core service is written
// "plugin:<plugin>|<operation>"; any other name is an application command.
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace quorvane::shell {

class CapabilitySet {
  public:
    // Reads a capability document: {"windows": [...], "local_only": bool,
    // "permissions": [set names], "catalogue": {set name: {"commands": [...],
    // "fs_scope": [...]}}, "scopes": {"fs": {"allow": [...], "deny": [...]},
    // "http": {"allow": [...]}, "shell_open": "regex"}}.
    static Result<CapabilitySet> parse(const nlohmann::json& document);

    bool grants(std::string_view window, std::string_view command) const;
    std::size_t grant_count() const { return grants_.size(); }
    bool local_only() const { return local_only_; }

    const std::vector<std::string>& fs_allow() const { return fs_allow_; }
    const std::vector<std::string>& fs_deny() const { return fs_deny_; }
    const std::vector<std::string>& http_allow() const { return http_allow_; }
    const std::string& shell_open_rule() const { return shell_open_rule_; }

  private:
    std::set<std::string, std::less<>> windows_;
    std::set<std::string, std::less<>> grants_;
    bool local_only_ = true;
    std::vector<std::string> fs_allow_;
    std::vector<std::string> fs_deny_;
    std::vector<std::string> http_allow_;
    std::string shell_open_rule_;
};

// Where an invocation goes. The three rejection texts reach the page.
struct Route {
    enum class Kind { Plugin, Application, Rejected };
    Kind kind;
    std::string plugin;     // Kind::Plugin
    std::string rejection;  // Kind::Rejected
};

template <class HasPlugin>
Route route_command(const CapabilitySet& capabilities, std::string_view window,
                    std::string_view command, HasPlugin&& has_plugin) {
    constexpr std::string_view prefix = "plugin:";
    if (!command.starts_with(prefix))
        return {Route::Kind::Application, {}, {}};
    if (!capabilities.grants(window, command)) {
        return {
            Route::Kind::Rejected, {}, "Command " + std::string(command) + " not allowed by ACL"};
    }
    const auto bar = command.find('|');
    std::string plugin(
        command.substr(prefix.size(), bar == std::string_view::npos ? bar : bar - prefix.size()));
    if (!has_plugin(plugin))
        return {Route::Kind::Rejected, {}, "plugin " + plugin + " not found"};
    return {Route::Kind::Plugin, std::move(plugin), {}};
}

inline std::string command_not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

}  // namespace quorvane::shell
