// The calculation core: the default section's curve, every failure it can meet and where it
// stops, and the boundaries of its branch and skip tests. Expected moments are exact bits; the
// MPFR model (mpfr_oracle.h) gives the same bits for every run here.
#include "calc/curve.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "calc/growable_array.h"
#include "curve_run.h"
#include "mpfr_oracle.h"

namespace calc_test {
namespace {

using calc::section;

// The section the window starts with: fcu 14.3, B 500, H 600, as1 35, As 5024, Fy 300.
constexpr section default_section{14.3, 500, 600, 35, 5024, 300};

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

calc::setup setup_of(const section& s) {
    calc::setup su{s, calc::form_h0(s.H, s.as1), {}};
    su.c = calc::form_capacities(s, su.h0);
    return su;
}

TEST(default_section, forms_depth_ratio_and_capacities) {
    const curve_run r = run_core(default_section, 30);
    ASSERT_FALSE(r.failed);
    EXPECT_TRUE(same_bits(*r.h0, 565.0));
    EXPECT_TRUE(same_bits(*r.rebar_ratio, 3.3493333333333335));
    EXPECT_EQ(fixed(*r.rebar_ratio, 3), "3.349");
    // 14.3 and 0.55 are not exact in base 2: one unit in the last place above 2221862.5.
    EXPECT_TRUE(same_bits(r.capacities->N_b, std::nextafter(2221862.5, INFINITY)));
    EXPECT_TRUE(same_bits(r.capacities->N0, 7304400.0));
}

TEST(default_section, steps_of_n0_over_30_change_branch_between_9_and_10) {
    const calc::setup su = setup_of(default_section);
    const curve_run r = run_core(default_section, 30);
    ASSERT_FALSE(r.failed);
    ASSERT_EQ(r.steps.size(), 31u);
    for (int i = 0; i <= 30; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(r.steps[std::size_t(i)].has_value()) << "skipped";
        EXPECT_TRUE(same_bits(r.steps[std::size_t(i)]->N, i * 243480.0))
            << r.steps[std::size_t(i)]->N;
        // The branch shows in the bits: the two formulas differ at every one of these forces.
        const branch expected = i <= 9 ? branch::large : branch::small;
        const branch other = i <= 9 ? branch::small : branch::large;
        EXPECT_TRUE(same_bits(r.steps[std::size_t(i)]->M,
                              oracle_moment(su, r.steps[std::size_t(i)]->N, expected)));
        EXPECT_FALSE(same_bits(r.steps[std::size_t(i)]->M,
                               oracle_moment(su, r.steps[std::size_t(i)]->N, other)));
    }
    EXPECT_EQ(r, run_oracle(default_section, 30).run);
}

TEST(default_section, moments_and_relative_depths) {
    struct row {
        int i;
        double M;           // exact bits, from the MPFR model
        const char* cents;  // M to the cent
        int xi_decimals;    // 0: a large-eccentricity step, no xi
        const char* xi;
    };
    const row rows[] = {
        {0, 0x1.7ce7b8p+29, "798816000.00", 0, ""},
        {1, 0x1.9dc22a0f377f2p+29, "867714369.90", 0, ""},
        {9, 0x1.0b20c368479bcp+30, "1120415962.07", 0, ""},
        {10, 0x1.02ab3d7cd7675p+30, "1084936031.21", 8, "0.57114878"},
        {20, 0x1.22b7ff2e3c3c9p+29, "609681381.78", 8, "0.81297108"},
        {28, 0x1.fcca97ac5102ap+26, "133376606.69", 4, "1.0064"},
        {29, 0x1.02c2607573abdp+26, "67832193.84", 4, "1.0306"},
        {30, 0x1.d15a830d79c65p+19, "953044.10", 8, "1.05479339"},
        {30, 0x1.d15a830d79c65p+19, "953044.10", 4, "1.0548"},
    };
    const curve_run r = run_core(default_section, 30);
    const oracle_run model = run_oracle(default_section, 30);
    ASSERT_EQ(r.steps.size(), 31u);
    ASSERT_EQ(model.xi.size(), 31u);
    for (const row& c : rows) {
        SCOPED_TRACE(c.i);
        const double M = r.steps[std::size_t(c.i)]->M;
        EXPECT_TRUE(same_bits(M, c.M)) << std::hexfloat << M;
        EXPECT_EQ(fixed(M, 2), c.cents);
        if (c.xi_decimals == 0)
            EXPECT_TRUE(std::isnan(model.xi[std::size_t(c.i)]));
        else
            EXPECT_EQ(fixed(model.xi[std::size_t(c.i)], c.xi_decimals), c.xi);
    }
}

// Where each failure stops the calculation, and what it formed before.
TEST(failures, stop_where_they_happen_with_the_results_before_them) {
    struct row {
        const char* what;
        section s;
        std::int32_t n;
        const char* class_name;
        const char16_t* message;
        stage where;
        std::int32_t step;  // the failing step, -1 before the steps
        std::size_t steps_done;
    };
    const char16_t* zero_divide = u"Floating point division by zero";
    const char16_t* invalid_op = u"Invalid floating point operation";
    const char16_t* overflow = u"Floating point overflow";
    const double max = DBL_MAX;
    const row rows[] = {
        {"B = 0, As != 0",
         {14.3, 0, 600, 35, 5024, 300},
         30,
         "EZeroDivide",
         zero_divide,
         stage::rebar_ratio,
         -1,
         0},
        {"H = 0, As != 0",
         {14.3, 500, 0, 35, 5024, 300},
         30,
         "EZeroDivide",
         zero_divide,
         stage::rebar_ratio,
         -1,
         0},
        {"B = -0, As != 0",
         {14.3, -0.0, 600, 35, 5024, 300},
         30,
         "EZeroDivide",
         zero_divide,
         stage::rebar_ratio,
         -1,
         0},
        {"B = 0, As = 0",
         {14.3, 0, 600, 35, 0, 300},
         30,
         "EInvalidOp",
         invalid_op,
         stage::rebar_ratio,
         -1,
         0},
        {"B = 0, As = -0",
         {14.3, 0, 600, 35, -0.0, 300},
         30,
         "EInvalidOp",
         invalid_op,
         stage::rebar_ratio,
         -1,
         0},
        {"n = 0: 0 / 0 in the force of step 0", default_section, 0, "EInvalidOp", invalid_op,
         stage::step, 0, 0},
        {"fcu = 0, zero force at step 0",
         {0, 500, 600, 35, 5024, 300},
         30,
         "EInvalidOp",
         invalid_op,
         stage::step,
         0,
         0},
        // N0 < 0 skips steps 0..29; step 30 has the force N0 != 0, below N_b = 0.
        {"fcu = 0, non-zero force at the first large step",
         {0, 500, 600, 35, 5024, -300},
         30,
         "EZeroDivide",
         zero_divide,
         stage::step,
         30,
         30},
        // N_b = 0, so step 0 is large and succeeds; step 1 is small with D = 0.
        {"D = 0: h0 = 0 and As = 0",
         {14.3, 500, 35, 35, 0, 300},
         30,
         "EZeroDivide",
         zero_divide,
         stage::step,
         1,
         1},
        // D = 1 * 1 * 4 * 0.25 + (-1) * 1 = 0; forces 0.3 i, N_b 2.2: steps 0..7 large.
        {"D = 0 by cancellation",
         {1, 1, 5, 1, 1, -1},
         10,
         "EZeroDivide",
         zero_divide,
         stage::step,
         8,
         8},
        {"h0 = H - as1 beyond a double",
         {14.3, 500, max, -max, 5024, 300},
         30,
         "EOverflow",
         overflow,
         stage::h0,
         -1,
         0},
        {"rebar_ratio beyond a double",
         {14.3, 1e-10, 1, 0, 1e300, 300},
         30,
         "EOverflow",
         overflow,
         stage::rebar_ratio,
         -1,
         0},
        {"N_b beyond a double",
         {1e300, 1e10, 600, 35, 5024, 300},
         30,
         "EOverflow",
         overflow,
         stage::capacities,
         -1,
         0},
        {"N0 beyond a double, N_b within",
         {14.3, 500, 600, 35, 1e300, 1e10},
         30,
         "EOverflow",
         overflow,
         stage::capacities,
         -1,
         0},
        {"N0 beyond a double through the concrete only",
         {1e300, 1e10, 1, 1, 0, 0},
         30,
         "EOverflow",
         overflow,
         stage::capacities,
         -1,
         0},
        {"a moment at step 0 beyond a double",
         {14.3, 500, 600, 35, 1e300, 1e6},
         30,
         "EOverflow",
         overflow,
         stage::step,
         0,
         0},
        // M = N (H - N) / 2 with N = 0.4 H exceeds DBL_MAX; at N = 0.3 H it does not.
        {"a later moment beyond a double",
         {1, 1, 4e154, 0, 0, 0},
         10,
         "EOverflow",
         overflow,
         stage::step,
         4,
         4},
        // h0 = 2^-52 makes D tiny, so xi_slope = 0.25 / D exceeds DBL_MAX at the first small step.
        {"xi_slope beyond a double",
         {1e-150, 1e-150, 1, 1 - 0x1p-52, 0, 0},
         1,
         "EOverflow",
         overflow,
         stage::step,
         1,
         1},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const curve_run r = run_core(c.s, c.n);
        ASSERT_TRUE(r.failed.has_value());
        EXPECT_EQ(r.failed->class_name, c.class_name);
        EXPECT_TRUE(r.failed->message == c.message) << r.failed->class_name;
        EXPECT_EQ(r.failed->where, c.where);
        EXPECT_EQ(r.failed->step, c.step);
        EXPECT_EQ(r.steps.size(), c.steps_done);
        // Everything formed before the failure, bit for bit.
        const oracle_run model = run_oracle(c.s, c.n);
        ASSERT_FALSE(model.left_extended_range);
        EXPECT_EQ(r, model.run);
    }
}

TEST(failures, leave_the_skipped_and_finished_steps_of_a_run_as_they_were) {
    // fcu = 0 with N0 < 0: every step before the last is skipped, the last fails.
    const curve_run r = run_core({0, 500, 600, 35, 5024, -300}, 30);
    ASSERT_EQ(r.steps.size(), 30u);
    for (const auto& p : r.steps)
        EXPECT_FALSE(p.has_value());
    // h0 = 0 and As = 0: the one step before the failure is at zero force and moment.
    const curve_run d = run_core({14.3, 500, 35, 35, 0, 300}, 30);
    ASSERT_EQ(d.steps.size(), 1u);
    EXPECT_EQ(d.steps[0], (calc::point{0, 0}));
}

TEST(edge_cases, n_1_gives_zero_force_with_the_bars_couple_and_then_n0) {
    const curve_run r = run_core(default_section, 1);
    ASSERT_FALSE(r.failed);
    ASSERT_EQ(r.steps.size(), 2u);
    // Fy * As * (h0 - as1) = 300 * 5024 * 530.
    EXPECT_TRUE(same_bits(r.steps[0]->N, 0.0));
    EXPECT_TRUE(same_bits(r.steps[0]->M, 798816000.0));
    // The same point as the last of 30 steps.
    EXPECT_TRUE(same_bits(r.steps[1]->N, 7304400.0));
    EXPECT_TRUE(same_bits(r.steps[1]->M, 0x1.d15a830d79c65p+19));
}

// A force equal to N_b is of large eccentricity; above it, of small.
TEST(edge_cases, force_equal_to_n_b_uses_the_large_formula) {
    enum class n_b { as_formed, equal, just_below, just_above };
    struct row {
        const char* what;
        section s;
        std::int32_t n;
        std::int32_t i;
        n_b setting;
        branch expected;
    };
    // fcu 10, B 200, h0 280: N_b = 308000 exactly; N0 = 600000 + 2 * 1110 * 250 = 1155000, and
    // step 4 of 15 has the force 308000. There the small formula's moment is one unit higher.
    const section balanced{10, 200, 300, 20, 1110, 250};
    const row rows[] = {
        {"inputs whose step force is N_b", balanced, 15, 4, n_b::as_formed, branch::large},
        {"the same inputs, next step", balanced, 15, 5, n_b::as_formed, branch::small},
        {"default step 10, N_b set to its force", default_section, 30, 10, n_b::equal,
         branch::large},
        {"default step 10, N_b just below its force", default_section, 30, 10, n_b::just_below,
         branch::small},
        {"default step 9, N_b set to its force", default_section, 30, 9, n_b::equal, branch::large},
        {"default step 9, N_b just below its force", default_section, 30, 9, n_b::just_below,
         branch::small},
        {"default step 10, N_b just above its force", default_section, 30, 10, n_b::just_above,
         branch::large},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        calc::setup su = setup_of(c.s);
        const double N = calc::compute_step(su, c.i, c.n).value().N;
        switch (c.setting) {
            case n_b::as_formed:
                if (c.expected == branch::large) {
                    ASSERT_TRUE(same_bits(N, su.c.N_b)) << N;
                }
                break;
            case n_b::equal:
                su.c.N_b = N;
                break;
            case n_b::just_below:
                su.c.N_b = std::nextafter(N, -INFINITY);
                break;
            case n_b::just_above:
                su.c.N_b = std::nextafter(N, INFINITY);
                break;
        }
        const auto p = calc::compute_step(su, c.i, c.n);
        ASSERT_TRUE(p.has_value());
        EXPECT_TRUE(same_bits(p->N, N));
        const branch other = c.expected == branch::large ? branch::small : branch::large;
        EXPECT_TRUE(same_bits(p->M, oracle_moment(su, N, c.expected))) << std::hexfloat << p->M;
        EXPECT_FALSE(same_bits(p->M, oracle_moment(su, N, other))) << "the case cannot tell";
    }
}

// The skip test is strict: the last step, whose force is N0 itself, always runs; with a negative
// N0 of ordinary size every earlier force lies above N0 and is skipped. (A subnormal N0 can store
// an earlier force as N0 itself; the random sweeps compare such runs with the model.)
TEST(edge_cases, force_equal_to_n0_runs_and_a_negative_n0_skips_all_steps_before_it) {
    struct row {
        const char* what;
        section s;
        std::int32_t n;
        std::size_t first_listed;  // steps before it are skipped
    };
    const row rows[] = {
        {"default", default_section, 30, 0},
        {"n = 1", default_section, 1, 0},
        {"negative fcu", {-14.3, 500, 600, 35, 5024, 300}, 30, 30},
        {"negative fcu, n = 1", {-14.3, 500, 600, 35, 5024, 300}, 1, 1},
        {"negative bars", {14.3, 500, 600, 35, -10000, 300}, 200, 200},
        {"negative width", {14.3, -500, 600, 35, 5024, 300}, 7, 7},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const curve_run r = run_core(c.s, c.n);
        ASSERT_FALSE(r.failed);
        ASSERT_EQ(r.steps.size(), static_cast<std::size_t>(c.n) + 1);
        for (std::size_t i = 0; i < r.steps.size(); ++i)
            EXPECT_EQ(r.steps[i].has_value(), i >= c.first_listed) << "step " << i;
        ASSERT_TRUE(r.steps.back().has_value());
        EXPECT_TRUE(same_bits(r.steps.back()->N, r.capacities->N0));
        EXPECT_EQ(r, run_oracle(c.s, c.n).run);
    }
    // A step count far beyond any list: the last force is still exactly N0, the one before below.
    const calc::setup su = setup_of(default_section);
    const std::int32_t n = calc::growable_array::max_length - 1;
    EXPECT_TRUE(same_bits(calc::compute_step(su, n, n).value().N, su.c.N0));
    EXPECT_LT(calc::compute_step(su, n - 1, n).value().N, su.c.N0);
}

// No bars or no steel strength: the steel terms vanish and nothing fails.
TEST(edge_cases, without_steel_n0_is_the_concrete_alone) {
    struct row {
        const char* what;
        section s;
        double ratio;
    };
    const row rows[] = {
        {"As = 0", {14.3, 500, 600, 35, 0, 300}, 0.0},
        {"Fy = 0", {14.3, 500, 600, 35, 5024, 0}, 3.3493333333333335},
        {"As = 0 and Fy = 0", {14.3, 500, 600, 35, 0, 0}, 0.0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const curve_run r = run_core(c.s, 30);
        ASSERT_FALSE(r.failed);
        EXPECT_TRUE(same_bits(*r.rebar_ratio, c.ratio));
        EXPECT_TRUE(same_bits(r.capacities->N0, 4290000.0));  // 14.3 * 500 * 600
        ASSERT_EQ(r.steps.size(), 31u);
        EXPECT_TRUE(same_bits(r.steps[0]->M, 0.0));
        EXPECT_EQ(r, run_oracle(c.s, 30).run);
    }
}

// Signed zeros keep their sign through the formulas; subnormal inputs are ordinary numbers at
// 80 bits and tiny results become subnormal or zero without a failure.
TEST(edge_cases, negative_zero_and_subnormal_inputs_run_through) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct row {
        const char* what;
        section s;
        double ratio;
    };
    const row rows[] = {
        {"As = -0", {14.3, 500, 600, 35, -0.0, 300}, -0.0},
        {"Fy = -0", {14.3, 500, 600, 35, 5024, -0.0}, 3.3493333333333335},
        {"as1 = -0", {14.3, 500, 600, -0.0, 5024, 300}, 3.3493333333333335},
        {"fcu smallest subnormal", {tiny, 500, 600, 35, 5024, 300}, 3.3493333333333335},
        {"fcu subnormal", {1e-310, 500, 600, 35, 5024, 300}, 3.3493333333333335},
        {"As smallest subnormal: ratio underflows to 0", {14.3, 500, 600, 35, tiny, 300}, 0.0},
        {"Fy subnormal", {14.3, 500, 600, 35, 5024, 1e-310}, 3.3493333333333335},
        {"as1 subnormal", {14.3, 500, 600, 1e-315, 5024, 300}, 3.3493333333333335},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const curve_run r = run_core(c.s, 30);
        ASSERT_FALSE(r.failed) << r.failed->class_name;
        EXPECT_TRUE(same_bits(*r.rebar_ratio, c.ratio)) << *r.rebar_ratio;
        EXPECT_EQ(r.steps.size(), 31u);
        const oracle_run model = run_oracle(c.s, 30);
        ASSERT_FALSE(model.left_extended_range);
        EXPECT_EQ(r, model.run);
    }
}

}  // namespace
}  // namespace calc_test
