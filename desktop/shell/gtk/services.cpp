// The window and web-view command services.
#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

// Answers the page's questions about the window, the monitors and the web view through two tables
// of named commands, filled in the constructors. This handler stores the window state GDK reports
// in the backend, where the maximize toggle and three of the flags read it instead of asking GTK.
// The commands look the window or view up when they run, not when they are added, so one that
// needs a widget already gone fails with a CommandError. Returning FALSE lets other handlers see
// the event too.
gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    backend->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    backend->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    backend->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

namespace {

// --- window and web-view services ----------------------------------------------

json size_json(int width, int height) {
    return json{{"width", width}, {"height", height}};
}
json position_json(int x, int y) {
    return json{{"x", x}, {"y", y}};
}

// A null monitor becomes a JSON null, so callers can pass on what GDK returned unchecked. Position
// and size are in GDK's application pixels, with the scale factor given beside them: a 3840 pixel
// wide screen at scale 2 reports a width of 1920.
json monitor_json(GdkMonitor* monitor) {
    if (monitor == nullptr)
        return nullptr;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const char* model = gdk_monitor_get_model(monitor);
    return json{{"name", model != nullptr ? model : ""},
                {"position", position_json(area.x, area.y)},
                {"size", size_json(area.width, area.height)},
                {"scale_factor", gdk_monitor_get_scale_factor(monitor)}};
}

// Commands on the application window. The lambdas keep a pointer to the backend, which therefore
// has to outlive this object.
class WindowService : public CommandTablePlugin {
  public:
    explicit WindowService(Backend& b) : CommandTablePlugin("window") {
        Backend* backend = &b;
        // Checked at each call because the window can go while the commands remain: the Quit
        // button in web_process.cpp sets it to null before destroying it.
        auto window = [backend] {
            if (backend->window == nullptr)
                throw CommandError("window not found");
            return GTK_WINDOW(backend->window);
        };
        // Adds a yes/no command. The stored lambda copies the lookup and the reader, since both
        // are locals of this constructor. It calls the lookup even when the reader ignores its
        // argument, so a flag such as is_maximized also fails once the window is gone.
        auto flag = [this, window](const char* name, auto read) {
            add(name, [window, read](const json&, App&) {
                return json(static_cast<bool>(read(window())));
            });
        };
        add("list", [](const json&, App&) { return json::array({"main"}); });
        add("title", [window](const json&, App&) { return json(gtk_window_get_title(window())); });
        add("scale_factor", [window](const json&, App&) {
            return json(gtk_widget_get_scale_factor(GTK_WIDGET(window())));
        });
        // Measures the window's single child. That is normally the web view, but the shell's own
        // page once the web process has been given up.
        add("inner_size", [window](const json&, App&) {
            GtkAllocation a;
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
            // A widget has no GdkWindow until it is realized; the answer is null until then.
            return w ? monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(w), w))
                     : json(nullptr);
        });
        add("primary_monitor", [window](const json&, App&) {
            return monitor_json(
                gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window()))));
        });
        add("available_monitors", [window](const json&, App&) {
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window()));
            // Starts as an array so that a display without monitors answers [] and not null.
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
                // The right and bottom edges are exclusive, so side by side monitors never both
                // match: with one at x 0 and 1920 wide, 1919.5 is on it and 1920 belongs to its
                // neighbour. Where monitors overlap, as when mirrored, the first in GDK's order
                // wins.
                if (x >= area.x && x < area.x + area.width && y >= area.y &&
                    y < area.y + area.height) {
                    return monitor_json(monitor);
                }
            }
            return json(nullptr);
        });
        add("theme", [](const json&, App&) {
            // g_object_get writes a whole gboolean, which is an int, so a C++ bool would be too
            // small here.
            gboolean dark = FALSE;
            g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                         nullptr);
            return json(dark ? "dark" : "light");
        });
        add("toggle_maximize", [window, backend](const json&, App&) {
            // Decides by the last state GDK reported. Maximizing is a request to the window
            // manager, and the stored flag changes only when on_window_state hears of the result.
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
        // GTK 3 has no separate property for this, so it follows resizability.
        flag("is_maximizable", [](GtkWindow* w) { return gtk_window_get_resizable(w) != FALSE; });
        flag("is_minimizable", [](GtkWindow*) { return true; });
        flag("is_closable", [](GtkWindow* w) { return gtk_window_get_deletable(w) != FALSE; });
        flag("is_visible",
             [](GtkWindow* w) { return gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE; });
        flag("is_enabled",
             [](GtkWindow* w) { return gtk_widget_get_sensitive(GTK_WIDGET(w)) != FALSE; });
        // GTK 3 can ask for a window to be kept above others but has no getter for it, so the
        // answer is fixed.
        flag("is_always_on_top", [](GtkWindow*) { return false; });
    }
};

// Commands on the web view, with the same lifetime rule for the backend. The view stays alive when
// the shell's own page replaces it in the window, so the lookup still succeeds then.
class WebviewService : public CommandTablePlugin {
  public:
    explicit WebviewService(Backend& b) : CommandTablePlugin("webview") {
        Backend* backend = &b;
        auto view = [backend] {
            if (backend->view == nullptr)
                throw CommandError("web view not found");
            return backend->view;
        };
        add("list", [](const json&, App&) {
            return json::array({json{{"label", "main"}, {"window_label", "main"}}});
        });
        add("position", [view](const json&, App&) {
            GtkAllocation a;
            gtk_widget_get_allocation(GTK_WIDGET(view()), &a);
            // The allocation is relative to the surrounding window, not to the screen.
            return position_json(a.x, a.y);
        });
        add("size", [view](const json&, App&) {
            GtkAllocation a;
            gtk_widget_get_allocation(GTK_WIDGET(view()), &a);
            return size_json(a.width, a.height);
        });
        add("toggle_devtools", [view](const json&, App&) {
            WebKitSettings* settings = webkit_web_view_get_settings(view());
            // Checked first so that the caller gets an error instead of a toggle without effect.
            if (!webkit_settings_get_enable_developer_extras(settings))
                throw CommandError("developer tools are disabled");
            WebKitWebInspector* inspector = webkit_web_view_get_inspector(view());
            // A detached inspector is not attached but still has a web view of its own, so either
            // sign means it is open and should be closed.
            if (webkit_web_inspector_is_attached(inspector) ||
                webkit_web_inspector_get_web_view(inspector) != nullptr) {
                webkit_web_inspector_close(inspector);
            } else {
                webkit_web_inspector_show(inspector);
            }
            return json(nullptr);
        });
    }
};

}  // namespace

// The class is local to this file, so callers hold it as a Plugin. They own the plugin but not the
// backend it points to.
std::unique_ptr<Plugin> make_window_service(Backend& backend) {
    return std::make_unique<WindowService>(backend);
}

std::unique_ptr<Plugin> make_webview_service(Backend& backend) {
    return std::make_unique<WebviewService>(backend);
}

}  // namespace quorvane::shell::gtk
