// Pixel arithmetic of the drawings: 32-bit coordinates wrap around, like the coordinates
// themselves (diagram.h), so an offset never overflows.
//   wrap_add(INT32_MAX, 1) -> INT32_MIN;  wrap_sub(INT32_MIN, 2) -> INT32_MAX - 1
//
// Sizes made for 96 dpi (or points, 72 to the inch) are scaled to another resolution by
// mul_div: the nearest integer, halves away from zero (the window's layout and the canvas font).
//   mul_div(798, 120, 96)  -> 998   (997.5 rounds away from zero)
//   mul_div(873, 120, 96)  -> 1091  (1091.25)
//   mul_div(-798, 120, 96) -> -998
#pragma once

#include <cstdint>

namespace plot {

constexpr std::int32_t wrap_add(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrap_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// a * b / c rounded to the nearest integer, halves away from zero; c != 0.
constexpr int mul_div(int a, int b, int c) {
    const std::int64_t p = std::int64_t(a) * b;
    const std::int64_t q = c < 0 ? -std::int64_t(c) : std::int64_t(c);
    const std::int64_t n = c < 0 ? -p : p;
    const std::int64_t r = (n >= 0 ? (2 * n + q) / (2 * q) : -((-2 * n + q) / (2 * q)));
    return static_cast<int>(r);
}

// A marker's centre.
struct pixel {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const pixel&, const pixel&) = default;
};

}  // namespace plot
