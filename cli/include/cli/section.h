// One section from its texts to its output: the calculation sequence of the core
// (calc::run_calculation, the window's own), the output written as it runs, then, once the
// calculation finished, the diagram's drawing, as the window draws after every calculation. A
// failure of either ends the section; what was written before it stays written, as in the
// window. The drawing runs whether pictures are asked for or not (without them, onto a canvas
// that keeps nothing, at Image1's size), so a section's failure, its exit status and its JSON
// never depend on the output options.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "calc/growable_array.h"
#include "formats/output.h"

namespace cli {

// The result store one calculation writes. A fresh store (or one after reset()) is what a
// window holds after start-up: no entries, step_count 0. Entries of steps that a section does
// not list (a negative N0 lists only the last step) stay 0 in it, so every section is computed
// as a fresh window computes it, whatever was computed before.
struct section_store {
    calc::growable_array axial_forces;
    calc::growable_array moments;
    std::int32_t step_count = 0;
    calc::result_store view() { return {axial_forces, moments, step_count}; }
    // The arrays keep their memory for the next row (a big row's is given back by its end).
    void reset() noexcept {
        axial_forces.clear();
        moments.clear();
        step_count = 0;
    }
};

// Draws the diagram of a finished calculation: entries 0..n of the store (moments in N*mm,
// axial forces in N). A drawing failure is thrown as arith::Exception, after whatever the
// drawing wrote before it (the pictures are written in any case); anything else thrown (a file
// that cannot be written) passes through run_section unchanged, after the writer's end().
using picture_maker = std::function<void(std::span<const double> moments,
                                         std::span<const double> axial_forces, std::int32_t n)>;
// A drawing failure handed over as a value (the picture module's), thrown by a picture_maker
// and taken as the section's failure like an arith::Exception.
struct drawing_failed {
    calc::failure failure;
};

// The drawing's sequence without a picture: every rule of the diagram's drawing at Image1's
// size (ranges, scales, coordinates) onto a canvas that keeps nothing. Throws what the
// drawing throws (arith::Exception).
void draw_without_picture(std::span<const double> moments, std::span<const double> axial_forces,
                          std::int32_t n, char16_t separator);

// The steps a finished calculation listed, read from its store (fresh or reset before it, as
// run_section's stores are): every step when N0 is not negative (empty: every one); else the
// steps whose force is at most N0. A step whose force (i / n) N0 exceeds N0 is skipped and its
// entry stays 0, above a negative N0.
//   N0 7304400           -> {} (every step)
//   N0 -5, forces {0, 0, -5} -> {2}
std::vector<std::int32_t> listed_steps(const calc::capacities& c,
                                       std::span<const double> axial_forces, std::int32_t n);

struct section_result {
    calc::outcome run;
    std::optional<calc::failure> failure;  // the calculation's or the drawing's
    std::string_view field;  // the input whose text failed to read ("B", ...), else ""
};

// Runs one section: writer.begin(), the calculation into `store` with `writer` as its sink,
// the drawing when it finished (`pictures` when set, else the drawing alone),
// writer.end(failure, field).
//   texts 500 600 35 5024 14.3 300 30, list format -> 31 lines, no failure
//   texts with B "0" -> nothing listed, failure EZeroDivide (at the rebar ratio)
//   texts with B "" -> failure EConvertError, field "B"
//   texts with B "1" H "2" as1 "1" As "0" fcu "1" steps "1" -> two lines, then failure
//     EZeroDivide from the drawing (all moments equal), with pictures or without
// A section whose calculation and drawing ran without a failure gets its warnings
// (writer.section_formed) before its loads.
// `loads`, when set, writes the section's load check after the drawing and before
// writer.end() (also when a picture could not be written); it is given the calculation's
// outcome, whose section the check may take (calc::load_check).
section_result run_section(const calc::input_texts& texts, char16_t separator, section_store& store,
                           formats::section_writer& writer, const picture_maker& pictures,
                           const std::function<void(const calc::outcome&)>& loads = {});

}  // namespace cli
