#pragma once
// The running application as the shell's plugins and the application's own
// commands see it. emit() and runtime() may be used from any thread; the rest
// belongs to the main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context.hpp"
#include "fs_scope.hpp"
#include "invocation.hpp"
#include "main_thread.hpp"
#include "paths.hpp"
#include "result.hpp"
#include "runtime.hpp"

namespace quorvane::shell {

class App;

class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // Script run in the page before its own scripts (main frame of the local
    // origin only).
    virtual std::string page_script() const { return {}; }
    // Main thread. Takes over the invocation and returns true when the plugin
    // knows the command; returns false, leaving it untouched, otherwise.
    virtual bool handle(Invocation& invocation, App& app) = 0;
};

// The application's own commands; same contract as Plugin::handle.
using CommandHandler = std::function<bool(Invocation&, App&)>;
using SetupHook = std::function<Status(App&)>;

// Objects the page holds by number (open files), closed through
// "resources.close". Each belongs to the page load that opened it: a page
// reaches only its own, and when it goes (a reload, a navigation) they are
// closed with it. A page may hold a bounded number at once.
class Resource {
  public:
    virtual ~Resource() = default;
};

class ResourceTable {
  public:
    static constexpr std::size_t kMaxPerPage = 128;

    // The number of the new resource, or an error when the page is gone or
    // holds as many as it may.
    Result<std::uint32_t> add(std::uint64_t page, std::shared_ptr<Resource> resource);
    template <class T>
    std::shared_ptr<T> get(std::uint64_t page, std::uint32_t id) const {
        std::lock_guard lock(mutex_);
        const auto it = resources_.find(id);
        if (it == resources_.end() || it->second.page != page)
            return nullptr;
        return std::dynamic_pointer_cast<T>(it->second.resource);
    }
    bool close(std::uint64_t page, std::uint32_t id);
    // A new page load: everything the earlier pages held is closed.
    void begin_page(std::uint64_t page);
    std::size_t size() const;

  private:
    struct Held {
        std::uint64_t page;
        std::shared_ptr<Resource> resource;
    };
    mutable std::mutex mutex_;
    std::uint32_t next_ = 1;
    std::uint64_t page_ = 0;
    std::map<std::uint32_t, Held> resources_;
};

bool valid_event_name(std::string_view event);

class App {
  public:
    App(Context context, MainThread& main_thread);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const Context& context() const { return context_; }
    const BaseDirectories& directories() const { return directories_; }
    FsScope& fs_scope() { return fs_scope_; }
    TaskRuntime& runtime() { return runtime_; }
    ResourceTable& resources() { return resources_; }
    MainThread& main_thread() { return main_thread_; }

    // Any thread. Events reach the page's listeners on the main thread in the
    // order they were emitted. Refused for a malformed event name.
    Status emit(std::string_view event, nlohmann::json payload);
    Status emit_to(std::string_view target, std::string_view event, nlohmann::json payload);

    Status add_plugin(std::unique_ptr<Plugin> plugin);
    bool has_plugin(std::string_view name) const;
    void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
    std::string page_scripts() const;

    // Main thread: access check and routing of one invocation from the page.
    void handle(Invocation invocation);

    // Main thread: the window shows a new page load; what the earlier one
    // opened is closed.
    void page_changed();
    std::uint64_t page() const { return page_; }

    // Listener bookkeeping of the page (main thread).
    Status listen(std::string_view event, std::uint64_t id);
    void unlisten(std::string_view event, std::uint64_t id);
    std::size_t listener_count(std::string_view event) const;
    void clear_listeners();

    // What the application keeps on this computer for the server: how many
    // kept records of scans (scans, or the tags of scans) wait there now, told
    // in the notice after the web process ended. Unset: nothing is kept.
    using KeptScansCounter = std::function<std::optional<std::size_t>()>;
    void set_kept_scans_counter(KeptScansCounter counter) {
        kept_scans_counter_ = std::move(counter);
    }
    std::optional<std::size_t> kept_scans() const {
        return kept_scans_counter_ ? kept_scans_counter_() : std::optional<std::size_t>(0);
    }

  private:
    Context context_;
    MainThread& main_thread_;
    BaseDirectories directories_;
    FsScope fs_scope_;
    TaskRuntime runtime_;
    ResourceTable resources_;
    std::uint64_t page_ = 0;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler command_handler_;
    KeptScansCounter kept_scans_counter_;
    mutable std::mutex listeners_mutex_;
    std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners_;
};

}  // namespace quorvane::shell
