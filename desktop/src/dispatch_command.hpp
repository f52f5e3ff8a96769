#pragma once
#include "app.hpp"

namespace quorvane {

// The application's own command table: "run_kestrin_usb_test" and the three
// commands of the kept unsent scans (unsent_scans.hpp), compared byte for byte. On a match the
// invocation moves into a task on the shell's runtime and this returns at once; any other name
// returns false.
bool dispatch_command(shell::Invocation& invocation, shell::App& app);

// The task the command runs as: calls the scan and answers the page.
void scan_command_task(shell::Invocation invocation, shell::App& appHandle);

}  // namespace quorvane
