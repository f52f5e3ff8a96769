// Files read for the page cross the bridge as what they hold: the answer to
// the invocation names a ticket and the file's size, and the bridge script
// takes the file in a few large pieces, each the answer to a message of its
// own that carries the run's key and the ticket. Written out as JSON (a list
// of numbers, or an escaped string handed to the page as a script value) a
// file took many times its size in the shell while the answer was built;
// fetched from the local origin it came through WebKit's scheme handler 8 KiB
// at a time, some 14 MB/s. An answer to a message can only be a plain script
// value (no ArrayBuffer), so a piece of bytes travels as base64 and a piece of
// text as the text itself, which the shell has already found to be UTF-8;
// each answer is {piece, last}.
#include <algorithm>
#include <memory>
#include <string>

#include "backend.hpp"

namespace quorvane::shell::gtk {

namespace {

// Large enough that the cost of a message is small beside the copying of its
// piece, small enough that the copies made of a piece on its way to the web
// process (base64, the script value, the message) stay well below the size of
// a file of a few megabytes.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Where a piece of text from `from` ends: at most kPieceBytes on, never inside
// a character.
std::size_t text_piece_end(const std::string& text, std::size_t from) {
    std::size_t end = std::min(text.size(), from + kPieceBytes);
    while (end < text.size() && end > from &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

}  // namespace

std::string hold_payload(Backend& backend, std::string bytes, PayloadKind kind) {
    auto ticket = random_key();
    backend.payloads[ticket] = HeldPayload{std::move(bytes), kind, 0};
    return ticket;
}

void drop_payloads(Backend& backend) {
    backend.payloads.clear();
}

void send_payload_piece(Backend& backend, const std::string& ticket, JSCContext* context,
                        WebKitScriptMessageReply* reply) {
    const auto it = backend.payloads.find(ticket);
    if (it == backend.payloads.end()) {
        webkit_script_message_reply_return_error_message(reply, "no such payload");
        return;
    }
    HeldPayload& held = it->second;
    const auto* data = reinterpret_cast<const guchar*>(held.bytes.data() + held.sent);
    JSCValue* value = nullptr;
    if (held.kind == PayloadKind::Text) {
        const std::size_t end = text_piece_end(held.bytes, held.sent);
        GBytes* piece = g_bytes_new_static(data, end - held.sent);
        value = jsc_value_new_string_from_bytes(context, piece);
        g_bytes_unref(piece);
        held.sent = end;
    } else {
        const std::size_t size = std::min(kPieceBytes, held.bytes.size() - held.sent);
        gchar* encoded = g_base64_encode(data, size);
        value = jsc_value_new_string(context, encoded);
        g_free(encoded);
        held.sent += size;
    }
    // Each piece is handed over once, and the ticket ends with the last one.
    const bool last = held.sent == held.bytes.size();
    if (last)
        backend.payloads.erase(it);
    JSCValue* answer = jsc_value_new_object(context, nullptr, nullptr);
    jsc_value_object_set_property(answer, "piece", value);
    g_object_unref(value);
    JSCValue* is_last = jsc_value_new_boolean(context, last);
    jsc_value_object_set_property(answer, "last", is_last);
    g_object_unref(is_last);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
}

}  // namespace quorvane::shell::gtk
