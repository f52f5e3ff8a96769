// The web process draws the window and runs the application; when it dies
// (a crash, or the system ending it for its memory) the window keeps its last
// picture and takes no input. The shell loads the application again in a new
// web process and tells the user what happened. Scans that had not reached
// the server were kept by the page in the application's data folder, and the
// application sends them once the user has signed in again.
#include <cstdio>

#include "backend.hpp"

namespace quorvane::shell::gtk {
namespace {

void on_notice_closed(GtkDialog* dialog, int, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    backend->restart_notice = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Shown beside the window, not over it: the user signs in again meanwhile.
void tell_user(Backend& backend) {
    if (backend.window == nullptr || backend.restart_notice != nullptr)
        return;
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(backend.window), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
        GTK_BUTTONS_OK, "Quorvane stopped unexpectedly and was started again");
    gtk_window_set_title(GTK_WINDOW(dialog), "Quorvane was restarted");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "Scans that had not reached the server were kept on this computer and are uploaded "
        "once you have signed in. A scan that was under way was not finished: take it again.");
    g_signal_connect(dialog, "response", G_CALLBACK(on_notice_closed), &backend);
    backend.restart_notice = dialog;
    gtk_widget_show_all(dialog);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    // Ended on purpose (the view is going away): nothing to bring back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || backend->window == nullptr)
        return;
    std::fprintf(stderr, "The web process %s; loading the application again\n",
                 reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                    : "crashed");
    // The application starts from its first page: what the old page held in
    // memory is gone, and its screens expect to be reached from there.
    webkit_web_view_load_uri(view, backend->start_url.c_str());
    tell_user(*backend);
}

}  // namespace

void restart_after_web_process_ends(Backend& backend) {
    g_signal_connect(backend.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     &backend);
}

}  // namespace quorvane::shell::gtk
