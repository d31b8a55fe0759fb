#include "plot/load_marks.h"

#include <cstddef>
#include <optional>

#include "arith/errors.h"
#include "plot/pixels.h"

namespace plot {

namespace {

std::optional<pixel> place_of(const marker_placement& place, const load_mark& m) {
    try {
        const std::int32_t x = place.x(m.M);
        return pixel{x, place.y(m.N)};
    } catch (const arith::Exception&) {
        return std::nullopt;  // beyond the 64-bit range: left out
    }
}

void diamond(canvas& c, pixel p, std::int32_t r) {
    c.move_to(p.x, wrap_sub(p.y, r));
    c.line_to(wrap_add(p.x, r), p.y);
    c.line_to(p.x, wrap_add(p.y, r));
    c.line_to(wrap_sub(p.x, r), p.y);
    c.line_to(p.x, wrap_sub(p.y, r));
}

void cross(canvas& c, pixel p, std::int32_t r) {
    const std::int32_t top = wrap_sub(p.y, r);
    const std::int32_t below = wrap_add(p.y, wrap_add(r, 1));
    for (std::int32_t d = -1; d <= 1; ++d) {
        const std::int32_t x = wrap_add(p.x, d);
        c.move_to(wrap_sub(x, r), top);
        c.line_to(wrap_add(x, wrap_add(r, 1)), below);
        c.move_to(wrap_add(x, r), top);
        c.line_to(wrap_sub(x, wrap_add(r, 1)), below);
    }
}

}  // namespace

void draw_load_marks(canvas& c, const marker_placement& place, std::span<const load_mark> marks,
                     std::int32_t r) {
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
    if (marks.empty() || moments.empty() || axial_forces.empty())
        return;
    // As draw_diagram: entries 0..n must exist; none when n < 0 (then its scales fail).
    const auto holds = [n](std::size_t size) {
        return n < 0 || static_cast<std::size_t>(n) < size;
    };
    if (!holds(moments.size()) || !holds(axial_forces.size()))
        return;
    const std::size_t count = n < 0 ? 0 : static_cast<std::size_t>(n) + 1;
    std::optional<marker_placement> place;
    try {
        place.emplace(width, height, moments, axial_forces, count);
    } catch (const arith::Exception&) {
        return;  // the diagram failed at its scales: it shows no curve to place loads on
    }
    draw_load_marks(c, *place, marks, r);
}

}  // namespace plot
