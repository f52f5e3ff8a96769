// The local origin: every request is answered from the packaged assets.
#include <cstdint>
#include <string>
#include <vector>

#include "../assets.hpp"
#include "backend.hpp"
#include "gobject_ptr.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

// Looks the request's path up in the asset table, unpacks the match into memory and finishes the
// request with a stream over those bytes, status 200 and a content type. A null table, an
// unmatched path or a failed decompression finishes it with an error and returns early, so a
// request is finished once on each path. The unpacked buffer passes from a vector to a GBytes to
// the stream.
void serve_local_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* backend = static_cast<Backend*>(data);
    const AssetTable* table = backend->app->context().assets;
    const char* path = webkit_uri_scheme_request_get_path(request);
    const AssetEntry* asset =
        table != nullptr ? resolve_request_path(*table, path != nullptr ? path : "/") : nullptr;
    if (asset == nullptr) {
        GError* error =
            g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no packaged asset for %s", path);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto bytes = decompress(*asset);
    if (!bytes) {
        GError* error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, bytes.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The stream can be read after this function returns, so the bytes move to a vector on the
    // heap. The GBytes uses that storage without copying it, and its free function deletes the
    // vector once the last reference is dropped.
    auto* owned = new std::vector<std::uint8_t>(std::move(bytes.value()));
    GBytes* gbytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
    const auto size = static_cast<gint64>(g_bytes_get_size(gbytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(gbytes));
    // The stream holds its own reference, which keeps the data alive after this one goes.
    g_bytes_unref(gbytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    const std::string content_type(content_type_for(asset->path));
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // The MIME type alone stays inside WebKit; the header is what a page's fetch() sees.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace quorvane::shell::gtk
