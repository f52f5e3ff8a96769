#pragma once
// Assembles the shell: plugins in the order they are added, the application's
// command handler and the set-up hook; run() builds it from the packaged
// configuration and runs the event loop on the calling thread.
#include <memory>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "context.hpp"

namespace quorvane::shell {

class Builder {
  public:
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    Builder& invoke_handler(CommandHandler handler);
    Builder& setup(SetupHook hook);

    // Registers the core services (path, event, window, web view, app,
    // resources, image, menu, channel) and the plugins, creates the configured
    // window, runs the set-up hook and the event loop. Returns when the window
    // has closed, or with the reason the shell could not be built or run.
    Status run(Context context);

  private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler handler_;
    SetupHook setup_;
};

// Script that gives the page invoke(), listen() and unlisten() under
// window.__QUORVANE__. `key` is the per-run secret invocations must carry;
// only the top frame of `origin` (scheme, host and port) gets it.
std::string bridge_script(const std::string& key, const std::string& origin);

// The address the window opens for a configured page name.
std::string window_start_url(const AppConfig& config, const WindowConfig& window);

// "scheme://host[:port]" of an absolute address.
std::string origin_of(std::string_view url);

}  // namespace quorvane::shell
