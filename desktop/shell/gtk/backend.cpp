// The GTK and WebKitGTK side of the shell: the window, the web view, the
// local origin's scheme handler and the page bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "../builder.hpp"
#include "../command_table.hpp"
#include "../core_services.hpp"
#include "gobject_ptr.hpp"

namespace quorvane::shell {

using nlohmann::json;

namespace {

// Declared ahead because each type needs the other: GtkMainThread keeps a reference to Backend,
// and Backend holds a GtkMainThread by value. deliver_event() reads a Backend field, so its body
// has to wait until Backend is complete.
struct Backend;

// Runs tasks from other threads on the GTK main loop, in the order they were posted. The front
// entry of the queue doubles as the sign that a drain is at work: an empty queue means none is
// running or scheduled, so the next post() has to start one.
class GtkMainThread : public MainThread {
 public:
  explicit GtkMainThread(Backend& backend) : backend_(backend) {}

  // May be called from any thread. When the caller is already on the main thread and nothing is
  // queued, g_main_context_invoke() can run the task before post() returns; when another task is
  // running, the new one only joins the queue. Callers must not rely on either timing.
  void post(std::function<void()> task) override {
    bool schedule = false;
    {
      std::lock_guard lock(mutex_);
      schedule = queue_.empty();
      queue_.push_back(std::move(task));
    }
    // One drain at a time keeps every task in posting order.
    if (schedule) g_main_context_invoke(nullptr, &GtkMainThread::drain, this);
  }

  void deliver_event(const std::string& event, const std::string& payload_json) override;

 private:
  // Works through the queue until it is empty, then removes itself as a source. Suppose task A
  // posts B while it runs: A's entry is still at the front, so B is appended without a second
  // drain, A's entry is popped, and the next round runs B.
  static gboolean drain(gpointer self_ptr) {
    auto* self = static_cast<GtkMainThread*>(self_ptr);
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(self->mutex_);
        if (self->queue_.empty()) return G_SOURCE_REMOVE;
        // Only the function is moved out; its emptied entry stays at the front while the task
        // runs. Popping it here would let a post() from another thread see an empty queue and
        // start a second drain beside this one.
        task = std::move(self->queue_.front());
      }
      // Runs with the mutex released, since a task may itself call post() and the mutex is not
      // recursive.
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

// State of the one window, handed as a raw pointer to signal handlers, command lambdas and the
// scheme handler. It must therefore keep its address and outlive them all; run() allocates it and
// does not free it.
struct Backend {
  GtkMainThread main_thread{*this};
  std::unique_ptr<App> app;
  // Both pointers stay null until create_window() fills them, after the services that read them
  // have been built.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Secret of this run, embedded in the script injected into the application's own pages and
  // compared in on_invoke() with what each invocation carries.
  std::string key;
  // The pages' own origin: the local origin, or the development server's.
  std::string origin;
  // These three mirror the last window-state event, so they change when the window manager reports
  // a new state, not when a command asks for one.
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool report_load = false;
  // The local page last loaded again after WebKit refused a redirect to it.
  std::string reloaded_after_redirect;
};

// Touches the view directly rather than through post(), so it has to be called on the main thread.
// An event that arrives before the view exists is dropped, and so is one for a page that has not
// defined the receiving function.
void GtkMainThread::deliver_event(const std::string& event, const std::string& payload_json) {
  if (backend_.view == nullptr) return;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  // The name and the payload travel as arguments of the script function instead of being pasted
  // into its source, so quotes or line breaks in the payload need no escaping. The page receives
  // the payload as JSON text.
  g_variant_dict_insert(&args, "event", "s", event.c_str());
  g_variant_dict_insert(&args, "payload", "s", payload_json.c_str());
  webkit_web_view_call_async_javascript_function(
      backend_.view, "if (window.__QUORVANE_DELIVER__) window.__QUORVANE_DELIVER__(event, payload);", -1,
      g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Draws 32 hexadecimal digits, 4 bits each, for a 128-bit key. The generator's range is a multiple
// of 16, so the remainder favours no digit.
std::string random_key() {
  std::random_device random;
  std::string key;
  static constexpr char hex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) key.push_back(hex[random() % 16]);
  return key;
}

bool on_own_origin(const Backend& backend) {
  const char* uri = webkit_web_view_get_uri(backend.view);
  return uri != nullptr && std::string_view(uri).starts_with(backend.origin + "/");
}

// --- the local origin ---------------------------------------------------------

void serve_local_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  const AssetTable* table = backend->app->context().assets;
  const char* path = webkit_uri_scheme_request_get_path(request);
  const AssetEntry* asset = table != nullptr ? resolve_request_path(*table, path != nullptr ? path : "/") : nullptr;
  if (asset == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no packaged asset for %s", path);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto bytes = decompress(*asset);
  if (!bytes) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, bytes.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes move to the heap because WebKit reads the stream after this function has returned.
  // The vector is deleted by the GBytes free function once the last reference goes; the stream
  // keeps one, so the local reference can be dropped right after the stream is made.
  auto* owned = new std::vector<std::uint8_t>(std::move(bytes.value()));
  GBytes* gbytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
  const auto size = static_cast<gint64>(g_bytes_get_size(gbytes));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(gbytes));
  g_bytes_unref(gbytes);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  const std::string content_type(content_type_for(asset->path));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The MIME type alone stays inside WebKit; the header is what a page's fetch() sees.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // The response takes ownership of the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// --- the page bridge ------------------------------------------------------------

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  char* text = jsc_value_to_json(message, 0);
  // Parsing with exceptions turned off yields a discarded value for bad text. That value is not an
  // object, so the check below refuses it like any other malformed message.
  const json request = json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  // Pages of other origins (the identity provider's, frames inside ours) never
  // see the key; without it nothing is dispatched.
  if (!request.is_object() || request.value("key", json()) != backend->key || !on_own_origin(*backend) ||
      !request.value("command", json()).is_string()) {
    webkit_script_message_reply_return_error_message(reply, "invocation refused");
    return TRUE;
  }
  // The reply and the script context are needed after this handler returns, so a reference to each
  // is held until the answer is sent. There is one pair of references for one answer: the
  // responder must be called once, as a second call would release them again and no call would
  // keep them.
  auto* reply_ref = webkit_script_message_reply_ref(reply);
  auto* js_context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  auto* main_thread = &backend->main_thread;
  auto responder = std::make_shared<Responder>([main_thread, reply_ref, js_context](bool ok, json payload) {
    // A success reads {"ok":true,"value":...} and a failure {"ok":false,"error":...}. The page
    // gets this as one string of JSON text to parse.
    json answer{{"ok", ok}, {ok ? "value" : "error", std::move(payload)}};
    // Text that is not valid UTF-8, such as an odd file name in a result, gets replacement
    // characters here; by default dump() would throw and the page would wait without an answer.
    auto answer_text = answer.dump(-1, ' ', false, json::error_handler_t::replace);
    // The text is built on the calling thread, but the script value is made and the reply sent on
    // the main thread, where WebKit's objects have to be used.
    main_thread->post([reply_ref, js_context, answer_text = std::move(answer_text)] {
      JSCValue* value = jsc_value_new_string(js_context, answer_text.c_str());
      webkit_script_message_reply_return_value(reply_ref, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply_ref);
      g_object_unref(js_context);
    });
  });
  // A command sent without arguments reaches its handler with an empty object.
  auto args = request.value("args", json::object());
  backend->app->handle(Invocation{request.at("command").get<std::string>(), std::move(args), "main", responder});
  return TRUE;
}

// Resets what belongs to the previous page as soon as a new one is committed. Clearing the reload
// guard as well allows a later sign-in or sign-out to redirect to the same address and be reloaded
// again.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  // The page that registered the listeners is gone.
  if (event == WEBKIT_LOAD_COMMITTED) {
    backend->app->clear_listeners();
    backend->reloaded_after_redirect.clear();
  }
  if (event == WEBKIT_LOAD_FINISHED && backend->report_load) {
    std::printf("page-load-finished %s\n", webkit_web_view_get_uri(view));
    // Output to a pipe is buffered, so without the flush a program waiting for this line might not
    // see it until the shell exits.
    std::fflush(stdout);
  }
}

// A file dropped where the page takes no drop would make the web view show
// that file in place of the application, throwing away what the open session
// holds in memory. Pages that take drops still get them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Returning FALSE leaves the decision to WebKit's default handling. Only navigations to file:
  // addresses are ignored here; new-window and response decisions pass through.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr || !g_str_has_prefix(uri, "file:")) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Carries a load from on_load_failed() to the idle callback. It owns one reference to the view, so
// the view still exists when the callback runs.
struct PendingLoad {
  WebKitWebView* view;
  std::string uri;
};

// Runs once from the idle queue and frees what it was given, both the structure and its reference
// to the view.
gboolean load_pending(gpointer data) {
  std::unique_ptr<PendingLoad> pending(static_cast<PendingLoad*>(data));
  webkit_web_view_load_uri(pending->view, pending->uri.c_str());
  g_object_unref(pending->view);
  return G_SOURCE_REMOVE;
}

// The identity provider ends sign-in and sign-out with an HTTP redirect to the
// application's own pages (quorvane://localhost/auth/authorize.html and
// /index.html). WebKit refuses to follow a redirect from HTTPS to a scheme
// that is not HTTP and fails the window's load, so the shell loads that
// address itself. Only the window's own page: "load-failed" is never emitted
// for frames inside it. An address that fails again as the shell's own load
// is left failed.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError*, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  const std::string local_prefix = std::string(kLocalScheme) + "://";
  if (failing_uri == nullptr || !g_str_has_prefix(failing_uri, local_prefix.c_str()) ||
      backend->reloaded_after_redirect == failing_uri) {
    backend->reloaded_after_redirect.clear();
    return FALSE;
  }
  backend->reloaded_after_redirect = failing_uri;
  // The load waits for the idle queue so that WebKit finishes handling the failed one before the
  // next begins. TRUE then keeps its error page from appearing in between.
  g_idle_add(load_pending, new PendingLoad{WEBKIT_WEB_VIEW(g_object_ref(view)), failing_uri});
  return TRUE;
}

#if defined(QUORVANE_SIMULATED_DEVICE)
// Development and test builds only: the local stand-ins serve HTTPS with a
// certificate made on this machine. QUORVANE_DEV_TRUSTED_CERTIFICATE names
// that certificate (PEM); the web view accepts exactly it, and only for the
// loopback host names the stand-ins answer on. Every other certificate error
// still fails the load.
Status trust_development_certificate(WebKitWebContext* web_context) {
  const char* path = std::getenv("QUORVANE_DEV_TRUSTED_CERTIFICATE");
  // Unset and empty both mean that no certificate is wanted, which is a success. A path that
  // cannot be read as a certificate is an error and stops the window from being created.
  if (path == nullptr || *path == '\0') return {};
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(path, &error);
  if (certificate == nullptr) {
    std::string message = "QUORVANE_DEV_TRUSTED_CERTIFICATE: ";
    message += error != nullptr ? error->message : "unreadable certificate";
    if (error != nullptr) g_error_free(error);
    return Error{message};
  }
  // The exception is stored per host name, so the name and the numeric address each need their own
  // entry.
  for (const char* host : {"localhost", "127.0.0.1"}) {
    webkit_web_context_allow_tls_certificate_for_host(web_context, certificate, host);
  }
  g_object_unref(certificate);
  return {};
}

// Development and test builds only: QUORVANE_DEV_START_URL replaces the
// address the window opens first (a path on the application's own origin, or
// a full address), so a test that cannot press buttons can begin at a page
// that acts by itself, such as "/auth/login".
std::string development_start_url(const std::string& configured) {
  const char* start = std::getenv("QUORVANE_DEV_START_URL");
  if (start == nullptr || *start == '\0') return configured;
  if (*start != '/') return start;
  return origin_of(configured) + start;
}
#endif

// The event carries the complete new state, so each flag is set or cleared afresh. FALSE lets
// other handlers see the event too.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* backend = static_cast<Backend*>(data);
  backend->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  backend->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  backend->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

// --- window and web-view services ----------------------------------------------

json size_json(int width, int height) { return json{{"width", width}, {"height", height}}; }
json position_json(int x, int y) { return json{{"x", x}, {"y", y}}; }

// Position and size are in GTK's logical pixels and the scale is given beside them: a width of
// 1920 at scale 2 covers 3840 device pixels. No monitor answers JSON null.
json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const char* model = gdk_monitor_get_model(monitor);
  return json{{"name", model != nullptr ? model : ""},
              {"position", position_json(area.x, area.y)},
              {"size", size_json(area.width, area.height)},
              {"scale_factor", gdk_monitor_get_scale_factor(monitor)}};
}

class WindowService : public CommandTablePlugin {
 public:
  explicit WindowService(Backend& b) : CommandTablePlugin("window") {
    Backend* backend = &b;
    // The services are built before the window is, so each command looks the pointer up when it
    // runs. A command that comes too early fails with an error instead of passing null to GTK.
    auto window = [backend] {
      if (backend->window == nullptr) throw CommandError("window not found");
      return GTK_WINDOW(backend->window);
    };
    // Registers a yes-or-no command. The window is looked up even for readers that ignore it, so
    // every such command fails alike when there is no window.
    auto flag = [this, window](const char* name, auto read) {
      add(name, [window, read](const json&, App&) { return json(static_cast<bool>(read(window()))); });
    };
    add("list", [](const json&, App&) { return json::array({"main"}); });
    add("title", [window](const json&, App&) { return json(gtk_window_get_title(window())); });
    add("scale_factor", [window](const json&, App&) { return json(gtk_widget_get_scale_factor(GTK_WIDGET(window()))); });
    add("inner_size", [window](const json&, App&) {
      GtkAllocation a;
      // The window's only child is the web view, so this is the area the page has to draw in.
      gtk_widget_get_allocation(gtk_bin_get_child(GTK_BIN(window())), &a);
      return size_json(a.width, a.height);
    });
    add("outer_size", [window](const json&, App&) {
      int w = 0, h = 0;
      gtk_window_get_size(window(), &w, &h);
      return size_json(w, h);
    });
    add("inner_position", [window](const json&, App&) {
      int x = 0, y = 0;
      gtk_window_get_position(window(), &x, &y);
      return position_json(x, y);
    });
    add("outer_position", [window](const json&, App&) {
      int x = 0, y = 0;
      gtk_window_get_position(window(), &x, &y);
      return position_json(x, y);
    });
    add("cursor_position", [window](const json&, App&) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window()));
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      return position_json(x, y);
    });
    add("current_monitor", [window](const json&, App&) {
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window()));
      // The GdkWindow exists only once the widget is realised; a window that was never shown
      // answers null.
      return w ? monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(w), w)) : json(nullptr);
    });
    add("primary_monitor", [window](const json&, App&) {
      // A display may name no primary monitor, in which case the answer is null.
      return monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window()))));
    });
    add("available_monitors", [window](const json&, App&) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window()));
      json out = json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        out.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      }
      return out;
    });
    add("monitor_from_point", [window](const json& args, App&) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window()));
      const auto x = required_arg<double>(args, "x");
      const auto y = required_arg<double>(args, "y");
      // A point outside every monitor answers null rather than the nearest one.
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        // The left and top edges count as inside, the right and bottom edges do not. With two
        // monitors 1920 wide side by side, x = 1919.5 is on the first and x = 1920 on the second,
        // so a point on the shared edge belongs to one monitor only.
        if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) {
          return monitor_json(monitor);
        }
      }
      return json(nullptr);
    });
    add("theme", [](const json&, App&) {
      gboolean dark = FALSE;
      // Reads GTK's preference for dark variants and nothing else; the name of the theme plays no
      // part.
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return json(dark ? "dark" : "light");
    });
    add("toggle_maximize", [window, backend](const json&, App&) {
      // Decides by the last reported state. The request goes to the window manager, so the command
      // can answer before "is_maximized" changes.
      if (backend->maximized) {
        gtk_window_unmaximize(window());
      } else {
        gtk_window_maximize(window());
      }
      return json(nullptr);
    });
    flag("is_maximized", [backend](GtkWindow*) { return backend->maximized; });
    flag("is_minimized", [backend](GtkWindow*) { return backend->minimized; });
    flag("is_fullscreen", [backend](GtkWindow*) { return backend->fullscreen; });
    flag("is_focused", [](GtkWindow* w) { return gtk_window_is_active(w) != FALSE; });
    flag("is_decorated", [](GtkWindow* w) { return gtk_window_get_decorated(w) != FALSE; });
    flag("is_resizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != FALSE; });
    // GTK has no separate maximise setting to ask, so the answer follows whether the window can be
    // resized.
    flag("is_maximizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != FALSE; });
    flag("is_minimizable", [](GtkWindow*) { return true; });
    flag("is_closable", [](GtkWindow* w) { return gtk_window_get_deletable(w) != FALSE; });
    flag("is_visible", [](GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE; });
    flag("is_enabled", [](GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE; });
    flag("is_always_on_top", [](GtkWindow*) { return false; });
  }
};

class WebviewService : public CommandTablePlugin {
 public:
  explicit WebviewService(Backend& b) : CommandTablePlugin("webview") {
    Backend* backend = &b;
    // Looked up on each call for the same reason as the window: this service exists before the
    // view does.
    auto view = [backend] {
      if (backend->view == nullptr) throw CommandError("web view not found");
      return backend->view;
    };
    add("list", [](const json&, App&) { return json::array({json{{"label", "main"}, {"window_label", "main"}}}); });
    add("position", [view](const json&, App&) {
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(view()), &a);
      return position_json(a.x, a.y);
    });
    add("size", [view](const json&, App&) {
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(view()), &a);
      return size_json(a.width, a.height);
    });
    add("toggle_devtools", [view](const json&, App&) {
      WebKitSettings* settings = webkit_web_view_get_settings(view());
      if (!webkit_settings_get_enable_developer_extras(settings)) throw CommandError("developer tools are disabled");
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(view());
      // An inspector counts as open when it is docked in the window or already has a view of its
      // own, so one in a separate window is closed as well.
      if (webkit_web_inspector_is_attached(inspector) || webkit_web_inspector_get_web_view(inspector) != nullptr) {
        webkit_web_inspector_close(inspector);
      } else {
        webkit_web_inspector_show(inspector);
      }
      return json(nullptr);
    });
  }
};

// Accepts only four bytes per pixel with no padding: a 32 by 32 icon must have exactly 4096 bytes,
// in rows of 128. Any other length would make GTK read past the data, so the window then goes
// without an icon. The pixbuf borrows the pixels, which must outlive it; here they belong to the
// App's context, kept until the process ends.
GdkPixbuf* icon_pixbuf(const Icon& icon) {
  if (icon.width == 0 || icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return nullptr;
  return gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
}

// Builds the window in an order that matters: the scheme and the bridge are in place before the
// view exists, and the view's signals are connected before the first load starts. It needs the key
// to be set and all plugins to be added, because both go into the injected script.
Status create_window(Backend& backend, const WindowConfig& config) {
  const auto& context = backend.app->context();
  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web_context, std::string(kLocalScheme).c_str(), serve_local_asset, &backend,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // A secure context gives the web client Web Crypto; CORS lets it call the
  // local services.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kLocalScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kLocalScheme).c_str());
#if defined(QUORVANE_SIMULATED_DEVICE)
  if (auto status = trust_development_certificate(web_context); !status) return status;
#endif

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive without a receiver.
  g_signal_connect(content, "script-message-with-reply-received::quorvane", G_CALLBACK(on_invoke), &backend);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvane", nullptr)) {
    g_object_unref(content);
    return Error{"failed to register the page bridge"};
  }
  const std::string script = bridge_script(backend.key) + backend.app->page_scripts();
  backend.origin = origin_of(window_start_url(context.config, config));
  // Match patterns name no port; the bridge checks the full origin itself.
  std::string origin_pattern = backend.origin;
  const auto port = origin_pattern.find(':', origin_pattern.find("://") + 3);
  if (port != std::string::npos) origin_pattern.resize(port);
  origin_pattern += "/*";
  const char* allow[] = {origin_pattern.c_str(), nullptr};
  // Injected into the top frame only, and before the page's own scripts run, so those can use the
  // bridge from their first line. Frames inside the page do not get the script or its key.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  backend.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(backend.window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  if (GdkPixbuf* icon = icon_pixbuf(context.default_window_icon)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
  // Closing the window ends gtk_main(), and with it Builder::run().
  g_signal_connect(backend.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(backend.window, "window-state-event", G_CALLBACK(on_window_state), &backend);

  // The context and the content manager can be given only at construction, hence g_object_new().
  // The view takes its own reference to the manager, so the local one is released below.
  backend.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                              "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(backend.view);
  webkit_settings_set_enable_javascript(settings, TRUE);
#ifdef NDEBUG
  const bool devtools_default = false;
#else
  const bool devtools_default = true;
#endif
  // The window's configuration decides when it says anything; otherwise developer tools are on in
  // debug builds and off in release builds.
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(devtools_default));
  // Page console on standard output, for diagnosing the web client in the shell.
  const char* console = std::getenv("QUORVANE_SHELL_CONSOLE");
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, console != nullptr && *console == '1');
  g_signal_connect(backend.view, "load-changed", G_CALLBACK(on_load_changed), &backend);
  g_signal_connect(backend.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(backend.view, "load-failed", G_CALLBACK(on_load_failed), &backend);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(backend.view));

  // Asked for before the window is shown, so that it can appear in that state from the start.
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) gtk_widget_show_all(backend.window);
  std::string start_url = window_start_url(context.config, config);
#if defined(QUORVANE_SIMULATED_DEVICE)
  // Replaces only the first address. The origin that the bridge accepts was taken from the
  // configuration above, so a full address on another origin loads without the injected script and
  // its invocations are refused.
  start_url = development_start_url(start_url);
#endif
  webkit_web_view_load_uri(backend.view, start_url.c_str());
  return {};
}

}  // namespace

// Takes ownership and keeps the plugin until run() adds it to the App, after the built-in services
// and in the order of these calls.
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

// Holds one handler; a second call replaces the first. The same goes for setup().
Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// Starts the shell and blocks until the window is destroyed. The first step that fails ends the
// start and its error is returned. Plugins and the command handler are moved out on the way, so a
// Builder can be run only once.
Status Builder::run(Context context) {
  // The checking variant returns false when there is no display, where gtk_init() would end the
  // process.
  if (!gtk_init_check(nullptr, nullptr)) return Error{"failed to initialise GTK (no display?)"};
  g_set_prgname(context.package.name.c_str());
  g_set_application_name(context.package.name.c_str());

  // Lives until the process ends: workers of the runtime may still hold it.
  auto* backend = new Backend;
  // Set before create_window(), which writes it into the injected script.
  backend->key = random_key();
  const char* report = std::getenv("QUORVANE_SHELL_REPORT_LOAD");
  backend->report_load = report != nullptr && *report == '1';
  // The context is moved into the App here, so everything below reads it through app.context().
  backend->app = std::make_unique<App>(std::move(context), backend->main_thread);
  App& app = *backend->app;

  std::vector<std::unique_ptr<Plugin>> services;
  services.push_back(make_path_service());
  services.push_back(make_event_service());
  services.push_back(std::make_unique<WindowService>(*backend));
  services.push_back(std::make_unique<WebviewService>(*backend));
  services.push_back(make_app_service());
  services.push_back(make_resources_service());
  services.push_back(make_image_service());
  services.push_back(make_menu_service());
  services.push_back(make_channel_service());
  for (auto& plugin : services) {
    if (auto status = app.add_plugin(std::move(plugin)); !status) return status;
  }
  for (auto& plugin : plugins_) {
    if (auto status = app.add_plugin(std::move(plugin)); !status) return status;
  }
  plugins_.clear();
  app.set_command_handler(std::move(handler_));

  // Any label other than "main" is refused because the services and the bridge answer for that one
  // name. An empty list gets past the loop and is caught by the null check after it.
  for (const auto& window : app.context().config.windows) {
    if (window.label != "main") return Error{"only the window \"main\" is supported, not " + window.label};
    if (auto status = create_window(*backend, window); !status) return status;
  }
  if (backend->window == nullptr) return Error{"no window configured"};
  // The hook runs with the window and view already created. The first page has been requested, but
  // its invocations are delivered by the main loop, which has not started yet, so the hook can
  // still prepare what the commands need.
  if (setup_) {
    if (auto status = setup_(app); !status) return status;
  }
  gtk_main();
  return {};
}

}  // namespace quorvane::shell
