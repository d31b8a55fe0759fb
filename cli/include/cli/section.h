// One section from its texts to its output: the calculation sequence of the core
// (calc::run_calculation, the window's own), the output written as it runs, then, once the
// calculation finished, the pictures. A failure of either ends the section; what was written
// before it stays written, as in the window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "calc/calculation.h"
#include "calc/growable_array.h"
#include "cli/output.h"

namespace cli {

// The result store one calculation writes; reused from one section to the next.
struct section_store {
    calc::growable_array axial_forces;
    calc::growable_array moments;
    std::int32_t step_count = 0;
    calc::result_store view() { return {axial_forces, moments, step_count}; }
};

// Draws the diagram of a finished calculation: entries 0..n of the store (moments in N*mm,
// axial forces in N). A drawing failure is thrown as arith::Exception, after whatever the
// drawing wrote before it (the pictures are written in any case); anything else thrown (a file
// that cannot be written) passes through run_section unchanged.
using picture_maker = std::function<void(std::span<const double> moments,
                                         std::span<const double> axial_forces, std::int32_t n)>;

struct section_result {
    calc::outcome run;
    std::optional<calc::failure> failure;  // the calculation's or the drawing's
};

// Runs one section: writer.begin(), the calculation into `store` with `writer` as its sink,
// the pictures when it finished and `pictures` is set, writer.end(failure).
//   texts 500 600 35 5024 14.3 300 30, list format -> 31 lines, no failure
//   texts with B "0" -> nothing listed, failure EZeroDivide (at the rebar ratio)
//   texts with B "1" H "2" as1 "1" As "0" fcu "1" steps "1" and pictures -> two lines, then
//     failure EZeroDivide from the drawing (all moments equal)
section_result run_section(const calc::input_texts& texts, char16_t separator, section_store& store,
                           section_writer& writer, const picture_maker& pictures);

}  // namespace cli
