/*
 * Finds the operation a command names and turns its outcome into an answer. Derived plugins fill
 * the table through add() or add_answering(); handle() then looks the operation up and runs it in
 * place or on the runtime. Either way it passes through run_operation(), so failures are reported
 * alike.
 */
#include "command_table.hpp"

namespace quorvane::shell {

void run_operation(const CommandTablePlugin::Answering& run, const Invocation& invocation,
                   App& app) {
    try {
        run(invocation, app);
    } catch (const CommandError& e) {
        // The narrower type has to be caught first: a CommandError is also a std::exception, and
        // its text should reach the page without the "command failed: " prefix.
        invocation.reject(e.what());
    } catch (const std::exception& e) {
        invocation.reject(std::string("command failed: ") + e.what());
    }
}

bool CommandTablePlugin::handle(Invocation& invocation, App& app) {
    const std::string_view command = invocation.command;
    const std::string prefix = "plugin:" + name_ + "|";
    if (!command.starts_with(prefix))
        return false;
    const auto it = operations_.find(command.substr(prefix.size()));
    // The invocation is still untouched here, so the caller can answer it after a false.
    if (it == operations_.end())
        return false;
    if (it->second.on_worker) {
        // The task owns a copy of the function and the moved invocation, but only refers to app,
        // which must outlive it. From here on, handle() must not read the invocation or the view
        // of its command.
        app.runtime().spawn([run = it->second.run, inv = std::move(invocation), &app] {
            run_operation(run, inv, app);
        });
    } else {
        run_operation(it->second.run, invocation, app);
    }
    return true;
}

void CommandTablePlugin::add(std::string operation, Operation run, bool on_worker) {
    add_answering(
        std::move(operation),
        [run = std::move(run)](const Invocation& invocation, App& app) {
            invocation.resolve(run(invocation.args, app));
        },
        on_worker);
}

void CommandTablePlugin::add_answering(std::string operation, Answering run, bool on_worker) {
    // emplace leaves an existing key alone, so the first operation added under a name stays.
    operations_.emplace(std::move(operation), Entry{std::move(run), on_worker});
}

}  // namespace quorvane::shell
