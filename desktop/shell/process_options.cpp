/*
 * Parsing returns a fresh value and stores nothing; set_process_options() copies one into the
 * single process-wide instance that process_options() hands out by reference.
 */
#include "process_options.hpp"

namespace quorvane::shell {

namespace {
// Until it is set, readers see the defaults, with automation off.
ProcessOptions current_options;
}

Result<ProcessOptions> read_process_options(const std::vector<std::string>& args,
                                            bool automation_available) {
    ProcessOptions options;
    for (const auto& arg : args) {
        if (arg != kAutomationFlag)
            continue;
        if (!automation_available)
            return Error{"automation is not available in this build"};
        // A repeated flag changes nothing.
        options.automation = true;
    }
    return options;
}

bool automation_available() {
#if defined(QUORVANE_SIMULATED_DEVICE)
    return true;
#else
    return false;
#endif
}

void set_process_options(const ProcessOptions& options) {
    current_options = options;
}

const ProcessOptions& process_options() {
    return current_options;
}

}  // namespace quorvane::shell
