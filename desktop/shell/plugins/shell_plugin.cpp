/*
 * Hands addresses from the page to the desktop's default handler. The page script turns clicks on
 * links that target a new window into the same open command the page can invoke itself, so both
 * pass the capability rule before the opener runs. Refusals and launch failures are thrown as a
 * CommandError.
 */
#include "shell_plugin.hpp"

#include <gio/gio.h>

#include <regex>

#include "../command_table.hpp"

namespace quorvane::shell {

using nlohmann::json;

// The rule is a regular expression that has to match from the first character but need not reach
// the end: "tel:" allows "tel:12" and refuses "a tel:12". A rule that does not compile allows
// nothing.
bool open_rule_allows(std::string_view rule, std::string_view address) {
    try {
        const std::regex pattern{std::string(rule)};
        return std::regex_search(address.begin(), address.end(), pattern,
                                 std::regex_constants::match_continuous);
    } catch (const std::regex_error&) {
        return false;
    }
}

namespace {

Status open_with_system(const std::string& address) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error))
        return {};
    // The message is copied before g_clear_error frees it.
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return Error{"failed to open " + address + ": " + message};
}

// Links meant for a new window leave the web view for the system's browser
// or mail program.
constexpr const char* kLinkScript = R"js(
document.addEventListener("click", (event) => {
  const link = event.target instanceof Element ? event.target.closest("a") : null;
  if (!link || link.target !== "_blank" || event.defaultPrevented) return;
  const href = link.href;
  if (!/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
  event.preventDefault();
  window.__QUORVANE__.invoke("plugin:shell|open", { url: href }).catch((e) => console.error(e));
}, true);
)js";

class ShellPlugin : public CommandTablePlugin {
  public:
    explicit ShellPlugin(SystemOpener opener) : CommandTablePlugin("shell") {
        add("open", [opener = std::move(opener)](const json& args, App& app) {
            // "url" wins when both arguments are present; "path" is read only without it.
            const auto address = args.contains("url") ? required_arg<std::string>(args, "url")
                                                      : required_arg<std::string>(args, "path");
            if (!open_rule_allows(app.context().capabilities.shell_open_rule(), address)) {
                throw CommandError("Not allowed to open path " + address);
            }
            if (auto status = opener(address); !status)
                throw CommandError(status.error());
            return json(nullptr);
        });
    }
    std::string page_script() const override { return kLinkScript; }
};

}  // namespace

std::unique_ptr<Plugin> make_shell_plugin(SystemOpener opener) {
    // An empty std::function tests false, which selects the desktop opener.
    return std::make_unique<ShellPlugin>(opener ? std::move(opener)
                                                : SystemOpener(open_with_system));
}

}  // namespace quorvane::shell
