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
#include "cli/printable.h"
#include "formats/output.h"
#include "worksheet/worksheet.h"

namespace cli {

// The result store one calculation writes (worksheet/worksheet.h).
using worksheet::section_store;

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

// The steps a finished calculation listed (worksheet/worksheet.h: the one rule of the list).
using worksheet::listed_steps;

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

// One section of a worksheet, as run_section runs texts, with worksheet::compute (writer as its
// sink) as the calculation: the sheet's loads are checked there, into result.loads; `loads`,
// when set, writes them (given the result, whose check takes any further load) after the
// drawing and before writer.end().
struct worksheet_section {
    worksheet::result result;
    section_result section;
};
worksheet_section run_worksheet(const worksheet::worksheet& sheet, formats::section_writer& writer,
                                const picture_maker& pictures,
                                const std::function<void(worksheet::result&)>& loads = {});

// One design load checked against `check` and written by `writer` (after its begin_loads):
// the check's result, and for a load whose own text did not read the line for standard error
// that names it by `where` (load_text_line), else "". Both the loads of one section and a
// table row's load are written by it.
struct written_load {
    calc::load_result result;
    std::string problem;
};
inline std::string write_load(formats::section_writer& writer, std::u16string_view name,
                              const calc::load_texts& texts, const calc::load_result& result,
                              std::string_view where);
inline written_load check_and_write_load(calc::load_check& check, formats::section_writer& writer,
                                         std::u16string_view name, const calc::load_texts& texts,
                                         char16_t separator, std::string_view where) {
    written_load w{check.check(texts, separator), {}};
    w.problem = write_load(writer, name, texts, w.result, where);
    return w;
}
// The same for a load already checked (a worksheet's, worksheet::result::loads).
// (Inline: a table of loads writes each of its loads through these.)
inline std::string write_load(formats::section_writer& writer, std::u16string_view name,
                              const calc::load_texts& texts, const calc::load_result& result,
                              std::string_view where) {
    writer.load(name, texts, result);
    return load_text_line(where, result);
}

}  // namespace cli
