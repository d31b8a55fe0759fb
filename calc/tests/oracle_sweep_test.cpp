// The core against the MPFR model on random sections: every h0, ratio, capacity, force and
// moment bit for bit, every skip, and every failure with its class and the step where it
// happened. PMM_SWEEP_SCALE multiplies the number of draws (the slow sweep).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "calc/curve.h"
#include "curve_run.h"
#include "mpfr_oracle.h"

#ifndef PMM_SWEEP_SCALE
#define PMM_SWEEP_SCALE 1
#endif

namespace calc_test {
namespace {

using calc::section;
using rng = std::mt19937_64;

double uniform(rng& g, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(g);
}
int integer(rng& g, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(g);
}

// A value as typed, with the given number of decimals: the double nearest k / 10^decimals.
double typed(rng& g, int lo, int hi, int decimals) {
    const double scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
    return integer(g, static_cast<int>(lo * scale), static_cast<int>(hi * scale)) / scale;
}

section typed_section(rng& g) {
    return {typed(g, 10, 80, 1),  typed(g, 150, 2000, 0), typed(g, 150, 3000, 0),
            typed(g, 15, 100, 1), typed(g, 0, 40000, 0),  typed(g, 200, 600, 0)};
}

section plausible_section(rng& g) {
    return {uniform(g, 5, 100),  uniform(g, 100, 2000), uniform(g, 100, 3000),
            uniform(g, 10, 120), uniform(g, 0, 50000),  uniform(g, 100, 700)};
}

// Either sign, a random significand and a binary exponent in [lo, hi]; one draw in ten a zero
// of either sign. Exponents below -1022 give subnormals.
double magnitude(rng& g, int lo, int hi) {
    const double sign = integer(g, 0, 1) ? -1.0 : 1.0;
    if (integer(g, 0, 9) == 0)
        return sign * 0.0;
    return sign * std::ldexp(uniform(g, 1, 2), integer(g, lo, hi));
}

section moderate_section(rng& g) {
    return {magnitude(g, -60, 60), magnitude(g, -60, 60), magnitude(g, -60, 60),
            magnitude(g, -60, 60), magnitude(g, -60, 60), magnitude(g, -60, 60)};
}

section full_range_section(rng& g) {
    return {magnitude(g, -1074, 1023), magnitude(g, -1074, 1023), magnitude(g, -1074, 1023),
            magnitude(g, -1074, 1023), magnitude(g, -1074, 1023), magnitude(g, -1074, 1023)};
}

struct tally {
    int runs = 0;
    int completed = 0;
    int not_comparable = 0;  // an intermediate left the normal 80-bit range
    int mismatches = 0;
    long large = 0, small = 0, skipped = 0;
    std::map<std::string, int> failures;  // by class
};

std::string describe(const section& s, std::int32_t n) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "fcu %a B %a H %a as1 %a As %a Fy %a n %d", s.fcu, s.B, s.H,
                  s.as1, s.As, s.Fy, n);
    return buf;
}

// n_max 0 runs no step (n = -1): only the quantities formed once, so many more draws fit.
tally sweep(section (*draw)(rng&), int draws, std::uint64_t seed, std::int32_t n_max = 200) {
    rng g(seed);
    tally t;
    for (int k = 0; k < draws; ++k) {
        const section s = draw(g);
        const std::int32_t n = n_max == 0 ? -1 : integer(g, 1, n_max);
        ++t.runs;
        const oracle_run model = run_oracle(s, n);
        if (model.left_extended_range) {
            ++t.not_comparable;
            continue;
        }
        const curve_run got = run_core(s, n);
        if (!(got == model.run)) {
            if (++t.mismatches <= 3) {
                ADD_FAILURE() << describe(s, n) << "\ncore:  " << testing::PrintToString(got)
                              << "\nmodel: " << testing::PrintToString(model.run);
            }
            continue;
        }
        if (got.failed)
            ++t.failures[got.failed->class_name];
        else
            ++t.completed;
        for (std::size_t i = 0; i < got.steps.size(); ++i) {
            if (!got.steps[i])
                ++t.skipped;
            else if (std::isnan(model.xi[i]))
                ++t.large;
            else
                ++t.small;
        }
    }
    return t;
}

void report(const char* name, const tally& t) {
    std::string f;
    for (const auto& [cls, count] : t.failures)
        f += " " + cls + " " + std::to_string(count);
    std::printf(
        "[ sweep    ] %s: %d runs, %d completed, %d not comparable, steps: %ld large, "
        "%ld small, %ld skipped; failures:%s\n",
        name, t.runs, t.completed, t.not_comparable, t.large, t.small, t.skipped, f.c_str());
}

constexpr int scale = PMM_SWEEP_SCALE;

TEST(oracle_sweep, typed_sections_agree_bit_for_bit) {
    const tally t = sweep(typed_section, 500 * scale, 1);
    report("typed", t);
    EXPECT_EQ(t.mismatches, 0);
    EXPECT_EQ(t.not_comparable, 0);
    EXPECT_EQ(t.completed, t.runs);  // plausible sections never fail
    EXPECT_GT(t.large, 0);
    EXPECT_GT(t.small, 0);
}

TEST(oracle_sweep, plausible_sections_agree_bit_for_bit) {
    const tally t = sweep(plausible_section, 500 * scale, 2);
    report("plausible", t);
    EXPECT_EQ(t.mismatches, 0);
    EXPECT_EQ(t.not_comparable, 0);
    EXPECT_EQ(t.completed, t.runs);
    EXPECT_GT(t.large, 0);
    EXPECT_GT(t.small, 0);
}

// h0, rebar_ratio, N_b and N0 are formed once per run: each rounding is met far more often here
// than in the sweeps with steps.
TEST(oracle_sweep, quantities_formed_once_agree_bit_for_bit) {
    const tally typed = sweep(typed_section, 20000 * scale, 5, 0);
    const tally plausible = sweep(plausible_section, 20000 * scale, 6, 0);
    const tally moderate = sweep(moderate_section, 20000 * scale, 7, 0);
    report("formed once, typed", typed);
    report("formed once, plausible", plausible);
    report("formed once, moderate", moderate);
    for (const tally* t : {&typed, &plausible, &moderate}) {
        EXPECT_EQ(t->mismatches, 0);
        EXPECT_EQ(t->not_comparable, 0);
    }
    EXPECT_EQ(typed.completed, typed.runs);
    EXPECT_EQ(plausible.completed, plausible.runs);
}

// Signs, zeros and magnitudes of every kind: skips, both branches and every failure.
TEST(oracle_sweep, moderate_magnitudes_agree_bit_for_bit) {
    tally t = sweep(moderate_section, 1500 * scale, 3);
    report("moderate", t);
    EXPECT_EQ(t.mismatches, 0);
    EXPECT_EQ(t.not_comparable, 0);
    EXPECT_GT(t.completed, 0);
    EXPECT_GT(t.skipped, 0);
    EXPECT_GT(t.large, 0);
    EXPECT_GT(t.small, 0);
    EXPECT_GT(t.failures["EZeroDivide"], 0);
    EXPECT_GT(t.failures["EInvalidOp"], 0);
}

// The whole double range, subnormals included: mostly overflow where a result is stored.
TEST(oracle_sweep, full_range_magnitudes_agree_bit_for_bit) {
    tally t = sweep(full_range_section, 1500 * scale, 4);
    report("full range", t);
    EXPECT_EQ(t.mismatches, 0);
    EXPECT_EQ(t.not_comparable, 0);
    EXPECT_GT(t.completed, 0);
    EXPECT_GT(t.small, 0);
    EXPECT_GT(t.failures["EOverflow"], 0);
    EXPECT_GT(t.failures["EZeroDivide"], 0);
    EXPECT_GT(t.failures["EInvalidOp"], 0);
}

}  // namespace
}  // namespace calc_test
