// The interaction diagram: moment along x (labels kN*m), axial force along y, growing upwards
// (labels kN), drawn onto a canvas of width x height pixels.
//
// Order: white background with black border; ranges and scales; gray grid of six vertical and
// six horizontal lines with "%0.0F" labels; titles "Axial" and "Moment"; a red 4 x 4 marker on
// every point; a blue polyline through the points in step order.
//
// A value is placed by its own size: moment v at x = round(0.1 W + v sx), force v at
// y = round(0.9 H - v sy), with sx = 0.8 W / (Mmax - Mmin), sy = 0.8 H / (Nmax - Nmin) stored as
// doubles and every other intermediate at 80 bits; round() is to nearest, ties to even.
//
// Failures, after what was drawn before them:
//   equal moments or equal forces -> EZeroDivide (after the background, before any grid line)
//   a range so tiny that a scale exceeds a double -> EOverflow
//   a coordinate beyond the 64-bit range -> EInvalidOp
//
// 624 x 523, moments {3e8, 4e8, 2e7} N*mm, forces {0, 1e6, 2.5e6} N:
//   vertical lines at x = 89, 189, 288, 388, 488, 588, labels "20" ... "400";
//   horizontal lines at y = 471, 387, 303, 220, 136, 52, labels "0" ... "2500";
//   markers centred on (457, 471), (588, 303), (89, 52); "Axial" at (37, 32), "Moment" at (287, 491).
#pragma once

#include <cstdint>
#include <span>

#include "plot/canvas.h"

namespace plot {

// Draws entries 0..n of `moments` (N*mm) and `axial_forces` (N).
void draw_diagram(canvas& c, std::int32_t width, std::int32_t height,
                  std::span<const double> moments, std::span<const double> axial_forces,
                  std::int32_t n, char16_t separator);

}  // namespace plot
