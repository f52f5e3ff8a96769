// Windows the page opens itself (window.open). The identity SDK opens one
// when a token can no longer be renewed silently (the provider's session has
// ended): the provider's sign-in page, in a small window over the application.
// Signing in there gives the page a token without leaving it, so the open
// session and its queue of unsent scans and tags stay where they are. Without
// a window to open, the SDK's request fails and the only way back in would be
// a full sign-in that reloads the page and loses the queue.
#include "../builder.hpp"
#include "backend.hpp"

namespace quorvane::shell::gtk {
namespace {

constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 600;

void on_popup_ready(WebKitWebView* view, gpointer data) {
    GtkWindow* window = GTK_WINDOW(data);
    GdkRectangle geometry{0, 0, 0, 0};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    gtk_window_set_default_size(window, geometry.width > 0 ? geometry.width : kDefaultWidth,
                                geometry.height > 0 ? geometry.height : kDefaultHeight);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
}

// The page closed the window (the SDK does once the answer has come).
void on_popup_close(WebKitWebView*, gpointer data) {
    gtk_widget_destroy(GTK_WIDGET(data));
}

void on_popup_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(GTK_WINDOW(data), title != nullptr && *title != '\0' ? title : "Quorvane");
}

// A popup never shows the application's own pages. WebKit gives a view
// related to the opener the opener's user content (its scripts and message
// handlers, whatever content manager the view is made with), so a page of our
// origin in a popup would be handed the bridge and its key; pages of other
// origins there find the message channel but never the key.
gboolean on_popup_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer data) {
    const auto* backend = static_cast<const Backend*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr || origin_of(uri) == backend->origin) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return on_decide_policy(view, decision, type, nullptr);
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    if (backend->window == nullptr)
        return nullptr;
    // Related to the opener: the same web process, so window.opener reaches it
    // (the identity provider's page answers the SDK through it).
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quorvane");
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(backend->window));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "ready-to-show", G_CALLBACK(on_popup_ready), window);
    g_signal_connect(view, "close", G_CALLBACK(on_popup_close), window);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_popup_title), window);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_popup_decide_policy), backend);
    return GTK_WIDGET(view);
}

}  // namespace

void open_page_windows(Backend& backend) {
    // The SDK opens its window from a timer of the upload loops, not from a
    // press; WebKit would otherwise refuse it.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(backend.view), TRUE);
    g_signal_connect(backend.view, "create", G_CALLBACK(on_create), &backend);
}

}  // namespace quorvane::shell::gtk
