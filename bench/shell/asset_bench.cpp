// Time to serve one page and the largest script from the packaged asset
// table, lookup and Brotli decompression included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "assets.hpp"
#include "generated_context.hpp"

namespace {

using quorvane::shell::AssetEntry;

// Microseconds over all rounds of one request; no round is discarded as warm-up, so a slow first
// one shows in the maximum and barely moves the median.
struct Figures {
    double median_us;
    double min_us;
    double max_us;
};

// Needs at least one round, since the figures are read from the sorted samples by position.
Figures time_serving(std::string_view request, int rounds) {
    const auto& table = quorvane::generated::packaged_assets();
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const AssetEntry* asset = quorvane::shell::resolve_request_path(table, request);
        // The clock stops before the result is checked, so error handling stays out of the sample.
        auto bytes = quorvane::shell::decompress(*asset);
        const auto end = std::chrono::steady_clock::now();
        if (!bytes.ok()) {
            std::fprintf(stderr, "%s\n", bytes.error().c_str());
            std::exit(1);
        }
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(samples.begin(), samples.end());
    // With an even count this takes the upper of the two middle values: 200 rounds give index 100,
    // 50 give index 25.
    return {samples[samples.size() / 2], samples.front(), samples.back()};
}

void report(const char* what, std::string_view request, int rounds) {
    const auto& table = quorvane::generated::packaged_assets();
    // Resolved once more outside the timing, so the row shows the path and sizes of the asset
    // served, not the request ("/" names no file).
    const auto* asset = quorvane::shell::resolve_request_path(table, request);
    const auto f = time_serving(request, rounds);
    std::printf(
        "%-14s %-48.*s %9zu B -> %9zu B  median %9.1f us  min %9.1f us  max %9.1f us  (%d "
        "rounds)\n",
        what, static_cast<int>(asset->path.size()), asset->path.data(), asset->brotli_size,
        asset->original_size, f.median_us, f.min_us, f.max_us, rounds);
}

}  // namespace

int main() {
    const auto& table = quorvane::generated::packaged_assets();
    std::size_t packed = 0, original = 0;
    const AssetEntry* largest_script = nullptr;
    for (const auto& entry : table.slots) {
        packed += entry.brotli_size;
        original += entry.original_size;
        // Sizes are compared decompressed, and the strict comparison keeps the first of equals.
        if ((entry.path.ends_with(".js")) &&
            (!largest_script || entry.original_size > largest_script->original_size)) {
            largest_script = &entry;
        }
    }
    std::printf(
        "asset table: %zu assets, %zu bytes compressed, %zu bytes decompressed, %zu script "
        "hashes\n",
        table.size(), packed, original, table.script_hashes.size());

    const auto lookups = 1'000'000;
    const auto start = std::chrono::steady_clock::now();
    std::size_t hits = 0;
    // Cycles through the table's own paths; printing the hit count keeps the lookups from being
    // optimised away.
    for (int i = 0; i < lookups; ++i)
        hits += table.find(table.slots[static_cast<std::size_t>(i) % table.size()].path) != nullptr;
    // The total includes the loop's own indexing and modulo, so the figure per lookup is slightly
    // high.
    const auto ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("exact lookup: %.1f ns per lookup (%zu hits)\n", ns / lookups, hits);

    report("page", "/", 200);
    if (largest_script != nullptr)
        report("largest script", largest_script->path, 50);
    return 0;
}
