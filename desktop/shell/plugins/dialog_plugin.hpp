#pragma once
// The native open dialog (files or directories, one or several). What the
// user picks becomes readable through the file-system plugin for the rest of
// the session.
#include <memory>

#include "../app.hpp"

namespace quorvane::shell {

std::unique_ptr<Plugin> make_dialog_plugin();

}  // namespace quorvane::shell
