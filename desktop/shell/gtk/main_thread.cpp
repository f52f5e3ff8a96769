// Events reach the page through the bridge's delivery function.
#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

void GtkMainThread::deliver_event(const std::string& event, const std::string& payload_json) {
    if (backend_.view == nullptr)
        return;
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "event", "s", event.c_str());
    g_variant_dict_insert(&args, "payload", "s", payload_json.c_str());
    // WebKit reads the arguments without taking the floating reference
    // g_variant_dict_end() hands out, so the shell owns them: left floating,
    // every event's payload stayed in the shell for good (some 80 kB a scan).
    GVariant* arguments = g_variant_ref_sink(g_variant_dict_end(&args));
    webkit_web_view_call_async_javascript_function(
        backend_.view,
        "if (window.__QUORVANE_DELIVER__) window.__QUORVANE_DELIVER__(event, payload);", -1,
        arguments, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
}

}  // namespace quorvane::shell::gtk
