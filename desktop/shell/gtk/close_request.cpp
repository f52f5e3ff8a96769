// Closing the window asks the page first. The page holds work that exists
// nowhere else (scans and tags not yet uploaded, a scan under way) and says so
// by cancelling "beforeunload"; the shell raises that event itself and, when
// it is cancelled, asks the user whether to keep the window open. WebKit's own
// prompt is not used: it is skipped while the view is under automation, and
// its words cannot say what would be lost.
#include <string>

#include "backend.hpp"

namespace quorvane::shell::gtk {
namespace {

// The page may also say, in the event's field "quorvaneUnsentWork", what
// closing would lose; the question then shows its words.
constexpr const char* kAskPage =
    "(() => { const event = new Event('beforeunload', { cancelable: true });"
    " window.dispatchEvent(event); if (!event.defaultPrevented) return false;"
    " const what = event.quorvaneUnsentWork;"
    " return typeof what === 'string' && what !== '' ? what : true; })()";
constexpr const char* kUnsentWorkFallback =
    "Some scans or tags of this session have not reached the server. If you close "
    "Quorvane now, they will be lost. Keep it open until they are uploaded.";
// A page that does not answer (busy, or broken) is treated as holding work.
constexpr guint kPageAnswerLimitMs = 3000;

// Two owners, the page's answer and the time limit: the first to come
// decides, the last to come frees it.
struct CloseRequest {
    Backend* backend;
    bool decided = false;
    int owners = 2;
};

void close_window(Backend& backend) {
    if (GtkWidget* window = backend.window) {
        backend.window = nullptr;
        gtk_widget_destroy(window);
    }
}

void on_question_answered(GtkDialog* dialog, int response, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    backend->close_question_open = false;
    if (response == GTK_RESPONSE_REJECT)
        close_window(*backend);
}

void ask_user(Backend& backend, const std::string& what_is_unsent) {
    if (backend.window == nullptr || backend.close_question_open)
        return;
    backend.close_question_open = true;
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(backend.window), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                               GTK_BUTTONS_NONE, "Scans have not been uploaded yet");
    gtk_window_set_title(GTK_WINDOW(dialog), "Scans not uploaded");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog), "%s",
        what_is_unsent.empty() ? kUnsentWorkFallback : what_is_unsent.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Close Anyway", GTK_RESPONSE_REJECT, "Keep Open",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_signal_connect(dialog, "response", G_CALLBACK(on_question_answered), &backend);
    gtk_widget_show_all(dialog);
}

// Whether this call decides; the request may be gone once it returns.
bool take_turn(CloseRequest* request, Backend*& backend) {
    const bool decides = !request->decided;
    request->decided = true;
    backend = request->backend;
    if (--request->owners == 0)
        delete request;
    return decides;
}

void on_page_answer(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // A page that cannot be asked (an error page, no script) holds nothing of ours.
    bool holds_work = false;
    std::string what_is_unsent;
    if (value != nullptr && jsc_value_is_string(value)) {
        holds_work = true;
        gchar* text = jsc_value_to_string(value);
        what_is_unsent = text != nullptr ? text : "";
        g_free(text);
    } else if (value != nullptr && jsc_value_is_boolean(value)) {
        holds_work = jsc_value_to_boolean(value) != FALSE;
    }
    if (value != nullptr)
        g_object_unref(value);
    if (error != nullptr)
        g_error_free(error);
    Backend* backend = nullptr;
    if (!take_turn(static_cast<CloseRequest*>(data), backend))
        return;
    if (holds_work)
        ask_user(*backend, what_is_unsent);
    else
        close_window(*backend);
}

gboolean on_page_answer_late(gpointer data) {
    Backend* backend = nullptr;
    if (take_turn(static_cast<CloseRequest*>(data), backend))
        ask_user(*backend, {});
    return G_SOURCE_REMOVE;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    // No page to ask: none, or the shell gave up starting one.
    if (backend->view == nullptr || backend->web_process_given_up)
        return FALSE;
    if (backend->close_question_open)
        return TRUE;
    auto* request = new CloseRequest{backend};
    webkit_web_view_evaluate_javascript(backend->view, kAskPage, -1, nullptr, nullptr, nullptr,
                                        on_page_answer, request);
    g_timeout_add(kPageAnswerLimitMs, on_page_answer_late, request);
    return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) {
    close_window(*static_cast<Backend*>(data));
}

}  // namespace

void ask_page_before_closing(Backend& backend) {
    g_signal_connect(backend.window, "delete-event", G_CALLBACK(on_delete_event), &backend);
    g_signal_connect(backend.view, "close", G_CALLBACK(on_view_close), &backend);
}

}  // namespace quorvane::shell::gtk
