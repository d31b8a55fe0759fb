/*
 * Gives the plot mark of a load result, or nothing without N or M.
 */
#include "formats/load_marks.h"

namespace formats {

std::optional<plot::load_mark> load_mark_of(const calc::load_result& r) {
    if (!r.N || !r.M)
        return std::nullopt;
    return plot::load_mark{*r.N, *r.M, r.ok()};
}

}  // namespace formats
