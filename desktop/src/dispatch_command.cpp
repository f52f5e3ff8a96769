/*
 * Matches the page's command name against the unsent-scan commands, then the scan command, and
 * moves the invocation into a task on the shell's runtime. The scan task blocks until the scan
 * ends, then resolves the page's call with JSON text or rejects it with a message.
 */
#include "dispatch_command.hpp"

#include <variant>

#include "hardware_client/measurements/data_matrix.hpp"
#include "scan_command.hpp"
#include "unsent_scans.hpp"

namespace quorvane {

namespace {
constexpr std::string_view kScanCommand = "run_kestrin_usb_test";
}

bool dispatch_command(shell::Invocation& invocation, shell::App& app) {
    if (is_unsent_scans_command(invocation.command)) {
        app.runtime().spawn(
            [inv = std::move(invocation), folder = unsent_scans_folder(app)]() mutable {
                unsent_scans_command_task(std::move(inv), std::move(folder));
            });
        return true;
    }
    if (invocation.command != kScanCommand)
        return false;
    // The task keeps a reference to app, so app must outlive it; the invocation is owned by the
    // task.
    app.runtime().spawn(
        [inv = std::move(invocation), &app]() mutable { scan_command_task(std::move(inv), app); });
    return true;
}

void scan_command_task(shell::Invocation invocation, shell::App& appHandle) {
    auto answer = run_kestrin_usb_test(appHandle);
    if (auto* matrix = std::get_if<nlohmann::json>(&answer)) {
        // Written by the data matrix's own writer, so the page gets its
        // number forms rather than the JSON library's.
        invocation.resolve_text(hardware_client::data_matrix_json_text(*matrix));
    } else {
        invocation.reject(std::get<std::string>(std::move(answer)));
    }
}

}  // namespace quorvane
