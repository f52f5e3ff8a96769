#pragma once
// File system for the page, limited to the folders of the capability set's
// file-system scope (and, for reading, to what the user picked in a dialog).
#include <memory>

#include "../app.hpp"

namespace quorvane::shell {

std::unique_ptr<Plugin> make_fs_plugin();

}  // namespace quorvane::shell
