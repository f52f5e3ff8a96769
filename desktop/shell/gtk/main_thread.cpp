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
    webkit_web_view_call_async_javascript_function(
        backend_.view,
        "if (window.__QUORVANE_DELIVER__) window.__QUORVANE_DELIVER__(event, payload);", -1,
        g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quorvane::shell::gtk
