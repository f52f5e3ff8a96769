#pragma once
// What the program's own command line asks of the shell.
#include <string>
#include <vector>

#include "result.hpp"

namespace quorvane::shell {

// The flag a WebDriver session starts the program with.
inline constexpr const char kAutomationFlag[] = "--automation";

struct ProcessOptions {
    // Accept one WebDriver session and hand it the window's web view.
    bool automation = false;
};

// Reads the arguments after the program's name. Arguments the shell does not
// know are left alone (they may be the toolkit's). Asking for automation in
// a build that does not offer it is an error: a release program must never
// be driven from outside.
Result<ProcessOptions> read_process_options(const std::vector<std::string>& args,
                                            bool automation_available);

// Whether this build offers automation: development and test builds only.
bool automation_available();

void set_process_options(const ProcessOptions& options);
const ProcessOptions& process_options();

}  // namespace quorvane::shell
