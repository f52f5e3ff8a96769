// Closing the window asks the page first. The window manager's close request
// becomes a close attempt of the web view, which gives the page its
// "beforeunload" event: a page holding work that would be lost (scans not yet
// uploaded) asks the user to stay or leave. The window goes only when the page
// lets it, through the view's "close" signal.
#include "backend.hpp"

namespace quorvane::shell::gtk {
namespace {

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    if (backend->view == nullptr)
        return FALSE;
    webkit_web_view_try_close(backend->view);
    return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    if (GtkWidget* window = backend->window) {
        backend->window = nullptr;
        gtk_widget_destroy(window);
    }
}

}  // namespace

void ask_page_before_closing(Backend& backend) {
    g_signal_connect(backend.window, "delete-event", G_CALLBACK(on_delete_event), &backend);
    g_signal_connect(backend.view, "close", G_CALLBACK(on_view_close), &backend);
}

}  // namespace quorvane::shell::gtk
