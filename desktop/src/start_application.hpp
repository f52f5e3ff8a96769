#pragma once
#include <functional>
#include <optional>

#include "app.hpp"
#include "context.hpp"

namespace quorvane {

inline constexpr int kFatalExitStatus = 101;
inline constexpr std::size_t kContextThreadStackSize = 0x800000;  // 8 MiB
// 32 characters; the system shows only its first 15 as the thread's name.
inline constexpr const char kContextThreadName[] = "generated-context-being-created!";

// Writes the message on standard error and ends the process with status 101.
[[noreturn]] void fatal(const std::string& message);

// Builds the shell and runs it; ends the process, never returns.
[[noreturn]] void start_application();

shell::Context context_thread_body();

// Runs `body` on a thread with an 8 MiB stack and waits for it. Ends the
// process with status 101 when the thread cannot be created or `body` fails.
shell::Context build_context_on_thread(const std::function<shell::Context()>& body,
                                       std::size_t stack_size = kContextThreadStackSize);

shell::Status setup_hook(shell::App& app);

}  // namespace quorvane
