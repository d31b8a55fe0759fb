// A second, plain rendition of the calculation, for core_fuzz to compare the core with.
//
// Every formula is written out once more in long double (80-bit, 64-bit significand, rounding
// to nearest), in the order of evaluation, each named quantity rounded to a double when it is
// formed; the first fault is remembered with its class:
//   x / 0 with x != 0 -> EZeroDivide; 0 / 0, 0 * inf, a NaN -> EInvalidOp;
//   an infinite result, or a magnitude that rounds beyond the largest double when it is
//   stored -> EOverflow.
// It shares no code with calc/ or arith/extended.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

struct reference_inputs {
    double fcu = 0, B = 0, H = 0, as1 = 0, As = 0, Fy = 0;
    std::int32_t n = 0;
};

enum class reference_stage { h0, rebar_ratio, capacities, step, finished };

struct reference_step {
    bool skipped = false;
    double N = 0;
    double M = 0;
};

struct reference_run {
    reference_stage stage = reference_stage::h0;  // where the first fault happened, or finished
    std::string fault;                            // its class; empty when finished
    std::int32_t fault_step = -1;
    double h0 = 0, rebar_ratio = 0, N_b = 0, N0 = 0;
    std::vector<reference_step> steps;  // the steps that ran to their end
};

// h0 -> rebar_ratio -> N_b, N0 -> steps 0..min(n, last_step) (none when n < 0).
reference_run run_reference(const reference_inputs& in, std::int32_t last_step);

}  // namespace fuzz
