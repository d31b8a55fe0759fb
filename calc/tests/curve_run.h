// One whole calculation through the program's calculation sequence (calc/calculation.h), from
// the exact decimal texts of the section's doubles, recording every result formed and the
// failure that ended it, with the stage where it happened.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calc/curve.h"

namespace calc_test {

enum class stage { h0, rebar_ratio, capacities, step };

struct failure {
    std::string class_name;  // "EZeroDivide", ...
    std::u16string message;  // arith::Exception::message()
    stage where = stage::h0;
    std::int32_t step = -1;  // the failing step; -1 before the steps
    friend bool operator==(const failure&, const failure&) = default;
};

// Doubles compare by their bits, so -0.0 differs from 0.0.
struct curve_run {
    std::optional<double> h0;
    std::optional<double> rebar_ratio;
    std::optional<calc::capacities> capacities;
    // One entry per step that ran to its end, in step order; nullopt for a skipped step.
    std::vector<std::optional<calc::point>> steps;
    std::optional<failure> failed;
    friend bool operator==(const curve_run&, const curve_run&);
};

// h0 -> rebar_ratio -> capacities -> steps 0..n (none when n < 0), stopping at the first failure.
curve_run run_core(const calc::section& s, std::int32_t n);

bool same_bits(double a, double b);

void PrintTo(const curve_run& r, std::ostream* os);

}  // namespace calc_test
