// The page bridge: invocations from the page reach the application only
// with the key of this run, from the application's own origin.
#include <unistd.h>

#include <random>

#include "backend.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

std::string random_key() {
    std::random_device random;
    std::string key;
    static constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i)
        key.push_back(hex[random() % 16]);
    return key;
}

namespace {

bool on_own_origin(const Backend& backend) {
    const char* uri = webkit_web_view_get_uri(backend.view);
    return uri != nullptr && std::string_view(uri).starts_with(backend.origin + "/");
}

}  // namespace

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    char* text = jsc_value_to_json(message, 0);
    const json request = json::parse(text != nullptr ? text : "", nullptr, false);
    g_free(text);
    // Pages of other origins (the identity provider's, frames inside ours) never
    // see the key; without it nothing is dispatched.
    if (!request.is_object() || request.value("key", json()) != backend->key ||
        !on_own_origin(*backend)) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused");
        return TRUE;
    }
    if (!request.value("command", json()).is_string()) {
        webkit_script_message_reply_return_error_message(reply, "invocation refused");
        return TRUE;
    }
    auto* reply_ref = webkit_script_message_reply_ref(reply);
    auto* js_context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    auto* main_thread = &backend->main_thread;
    const auto page = backend->app->page();
    // The answer goes back on the main thread, exactly once.
    auto send = [main_thread, reply_ref, js_context](std::string answer_text) {
        main_thread->post([reply_ref, js_context, answer_text = std::move(answer_text)] {
            JSCValue* value = jsc_value_new_string(js_context, answer_text.c_str());
            webkit_script_message_reply_return_value(reply_ref, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply_ref);
            g_object_unref(js_context);
        });
    };
    auto responder = std::make_shared<Responder>(
        [send](bool ok, json payload) {
            json answer{{"ok", ok}, {ok ? "value" : "error", std::move(payload)}};
            send(answer.dump(-1, ' ', false, json::error_handler_t::replace));
        },
        [send](std::string value_text) {
            send(R"({"ok":true,"value":)" + std::move(value_text) + "}");
        },
        [backend, main_thread, page, send](SealedFile file, PayloadKind kind) {
            const auto size = file.size();
            const int fd =
                kind == PayloadKind::WideText ? seal_utf16_of(file).release() : file.release();
            if (fd < 0) {
                send(R"({"ok":false,"error":"failed to hand the file to the page"})");
                return;
            }
            main_thread->post([backend, page, send, kind, fd, size] {
                // A page that has gone would never take it.
                if (backend->app->page() != page) {
                    close(fd);
                    send(R"({"ok":false,"error":"the page that asked for this file is gone"})");
                    return;
                }
                // The file goes first, so it is normally in the web process
                // before the answer that names it.
                const json answer{{"ok", true},
                                  {"payload", hand_over_file(*backend, fd, kind)},
                                  {"size", size},
                                  {"kind", kind == PayloadKind::Bytes ? "bytes" : "text"}};
                send(answer.dump());
            });
        });
    auto args = request.value("args", json::object());
    backend->app->handle(
        Invocation{request.at("command").get<std::string>(), std::move(args), "main", responder});
    return TRUE;
}

}  // namespace quorvane::shell::gtk
