/*
 * Draws loads as marks over the diagram: an outlined diamond for an ok load, a thick cross for the
 * others, and an arrow where a mark was pulled in from outside. The functions given the stored
 * moments and forces first rebuild the diagram's own placement from entries 0..n, so loads share
 * the curve's scales; when that fails they draw or report nothing. One way of drawing leaves marks
 * at their true place, the other goes through spot_on_surface, as does the list of loads outside,
 * so arrows and list agree. Ok marks come first, so the crosses lie on top.
 */
#include "plot/load_marks.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "arith/errors.h"
#include "plot/pixels.h"

namespace plot {

namespace {

std::optional<pixel> place_of(const marker_placement& place, const load_mark& m) {
    // Either coordinate can throw, so both are computed inside one try and a mark gets a whole
    // position or none.
    try {
        const std::int32_t x = place.x(m.M);
        return pixel{x, place.y(m.N)};
    } catch (const arith::Exception&) {
        return std::nullopt;  // beyond the 64-bit range: left out
    }
}

void diamond(canvas& c, pixel p, std::int32_t r) {
    // A closed outline: the last line returns to the top corner where it began. The offsets wrap,
    // since p may lie near the ends of the 32-bit range when the mark was not clamped.
    c.move_to(p.x, wrap_sub(p.y, r));
    c.line_to(wrap_add(p.x, r), p.y);
    c.line_to(p.x, wrap_add(p.y, r));
    c.line_to(wrap_sub(p.x, r), p.y);
    c.line_to(p.x, wrap_sub(p.y, r));
}

void cross(canvas& c, pixel p, std::int32_t r) {
    const std::int32_t top = wrap_sub(p.y, r);
    const std::int32_t below = wrap_add(p.y, wrap_add(r, 1));
    // Each diagonal is drawn three times, shifted by -1, 0 and 1 columns, which thickens the cross
    // without a pen width. For p (100, 50), r 7 and d -1 the first runs from (92, 43) to (107,
    // 58).
    for (std::int32_t d = -1; d <= 1; ++d) {
        const std::int32_t x = wrap_add(p.x, d);
        c.move_to(wrap_sub(x, r), top);
        c.line_to(wrap_add(x, wrap_add(r, 1)), below);
        c.move_to(wrap_add(x, r), top);
        c.line_to(wrap_sub(x, wrap_add(r, 1)), below);
    }
}

std::int32_t clamped(std::int64_t v, std::int64_t low, std::int64_t high) {
    // The low bound wins when low > high, as on a surface too narrow for both margins; std::clamp
    // would be undefined there.
    return static_cast<std::int32_t>(std::max(low, std::min(v, high)));
}

std::int32_t direction(std::int32_t v, std::int32_t size) {
    // 0 stands for inside, 0..size-1; otherwise the sign tells past which edge the mark lies.
    return v < 0 ? -1 : v >= size ? 1 : 0;
}

// The arrow of a mark at the edge (see the header).
void arrow(canvas& c, const mark_spot& s, std::int32_t r) {
    // Distance from the mark's centre to the arrow's tip. It equals the margin spot_on_surface
    // keeps, so the tip lands on the edge pixel: width 624 and r 7 give margin 23, centre 600, tip
    // 623.
    const std::int64_t m = 3 * std::int64_t(r) + 2;
    // Turns a step along the arrow and a step across it into pixels by the direction (dx, dy).
    // Towards a corner such as (1, 1) the two barbs come out as one horizontal and one vertical
    // line, each 2r long.
    const auto at = [&](std::int64_t along, std::int64_t across, std::int64_t from_x,
                        std::int64_t from_y) {
        return pixel{static_cast<std::int32_t>(from_x + along * s.dx - across * s.dy),
                     static_cast<std::int32_t>(from_y + along * s.dy + across * s.dx)};
    };
    const pixel tip = at(m, 0, s.at.x, s.at.y);
    const pixel start = at(r + 2, 0, s.at.x, s.at.y);
    const pixel beyond = at(1, 0, tip.x, tip.y);
    c.move_to(start.x, start.y);
    c.line_to(beyond.x, beyond.y);
    for (const std::int64_t side : {1, -1}) {
        const pixel end = at(-r, side * r, tip.x, tip.y);
        c.move_to(tip.x, tip.y);
        c.line_to(end.x, end.y);
    }
}

// The placement of the diagram draw_diagram draws of entries 0..n, or none (see below).
std::optional<marker_placement> store_placement(std::int32_t width, std::int32_t height,
                                                std::span<const double> moments,
                                                std::span<const double> axial_forces,
                                                std::int32_t n) {
    if (moments.empty() || axial_forces.empty())
        return std::nullopt;
    // As draw_diagram: entries 0..n must exist; none when n < 0 (then its scales fail).
    const auto holds = [n](std::size_t size) {
        // A negative n passes here and becomes count 0 below, which leaves that case to the
        // placement; the cast is reached only for n >= 0.
        return n < 0 || static_cast<std::size_t>(n) < size;
    };
    if (!holds(moments.size()) || !holds(axial_forces.size()))
        return std::nullopt;
    const std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n) + 1;
    std::optional<marker_placement> place;
    try {
        place.emplace(width, height, moments, axial_forces, count);
    } catch (const arith::Exception&) {
        return std::nullopt;  // the diagram failed at its scales: no curve to place loads on
    }
    return place;
}

}  // namespace

std::optional<mark_spot> spot_on_surface(const marker_placement& place, std::int32_t width,
                                         std::int32_t height, const load_mark& m, std::int32_t r) {
    const std::optional<pixel> p = place_of(place, m);
    if (!p)
        return std::nullopt;
    // Only a coordinate that left the surface is moved below. The other keeps its true value, so a
    // load far off to the right still shows its axial force.
    mark_spot s{*p, direction(p->x, width), direction(p->y, height)};
    const std::int64_t margin = 3 * std::int64_t(r) + 2;
    if (s.dx != 0)
        s.at.x = clamped(p->x, margin, std::int64_t(width) - 1 - margin);
    if (s.dy != 0)
        s.at.y = clamped(p->y, margin, std::int64_t(height) - 1 - margin);
    return s;
}

void draw_load_marks_on(canvas& c, std::int32_t width, std::int32_t height,
                        std::span<const double> moments, std::span<const double> axial_forces,
                        std::int32_t n, std::span<const load_mark> marks, std::int32_t r) {
    if (marks.empty())
        return;
    const std::optional<marker_placement> place =
        store_placement(width, height, moments, axial_forces, n);
    if (!place)
        return;
    // The spots drawn in this group: a bit a direction, for each pixel of the surface (none
    // for a surface too large to keep them: each mark is then drawn).
    const std::int64_t area = std::int64_t(width) * height;
    // 2^24 pixels at two bytes each bound the table to 32 MiB.
    const bool keep_spots = width > 0 && height > 0 && area <= (std::int64_t(1) << 24);
    std::vector<std::uint16_t> drawn;
    for (const bool ok : {true, false}) {
        bool pen_set = false;
        // The table is emptied for each group, because the same spot in the other group needs
        // another shape and colour.
        if (keep_spots)
            drawn.assign(static_cast<std::size_t>(area), 0);
        for (const load_mark& m : marks) {
            if (m.ok != ok)
                continue;
            const std::optional<mark_spot> s = spot_on_surface(*place, width, height, m, r);
            if (!s)
                continue;
            // On a very small surface the clamp can leave a mark outside it; such a mark has no
            // slot in the table and is drawn each time.
            if (keep_spots && s->at.x >= 0 && s->at.x < width && s->at.y >= 0 && s->at.y < height) {
                // The nine directions map to bits 0..8: (-1, -1) to 0, inside to 4, (1, 1) to 8.
                // Direction is part of the key because marks on one pixel may need different
                // arrows.
                const auto bit = static_cast<std::uint16_t>(1u << ((s->dx + 1) * 3 + s->dy + 1));
                std::uint16_t& seen =
                    drawn[static_cast<std::size_t>(std::int64_t(s->at.y) * width + s->at.x)];
                if ((seen & bit) != 0)
                    continue;  // the same lines in the same pen: drawn already
                seen = static_cast<std::uint16_t>(seen | bit);
            }
            if (!pen_set) {
                c.set_pen_color(ok ? ok_mark_color : not_ok_mark_color);
                pen_set = true;
            }
            if (ok)
                diamond(c, s->at, r);
            else
                cross(c, s->at, r);
            if (s->outside())
                arrow(c, *s, r);
        }
    }
}

std::vector<std::size_t> load_marks_outside(std::int32_t width, std::int32_t height,
                                            std::span<const double> moments,
                                            std::span<const double> axial_forces, std::int32_t n,
                                            std::span<const load_mark> marks, std::int32_t r) {
    std::vector<std::size_t> out;
    if (marks.empty())
        return out;
    const std::optional<marker_placement> place =
        store_placement(width, height, moments, axial_forces, n);
    if (!place)
        return out;
    // The result holds indices into marks in rising order. A mark whose position cannot be
    // computed is not listed, just as it is not drawn.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::optional<mark_spot> s = spot_on_surface(*place, width, height, marks[i], r);
        if (s && s->outside())
            out.push_back(i);
    }
    return out;
}

void draw_load_marks(canvas& c, const marker_placement& place, std::span<const load_mark> marks,
                     std::int32_t r) {
    // No clamping, arrows or check for repeats here: a mark off the surface still goes to the
    // canvas at its own coordinates.
    for (const bool ok : {true, false}) {
        bool pen_set = false;
        for (const load_mark& m : marks) {
            if (m.ok != ok)
                continue;
            const std::optional<pixel> p = place_of(place, m);
            if (!p)
                continue;
            if (!pen_set) {
                c.set_pen_color(ok ? ok_mark_color : not_ok_mark_color);
                pen_set = true;
            }
            if (ok)
                diamond(c, *p, r);
            else
                cross(c, *p, r);
        }
    }
}

void draw_load_marks(canvas& c, std::int32_t width, std::int32_t height,
                     std::span<const double> moments, std::span<const double> axial_forces,
                     std::int32_t n, std::span<const load_mark> marks, std::int32_t r) {
    if (marks.empty())
        return;
    if (const std::optional<marker_placement> place =
            store_placement(width, height, moments, axial_forces, n))
        draw_load_marks(c, *place, marks, r);
}

}  // namespace plot
