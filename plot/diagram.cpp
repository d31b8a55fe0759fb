#include "plot/diagram.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "arith/extended.h"
#include "plot/pixels.h"
#include "text/number_forms.h"

namespace plot {

namespace {

using arith::xf;

// The fractions of the drawing at 80 bits: the nearest values to 0.1, 0.8 and 0.9 (0.5 is exact).
const xf tenth = arith::from_parts({false, 0x3FFB, 0xCCCCCCCCCCCCCCCDull});
const xf eight_tenths = arith::from_parts({false, 0x3FFE, 0xCCCCCCCCCCCCCCCDull});
const xf nine_tenths = arith::from_parts({false, 0x3FFE, 0xE666666666666666ull});
const xf half = xf(0.5);

// The cell height of the canvas font at 96 dpi, for which the titles' offsets are made.
constexpr std::int32_t title_design_height = 13;

// The coordinate of a rounded value: its low 32 bits as a two's-complement int32.
std::int32_t low32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

std::int32_t to_pixel(xf v) {
    return low32(arith::round_to_int64(v));
}

// A title offset of `d` pixels at the canvas font's 96-dpi cell height, for labels `height` high:
// d up to that height, d height / 13 (cut toward zero) above it; the low 32 bits, as every
// coordinate.
std::int32_t scaled_title_offset(std::int32_t d, std::int32_t height) {
    if (height <= title_design_height)
        return d;
    return low32(std::int64_t(d) * height / title_design_height);
}

// The value of grid line i (0 ... 5) of a range, as the labels and the lines take it.
xf grid_value(double min, double max, int i) {
    const xf fraction = xf(i) / 5;
    return xf(min) + (xf(max) - xf(min)) * fraction;
}

std::u16string moment_label(xf tM, char16_t separator) {
    return text::format_fixed0(tM / 1000000, separator);
}

std::u16string force_label(xf tN, char16_t separator) {
    return text::format_fixed0(tN / 1000, separator);
}

// Entries 0..n exist in a span of `size` entries.
bool holds_steps(std::size_t size, std::int32_t n) {
    return n < 0 || static_cast<std::size_t>(n) < size;
}

}  // namespace

marker_placement::marker_placement(std::int32_t width, std::int32_t height,
                                   std::span<const double> moments,
                                   std::span<const double> axial_forces, std::size_t count)
    : m_min_(moments[0]),
      m_max_(moments[0]),
      n_min_(axial_forces[0]),
      n_max_(axial_forces[0]),
      x_origin_(tenth * xf(width)),
      y_origin_(nine_tenths * xf(height)) {
    for (std::size_t i = 0; i < count; ++i) {
        const double m = moments[i];
        const double f = axial_forces[i];
        if (!arith::greater(m_max_, m))
            m_max_ = m;
        if (!arith::greater(m, m_min_))
            m_min_ = m;
        if (!arith::greater(n_max_, f))
            n_max_ = f;
        if (!arith::greater(f, n_min_))
            n_min_ = f;
    }
    sx_ = arith::store(xf(width) * eight_tenths / (xf(m_max_) - xf(m_min_)));
    sy_ = arith::store(xf(height) * eight_tenths / (xf(n_max_) - xf(n_min_)));
}

std::int32_t marker_placement::x(double moment) const {
    return to_pixel(xf(x_origin_) + xf(moment) * sx_);
}

std::int32_t marker_placement::y(double axial_force) const {
    return to_pixel(xf(y_origin_) - xf(axial_force) * sy_);
}

grid_labels grid_labels_of(const marker_placement& place, char16_t separator) {
    grid_labels labels;
    for (int i = 0; i <= 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        labels.moments[k] = moment_label(grid_value(place.m_min(), place.m_max(), i), separator);
        labels.forces[k] = force_label(grid_value(place.n_min(), place.n_max(), i), separator);
    }
    return labels;
}

void draw_diagram(canvas& c, std::int32_t width, std::int32_t height,
                  std::span<const double> moments, std::span<const double> axial_forces,
                  std::int32_t n, char16_t separator, calls which) {
    const xf W = width;
    const xf H = height;

    c.set_pen_color(black);
    c.set_brush_color(white);
    c.rectangle(0, 0, width, height);

    if (moments.empty() || axial_forces.empty())
        return;
    if (!holds_steps(moments.size(), n) || !holds_steps(axial_forces.size(), n))
        return;

    // Entries 0..n; none when n < 0.
    const std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n) + 1;

    // Seeded from entry 0 whatever n is, so with n < 0 the ranges are empty and sx divides by zero.
    const marker_placement place(width, height, moments, axial_forces, count);
    const double m_min = place.m_min(), m_max = place.m_max();
    const double n_min = place.n_min(), n_max = place.n_max();
    const double sx = place.sx(), sy = place.sy();

    const std::int32_t left = to_pixel(tenth * W);
    const std::int32_t right = to_pixel(nine_tenths * W);
    const std::int32_t top = to_pixel(tenth * H);
    const std::int32_t bottom = to_pixel(nine_tenths * H);

    c.set_pen_color(gray);
    c.set_brush_clear();

    const bool texts = c.wants_texts();
    std::int32_t label_height = 0;
    for (int i = 0; i <= 5; ++i) {
        const xf tM = grid_value(m_min, m_max, i);
        const std::int32_t x = to_pixel(tenth * W + tM * sx);
        c.move_to(x, bottom);
        c.line_to(x, top);
        c.text_out(x, bottom, texts ? moment_label(tM, separator) : std::u16string());

        const xf tN = grid_value(n_min, n_max, i);
        const std::int32_t y = to_pixel(nine_tenths * H - tN * sy);
        c.move_to(left, y);
        c.line_to(right, y);
        const std::u16string label = texts ? force_label(tN, separator) : std::u16string();
        const std::int32_t w = c.text_width(label);
        label_height = c.text_height(label);
        c.text_out(wrap_sub(left, w), wrap_sub(y, label_height / 2), label);
    }

    // label_height is now the cell height of the top force label.
    const auto title_offset = [&](std::int32_t d) { return scaled_title_offset(d, label_height); };
    c.text_out(wrap_sub(left, title_offset(25)), wrap_sub(top, title_offset(20)), u"Axial");
    c.text_out(wrap_sub(to_pixel(half * W), title_offset(25)), wrap_add(bottom, title_offset(20)),
               u"Moment");

    // x is placed before y, so a failing x stops the drawing first.
    const auto point_at = [&](std::size_t i) {
        const std::int32_t x = place.x(moments[i]);
        return pixel{x, place.y(axial_forces[i])};
    };
    const bool skip = which == calls::changing;

    // The markers drawn while skipping are the points where the curve moves to another pixel:
    // the first of each run of steps on one pixel. Up to `kept_limit` of them are kept, so the
    // curve needs no second placing of every step (10^6 steps of the calculation make about
    // a thousand).
    constexpr std::size_t kept_limit = std::size_t(1) << 16;
    std::vector<pixel> kept;
    bool all_kept = skip;
    if (all_kept) {
        try {
            // One allocation for a short curve rather than one per doubling; a long one grows
            // from there (its kept points are about a thousand).
            kept.reserve(std::min(count, std::size_t(1024)));
        } catch (const std::bad_alloc&) {
            all_kept = false;
        }
    }

    c.set_pen_color(red);
    c.set_brush_color(red);
    pixel last{};
    for (std::size_t i = 0; i < count; ++i) {
        const pixel p = point_at(i);
        if (skip && i > 0 && p == last)
            continue;  // the same 4 x 4 red pixels again
        last = p;
        c.rectangle(wrap_sub(p.x, 2), wrap_sub(p.y, 2), wrap_add(p.x, 2), wrap_add(p.y, 2));
        if (all_kept) {
            try {
                all_kept = kept.size() < kept_limit;
                if (all_kept)
                    kept.push_back(p);
            } catch (const std::bad_alloc&) {
                all_kept = false;  // placed again below: the drawing fails as it always did
            }
        }
    }

    c.set_pen_color(blue);
    c.set_brush_color(blue);
    if (all_kept && !kept.empty()) {
        c.move_to(kept[0].x, kept[0].y);
        for (std::size_t k = 1; k < kept.size(); ++k)
            c.line_to(kept[k].x, kept[k].y);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const pixel p = point_at(i);
        if (i == 0) {
            c.move_to(p.x, p.y);
        } else if (!skip || p != last) {
            c.line_to(p.x, p.y);
        }  // else a line to the current position: nothing drawn, nothing moved
        last = p;
    }
}

}  // namespace plot
