// Build-time tool: compresses a directory of web assets with Brotli and writes
// a C++ table with a perfect hash over the paths, plus an assembler file that
// pulls the compressed bytes into the program with .incbin (source arrays of
// tens of megabytes would make the compiler the slowest step of the build).
//
// usage: asset_packer <asset dir> <output dir> <symbol name> <brotli quality>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "perfect_hash.hpp"

namespace fs = std::filesystem;
namespace ph = quorvane::shell::perfect_hash;

namespace {

// One packed file. path is the hashed key: it starts with a slash and uses forward slashes on
// every platform. original and compressed stay empty until a worker thread in main fills them. The
// original bytes are kept after compression because the script hashes and the uncompressed length
// are taken from them.
struct Asset {
    std::string path;
    fs::path file;
    std::string original;
    std::string compressed;
};

// Binary mode stops newline translation, which would change both the stored length and the script
// hash.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Fills asset.compressed from asset.original and returns false when the encoder refuses. size
// works in both directions: it goes in as the buffer's capacity and comes back as the number of
// bytes written.
bool compress(Asset& asset, int quality) {
    std::size_t size = BrotliEncoderMaxCompressedSize(asset.original.size());
    // Brotli returns 0 when its upper bound does not fit in a size_t. The input length plus 1024
    // is then tried, and a buffer that proves too small shows up as a failed call.
    if (size == 0)
        size = asset.original.size() + 1024;
    asset.compressed.resize(size);
    const bool ok = BrotliEncoderCompress(
        quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, asset.original.size(),
        reinterpret_cast<const std::uint8_t*>(asset.original.data()), &size,
        reinterpret_cast<std::uint8_t*>(asset.compressed.data()));
    // Cuts the buffer down to the bytes produced. main adds up compressed.size() to get blob
    // offsets, so slack left here would end up in the blob and in the table's lengths.
    asset.compressed.resize(size);
    return ok;
}

// Builds a Content-Security-Policy source expression, single quotes included. It must be given the
// uncompressed script, since browsers hash the decoded body.
std::string script_hash(const std::string& contents) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(contents.data(), contents.size(), digest, &length, EVP_sha256(), nullptr);
    // A 32-byte digest encodes to 44 base64 characters plus a terminating zero, 45 of the 64
    // bytes. The returned length leaves the zero out.
    unsigned char encoded[64] = {};
    const int encoded_length = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    // Appended piece by piece here and below: GCC 12 at -O3 mistakes
    // "literal" + temporary string for an overlapping copy (-Werror=restrict).
    std::string hash = "'sha256-";
    hash.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(encoded_length));
    hash += '\'';
    return hash;
}

// Octal escapes only: a hex escape would swallow a following hex digit.
std::string cpp_literal(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        // A negative char would be undefined for isalnum and would print as a long sign-extended
        // octal number, so the value is made unsigned first.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == ' ' ||
            c == '@' || c == '+' || c == '=' || c == '\'') {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[8];
            // An octal escape ends after three digits, so padding to three keeps a following digit
            // separate: a newline before "7" becomes \0127. Quotes and backslashes also come this
            // way, as \042 and \134.
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        }
    }
    return out + "\"";
}

// What try_build produces: one displacement pair per bucket and one asset index per slot. There
// are as many slots as assets, so after a success no slot is left at -1.
struct PerfectHash {
    std::uint64_t key = 0;
    std::vector<ph::Displacement> displacements;
    std::vector<int> slot_to_asset;
};

// Hash and displace: paths are grouped into buckets, and for each non-empty bucket a pair (d1, d2)
// is searched that sends all its members to free, distinct slots. Returns false as soon as one
// bucket fits nowhere. out is then half filled, and the next call resets it.
bool try_build(const std::vector<Asset>& assets, std::uint64_t key, PerfectHash& out) {
    const auto n = static_cast<std::uint32_t>(assets.size());
    // About five paths per bucket, rounded up: 10 assets give 2 buckets and 11 give 3. The minimum
    // of 1 keeps the modulo below defined.
    const std::uint32_t buckets = std::max<std::uint32_t>(1, (n + 4) / 5);
    std::vector<std::vector<int>> members(buckets);
    std::vector<ph::Hashes> hashes;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        hashes.push_back(ph::hash(key, assets[i].path));
        members[hashes.back().bucket % buckets].push_back(static_cast<int>(i));
    }
    std::vector<std::uint32_t> order(buckets);
    for (std::uint32_t b = 0; b < buckets; ++b)
        order[b] = b;
    // Large buckets go first because they need several free slots at once, while single paths can
    // use whatever is left. The stable sort keeps equal sizes in index order, so the same input
    // yields the same table.
    std::stable_sort(order.begin(), order.end(),
                     [&](auto a, auto b) { return members[a].size() > members[b].size(); });

    out.key = key;
    out.displacements.assign(buckets, {0, 0});
    // -1 marks a free slot. The assignment also wipes what an earlier failed key left behind.
    out.slot_to_asset.assign(n, -1);
    for (std::uint32_t b : order) {
        if (members[b].empty())
            continue;
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                // Slots wanted by this bucket under the current pair. They are not in
                // slot_to_asset yet, so two members colliding with each other must be looked for
                // here, and a rejected pair needs no undoing.
                std::vector<std::uint32_t> taken;
                bool fits = true;
                for (int i : members[b]) {
                    const auto slot = ph::slot_of(hashes[static_cast<std::size_t>(i)], {d1, d2}, n);
                    if (out.slot_to_asset[slot] != -1 ||
                        std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                        fits = false;
                        break;
                    }
                    taken.push_back(slot);
                }
                if (!fits)
                    continue;
                // taken was filled in member order, so entry k of both lists belongs to the same
                // asset.
                for (std::size_t k = 0; k < taken.size(); ++k)
                    out.slot_to_asset[taken[k]] = members[b][k];
                out.displacements[b] = {d1, d2};
                placed = true;
            }
        }
        if (!placed)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr
            << "usage: asset_packer <asset dir> <output dir> <symbol name> <brotli quality>\n";
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path out_dir = argv[2];
    const std::string name = argv[3];
    const int quality = std::stoi(argv[4]);

    std::vector<Asset> assets;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Links to files count as regular files and are packed. Directories are skipped as entries
        // but still descended into, except linked ones, which the iterator does not follow by
        // default.
        if (!item.is_regular_file())
            continue;
        // Lexically: fs::relative would resolve a linked file to its target's path.
        // Appended rather than "/" + ...: GCC 12 at -O3 warns falsely on that form.
        std::string request_path = "/";
        request_path += item.path().lexically_relative(root).generic_string();
        assets.push_back({std::move(request_path), item.path(), {}, {}});
    }
    // Directory iteration has no specified order. Sorting fixes the asset indices, and with them
    // the blob layout and the generated text, for a given set of files.
    std::sort(assets.begin(), assets.end(), [](auto& a, auto& b) { return a.path < b.path; });
    // The page must sit at the top of the asset directory. This check also guarantees that
    // try_build gets at least one asset.
    if (std::none_of(assets.begin(), assets.end(),
                     [](auto& a) { return a.path == "/index.html"; })) {
        std::cerr << "asset_packer: " << root << " has no index.html\n";
        return 1;
    }

    // Shared by the workers without a lock: an index is handed to one thread only, the vector is
    // not resized while they run, and failed only ever changes to true.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when the number is unknown.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned w = 0; w < count; ++w) {
        workers.emplace_back([&] {
            // With 3 assets and 2 threads, indices 0 to 2 are worked on, and the values 3 and 4
            // end the two loops.
            for (std::size_t i; (i = next++) < assets.size();) {
                assets[i].original = read_file(assets[i].file);
                if (!compress(assets[i], quality))
                    failed = true;
            }
        });
    }
    // The joins must come before failed and the asset contents are read below.
    for (auto& worker : workers)
        worker.join();
    if (failed) {
        std::cerr << "asset_packer: Brotli compression failed\n";
        return 1;
    }

    PerfectHash table;
    bool built = false;
    // A key that leaves some bucket unplaced is dropped and the next seed tried, up to 999. Seeds
    // run in fixed order, so a rebuild settles on the same key.
    for (std::uint64_t seed = 1; seed < 1000 && !built; ++seed) {
        built = try_build(assets, ph::mix(seed), table);
    }
    if (!built) {
        std::cerr << "asset_packer: no perfect hash found\n";
        return 1;
    }

    fs::create_directories(out_dir);
    const std::string blob_symbol = "quorvane_assets_blob_" + name;
    std::vector<std::size_t> offsets;
    {
        std::ofstream blob(out_dir / ("assets_" + name + ".bin"), std::ios::binary);
        std::size_t offset = 0;
        for (const auto& asset : assets) {
            // Recorded before the write, in asset order rather than slot order: compressed sizes
            // 100, 40 and 7 give offsets 0, 100 and 140.
            offsets.push_back(offset);
            blob.write(asset.compressed.data(),
                       static_cast<std::streamsize>(asset.compressed.size()));
            offset += asset.compressed.size();
        }
        blob.put('\0');  // keeps the symbol valid even for an all-empty table
    }
    {
        std::ofstream s(out_dir / ("assets_" + name + ".S"));
        // The absolute path lets .incbin find the blob whatever directory the assembler runs in.
        // The last section marks the object as not needing an executable stack.
        s << "  .section .rodata." << blob_symbol << ",\"a\"\n"
          << "  .global " << blob_symbol << "\n  .hidden " << blob_symbol << "\n"
          << "  .type " << blob_symbol << ", @object\n  .balign 16\n"
          << blob_symbol << ":\n  .incbin \""
          << fs::absolute(out_dir / ("assets_" + name + ".bin")).string()
          << "\"\n  .section .note.GNU-stack,\"\",@progbits\n";
    }
    std::ofstream cpp(out_dir / ("assets_" + name + ".cpp"));
    cpp << "// Generated by desktop/tools/asset_packer from " << root.generic_string() << ".\n"
        << "#include \"assets.hpp\"\n\n"
        << "extern \"C\" __attribute__((visibility(\"hidden\"))) const std::uint8_t " << blob_symbol
        << "[];\n\n"
        << "namespace {\nnamespace ph = quorvane::shell::perfect_hash;\n"
        << "constexpr ph::Displacement displacements[] = {\n";
    for (const auto& d : table.displacements)
        cpp << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
    cpp << "};\nconst quorvane::shell::AssetEntry slots[] = {\n";
    // Entries are written in slot order, while offsets and assets are indexed by asset, hence the
    // step through index.
    for (int index : table.slot_to_asset) {
        const auto& asset = assets[static_cast<std::size_t>(index)];
        cpp << "    {" << cpp_literal(asset.path) << ", " << blob_symbol << " + "
            << offsets[static_cast<std::size_t>(index)] << ", " << asset.compressed.size() << ", "
            << asset.original.size() << "},\n";
    }
    cpp << "};\nconstexpr std::string_view script_hashes[] = {\n";
    std::size_t scripts = 0;
    for (const auto& asset : assets) {
        if (asset.path.ends_with(".js") || asset.path.ends_with(".mjs")) {
            cpp << "    " << cpp_literal(script_hash(asset.original)) << ",\n";
            ++scripts;
        }
    }
    // C++ has no zero-length arrays, so one placeholder element is written. The span below is
    // given the count 0 and does not expose it.
    if (scripts == 0)
        cpp << "    \"\",\n";
    cpp << "};\n}  // namespace\n\nnamespace quorvane::generated {\n"
        << "const shell::AssetTable& packaged_assets() {\n"
        << "  static const shell::AssetTable table{" << table.key << "ull, displacements, slots,\n"
        << "      std::span<const std::string_view>(script_hashes, " << scripts << ")};\n"
        << "  return table;\n}\n}  // namespace quorvane::generated\n";

    std::size_t compressed = 0, original = 0;
    for (const auto& asset : assets) {
        compressed += asset.compressed.size();
        original += asset.original.size();
    }
    std::cout << "asset_packer: " << assets.size() << " assets from " << root.generic_string()
              << ", " << original << " bytes -> " << compressed << " bytes (Brotli " << quality
              << ")\n";
    return 0;
}
