// An independent model of the calculation in MPFR: every operation at a 64-bit significand,
// rounded to nearest, and every named quantity rounded from there to a double, as the core's
// 80-bit arithmetic and its stores do. It shares no arithmetic with the core, only the data types.
//
// MPFR's exponent range is far wider than the 80-bit one; a run in which an intermediate leaves
// the normal 80-bit range (where the processor would overflow, or lose bits to a subnormal) is
// marked and must not be compared.
#pragma once

#include <cstdint>
#include <vector>

#include "calc/curve.h"
#include "curve_run.h"

namespace calc_test {

struct oracle_run {
    curve_run run;
    // Per step that ran to its end: xi of a small-eccentricity step (rounded to a double, for
    // display only); NaN for a large-eccentricity or skipped step.
    std::vector<double> xi;
    bool left_extended_range = false;
};

oracle_run run_oracle(const calc::section& s, std::int32_t n);

enum class branch { large, small };

// The moment of one branch's formula at the stored force N, whatever the branch test would say.
// Assumes no failure.
double oracle_moment(const calc::setup& su, double N, branch b);

}  // namespace calc_test
