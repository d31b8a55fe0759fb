/*
 * Finds the diagram point under a position by placing entries 0..n with the diagram's marker
 * placement and keeping the smallest squared distance.
 */
#include "plot/nearest.h"

#include <cstddef>

#include "arith/errors.h"
#include "arith/extended.h"
#include "plot/diagram.h"

namespace plot {

std::optional<std::int32_t> nearest_point(std::int32_t width, std::int32_t height,
                                          std::span<const double> moments,
                                          std::span<const double> axial_forces, std::int32_t n,
                                          std::int32_t x, std::int32_t y, std::int32_t reach) {
    if (n < 0 || moments.size() <= std::size_t(n) || axial_forces.size() <= std::size_t(n))
        return std::nullopt;
    try {
        // One entry that cannot be placed ends the search with nothing, even after a hit, since
        // the whole scan sits in this try.
        const marker_placement place(width, height, moments, axial_forces, std::size_t(n) + 1);
        std::optional<std::int32_t> best;
        std::int64_t best_d2 = std::int64_t(reach) * reach;
        for (std::int32_t i = 0; i <= n; ++i) {
            const std::int64_t dx = std::int64_t(place.x(moments[std::size_t(i)])) - x;
            const std::int64_t dy = std::int64_t(place.y(axial_forces[std::size_t(i)])) - y;
            const std::int64_t d2 = dx * dx + dy * dy;
            // The reach itself counts (reach 4 accepts 16), while a later entry must be strictly
            // nearer, so equal distances keep the lowest index.
            if (d2 <= best_d2 && (!best || d2 < best_d2)) {
                best = i;
                best_d2 = d2;
            }
        }
        return best;
    } catch (const arith::Exception&) {
        return std::nullopt;
    }
}

}  // namespace plot
