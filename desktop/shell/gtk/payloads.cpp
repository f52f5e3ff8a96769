// Files read for the page cross the bridge whole, as the bytes they are: the
// answer to the invocation names a ticket, and the page fetches the bytes
// from the local origin under it. Written out as JSON (a list of numbers, or
// an escaped string handed to the page as a script value) a file took many
// times its size in the shell while the answer was built.
#include <memory>
#include <string>

#include "../builder.hpp"
#include "backend.hpp"
#include "gobject_ptr.hpp"

namespace quorvane::shell::gtk {

std::string hold_payload(Backend& backend, std::string bytes) {
    auto ticket = random_key();
    backend.payloads[ticket] = std::move(bytes);
    return ticket;
}

void drop_payloads(Backend& backend) {
    backend.payloads.clear();
}

bool serve_payload(Backend& backend, WebKitURISchemeRequest* request, std::string_view path) {
    if (!path.starts_with(kPayloadPath))
        return false;
    const auto it = backend.payloads.find(std::string(path.substr(kPayloadPath.size())));
    if (it == backend.payloads.end() ||
        webkit_uri_scheme_request_get_web_view(request) != backend.view) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such payload");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return true;
    }
    // Handed over once, without a copy: the stream owns the bytes from here.
    auto* owned = new std::string(std::move(it->second));
    backend.payloads.erase(it);
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        owned);
    const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), "application/octet-stream");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/octet-stream");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // A development build's pages come from another origin.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", backend.origin.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
    return true;
}

}  // namespace quorvane::shell::gtk
