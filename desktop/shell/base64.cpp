#include "base64.hpp"

#include <glib.h>

namespace quorvane::shell {

std::optional<std::string> base64_decode(std::string_view text) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    // GLib decodes whatever it is given, skipping what is not base64; the
    // shape is checked here so that malformed input is refused, not guessed.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto padding = text.find('=');
    const auto body = text.substr(0, padding);
    if (body.find_first_not_of(kAlphabet) != std::string_view::npos)
        return std::nullopt;
    if (padding != std::string_view::npos &&
        (text.size() - padding > 2 ||
         text.find_first_not_of('=', padding) != std::string_view::npos))
        return std::nullopt;
    if (text.empty())
        return std::string();
    const std::string terminated(text);
    gsize length = 0;
    guchar* bytes = g_base64_decode(terminated.c_str(), &length);
    std::string out(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return out;
}

}  // namespace quorvane::shell
