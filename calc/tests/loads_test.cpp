// The load check: the worked examples, the identity with the steps' moments, the MPFR model on
// random sections and loads, and the control points against a dense sweep of the curve.
#include "calc/loads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/curve.h"
#include "mpfr_oracle.h"
#include "text/number_forms.h"

namespace calc_test {
namespace {

using calc::verdict;

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::u16string moment_text(double M, char16_t separator = u'.') {
    return text::format_exponent7(calc::kilonewton_metres(M), separator);
}
std::u16string force_text(double N, char16_t separator = u'.') {
    return text::format_exponent7(calc::kilonewtons(N), separator);
}

const calc::setup initial = calc::form_setup({14.3, 500, 600, 35, 5024, 300});

TEST(load_check, worked_examples) {
    struct row {
        std::u16string N, M;
        char16_t separator;
        verdict v;
        std::u16string M_u;          // "" for none
        std::u16string utilisation;  // "" for none
        std::string failure_class;   // "" for none
    };
    const row rows[] = {
        {u"2434.8", u"1084.936031", u'.', verdict::ok, u"1.084936E+003", u"1.000", ""},
        {u"2191.32", u"1200", u'.', verdict::exceeds_M_u, u"1.120416E+003", u"1.071", ""},
        {u"2191.32", u"-1200", u'.', verdict::exceeds_M_u, u"1.120416E+003", u"1.071", ""},
        {u"2191,32", u"1200", u',', verdict::exceeds_M_u, u"1,120416E+003", u"1,071", ""},
        {u"0", u"0", u'.', verdict::ok, u"7.988160E+002", u"0.000", ""},
        {u"7304.4", u"0.5", u'.', verdict::ok, u"9.530441E-001", u"0.525", ""},
        {u"7304.4", u"1", u'.', verdict::exceeds_M_u, u"9.530441E-001", u"1.049", ""},
        {u"7304.40001", u"0", u'.', verdict::exceeds_N0, u"", u"", ""},
        {u"-0.001", u"0", u'.', verdict::tension, u"", u"", ""},
        {u"-0", u"100", u'.', verdict::ok, u"7.988160E+002", u"0.125", ""},
        {u"", u"1", u'.', verdict::failed, u"", u"", "EConvertError"},
        {u"1", u"1.5", u',', verdict::failed, u"", u"", "EConvertError"},
        {u"1", u"1e400", u'.', verdict::failed, u"", u"", "EOverflow"},
        {u"1e306", u"1", u'.', verdict::failed, u"", u"", "EOverflow"},
    };
    calc::load_check check(initial);
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.N.begin(), r.N.end()) + " " +
                     std::string(r.M.begin(), r.M.end()));
        const calc::load_result got = check.check({r.N, r.M}, r.separator);
        EXPECT_EQ(got.v, r.v);
        EXPECT_EQ(got.ok(), r.v == verdict::ok);
        EXPECT_EQ(got.M_u ? moment_text(*got.M_u, r.separator) : u"", r.M_u);
        EXPECT_EQ(got.utilisation ? text::format_fixed3(*got.utilisation, r.separator) : u"",
                  r.utilisation);
        EXPECT_EQ(got.failed ? got.failed->class_name : "", r.failure_class);
    }
    // The first load is step 10 of 30, the second step 9: M_u is the list's moment, bit for bit.
    calc::stepper steps(initial, 30);
    EXPECT_TRUE(same_bits(*check.check({u"2434.8", u"1"}, u'.').M_u, steps.step(10)->M));
    EXPECT_TRUE(same_bits(*check.check({u"2191.32", u"1"}, u'.').M_u, steps.step(9)->M));
    EXPECT_EQ(check.check({u"x", u"1"}, u'.').failed->message,
              u"'x' is not a valid floating point value");
}

TEST(load_check, control_points_of_the_initial_section) {
    const calc::control_points cp = calc::find_control_points(initial);
    EXPECT_EQ(force_text(cp.N_b), u"2.221863E+003");
    EXPECT_EQ(moment_text(cp.M_b.value()), u"1.120153E+003");
    EXPECT_EQ(moment_text(cp.M0.value()), u"7.988160E+002");
    EXPECT_EQ(force_text(cp.N_max.value()), u"2.145000E+003");
    EXPECT_EQ(moment_text(cp.M_max.value()), u"1.120566E+003");
    EXPECT_EQ(force_text(cp.N0), u"7.304400E+003");
    EXPECT_EQ(moment_text(cp.M_N0.value()), u"9.530441E-001");
}

TEST(load_check, the_section_is_read_from_its_six_texts_only) {
    calc::input_texts texts = calc::initial_texts;
    texts.steps = u"not a number";
    calc::load_check check(texts, u'.');
    ASSERT_TRUE(check.section_setup());
    EXPECT_EQ(*check.section_setup(), initial);
    EXPECT_EQ(check.check({u"2434.8", u"1084.936031"}, u'.').v, verdict::ok);

    texts.Fy = u"3OO";
    calc::load_check broken(texts, u'.');
    EXPECT_FALSE(broken.section_setup());
    const calc::load_result r = broken.check({u"2434.8", u"1"}, u'.');
    EXPECT_EQ(r.v, verdict::failed);
    EXPECT_EQ(r.failed, broken.section_failure());
    EXPECT_EQ(r.failed->message, u"'3OO' is not a valid floating point value");
    // A load's own text fails first.
    EXPECT_EQ(broken.check({u"?", u"1"}, u'.').failed->message,
              u"'?' is not a valid floating point value");
}

// A calculation's section is the check's: the same setup whether the run got as far as the
// capacities or stopped before them (then the check reads the texts itself).
TEST(load_check, from_a_calculation) {
    struct row {
        calc::input_texts texts;
        bool section_reads;
    };
    calc::input_texts bad_steps = calc::initial_texts, zero_B = calc::initial_texts,
                      bad_Fy = calc::initial_texts;
    bad_steps.steps = u"x";
    zero_B.B = u"0";
    bad_Fy.Fy = u"";
    for (const row& r : {row{calc::initial_texts, true}, row{bad_steps, true}, row{zero_B, true},
                         row{bad_Fy, false}}) {
        calc::growable_array forces, moments;
        std::int32_t n = 0;
        struct quiet final : calc::calculation_sink {
            void rebar_ratio(double, std::u16string_view) override {}
            void list_emptied() override {}
            bool point(std::int32_t, const calc::point&, std::u16string_view) override {
                return true;
            }
        } sink;
        const calc::outcome run = calc::run_calculation(r.texts, u'.', {forces, moments, n}, sink);
        calc::load_check from_run(run, r.texts, u'.');
        calc::load_check from_texts(r.texts, u'.');
        EXPECT_EQ(from_run.section_setup(), from_texts.section_setup());
        EXPECT_EQ(from_run.section_setup().has_value(), r.section_reads);
        EXPECT_EQ(from_run.section_failure(), from_texts.section_failure());
    }
}

// Sections where the check meets a failure or a capacity that is not positive.
TEST(load_check, degenerate_sections) {
    struct row {
        calc::section s;
        double N_kN, M_kNm;
        verdict v;
        std::string failure_class;
    };
    const row rows[] = {
        // fcu = 0: N_b = 0, so N = 0 is large eccentricity with a zero divisor (0 / 0).
        {{0, 500, 600, 35, 5024, 300}, 0, 1, verdict::failed, "EInvalidOp"},
        // ... and a force above N_b takes the small formula, which holds.
        {{0, 500, 600, 35, 5024, 300}, 1000, 1, verdict::ok, ""},
        // No bars and no concrete strength: N_b = N0 = 0, and N = 0 is 0 / 0 again.
        {{0, 500, 600, 35, 0, 300}, 0, 0, verdict::failed, "EInvalidOp"},
        // as1 beyond mid-depth: the bars' couple is negative, M_u(0) < 0.
        {{14.3, 500, 600, 400, 5024, 300}, 0, 0, verdict::exceeds_M_u, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.N_kN);
        calc::load_check check(calc::form_setup(r.s));
        const calc::load_result got = check.check(r.N_kN, r.M_kNm);
        EXPECT_EQ(got.v, r.v);
        EXPECT_EQ(got.failed ? got.failed->class_name : "", r.failure_class);
        if (r.v == verdict::exceeds_M_u && r.failure_class.empty()) {
            EXPECT_LE(got.M_u.value(), 0);
            EXPECT_FALSE(got.utilisation);
        }
    }
}

using rng = std::mt19937_64;

double uniform(rng& g, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(g);
}

calc::section plausible_section(rng& g) {
    // as1 up to a third of H, so that some sections take their largest moment above N_b.
    const double H = uniform(g, 100, 3000);
    return {uniform(g, 5, 100),    uniform(g, 100, 2000), H,
            uniform(g, 10, H / 3), uniform(g, 0, 50000),  uniform(g, 100, 700)};
}

TEST(load_check, moment_capacity_at_each_step_is_the_steps_moment) {
    rng g(19);
    for (int k = 0; k < 200; ++k) {
        const calc::setup su = calc::form_setup(plausible_section(g));
        const std::int32_t n = std::uniform_int_distribution<std::int32_t>(1, 400)(g);
        calc::stepper steps(su, n);
        calc::moment_capacity m(su);
        for (std::int32_t i = 0; i <= n; ++i) {
            if (const auto p = steps.step(i)) {
                ASSERT_TRUE(same_bits(m.at(p->N), p->M)) << k << " " << i;
            }
        }
    }
}

// Loads around what matters: the branch boundary, 0, N0 and beyond, negative forces, random
// forces and moments; every verdict, M_u and utilisation against the model, bit for bit.
TEST(load_check, agrees_with_the_model) {
    rng g(2019);
    int compared = 0, small_branch = 0, not_positive = 0;
    for (int k = 0; k < 400; ++k) {
        calc::section s = plausible_section(g);
        if (k % 10 == 0)
            s.as1 = uniform(g, s.H / 2, s.H);  // the couple of the bars negative
        const calc::setup su = calc::form_setup(s);
        calc::load_check check(su);
        // The branch test at N_b exactly and at its neighbours.
        calc::moment_capacity m(su);
        for (const double N :
             {std::nextafter(su.c.N_b, 0.0), su.c.N_b, std::nextafter(su.c.N_b, 1e300)}) {
            const branch b = N <= su.c.N_b ? branch::large : branch::small;
            EXPECT_TRUE(same_bits(m.at(N), oracle_moment(su, N, b))) << k;
        }
        const double N0_kN = su.c.N0 / 1000;
        const double forces[] = {su.c.N_b / 1000,
                                 std::nextafter(su.c.N_b / 1000, 0.0),
                                 std::nextafter(su.c.N_b / 1000, 1e300),
                                 0.0,
                                 N0_kN,
                                 std::nextafter(N0_kN, 1e300),
                                 -uniform(g, 0, N0_kN),
                                 uniform(g, 0, N0_kN),
                                 uniform(g, 0, N0_kN),
                                 uniform(g, 0, N0_kN * 1.2)};
        for (const double N_kN : forces) {
            const double M_kNm = uniform(g, -2, 2) * (su.c.N0 / 1000) * (s.H / 1000);
            const oracle_load want = check_load_oracle(su, N_kN, M_kNm);
            if (want.left_extended_range)
                continue;
            const calc::load_result got = check.check(N_kN, M_kNm);
            SCOPED_TRACE(testing::Message()
                         << std::hexfloat << k << " N " << N_kN << " M " << M_kNm);
            ++compared;
            ASSERT_EQ(got.failed ? got.failed->class_name : "", want.failure_class);
            if (!want.failure_class.empty())
                continue;
            EXPECT_TRUE(same_bits(*got.N, want.N));
            EXPECT_TRUE(same_bits(*got.M, want.M));
            ASSERT_EQ(got.M_u.has_value(), want.in_range);
            if (!want.in_range) {
                EXPECT_EQ(got.v, want.N < 0 ? verdict::tension : verdict::exceeds_N0);
                continue;
            }
            small_branch += want.N > su.c.N_b;
            EXPECT_TRUE(same_bits(*got.M_u, want.M_u));
            if (want.M_u > 0) {
                EXPECT_TRUE(same_bits(got.utilisation.value(), want.utilisation));
                EXPECT_EQ(got.ok(), want.M <= want.M_u);
            } else {
                ++not_positive;
                EXPECT_FALSE(got.utilisation);
                EXPECT_EQ(got.v, verdict::exceeds_M_u);
            }
        }
    }
    EXPECT_GT(compared, 3000);
    EXPECT_GT(small_branch, 500);
    EXPECT_GT(not_positive, 10);
}

TEST(control_points, the_largest_moment_against_a_dense_sweep) {
    rng g(1919);
    int above_N_b = 0, at_stationary = 0;
    for (int k = 0; k < 300; ++k) {
        const calc::setup su = calc::form_setup(plausible_section(g));
        const calc::control_points cp = calc::find_control_points(su);
        ASSERT_TRUE(cp.N_max && cp.M_max);
        calc::moment_capacity m(su);
        EXPECT_TRUE(same_bits(m.at(*cp.N_max), *cp.M_max));
        EXPECT_TRUE(same_bits(m.at(su.c.N_b), cp.M_b.value()));
        EXPECT_TRUE(same_bits(m.at(0), cp.M0.value()));
        EXPECT_TRUE(same_bits(m.at(su.c.N0), cp.M_N0.value()));
        double sweep_max = -std::numeric_limits<double>::infinity();
        double sweep_N = 0;
        const int points = 20000;
        for (int i = 0; i <= points; ++i) {
            const double N = su.c.N0 * i / points;
            if (const double M = m.at(N); M > sweep_max) {
                sweep_max = M;
                sweep_N = N;
            }
        }
        // No force of the sweep carries more, beyond rounding; the sweep's best force is next
        // to N_max, or on a top so flat that its moment is N_max's.
        EXPECT_LE(sweep_max, *cp.M_max * (1 + 1e-12)) << k;
        EXPECT_TRUE(std::fabs(sweep_N - *cp.N_max) <= 2 * su.c.N0 / points ||
                    sweep_max >= *cp.M_max * (1 - 1e-12))
            << k;
        EXPECT_GE(*cp.M_max, *cp.M_b);
        EXPECT_GE(*cp.M_max, *cp.M0);
        EXPECT_GE(*cp.M_max, *cp.M_N0);
        above_N_b += *cp.N_max > su.c.N_b && *cp.N_max < su.c.N0;
        at_stationary += *cp.N_max > 0 && *cp.N_max < su.c.N_b;
    }
    EXPECT_GT(above_N_b, 10);
    EXPECT_GT(at_stationary, 10);
}

TEST(governing_load, the_worst_load) {
    const auto r = [](verdict v, std::optional<double> u) {
        calc::load_result x;
        x.v = v;
        x.utilisation = u;
        return x;
    };
    struct row {
        std::vector<calc::load_result> loads;
        std::optional<std::size_t> want;
    };
    const row rows[] = {
        {{}, std::nullopt},
        {{r(verdict::ok, 0.5), r(verdict::ok, 0.9), r(verdict::ok, 0.9)}, 1},
        {{r(verdict::ok, 0.5), r(verdict::exceeds_M_u, 1.2), r(verdict::exceeds_M_u, 3)}, 2},
        {{r(verdict::exceeds_M_u, 9), r(verdict::tension, {}), r(verdict::exceeds_N0, {})}, 1},
        {{r(verdict::ok, 0.5), r(verdict::failed, {})}, 1},
        {{r(verdict::exceeds_M_u, {}), r(verdict::exceeds_M_u, 2)}, 0},
    };
    for (const row& x : rows)
        EXPECT_EQ(calc::governing_load(x.loads), x.want);
}

}  // namespace
}  // namespace calc_test
