#include <cstdio>
#include <string>
#include <vector>

#include "process_options.hpp"
#include "start_application.hpp"

namespace {
// Status of a command line the shell refuses (automation asked of a release build).
constexpr int kRefusedArgumentsStatus = 2;
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto options =
        quorvane::shell::read_process_options(args, quorvane::shell::automation_available());
    if (!options) {
        std::fprintf(stderr, "%s\n", options.error().c_str());
        return kRefusedArgumentsStatus;
    }
    quorvane::shell::set_process_options(options.value());
    quorvane::start_application();
}
