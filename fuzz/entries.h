// The bodies of the fuzz targets. Each takes the raw input bytes, runs the program's code on
// them, checks the rules that hold for every input and throws fuzz::violation when one breaks.
// Failures of the program's own hierarchy (arith::Exception) are outcomes, not violations, as
// long as they are of the documented class with the documented message at a stage where they
// can happen; any other exception escapes as it is.
//
// The fuzz executables call them from LLVMFuzzerTestOneInput; fuzz_regression_tests replays
// the seed corpora and the saved findings through them and checks the returned outcomes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calc/calculation.h"

namespace fuzz {

// read_float_fuzz: control byte and text (harness.h). The reading is checked against an
// independent reading of the grammar whose value comes from the C library's correctly rounded
// strtold: accepted with the same bits, or refused with EConvertError quoting the whole text.
// The floating-point rounding mode and exception masks must be as before the call.
struct read_float_outcome {
    bool accepted = false;
    long double value = 0;   // when accepted
    std::u16string message;  // when refused
};
read_float_outcome read_float_entry(std::span<const std::uint8_t> data);

// read_int_fuzz: control byte (its separator is ignored) and text, checked against an
// independent reading of the integer grammar.
struct read_int_outcome {
    bool accepted = false;
    std::int32_t value = 0;
    std::u16string message;
};
read_int_outcome read_int_entry(std::span<const std::uint8_t> data);

// write_forms_fuzz: control byte (separator), then ten bytes per 80-bit value, any pattern.
// Every value is written with "%0.7e", "%0.3f" and "%0.0F" as it is (an invalid encoding gives
// NAN or the form of zero, never a crash) and as its valid encoding (canonical()). For a finite
// valid value: each text has its form's shape and reads back close to the value; the "E" forms
// of "%0.3f" and "%0.0F" appear exactly from 999999999999999999.5 on; the "%0.7e" text reads
// back to a value whose "%0.7e" text is the same, except where the value read is too small to
// be a normal number, whose text is the zero form; and every text is exactly the one cut from
// the C library's 18 significant digits (reference/decimal_forms.h).
struct written_value {
    long double value = 0;  // as encoded in the input
    std::u16string exponent7, fixed3, fixed0;
};
std::vector<written_value> write_forms_entry(std::span<const std::uint8_t> data);

// core_fuzz: control byte, then lines (split at U+000A after decoding): the first line is a
// comment, the next seven are the texts of fcu, B, H, as1, As, Fy and the step count n, in the
// order the window reads them (a missing line is an empty text). The calculation sequence
// (calc/calculation.h) runs on them with a sink that refuses a store of more than 100000
// entries and ends the run after step 2000; steps 0..2000 of a refused store are run
// directly, and step n of a long run on its own. Checked on every input: the stage and class
// of a failure and its exact message; the values read, the step count stored and the
// quantities formed, as far as the run got; the order of the sink's calls; the forces of
// listed steps never exceed N0; with N0 >= 0 no step is skipped, with a negative N0 every step
// before n whose force is not stored as N0 itself is (all of them when N0 is a normal double);
// a finished run ends with a step whose force is N0; the point lines have the "%0.7e,%0.7e"
// shape and are the two exponent forms joined; the ratio text is cut from the C library's
// digits; the length rules for every n; the resize keeps and fills entries as the store's
// rules say and the steps write theirs; and every quantity the core forms, and its first
// failure, are those of the plain formulas of core_reference.h.
struct core_outcome {
    calc::stage stage = calc::stage::read_fcu;  // where it stopped; finished when cut
    std::string failure;                        // class name; empty when finished
    std::u16string message;
    std::int32_t failed_step = -1;      // when stage == step
    std::u16string ratio_text;          // "%0.3f" of the ratio, once formed
    std::vector<std::u16string> lines;  // the point list, up to step 2000
    bool steps_cut = false;             // n > 2000: steps after 2000 not run
};
core_outcome core_entry(std::span<const std::uint8_t> data);

inline constexpr std::int32_t core_step_limit = 2000;
inline constexpr std::int32_t core_resize_limit = 100000;

}  // namespace fuzz
