#pragma once
// Hash-and-displace perfect hashing shared by the build-time asset packer and
// the run-time lookup: both must agree bit for bit, so it lives in one header
// with no dependencies.
#include <cstdint>
#include <string_view>

namespace quorvane::shell::perfect_hash {

struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;
};

struct Hashes {
    std::uint32_t bucket;
    std::uint32_t f1;
    std::uint32_t f2;
};

constexpr std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

constexpr Hashes hash(std::uint64_t key, std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ key;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    const std::uint64_t a = mix(h);
    const std::uint64_t b = mix(a ^ key);
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
            static_cast<std::uint32_t>(b)};
}

constexpr std::uint32_t slot_of(const Hashes& h, Displacement d, std::uint32_t slots) {
    const std::uint64_t v =
        static_cast<std::uint64_t>(h.f1) + static_cast<std::uint64_t>(d.d1) * h.f2 + d.d2;
    return static_cast<std::uint32_t>(v % slots);
}

}  // namespace quorvane::shell::perfect_hash
