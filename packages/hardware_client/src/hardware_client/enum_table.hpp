#pragma once
// One table per error enum: an enum whose values run 0, 1, 2, ... in
// declaration order keeps its names (and texts) in an array in that order,
// looked up by value.
#include <array>
#include <cstddef>

namespace quorvane::hardware_client {

// The entry of `value`, or that of `fallback` for a value outside the enum.
template <class Entry, std::size_t N, class Enum>
constexpr const Entry& enum_entry(const std::array<Entry, N>& table, Enum value,
                                  Enum fallback) noexcept {
    const auto index = static_cast<std::size_t>(value);
    return table[index < N ? index : static_cast<std::size_t>(fallback)];
}

}  // namespace quorvane::hardware_client
