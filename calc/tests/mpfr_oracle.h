// An independent model of the calculation in MPFR: every operation at a 64-bit significand,
// rounded to nearest, and every named quantity rounded from there to a double, as the core's
// 80-bit arithmetic and its stores do. It shares no arithmetic with the core, only the data types.
//
// MPFR's exponent range is far wider than the 80-bit one; a run in which an intermediate leaves
// the normal 80-bit range (where the processor would overflow, or lose bits to a subnormal) is
// marked and must not be compared.
#pragma once

#include <cstdint>
#include <string>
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

// A load checked in the model: N_load = N_kN 1000, M_load = |M_kNm| 1000000 (each stored), the
// branch test N <= N_b, M_u and the utilisation M_load / M_u (stored). `failure_class` is the
// class of a fault ("" for none), `in_range` whether 0 <= N_load <= N0 (M_u formed).
struct oracle_load {
    double N = 0, M = 0;
    bool in_range = false;
    double M_u = 0;
    double utilisation = 0;  // when M_u > 0
    std::string failure_class;
    bool left_extended_range = false;
};
oracle_load check_load_oracle(const calc::setup& su, double N_kN, double M_kNm);

}  // namespace calc_test
