// The local origin's lookup order over a packaged fixture export.
#include <gtest/gtest.h>

#include <string>

#include "assets.hpp"
#include "generated_context.hpp"

namespace {

using quorvane::generated::packaged_assets;
using quorvane::shell::resolve_request_path;

std::string served(std::string_view request) {
    const auto* asset = resolve_request_path(packaged_assets(), request);
    return asset ? std::string(asset->path) : "<none>";
}

// The rows fix the order: the query is dropped and escapes are decoded, then "/patients" may match
// with ".html" added and "/docs" with "/index.html" added. Whatever is left gets the root page,
// even a missing script.
TEST(AssetLookup, FollowsTheLookupOrder) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/patients", "/patients.html"},
        {"/patients/", "/patients.html"},
        {"/patients.html", "/patients.html"},
        {"/auth/authorize.html?code=abc&state=x", "/auth/authorize.html"},
        {"/auth/authorize?code=abc", "/auth/authorize.html"},
        {"/docs", "/docs/index.html"},
        {"/404", "/404.html"},
        {"/no/such/page", "/index.html"},
        {"/static/missing.js", "/index.html"},
        {"/a%20page", "/a page.html"},
        {"/static/app.js", "/static/app.js"},
        {"static/app.js", "/static/app.js"},
        {"/PATIENTS", "/index.html"},  // exact paths only
    };
    for (const auto& [request, expected] : cases) {
        EXPECT_EQ(served(request), expected) << "request " << request;
    }
}

TEST(AssetLookup, ExactLookupFindsEveryAssetAndNothingElse) {
    const auto& table = packaged_assets();
    for (const auto& entry : table.slots) {
        // Compares addresses, not contents: two slots with the same path would fail here, since
        // one lookup cannot return both.
        ASSERT_EQ(table.find(entry.path), &entry) << entry.path;
    }
    // Near misses stay misses, because find has no fallback. The empty path shows the difference:
    // resolve_request_path turns it into "/index.html".
    EXPECT_EQ(table.find("/index.htm"), nullptr);
    EXPECT_EQ(table.find("/index.html/"), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
}

TEST(AssetLookup, DecompressesToTheOriginalBytes) {
    const auto* page = packaged_assets().find("/patients.html");
    ASSERT_NE(page, nullptr);
    auto bytes = quorvane::shell::decompress(*page);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()),
              "<!doctype html><title>patients</title>\n");
    // Brotli can make a very small input larger, hence the slack: for this page of 39 bytes the
    // compressed size must stay below 55.
    EXPECT_LT(page->brotli_size, page->original_size + 16);
}

TEST(AssetLookup, CorruptStreamIsAnErrorNotGarbage) {
    // Four bytes that are no valid stream, in an entry that claims to expand to 100.
    const std::uint8_t junk[] = {0xff, 0x00, 0x13, 0x37};
    const quorvane::shell::AssetEntry entry{"/broken.js", junk, sizeof junk, 100};
    EXPECT_FALSE(quorvane::shell::decompress(entry).ok());
}

TEST(AssetLookup, ContentTypesFollowTheKind) {
    using quorvane::shell::content_type_for;
    // The last extension decides, so "app.js.map" is JSON and not JavaScript. An extension with no
    // known type falls back to plain bytes.
    EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(content_type_for("/static/app.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(content_type_for("/static/app.css"), "text/css; charset=utf-8");
    EXPECT_EQ(content_type_for("/static/app.js.map"), "application/json; charset=utf-8");
    EXPECT_EQ(content_type_for("/media/icon.png"), "image/png");
    EXPECT_EQ(content_type_for("/font.ttf"), "font/ttf");
    EXPECT_EQ(content_type_for("/body.glb"), "model/gltf-binary");
    EXPECT_EQ(content_type_for("/unknown.bin"), "application/octet-stream");
}

TEST(AssetLookup, ScriptHashesAreComputedAtBuildTime) {
    const auto hashes = packaged_assets().script_hashes;
    // Stops the test here if the list is empty, as hashes[0] below would then read past its end.
    // The expected hash keeps its single quotes, which a Content-Security-Policy source needs, and
    // must be recomputed whenever the fixture script changes by even a byte.
    ASSERT_EQ(hashes.size(), 1u);  // static/app.js
    // The SHA-256 of fixture-assets/static/app.js, base64-encoded, as
    // `openssl dgst -sha256 -binary static/app.js | base64` prints it.
    EXPECT_EQ(hashes[0], "'sha256-b0wRP1l0lEIqepjFcKQDB8dAOfMM9dfLe8+hte1QwXg='");
}

}  // namespace
