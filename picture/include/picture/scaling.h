// Scaling of the window's layout from one screen resolution to another.
//
// Every edge is multiplied by target / current resolution and rounded to the nearest integer,
// halves away from zero; widths and heights follow from the scaled edges.
//   mul_div(798, 120, 96)  -> 998   (997.5 rounds away from zero)
//   mul_div(873, 120, 96)  -> 1091  (1091.25)
//   scale_rect({798, 539, 75, 25}, 96, 120) -> {998, 674, 93, 31}
#pragma once

#include <QRect>
#include <cstdint>

namespace picture {

// a * b / c rounded to the nearest integer, halves away from zero; c != 0.
constexpr int mul_div(int a, int b, int c) {
    const std::int64_t p = std::int64_t(a) * b;
    const std::int64_t q = c < 0 ? -std::int64_t(c) : std::int64_t(c);
    const std::int64_t n = c < 0 ? -p : p;
    const std::int64_t r = (n >= 0 ? (2 * n + q) / (2 * q) : -((-2 * n + q) / (2 * q)));
    return static_cast<int>(r);
}

inline QRect scale_rect(const QRect& r, int from_dpi, int to_dpi) {
    const int left = mul_div(r.x(), to_dpi, from_dpi);
    const int top = mul_div(r.y(), to_dpi, from_dpi);
    const int right = mul_div(r.x() + r.width(), to_dpi, from_dpi);
    const int bottom = mul_div(r.y() + r.height(), to_dpi, from_dpi);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace picture
