// The marks of checked loads on the diagram (plot/load_marks.h), from their results: what the
// window draws on Image1 and what pmmcurve-cli --marks draws on its pictures.
#pragma once

#include <optional>

#include "calc/loads.h"
#include "plot/load_marks.h"

namespace formats {

// A load's mark: at its N and M, ok or not; none for a load whose N or M did not read (nothing
// to place). A load that is not checked (tension, a failed section) is marked not ok, as the
// window marks it.
//   load_mark_of(N 2434.8 kN, M 1084.9 kN*m, ok) -> {2434800, 1084900000, true}
//   load_mark_of(N text "abc")                   -> nullopt
std::optional<plot::load_mark> load_mark_of(const calc::load_result& r);

}  // namespace formats
