#pragma once
// Opens addresses with the system (browser, mail program), for the addresses
// the capability set's open rule lets through.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "../app.hpp"

namespace quorvane::shell {

using SystemOpener = std::function<Status(const std::string& address)>;

// True when `address` may be handed to the system under `rule`.
bool open_rule_allows(std::string_view rule, std::string_view address);

// `opener` defaults to the desktop's handler for the address's scheme.
std::unique_ptr<Plugin> make_shell_plugin(SystemOpener opener = {});

}  // namespace quorvane::shell
