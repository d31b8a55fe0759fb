// The interaction diagram: moment along x (labels kN*m), axial force along y, growing upwards
// (labels kN), drawn onto a canvas of width W x height H pixels.
//
// Order of the calls, each step complete before the next:
//   1. background: pen black, brush white, rectangle(0, 0, W, H);
//   2. ranges Mmin, Mmax, Nmin, Nmax over entries 0..n; scales sx = (W 0.8) / (Mmax - Mmin),
//      then sy = (H 0.8) / (Nmax - Nmin), each stored as a double;
//   3. pen gray, brush clear; for i = 0..5: the vertical line of tM = Mmin + (Mmax - Mmin) (i / 5)
//      with its label below it, then the horizontal line of tN = Nmin + (Nmax - Nmin) (i / 5)
//      with its label left of it;
//   4. titles "Axial" at (round(0.1 W) - a, round(0.1 H) - b) and "Moment" at
//      (round(0.5 W) - a, round(0.9 H) + b), with offsets that grow with the text (below);
//   5. pen red, brush red: rectangle(x - 2, y - 2, x + 2, y + 2) on every point;
//   6. pen blue, brush blue: move_to the point of step 0, line_to each later one.
//
// A value is placed by its own size, the minimum is not subtracted: moment v at
// x = round(0.1 W + v sx), force v at y = round(0.9 H - v sy). Grid lines run from
// y = round(0.9 H) up to round(0.1 H) and from x = round(0.1 W) to round(0.9 W). A moment label
// is text::format_fixed0(tM / 1000000) with its top-left corner at (x, round(0.9 H)); a force
// label s = format_fixed0(tN / 1000) sits at (round(0.1 W) - text_width(s), y - text_height(s) /
// 2), the half cut toward zero. Every formula is evaluated in the order written with 80-bit
// intermediates (the fractions 0.1, 0.9, 0.8, 0.5 and i / 5 included); only sx and sy are
// doubles. round() goes to the nearest integer, an exact half to the even neighbour.
//
// The titles' offsets are made for the canvas font at 96 dpi, whose text cell is 13 pixels high,
// and grow with the text. With h = text_height of the last force label (i = 5, tN = Nmax), the
// last text measured in step 3:
//   h <= 13:  a = 25, b = 20 (whatever the font; every drawing at 96 dpi);
//   h > 13:   a = 25 h / 13, b = 20 h / 13, in 64-bit integers cut toward zero:
//             h = 19 (8 points at 144 dpi) -> a = 36, b = 29;  h = 26 (192 dpi) -> a = 50, b = 40.
// So b - h >= h / 2 and b >= h at every h: where the top force label sits on the top line (the
// forces start at 0, as a calculation's do), the cell of "Axial" (rows top - b .. top - b + h - 1)
// ends above that label's cell (from top - h / 2), and the cell of "Moment" starts below the
// moment labels' cells (rows bottom .. bottom + h - 1).
//
// Calls that cannot change a pixel are left out unless every call is asked for (calls::every),
// by the canvas's own rules, whatever the data:
//   - in step 5, a marker on the centre of the marker just before it: nothing is drawn between
//     them and pen and brush stay red, so it would paint the same pixels in the colour they
//     hold;
//   - in step 6, a line_to the point of the step before it, where the polyline already stands:
//     such a line is its end pixel alone, which is left out, and the position stays.
// So the bitmap is the same pixel for pixel. A calculation of 10^6 steps puts hundreds of
// consecutive steps on one pixel: about 2 000 markers and segments of the 2 * 10^6 are drawn.
//
// Coordinates: a rounded value is a 64-bit integer of which the low 32 bits, as a two's-complement
// int32, are the coordinate; the +-2 of a marker, the label offsets and the title offsets wrap
// the same way. So the canvas may receive any int32 value: points far outside the surface and,
// where a marker sits within 2 of the int32 limits, a rectangle whose x2 < x1 (or y2 < y1). Such
// values arise only when the data's range is tiny against the size of the values.
//
// The store: entries 0..n of `moments` and `axial_forces` are drawn when n >= 0 and both spans
// hold at least n + 1 entries. Ranges are seeded from entry 0 before n is looked at, so n < 0
// with entries present behaves like a single point (EZeroDivide below). A span without entries,
// or n >= 0 with fewer than n + 1 entries in either span, draws the background only and returns:
// no entry beyond a span is ever read.
//
// Failures (arith/errors.h), leaving drawn what came before them:
//   all moments equal, or n < 0          -> EZeroDivide at sx (only the background drawn)
//   all forces equal                     -> EZeroDivide at sy (only the background drawn)
//   (with W = 0, or H = 0, the same division is 0 / 0      -> EInvalidOp)
//   a range so tiny that a scale exceeds a double, moments {0, 1e-310} -> EOverflow
//   a coordinate beyond the 64-bit range -> EInvalidOp
//
// Worked example, 624 x 523, n = 2, moments {3e8, 4e8, 2e7} N*mm, forces {0, 1e6, 2.5e6} N:
//   vertical lines at x = 89, 189, 288, 388, 488, 588 from y = 471 to 52,
//     labels "20", "96", "172", "248", "324", "400" at (x, 471);
//   horizontal lines at y = 471, 387, 303, 220, 136, 52 from x = 62 to 562,
//     labels "0", "500", "1000", "1500", "2000", "2500" ending at x = 62;
//   "Axial" at (37, 32), "Moment" at (287, 491) (text cells 13 high);
//   markers centred on (457, 471), (588, 303), (89, 52), the curve through them in that order.
// 625 wide: horizontal lines from x = 62 to 562 and "Moment" at x = 287 (62.5, 562.5 and 312.5
// each round to the even neighbour). With text cells 26 high: "Axial" at (12, 12), "Moment" at
// (262, 511).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "arith/extended.h"
#include "plot/canvas.h"

namespace plot {

// Which calls of the drawing reach the canvas.
enum class calls {
    changing,  // those that can change a pixel (above)
    every,     // every call of steps 1 to 6
};

// Draws entries 0..n of `moments` (N*mm) and `axial_forces` (N); labels use `separator`.
void draw_diagram(canvas& c, std::int32_t width, std::int32_t height,
                  std::span<const double> moments, std::span<const double> axial_forces,
                  std::int32_t n, char16_t separator, calls which = calls::changing);

// Where draw_diagram places the points: the ranges of the first `count` entries (seeded from
// entry 0 whatever `count` is, so the spans must hold at least one entry), the scales sx, sy
// as the drawing forms them, and the marker centre of a value. Throws what the drawing throws
// at its scales (EZeroDivide, EInvalidOp, EOverflow); x() and y() throw EInvalidOp for a
// coordinate beyond the 64-bit range.
class marker_placement {
  public:
    marker_placement(std::int32_t width, std::int32_t height, std::span<const double> moments,
                     std::span<const double> axial_forces, std::size_t count);
    std::int32_t x(double moment) const;
    std::int32_t y(double axial_force) const;
    double m_min() const { return m_min_; }
    double m_max() const { return m_max_; }
    double n_min() const { return n_min_; }
    double n_max() const { return n_max_; }
    double sx() const { return sx_; }
    double sy() const { return sy_; }

  private:
    double m_min_, m_max_, n_min_, n_max_;
    double sx_ = 0, sy_ = 0;
    arith::xf x_origin_, y_origin_;  // 0.1 W and 0.9 H, formed as in place
};

// The grid's labels as draw_diagram writes them in step 3, for the ranges of `place`: entry i
// (0 ... 5) is the label of the lines of tM and tN, from the ranges' minimum (i = 0) to their
// maximum (i = 5). For the worked example above:
//   moments {"20", "96", "172", "248", "324", "400"} (kN*m),
//   forces {"0", "500", "1000", "1500", "2000", "2500"} (kN).
struct grid_labels {
    std::array<std::u16string, 6> moments;  // format_fixed0(tM / 1000000), kN*m
    std::array<std::u16string, 6> forces;   // format_fixed0(tN / 1000), kN
};
grid_labels grid_labels_of(const marker_placement& place, char16_t separator);

}  // namespace plot
