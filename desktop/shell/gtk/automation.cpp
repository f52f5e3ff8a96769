// WebDriver sessions (WebKitWebDriver), in development and test builds only:
// the web context accepts automation, the session is told who we are, and
// its request for a web view is answered with the window's own view.
#include "../process_options.hpp"
#include "backend.hpp"

namespace quorvane::shell::gtk {

#if defined(QUORVANE_SIMULATED_DEVICE)
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Backend*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    const auto& package = backend->app->context().package;
    WebKitApplicationInfo* info = webkit_application_info_new();
    // A session that names a browser is accepted only when it names this one.
    webkit_application_info_set_name(info, package.name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(package.version.major),
                                        static_cast<guint64>(package.version.minor),
                                        static_cast<guint64>(package.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), backend);
}

}  // namespace
#endif

bool automation_enabled() {
#if defined(QUORVANE_SIMULATED_DEVICE)
    return process_options().automation;
#else
    return false;
#endif
}

void allow_automation(Backend& backend, WebKitWebContext* web_context) {
#if defined(QUORVANE_SIMULATED_DEVICE)
    if (!automation_enabled())
        return;
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started),
                     &backend);
#else
    (void)backend;
    (void)web_context;
#endif
}

}  // namespace quorvane::shell::gtk
