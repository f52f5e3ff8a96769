// What the web view may navigate to, and what a new page resets.
#include <cstdio>

#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

namespace {

// The page's load event comes before a page that loads its code in steps is
// drawn; the first button on screen, one frame later, says it is usable. A
// page may also draw its button before its load event, from its own markup, so
// the local pages watch for it from the start (kFirstControlWatch). The answer
// is the address and when that frame was drawn, in milliseconds since the
// epoch, the clock a benchmark outside the process reads too.
constexpr const char* kFirstControlShown = R"js(
const watched = window[Symbol.for(watch)];
const drawnAt = watched ?? new Promise((resolve) => {
  const drawn = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.timeOrigin + performance.now())));
  if (document.querySelector('button') !== null) return drawn();
  const observer = new MutationObserver(() => {
    if (document.querySelector('button') === null) return;
    observer.disconnect();
    drawn();
  });
  observer.observe(document, { subtree: true, childList: true });
});
return `${location.href} ${(await drawnAt).toFixed(1)}`;
)js";

}  // namespace

// Two moments: the first frame with a button, and the first with a button
// the page's code drew, not one of the markup it arrived with (the buttons
// present when parsing ended, before any of its deferred code ran). A page
// whose code fails after its markup is drawn reaches only the first.
const char* const kFirstControlWatch = R"js(
;(() => {
  const drawnAt = (resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.timeOrigin + performance.now())));
  const watch = (found) => new Promise((resolve) => {
    const look = () => {
      if (!found()) return false;
      drawnAt(resolve);
      return true;
    };
    const observer = new MutationObserver(() => { if (look()) observer.disconnect(); });
    observer.observe(document, { subtree: true, childList: true });
  });
  window[Symbol.for('quorvane.firstControlDrawn')] = watch(() => document.querySelector('button') !== null);
  let arrived = null;
  document.addEventListener('readystatechange', () => {
    if (arrived === null) arrived = new Set(document.querySelectorAll('button'));
  }, { once: true });
  window[Symbol.for('quorvane.codeControlDrawn')] = watch(() =>
    arrived !== null && [...document.querySelectorAll('button')].some((button) => !arrived.has(button)));
})();
)js";

namespace {

void on_first_control_shown(GObject* view, GAsyncResult* result, gpointer line) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (value == nullptr) {
        // A page that navigates on before it shows a control ends the wait.
        g_clear_error(&error);
        return;
    }
    char* uri = jsc_value_to_string(value);
    std::printf("%s %s\n", static_cast<const char*>(line), uri);
    std::fflush(stdout);
    g_free(uri);
    g_object_unref(value);
}

// "page-control-shown <address> <ms>": the first control on screen;
// "page-code-control-shown <address> <ms>": the first the page's code drew.
void report_first_control(WebKitWebView* view) {
    static constexpr struct {
        const char* line;
        const char* watch;
    } kReports[] = {{"page-control-shown", "quorvane.firstControlDrawn"},
                    {"page-code-control-shown", "quorvane.codeControlDrawn"}};
    for (const auto& report : kReports) {
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert(&arguments, "watch", "s", report.watch);
        // The call does not take the floating reference: sunk here, dropped after.
        GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
        webkit_web_view_call_async_javascript_function(
            view, kFirstControlShown, -1, values, nullptr, nullptr, nullptr, on_first_control_shown,
            const_cast<char*>(report.line));
        g_variant_unref(values);
    }
}

}  // namespace

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    // The page that registered the listeners and opened files is gone (the
    // web process closes the files it was handed and had not taken).
    if (event == WEBKIT_LOAD_COMMITTED) {
        backend->app->clear_listeners();
        backend->app->page_changed();
        backend->reloaded_after_redirect.clear();
    }
    if (event == WEBKIT_LOAD_FINISHED && backend->report_load) {
        std::printf("page-load-finished %s\n", webkit_web_view_get_uri(view));
        std::fflush(stdout);
        report_first_control(view);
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
