#pragma once
// The web client's static export, packaged into the program at build time
// (desktop/tools/asset_packer) and served to the web view on the local origin.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "perfect_hash.hpp"
#include "result.hpp"

namespace quorvane::shell {

struct AssetEntry {
    std::string_view path;            // begins with "/"
    const std::uint8_t* brotli_data;  // one Brotli stream (RFC 7932)
    std::size_t brotli_size;
    std::size_t original_size;
};

struct AssetTable {
    std::uint64_t hash_key;
    std::span<const perfect_hash::Displacement> displacements;
    std::span<const AssetEntry> slots;
    // SHA-256 of every script, in the source form "'sha256-<base64>'".
    std::span<const std::string_view> script_hashes;

    // Exact-path lookup in constant time; nullptr when no asset has that path.
    const AssetEntry* find(std::string_view path) const;
    std::size_t size() const { return slots.size(); }
};

// Decodes %XX escapes; a malformed escape is kept as written.
std::string percent_decode(std::string_view text);

// The asset a request path of the local origin is answered with: the path
// unchanged, then with ".html", then with "/index.html", and the landing page
// otherwise. Returns nullptr only when the table has no "/index.html".
const AssetEntry* resolve_request_path(const AssetTable& table, std::string_view request_path);

std::string_view content_type_for(std::string_view path);

Result<std::vector<std::uint8_t>> decompress(const AssetEntry& entry);

}  // namespace quorvane::shell
