// The window's own page reloaded after WebKit refused a redirect to it.
#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

namespace {

struct PendingLoad {
    WebKitWebView* view;
    std::string uri;
};

gboolean load_pending(gpointer data) {
    std::unique_ptr<PendingLoad> pending(static_cast<PendingLoad*>(data));
    webkit_web_view_load_uri(pending->view, pending->uri.c_str());
    g_object_unref(pending->view);
    return G_SOURCE_REMOVE;
}

}  // namespace

// The identity provider ends sign-in and sign-out with an HTTP redirect to the
// application's own pages (quorvane://localhost/auth/authorize.html and
// /index.html). WebKit refuses to follow a redirect from HTTPS to a scheme
// that is not HTTP and fails the window's load, so the shell loads that
// address itself. Only the window's own page: "load-failed" is never emitted
// for frames inside it. An address that fails again as the shell's own load
// is left failed.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* failing_uri, GError*,
                        gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    const std::string local_prefix = std::string(kLocalScheme) + "://";
    if (failing_uri == nullptr || !g_str_has_prefix(failing_uri, local_prefix.c_str()) ||
        backend->reloaded_after_redirect == failing_uri) {
        backend->reloaded_after_redirect.clear();
        return FALSE;
    }
    backend->reloaded_after_redirect = failing_uri;
    g_idle_add(load_pending, new PendingLoad{WEBKIT_WEB_VIEW(g_object_ref(view)), failing_uri});
    return TRUE;
}

}  // namespace quorvane::shell::gtk
