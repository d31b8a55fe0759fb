// One calculation of the interaction curve, from the seven texts as typed to the point list and
// the result store: the sequence that every front end runs (the window's "Calculation" click,
// the command-line tool, the tests and the fuzz targets).
//
// The sequence, in this order; a failure stops it at once and what was done before stays done:
//   1. read fcu, B, H, as1 (each a floating-point text, stored as a double: a value beyond the
//      double range fails with EOverflow); h0 = H - as1; read As, Fy; read the step count n
//      (an integer text) and set step_count = n, the first change made to anything;
//   2. rebar_ratio; the sink gets its "%0.3f" text;
//   3. the capacities N_b and N0;
//   4. the sink is told to empty the point list;
//   5. the store's two arrays are resized to n + 1 entries (32-bit wrap: n = INT32_MAX gives a
//      negative length), forces first; the sink may refuse the memory first (reserve);
//   6. steps 0 .. n (none when n < 0): for each listed step the sink gets the point and its
//      line, then the store's entries i are written.
// Drawing the diagram is the caller's next step, after a finished run.
//
// Failures (arith/errors.h) are caught and returned with the stage where they happened; an
// allocation failure (std::bad_alloc) is returned as EOutOfMemory "Out of memory" at its stage.
// Anything else a sink throws passes through unchanged.
//
// Worked example, texts "500" "600" "35" "5024" "14.3" "300" "30", separator '.':
//   ratio text "3.349"; 31 points; line 0 "0.000000E+000,7.988160E+002",
//   line 1 "2.434800E+002,8.677144E+002", line 30 "7.304400E+003,9.530441E-001"; finished.
// Texts with B "0": step_count = 30, failure EZeroDivide at stage rebar_ratio, no ratio text.
// Steps "0": ratio, capacities, list emptied, store of 1 entry, EInvalidOp at step 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arith/extended.h"
#include "calc/curve.h"
#include "calc/growable_array.h"

namespace calc {

// The seven input texts, as typed (UTF-16, blanks included).
struct input_texts {
    std::u16string_view B, H, as1, As, fcu, Fy, steps;
    friend bool operator==(const input_texts&, const input_texts&) = default;
};

// The seven inputs, in the order of input_texts: every front end's one list of them. `name` is
// the command-line option (--B), the table's column and the JSON field; `box` and `label` are
// the window's box and its label; `unit` is what the text is read in ("" for the step count);
// `initial` is the box's initial text (with "." as the decimal separator).
struct input_rule {
    std::string_view name;
    std::string_view box;
    std::string_view label;
    std::string_view unit;
    std::u16string_view initial;
    std::u16string_view input_texts::*text;
};
inline constexpr std::array<input_rule, 7> inputs{{
    {"B", "Edit2", "Section B(mm)", "mm", u"500", &input_texts::B},
    {"H", "Edit3", "Section H(mm)", "mm", u"600", &input_texts::H},
    {"as1", "Edit4", "Cover as1(mm)", "mm", u"35", &input_texts::as1},
    {"As", "Edit5", "Rebar Area As(mm2)", "mm2", u"5024", &input_texts::As},
    {"fcu", "Edit6", "Concrete fcu(MPa)", "MPa", u"14.3", &input_texts::fcu},
    {"Fy", "Edit7", "Steel Grade Fy(MPa)", "MPa", u"300", &input_texts::Fy},
    {"steps", "Edit8", "Axial Force Step", "", u"30", &input_texts::steps},
}};

// The input named `name` ("B", ... "steps"), or nullptr.
//   find_input("fcu")->box -> "Edit6";  find_input("b") -> nullptr (names are exact)
constexpr const input_rule* find_input(std::string_view name) noexcept {
    for (const input_rule& r : inputs) {
        if (r.name == name)
            return &r;
    }
    return nullptr;
}

// The window's initial texts.
inline constexpr input_texts initial_texts{inputs[0].initial, inputs[1].initial, inputs[2].initial,
                                           inputs[3].initial, inputs[4].initial, inputs[5].initial,
                                           inputs[6].initial};

// The result store the sequence writes: axial forces in N, moments in N*mm, step i in entry i.
struct result_store {
    growable_array& axial_forces;
    growable_array& moments;
    std::int32_t& step_count;
};

// Where a run stopped, in the order the stages run; `finished` when every step ran.
enum class stage {
    read_fcu,
    read_B,
    read_H,
    read_as1,
    h0,
    read_As,
    read_Fy,
    read_steps,
    rebar_ratio,
    capacities,
    resize,
    step,
    finished
};

// The stage's name, for messages: "read fcu", "h0", "rebar ratio", "step", "finished", ...
const char* stage_name(stage s) noexcept;

// The input whose text is read at stage `s` ("fcu" at read_fcu, ..., "steps" at read_steps),
// or "" at a stage that reads none: the field to name when a run fails there.
//   input_read_at(stage::read_As) -> "As";  input_read_at(stage::h0) -> ""
std::string_view input_read_at(stage s) noexcept;

// Whether the list was emptied before a run that ended at `s`.
constexpr bool list_emptied_by(stage s) noexcept {
    return s >= stage::resize;
}

// What the sequence hands out while it runs. Every call comes at the moment the window shows
// the result, so that a failure leaves exactly what was shown before it.
class calculation_sink {
  public:
    virtual ~calculation_sink() = default;
    // The reinforcement ratio in %, and its "%0.3f" text (as the ratio box shows it).
    virtual void rebar_ratio(double ratio, std::u16string_view text) = 0;
    // The point list is emptied; the lines that follow replace it.
    virtual void list_emptied() = 0;
    // Before the store is resized to `length` entries, a length the store's rules allow: the
    // place to refuse the memory (throw EOutOfMemory) or to reserve room for `length` lines.
    // Returning false ends the run here, without a failure.
    virtual bool reserve(std::int32_t) { return true; }
    // Step i's point (N in N, M in N*mm) and its line "%0.7e,%0.7e" in kN and kN*m, without a
    // line break; the store's entries i are written after this returns. Returning false ends
    // the run after this step, without a failure.
    virtual bool point(std::int32_t i, const point& p, std::u16string_view line) = 0;
    // What the calculation calls for each step: the line's two numbers, N in kN and M in
    // kN*m as the line shows them, and the separator. By default it writes the line and hands
    // it to point(); a sink that writes the numbers in a form of its own takes them here. The
    // numbers come by reference, read where the calculation stored them: a copy through the
    // x87 registers is stored in a form the reader's loads wait on.
    virtual bool point_values(std::int32_t i, const calc::point& p, const arith::xf& N_kN,
                              const arith::xf& M_kNm, char16_t separator);
};

struct failure {
    std::string class_name;  // "EConvertError", "EZeroDivide", ...
    std::u16string message;  // exactly as the message box shows it, before the final "."
    friend bool operator==(const failure&, const failure&) = default;
};

// The failure of an allocation that could not be had (std::bad_alloc), as every front end
// reports it: EOutOfMemory "Out of memory".
failure out_of_memory_failure();

struct outcome {
    stage stopped = stage::finished;  // the stage that failed or where the sink ended the run
    std::int32_t failed_step = -1;    // the failing step when stopped == stage::step
    std::optional<failure> failed;    // empty when finished or ended by the sink
    bool ended_by_sink = false;       // reserve or point returned false
    // The inputs as read and stored; those after `stopped` are 0.
    section read;
    std::optional<std::int32_t> steps;
    // The quantities of the section, each once formed.
    std::optional<double> h0;           // mm
    std::optional<double> rebar_ratio;  // %
    std::optional<calc::capacities> capacities;
    friend bool operator==(const outcome&, const outcome&) = default;
};

// Reads a value text as the boxes are read: the nearest 80-bit value, stored as a double
// (EConvertError for a text that is not a number, EOverflow beyond the double range).
double read_double(std::u16string_view text, char16_t separator);

// The section's part of step 1: reads fcu, B, H, as1, forms h0, reads As and Fy, in that order,
// into out.read and out.h0, with `at` the stage in progress; throws what fails there. The
// calculation and the load check (calc/loads.h) read a section with it.
void read_section(const input_texts& texts, char16_t separator, outcome& out, stage& at);

// Runs one calculation (see the top of this file). `separator` is the decimal separator of
// every floating-point text read and every number written.
outcome run_calculation(const input_texts& texts, char16_t separator, result_store store,
                        calculation_sink& sink);

// Units of the point list: N -> kN and N*mm -> kN*m, divided at 80 bits from the stored value.
// An infinite or NaN value stays one (it shows as INF or NAN).
//   kilonewtons(243480.0) -> 243.48L;  kilonewton_metres(798816000.0) -> 798.816L
inline arith::xf kilonewtons(double N) noexcept {
    return arith::unchecked_divide(arith::xf(N), arith::xf(1000));
}
inline arith::xf kilonewton_metres(double M) noexcept {
    return arith::unchecked_divide(arith::xf(M), arith::xf(1000000));
}

// Appends the point's line "%0.7e,%0.7e" (kN, kN*m) to `out`, without a line break.
//   append_line(s, {243480, 867714369.9}, u'.') appends "2.434800E+002,8.677144E+002"
void append_line(std::u16string& out, const point& p, char16_t separator);

// UTF-16 units a line takes at most with its line break: two exponent forms of at most 15
// units, the comma and the break ("-9.999999E-4951,-9.999999E-4951" is 31 units).
inline constexpr std::size_t line_units = 32;
// Bytes the store takes a step: one force and one moment.
inline constexpr std::size_t store_bytes_per_step = 2 * sizeof(double);

}  // namespace calc
