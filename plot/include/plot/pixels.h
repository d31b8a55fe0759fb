// Pixel arithmetic of the drawings: 32-bit coordinates wrap around, like the coordinates
// themselves (diagram.h), so an offset never overflows.
//   wrap_add(INT32_MAX, 1) -> INT32_MIN;  wrap_sub(INT32_MIN, 2) -> INT32_MAX - 1
#pragma once

#include <cstdint>

namespace plot {

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// A marker's centre.
struct pixel {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const pixel&, const pixel&) = default;
};

}  // namespace plot
