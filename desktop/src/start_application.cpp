/*
 * Assembles the shell and runs it until the process exits. start_application registers three
 * plugins, the command handler and setup_hook, then has a separate thread with a large stack
 * create the generated context, and moves that context into the run. The thread shares one
 * ContextThread record with its creator, which reads the result only after the join. setup_hook
 * adds what needs the app itself: the kept-scans counter and the updater. The failures handled
 * here exit with status 101, a normal end with 0, and neither unwinds the stack.
 */
#include "start_application.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "builder.hpp"
#include "dispatch_command.hpp"
#include "generated_context.hpp"
#include "plugins/dialog_plugin.hpp"
#include "plugins/fs_plugin.hpp"
#include "plugins/shell_plugin.hpp"
#include "plugins/updater_plugin.hpp"
#include "unsent_scans.hpp"

namespace quorvane {

void fatal(const std::string& message) {
    // _Exit runs no destructors or exit handlers and need not flush stdio, so both streams are
    // flushed by hand first.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(kFatalExitStatus);
}

namespace {

struct ContextThread {
    const std::function<shell::Context()>* body;
    std::optional<shell::Context> context;
};

void* run_context_thread(void* data) {
    auto* thread = static_cast<ContextThread*>(data);
    // Named by itself before the body runs: a name the creator gave after
    // pthread_create could come too late for what the body already did.
    char short_name[16] = {};
    // Copies 15 bytes and leaves the sixteenth zero, giving "generated-conte". Linux refuses a
    // name longer than 16 bytes with its terminator, so passing the full constant would set no
    // name.
    std::memcpy(short_name, kContextThreadName, sizeof short_name - 1);
    pthread_setname_np(pthread_self(), short_name);
    // An exception leaving a thread's start routine would terminate the process, so a failure is
    // turned into an empty context for the creator to find.
    try {
        thread->context = (*thread->body)();
    } catch (const std::exception&) {
        thread->context.reset();
    } catch (...) {
        thread->context.reset();
    }
    return nullptr;
}

}  // namespace

shell::Context context_thread_body() {
    return generated_context();
}

shell::Context build_context_on_thread(const std::function<shell::Context()>& body,
                                       std::size_t stack_size) {
    // Lives on this stack frame and is lent to the thread by pointer, so no path may leave this
    // function between a successful create and the join.
    ContextThread state{&body, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, run_context_thread, &state);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error) +
              " (os error " + std::to_string(error) + ")");
    }
    pthread_join(thread, nullptr);
    if (!state.context) {
        // Exits without unwinding: the start-up thread holds nothing worth saving.
        std::fputs("quorvane: the generated context failed during its creation\n", stderr);
        std::fflush(stderr);
        std::_Exit(kFatalExitStatus);
    }
    return std::move(*state.context);
}

shell::Status setup_hook(shell::App& app) {
    // The folder is resolved once, here, while the count is taken afresh at each call.
    app.set_kept_scans_counter([folder = unsent_scans_folder(app)]() -> std::optional<std::size_t> {
        return folder ? count_kept_scans(*folder) : std::nullopt;
    });
    // Without an "updater" entry the plugin maker is handed a null JSON value.
    const auto settings = app.context().config.plugins.value("updater", nlohmann::json());
    auto updater = shell::make_updater_plugin(settings);
    if (!updater || !app.add_plugin(std::move(updater.value()))) {
        fatal("Problem launching Quorvane application with auto-updater plugin enabled!");
    }
    return {};
}

void start_application() {
    shell::Builder builder;
    builder.plugin(shell::make_fs_plugin())
        .plugin(shell::make_dialog_plugin())
        .plugin(shell::make_shell_plugin())
        .invoke_handler(dispatch_command)
        .setup(setup_hook);
    auto context = build_context_on_thread(context_thread_body);
    if (auto status = builder.run(std::move(context)); !status) {
        fatal("error while running quorvane application: " + status.error());
    }
    // Closing the window ends the application; scans still running on workers
    // are abandoned with it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

}  // namespace quorvane
