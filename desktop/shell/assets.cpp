/*
 * Answers a request path with a packaged asset: resolve_request_path() trims and decodes the path
 * and tries names against the table, content_type_for() picks the type from the suffix, and
 * decompress() unpacks the bytes. Lookups return pointers into the table's own slots, so a result
 * is valid only as long as those slots are.
 */
#include "assets.hpp"

#include <brotli/decode.h>

namespace quorvane::shell {

const AssetEntry* AssetTable::find(std::string_view path) const {
    // Also keeps the remainder below from dividing by zero.
    if (slots.empty() || displacements.empty())
        return nullptr;
    const auto h = perfect_hash::hash(hash_key, path);
    const auto d = displacements[h.bucket % displacements.size()];
    const auto& entry =
        slots[perfect_hash::slot_of(h, d, static_cast<std::uint32_t>(slots.size()))];
    // The hash leads to a slot even for a path that was never packed, so the stored path decides
    // whether this is a hit.
    return entry.path == path ? &entry : nullptr;
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign, so a trailing "%4" is kept as it stands.
        // "%2F" gives 2 * 16 + 15 = 47, a slash.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]);
            const int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Steps over the digits, so the result is not decoded again: "%2541" becomes
                // "%41".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

const AssetEntry* resolve_request_path(const AssetTable& table, std::string_view request_path) {
    // The query and fragment never name an asset.
    request_path = request_path.substr(0, request_path.find_first_of("?#"));
    if (!request_path.empty() && request_path.back() == '/')
        request_path.remove_suffix(1);
    // Decoded after the query is cut off, so an escaped question mark, "%3F", stays part of the
    // name.
    std::string path = percent_decode(request_path);
    // A request for "/" has lost its slash by now and arrives here empty.
    if (path.empty())
        path = "/index.html";
    if (path.front() != '/')
        path.insert(path.begin(), '/');

    if (const auto* hit = table.find(path))
        return hit;
    if (const auto* hit = table.find(path + ".html"))
        return hit;
    if (const auto* hit = table.find(path + "/index.html"))
        return hit;
    return table.find("/index.html");
}

std::string_view content_type_for(std::string_view path) {
    struct Kind {
        std::string_view suffix;
        std::string_view type;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".webp", "image/webp"},
        {".ico", "image/vnd.microsoft.icon"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".glb", "model/gltf-binary"},
        {".wasm", "application/wasm"},
    };
    // No suffix in the list ends with another, so their order does not matter. Case does: "A.PNG"
    // falls through to the octet-stream type.
    for (const auto& kind : kinds) {
        if (path.ends_with(kind.suffix))
            return kind.type;
    }
    return "application/octet-stream";
}

Result<std::vector<std::uint8_t>> decompress(const AssetEntry& entry) {
    std::vector<std::uint8_t> out(entry.original_size);
    // Goes in as the room in the buffer and comes back as the bytes written. A stream longer than
    // original_size fails in the decoder; a shorter one is caught by the comparison.
    std::size_t decoded = out.size();
    const auto status =
        BrotliDecoderDecompress(entry.brotli_size, entry.brotli_data, &decoded, out.data());
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.original_size) {
        return Error{"packaged asset " + std::string(entry.path) + " is corrupt"};
    }
    return out;
}

}  // namespace quorvane::shell
