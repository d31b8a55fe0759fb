// Design loads as marks on the interaction diagram, drawn after the curve.
//
// A load is placed exactly as the curve's points are (marker_placement): its moment along x, its
// axial force along y. Its mark tells ok from not ok by shape and colour, so that neither the
// colour alone nor the curve's red squares and blue line can be mistaken for it:
//   ok:     a green diamond outline of half-diagonal r around the load:
//             pen ok_mark_color; move_to(x, y - r), line_to(x + r, y), line_to(x, y + r),
//             line_to(x - r, y), line_to(x, y - r)
//   not ok: a bold dark-magenta cross, its two diagonals three pixels wide:
//             pen not_ok_mark_color; for d = -1, 0, 1:
//               move_to(x - r + d, y - r), line_to(x + r + 1 + d, y + r + 1)
//               move_to(x + r + d, y - r), line_to(x - r - 1 + d, y + r + 1)
// (line_to leaves out its end pixel, so each diagonal covers 2 r + 1 pixels, centre included.)
// Ok marks are drawn first, then the not-ok ones, so a not-ok load is never hidden under an ok
// one; each group sets its pen once, and a group without marks makes no call. No marks: no call
// at all, so the picture is the diagram's alone.
//
// A mark whose x or y cannot be formed (beyond the 64-bit range: marker_placement throws
// EInvalidOp) is left out; the others are drawn. Coordinates and the offsets of r wrap to 32
// bits as the diagram's do; marks off the surface are clipped by the canvas.
//
// Worked example, the diagram of diagram.h (624 x 523, moments {3e8, 4e8, 2e7} N*mm, forces
// {0, 1e6, 2.5e6} N), r = 4:
//   ok load N 1e6, M 4e8          -> pen ok_mark_color, move(588, 299), line(592, 303),
//                                    line(588, 307), line(584, 303), line(588, 299)
//   not-ok load N 2.5e6, M 2e7    -> pen not_ok_mark_color, move(84, 48), line(93, 57),
//                                    move(92, 48), line(83, 57), move(85, 48), line(94, 57), ...
#pragma once

#include <cstdint>
#include <span>

#include "plot/canvas.h"
#include "plot/diagram.h"

namespace plot {

inline constexpr rgb ok_mark_color{0, 128, 0};
inline constexpr rgb not_ok_mark_color{160, 0, 160};

// The half-size of a mark at 96 dpi, in pixels.
inline constexpr std::int32_t load_mark_size = 4;

struct load_mark {
    double N = 0;  // axial force, N
    double M = 0;  // moment, N*mm (the load's size: the section is symmetric)
    bool ok = false;
    friend bool operator==(const load_mark&, const load_mark&) = default;
};

// Draws `marks` on a diagram placed by `place`, each of half-size r (see above). Throws nothing
// of its own; what the canvas throws passes through.
void draw_load_marks(canvas& c, const marker_placement& place, std::span<const load_mark> marks,
                     std::int32_t r = load_mark_size);

// The same on the diagram that draw_diagram draws of entries 0..n of the store: nothing when
// that drawing shows the background only or fails at its scales (no curve, no marks).
void draw_load_marks(canvas& c, std::int32_t width, std::int32_t height,
                     std::span<const double> moments, std::span<const double> axial_forces,
                     std::int32_t n, std::span<const load_mark> marks,
                     std::int32_t r = load_mark_size);

}  // namespace plot
