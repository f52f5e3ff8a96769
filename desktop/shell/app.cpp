/*
 * Routes the page's invocations to a plugin or to the application's command handler, and carries
 * events back to the page. handle() stamps each invocation with the current page number; resources
 * are filed under such a number, so page_changed() can drop what earlier loads held and a late add
 * is refused. Events are posted to the main thread, which looks for listeners just before
 * delivery. The resource table and the listener map each have a mutex of their own.
 */
#include "app.hpp"

namespace quorvane::shell {

Result<std::uint32_t> ResourceTable::add(std::uint64_t page, std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    // A page that went while its request ran on a worker gets nothing to keep.
    if (page != page_)
        return Error{"the page that asked for this resource is gone"};
    std::size_t held = 0;
    // Counts this page's entries alone: with 128 held, the next add is refused until one is
    // closed.
    for (const auto& [id, entry] : resources_)
        held += entry.page == page ? 1 : 0;
    if (held >= kMaxPerPage) {
        return Error{"too many open resources: at most " + std::to_string(kMaxPerPage) +
                     " may be open at once"};
    }
    const auto id = next_++;
    resources_.emplace(id, Held{page, std::move(resource)});
    return id;
}

bool ResourceTable::close(std::uint64_t page, std::uint32_t id) {
    // Declared before the lock so that it is destroyed after it: if this is the last reference,
    // the resource's destructor runs with the mutex free.
    std::shared_ptr<Resource> closing;
    std::lock_guard lock(mutex_);
    const auto it = resources_.find(id);
    if (it == resources_.end() || it->second.page != page)
        return false;
    closing = std::move(it->second.resource);
    resources_.erase(it);
    return true;
}

void ResourceTable::begin_page(std::uint64_t page) {
    std::map<std::uint32_t, Held> closing;
    {
        std::lock_guard lock(mutex_);
        // The number and the emptied table change under one lock, so an add() for the old page
        // either lands before and is swept out here, or comes later and is refused.
        page_ = page;
        closing.swap(resources_);
    }
    // Closed outside the lock: closing a file may wait on the disk.
}

std::size_t ResourceTable::size() const {
    std::lock_guard lock(mutex_);
    return resources_.size();
}

bool valid_event_name(std::string_view event) {
    if (event.empty() || event.size() > 256)
        return false;
    for (char c : event) {
        // The cast matters: isalnum is undefined for a negative char, which a byte of non-ASCII
        // text may be. "scan/done-1" passes, "scan.done" does not.
        const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' ||
                        c == ':' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Members are initialised in the order the class declares them: directories_ reads the context
// already moved into context_, and fs_scope_ needs both. Reordering the declarations would break
// this.
App::App(Context context, MainThread& main_thread)
    : context_(std::move(context)),
      main_thread_(main_thread),
      directories_(BaseDirectories::from_environment(context_.config.identifier)),
      fs_scope_(directories_, context_.capabilities.fs_allow(), context_.capabilities.fs_deny()) {}

Status App::emit(std::string_view event, nlohmann::json payload) {
    if (!valid_event_name(event))
        return Error{"invalid event name " + std::string(event)};
    // Serialised here, on the emitting thread, so the main thread only copies text.
    main_thread_.post([this, name = std::string(event), text = payload.dump()] {
        // Asked when the task runs, not when emit() was called: a listener added in between still
        // gets the event, and with none left nothing is delivered.
        if (listener_count(name) > 0)
            main_thread_.deliver_event(name, text);
    });
    return {};
}

Status App::emit_to(std::string_view target, std::string_view event, nlohmann::json payload) {
    // One window, one web view: anything else names nobody.
    if (target != "main")
        return Error{"no window or web view named " + std::string(target)};
    return emit(event, std::move(payload));
}

Status App::add_plugin(std::unique_ptr<Plugin> plugin) {
    if (!plugin)
        return Error{"no plugin"};
    // Names must be unique because handle() stops at the first plugin with the routed name.
    if (has_plugin(plugin->name()))
        return Error{"plugin " + plugin->name() + " is already registered"};
    plugins_.push_back(std::move(plugin));
    return {};
}

bool App::has_plugin(std::string_view name) const {
    for (const auto& plugin : plugins_) {
        if (plugin->name() == name)
            return true;
    }
    return false;
}

std::string App::page_scripts() const {
    std::string scripts;
    for (const auto& plugin : plugins_) {
        auto script = plugin->page_script();
        if (!script.empty())
            scripts += script + "\n";
    }
    return scripts;
}

void App::page_changed() {
    // Raised before the call, so the table and later invocations agree on the new number.
    resources_.begin_page(++page_);
}

void App::handle(Invocation invocation) {
    // Set from the shell's own count, whatever the invocation carried before.
    invocation.page = page_;
    const auto route = route_command(context_.capabilities, invocation.window, invocation.command,
                                     [this](std::string_view name) { return has_plugin(name); });
    switch (route.kind) {
        case Route::Kind::Rejected:
            invocation.reject(route.rejection);
            return;
        case Route::Kind::Plugin:
            for (const auto& plugin : plugins_) {
                if (plugin->name() == route.plugin) {
                    // A false return means the plugin left the invocation untouched, so it can
                    // still be rejected here.
                    if (!plugin->handle(invocation, *this))
                        invocation.reject(command_not_found(invocation.command));
                    return;
                }
            }
            return;
        case Route::Kind::Application:
            // An unset handler counts as not knowing the command.
            if (!command_handler_ || !command_handler_(invocation, *this)) {
                invocation.reject(command_not_found(invocation.command));
            }
            return;
    }
}

Status App::listen(std::string_view event, std::uint64_t id) {
    if (!valid_event_name(event))
        return Error{"invalid event name " + std::string(event)};
    std::lock_guard lock(listeners_mutex_);
    listeners_[std::string(event)].insert(id);
    return {};
}

void App::unlisten(std::string_view event, std::uint64_t id) {
    std::lock_guard lock(listeners_mutex_);
    const auto it = listeners_.find(event);
    if (it == listeners_.end())
        return;
    it->second.erase(id);
    // The last id takes the name with it, so the map keeps no names without listeners.
    if (it->second.empty())
        listeners_.erase(it);
}

std::size_t App::listener_count(std::string_view event) const {
    std::lock_guard lock(listeners_mutex_);
    const auto it = listeners_.find(event);
    return it == listeners_.end() ? 0 : it->second.size();
}

void App::clear_listeners() {
    std::lock_guard lock(listeners_mutex_);
    listeners_.clear();
}

}  // namespace quorvane::shell
