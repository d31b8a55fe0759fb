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
//
// On a surface of its own size (the window's bitmap, whose axes are the curve's), a load whose
// point lies off the surface, x outside 0 .. width - 1 or y outside 0 .. height - 1, is drawn at
// the surface's edge instead, with an arrow pointing out towards its place (draw_load_marks_on).
// With m = 3 r + 2 (the mark, a gap of 2 pixels and an arrow of 2 r) and the direction
// (dx, dy), each -1, 0 or 1 as x (y) lies before, inside or beyond the surface:
//   at     = (clamp(x, m, width - 1 - m), clamp(y, m, height - 1 - m)) where that side is off,
//            else x (y) itself; the mark is drawn there as above
//   tip    = at + m (dx, dy): the edge pixel
//   shaft  = move_to(at + (r + 2) (dx, dy)), line_to(tip + (dx, dy))
//   head   = for s = 1, -1: move_to(tip), line_to(tip - r (dx, dy) + s r (-dy, dx))
// in the mark's pen, right after its mark. A load inside gets exactly the calls above, so
// without loads off the surface the picture is the same as draw_load_marks's. A mark whose
// spot and direction equal those of a mark drawn before in its group is not drawn again (the
// same lines in the same pen: the pixels are the same), so 10^5 loads draw quickly.
// Worked example (624 x 523 as above, r = 4, m = 14): an ok load N 1e6, M 1e10 lies at
// x = 14 624 > 623, so it is drawn at (609, 303) with dx = 1: diamond around (609, 303), then
// move(615, 303), line(624, 303), move(623, 303), line(619, 307), move(623, 303),
// line(619, 299).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plot/canvas.h"
#include "plot/diagram.h"
#include "plot/pixels.h"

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

// Where a mark goes on a surface of width x height (see above): its place, and the direction in
// which the load lies off the surface ((0, 0) inside). nullopt when it cannot be placed.
struct mark_spot {
    pixel at;
    std::int32_t dx = 0, dy = 0;
    bool outside() const { return dx != 0 || dy != 0; }
    friend bool operator==(const mark_spot&, const mark_spot&) = default;
};
std::optional<mark_spot> spot_on_surface(const marker_placement& place, std::int32_t width,
                                         std::int32_t height, const load_mark& m,
                                         std::int32_t r = load_mark_size);

// draw_load_marks on the diagram of the store, each load off the surface at its edge with its
// arrow (see above). Nothing where draw_diagram shows no curve.
void draw_load_marks_on(canvas& c, std::int32_t width, std::int32_t height,
                        std::span<const double> moments, std::span<const double> axial_forces,
                        std::int32_t n, std::span<const load_mark> marks,
                        std::int32_t r = load_mark_size);

// The indices into `marks` of the loads that draw_load_marks_on draws at the edge, ascending.
std::vector<std::size_t> load_marks_outside(std::int32_t width, std::int32_t height,
                                            std::span<const double> moments,
                                            std::span<const double> axial_forces, std::int32_t n,
                                            std::span<const load_mark> marks,
                                            std::int32_t r = load_mark_size);

}  // namespace plot
