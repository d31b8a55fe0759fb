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
// be a normal number, whose text is the zero form; and every text is exactly the one built
// from the C library's 18 significant digits ("%.17Le") by cutting them as decimal text.
struct written_value {
    long double value = 0;  // as encoded in the input
    std::u16string exponent7, fixed3, fixed0;
};
std::vector<written_value> write_forms_entry(std::span<const std::uint8_t> data);

// core_fuzz: control byte, then lines (split at U+000A after decoding): the first line is a
// comment, the next seven are the texts of fcu, B, H, as1, As, Fy and the step count n, in the
// order the window reads them (a missing line is an empty text). The window's sequence runs on
// them: the six readings, each stored as a double, h0 right after as1, the integer reading,
// the ratio, the capacities, the two resizes of the result store and steps 0..n. Steps beyond
// 2000 are not run (the outcome says so, and step n is computed on its own); a resize is
// performed only up to 100000 entries, the length rules are checked for every n. Checked on
// every input: the stage and class of a failure and its exact message; the forces of listed
// steps never exceed N0; with N0 >= 0 no step is skipped, with a negative N0 every step before
// n whose force is not stored as N0 itself is (all of them when N0 is a normal double); a
// finished run ends with a step whose force is N0; the point lines have the "%0.7e,%0.7e"
// shape; the resize keeps and fills entries as the store's rules say; and every quantity the
// core forms, and its first failure, are those of the plain formulas of core_reference.h.
enum class core_stage {
    read_fcu,
    read_B,
    read_H,
    read_as1,
    h0,
    read_As,
    read_Fy,
    read_n,
    rebar_ratio,
    capacities,
    resize,
    step,
    finished
};

struct core_outcome {
    core_stage stage = core_stage::read_fcu;  // where it stopped, or finished
    std::string failure;                      // class name; empty when finished
    std::u16string message;
    std::int32_t failed_step = -1;      // when stage == step
    std::optional<std::int32_t> n;      // once read
    std::u16string ratio_text;          // "%0.3f" of the ratio, once formed
    double N0 = 0;                      // once formed
    std::vector<std::u16string> lines;  // the point list
    bool steps_cut = false;             // n > 2000: steps after 2000 not run
};
core_outcome core_entry(std::span<const std::uint8_t> data);

inline constexpr std::int32_t core_step_limit = 2000;
inline constexpr std::int32_t core_resize_limit = 100000;

}  // namespace fuzz
