// The calculation sheet's interaction diagram and section sketch, over the plot canvas.
//
// The window's diagram (diagram.h) spans exactly the listed points; the sheet's diagram instead
// holds everything the sheet names: the curve M_u(N) as the caller samples it (the same function
// as the load check), the listed steps as points on it, the control points circled and labelled,
// and every design load as a numbered mark. Its axes start at 0 and run to round values:
//   moment along x, kN*m;  axial force along y, growing upwards, kN.
//
// Units of the data: N in N, M in N*mm, as the result store holds them. Coordinates are canvas
// units (integers); the sheet draws one unit as half a point.
//
// The load marks are drawn first and the curve over them, so the curve always shows.
//
// Placement of texts: every tick label, axis title, control-point circle and label, and load
// label is a rectangle; a label is put at the first of eight places around its point (right-up,
// left-up, right-down, left-down, right, left, above, below; then the same eight further out,
// twice) that
//   - lies inside the drawing and meets no frame side or axis (N = 0, M = 0), no load mark,
//     and not the curve's line or a step's square;
//   - stays sheet_label_gap units apart from every tick label, title, circle and every label
//     placed before it;
//   - lies nearer its own point than any other: a load's number nearer its mark than any other
//     mark or circle, a control point's name nearer its circle than any mark or other circle
//     (distances from the marks' and circles' edges).
// A control point's name with no such place takes the first place that meets the first two
// rules, and in a crowd of marks the first that does so but for the marks; a load's number
// with none is left out and counted. Control points whose circles would
// meet are drawn as one circle around them all, their names joined: "M_b, M_max". So no circle
// or label covers another, a tick label, an axis or the curve.
//
// A load within sheet_frame_room of an axis's range from its upper end would sit on the frame: that
// axis gets one step more (so up to 9 steps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plot/canvas.h"
#include "plot/pixels.h"

namespace plot {

// A round axis: from lo to hi in steps of `step` (1, 2 or 5 times a power of ten), lo <= 0 <= hi,
// both multiples of step; the fewest steps of those sizes, at most `most` of them, that hold
// [min, max] and 0. A range of zero width becomes [0, 1] scaled to the value.
//   round_axis(0, 1120.566, 8)    -> lo 0, hi 1200, step 200
//   round_axis(-3000, 20000, 8)   -> lo -5000, hi 20000, step 5000
//   round_axis(-30.2, 1000, 8)    -> lo -200, hi 1000, step 200
struct axis {
    double lo = 0, hi = 1, step = 1;
    friend bool operator==(const axis&, const axis&) = default;
};
axis round_axis(double min, double max, int most);

// A tick's label: the value with as many decimals as the step needs, "-" for negatives, the
// decimal separator given; never "-0".
//   tick_label(1200, 200, '.') -> "1200";  tick_label(0.5, 0.25, ',') -> "0,50"
std::u16string tick_label(double value, double step, char16_t separator);

// An integer rectangle: columns x1..x2-1, rows y1..y2-1.
struct box {
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool meets(const box& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
    friend bool operator==(const box&, const box&) = default;
};

struct named_point {
    double N = 0, M = 0;  // N, N*mm
    std::u16string name;
};

struct load_point {
    double N = 0, M = 0;  // N, N*mm (M the load's size)
    bool ok = false;
    std::u16string label;  // its number on the sheet; empty: not numbered
};

struct sheet_diagram_data {
    std::span<const double> curve_N, curve_M;  // the sampled curve, in increasing N
    std::span<const double> step_N, step_M;    // the listed steps
    std::vector<named_point> controls;
    std::vector<load_point> loads;
    char16_t separator = u'.';
};

// Where things went, for the sheet's words and for tests.
struct sheet_diagram_layout {
    axis M_axis, N_axis;                           // kN*m and kN
    box plot_area;                                 // the axes' rectangle
    std::vector<box> tick_labels, titles;          // texts of the axes
    std::int32_t axis_x = 0, axis_y = 0;           // the lines M = 0 and N = 0
    std::vector<box> circles, circle_labels;       // control points (merged ones once)
    std::vector<std::size_t> circle_label_of;      // each circle label's circle
    std::vector<box> load_labels;                  // the load numbers placed
    std::vector<std::size_t> load_label_of;        // each number's load, by index into loads
    std::vector<std::optional<pixel>> load_marks;  // each load's mark centre (none: not finite)
    std::size_t unlabelled = 0;                    // load numbers without a free place
};

// The half-size of a load mark, units; the radius of a control point's circle.
inline constexpr std::int32_t sheet_mark_size = 7;
inline constexpr std::int32_t sheet_circle_radius = 9;
// The least room between two labels, or a label and a circle, units.
inline constexpr std::int32_t sheet_label_gap = 4;
// The part of an axis's range below its upper end where a load gets the axis a step more.
inline constexpr double sheet_frame_room = 0.03;

// Draws the diagram into the canvas area 0..width x 0..height. Throws nothing of its own.
sheet_diagram_layout draw_sheet_diagram(canvas& c, std::int32_t width, std::int32_t height,
                                        const sheet_diagram_data& data);

// The section as a sketch to scale, in the canvas area (x, y, width, height): the outline B x H
// with the compression face on top, the bars' rows at as1 from each face (each labelled "As
// <area> mm²"), the bending axis at mid-depth dashed, the stress block shaded from the
// compression face to `block_depth` (mm; none when negative), and the dimensions B, H and as1
// written beside it. Texts are given whole by the caller (their numbers in the sheet's form).
struct sketch_texts {
    std::u16string B, H, as1, As, block;  // "B 500", "H 600", "as1 35", "As 5024 mm²", "x 341"
};
void draw_section_sketch(canvas& c, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, double B, double H, double as1, double block_depth,
                         const sketch_texts& texts);

}  // namespace plot
