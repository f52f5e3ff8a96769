// The application's start-up, except that the window always shows the pages
// packaged into the program (here the benchmark page), even in a build that
// is set to show the web client's development server.
#include <cstdio>
#include <cstdlib>

#include "builder.hpp"
#include "dispatch_command.hpp"
#include "plugins/dialog_plugin.hpp"
#include "plugins/fs_plugin.hpp"
#include "plugins/shell_plugin.hpp"
#include "start_application.hpp"

int main() {
    quorvane::shell::Builder builder;
    builder.plugin(quorvane::shell::make_fs_plugin())
        .plugin(quorvane::shell::make_dialog_plugin())
        .plugin(quorvane::shell::make_shell_plugin())
        .invoke_handler(quorvane::dispatch_command)
        .setup(quorvane::setup_hook);
    auto context = quorvane::build_context_on_thread(quorvane::context_thread_body);
    context.config.use_dev_url = false;
    if (auto status = builder.run(std::move(context)); !status) {
        quorvane::fatal("error while running the scan command benchmark: " + status.error());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}
