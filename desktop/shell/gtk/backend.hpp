#pragma once
// What the GTK side of the shell shares between its parts: the window's
// state, the main-thread queue and the signal handlers each part installs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../app.hpp"
#include "../command_table.hpp"

namespace quorvane::shell::gtk {

struct Backend;

class GtkMainThread : public MainThread {
  public:
    explicit GtkMainThread(Backend& backend) : backend_(backend) {}

    void post(std::function<void()> task) override {
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            schedule = queue_.empty();
            queue_.push_back(std::move(task));
        }
        // One drain at a time keeps every task in posting order.
        if (schedule)
            g_main_context_invoke(nullptr, &GtkMainThread::drain, this);
    }

    void deliver_event(const std::string& event, const std::string& payload_json) override;

  private:
    static gboolean drain(gpointer self_ptr) {
        auto* self = static_cast<GtkMainThread*>(self_ptr);
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(self->mutex_);
                if (self->queue_.empty())
                    return G_SOURCE_REMOVE;
                task = std::move(self->queue_.front());
            }
            task();
            std::lock_guard lock(self->mutex_);
            self->queue_.pop_front();
            // A task posted while this one ran found the queue non-empty and did
            // not schedule a drain; the loop picks it up.
        }
    }

    Backend& backend_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

struct Backend {
    GtkMainThread main_thread{*this};
    std::unique_ptr<App> app;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::string key;
    // The pages' own origin: the local origin, or the development server's.
    std::string origin;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool report_load = false;
    // The local page last loaded again after WebKit refused a redirect to it.
    std::string reloaded_after_redirect;
    // The question before closing with unsent scans is on screen.
    bool close_question_open = false;
    // The page the window opens with, loaded again when the web process ends.
    std::string start_url;
    // The notice that the web process ended and the application was loaded again.
    GtkWidget* restart_notice = nullptr;
    // When the web process ended lately, the load that starts the next one
    // (waiting its turn), and whether the shell stopped starting new ones.
    std::vector<std::chrono::steady_clock::time_point> web_process_ends;
    guint restart_source = 0;
    bool web_process_given_up = false;
};

// The local origin's scheme handler.
void serve_local_asset(WebKitURISchemeRequest* request, gpointer data);

// Files read for the page, in sealed in-memory files (wide text as UTF-16).
// hand_over_file() sends one's descriptor to the page's web process under a
// fresh one-time ticket (main thread), which the answer to the invocation
// names. The web process's extension, in web_extension_directory() (empty
// when it is missing), gives the file to the bridge.
std::string hand_over_file(Backend& backend, int fd, PayloadKind kind);
std::string web_extension_directory();
// Says in a window over the application's that the extension is missing.
void tell_extension_missing(Backend& backend);

// The page bridge: a fresh key per run, and the handler of its invocations.
std::string random_key();
gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data);

// What the web view may navigate to, and what a committed load resets.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
// Added to the local pages' start-up script when the load is reported: notes
// the first frame drawn with a control in the page.
extern const char* const kFirstControlWatch;
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer);

// Loads the application's own page after WebKit refused a redirect to it.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError*,
                        gpointer data);

// Development and test builds only, each behind its own build option.
#if defined(QUORVANE_TRUST_DEV_CERTIFICATE)
Status trust_development_certificate(WebKitWebContext* web_context);
#endif
#if defined(QUORVANE_DEV_START_ADDRESS)
std::string development_start_url(const std::string& configured);
#endif

// WebDriver sessions, when the program was started for one (development and
// test builds only; other builds refuse the flag before the shell starts).
bool automation_enabled();
void allow_automation(Backend& backend, WebKitWebContext* web_context);

// The window's close request goes to the page first (its "beforeunload"); the
// window closes when the view says so, whoever asked (the window manager or a
// WebDriver session).
void ask_page_before_closing(Backend& backend);

// A web process that crashes or is ended for its memory: the application is
// loaded again in a new one, each time a little later, and the user is told;
// one that keeps ending gives way to a page of the shell's own that offers
// to quit.
void restart_after_web_process_ends(Backend& backend);
// Loads the start page, or, in a run that replaced one whose web process could
// not be started, waits its turn first or shows the page of the shell's own.
void load_start_page(Backend& backend);

// Windows the page opens (the identity provider's sign-in prompt), each over
// the main window and closed when the page closes it.
void open_page_windows(Backend& backend);

// The window and web-view command services.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data);
std::unique_ptr<Plugin> make_window_service(Backend& backend);
std::unique_ptr<Plugin> make_webview_service(Backend& backend);

}  // namespace quorvane::shell::gtk
