// Which point of the diagram lies under a position of the bitmap: the readout over the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace plot {

// The entry i in 0..n whose marker centre, placed exactly as draw_diagram places it on a
// width x height surface, is nearest to (x, y), when it lies within `reach` pixels (Euclidean);
// nothing when none does, or when the drawing would fail before its markers (equal values, a
// coordinate beyond the 64-bit range).
//   worked example (diagram.h), (458, 470), reach 4 -> 0;  (300, 300), reach 4 -> nothing
std::optional<std::int32_t> nearest_point(std::int32_t width, std::int32_t height,
                                          std::span<const double> moments,
                                          std::span<const double> axial_forces, std::int32_t n,
                                          std::int32_t x, std::int32_t y, std::int32_t reach);

}  // namespace plot
