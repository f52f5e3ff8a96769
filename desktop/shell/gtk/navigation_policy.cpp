// What the web view may navigate to, and what a new page resets.
#include <cstdio>

#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    // The page that registered the listeners is gone.
    if (event == WEBKIT_LOAD_COMMITTED) {
        backend->app->clear_listeners();
        backend->reloaded_after_redirect.clear();
    }
    if (event == WEBKIT_LOAD_FINISHED && backend->report_load) {
        std::printf("page-load-finished %s\n", webkit_web_view_get_uri(view));
        std::fflush(stdout);
    }
}

// A file dropped where the page takes no drop would make the web view show
// that file in place of the application, throwing away what the open session
// holds in memory. Pages that take drops still get them.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == nullptr || !g_str_has_prefix(uri, "file:"))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace quorvane::shell::gtk
