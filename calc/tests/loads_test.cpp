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
#include "utf/utf.h"

namespace calc_test {
namespace {

using calc::verdict;

// Compares representations, not values: 0.0 and -0.0 differ here although == calls them equal, and
// a NaN matches itself when its bits are the same. The tests use it where two ways of computing a
// number must agree without any tolerance.
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Converts from the N mm of the calculation to kN m before formatting, so the expected texts in
// the tables read in the units a load is entered in.
std::u16string moment_text(double M, char16_t separator = u'.') {
    return text::format_exponent7(calc::kilonewton_metres(M), separator);
}
std::u16string force_text(double N, char16_t separator = u'.') {
    return text::format_exponent7(calc::kilonewtons(N), separator);
}

// The fields are fcu, B, H, as1, As and Fy in that order, stresses in MPa and lengths in mm. The
// expected numbers of several tests belong to this section, so changing one field invalidates
// them.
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
    // For this section N0 = 14.3 x 500 x 600 + 2 x 5024 x 300 N = 7304.4 kN, which is still
    // accepted while 7304.40001 is not. At N = 0 the capacity is 5024 x 300 x (600 - 70) N mm =
    // 798.816 kN m, so M = 100 uses 0.125 of it. A moment of -1200 gives the same result as 1200,
    // and a force of -0 is not tension. The text 1e400 is beyond a double, while 1e306 fits but
    // overflows when kN become N.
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
    // One check serves all rows, so a failed load must leave nothing behind that changes the
    // result of the next one.
    calc::load_check check(initial);
    for (const row& r : rows) {
        // Narrows each char16_t to a char, which keeps the text only because the loads in the
        // table are plain ASCII.
        SCOPED_TRACE(std::string(r.N.begin(), r.N.end()) + " " +
                     std::string(r.M.begin(), r.M.end()));
        const calc::load_result got = check.check({r.N, r.M}, r.separator);
        EXPECT_EQ(got.v, r.v);
        EXPECT_EQ(got.ok(), r.v == verdict::ok);
        // An absent value is compared as an empty text, so a row with "" also asserts that no M_u
        // was given.
        EXPECT_EQ(got.M_u ? moment_text(*got.M_u, r.separator) : u"", r.M_u);
        EXPECT_EQ(got.utilisation ? text::format_fixed3(*got.utilisation, r.separator) : u"",
                  r.utilisation);
        EXPECT_EQ(got.failed ? got.failed->class_name : "", r.failure_class);
    }
    // The first load is step 10 of 30, the second step 9: M_u is the list's moment, bit for bit.
    calc::stepper steps(initial, 30);
    // 7304.4 x 10 / 30 = 2434.8 and 7304.4 x 9 / 30 = 2191.32. With N_b at 2221.863 kN the first
    // lies on the small eccentricity branch and the second on the large one, so both formulas are
    // compared with the stepper.
    EXPECT_TRUE(same_bits(*check.check({u"2434.8", u"1"}, u'.').M_u, steps.step(10)->M));
    EXPECT_TRUE(same_bits(*check.check({u"2191.32", u"1"}, u'.').M_u, steps.step(9)->M));
    EXPECT_EQ(check.check({u"x", u"1"}, u'.').failed->message,
              u"'x' is not a valid floating point value");
}

TEST(load_check, control_points_of_the_initial_section) {
    // N_b = 0.55 x 14.3 x 500 x (600 - 35) N = 2221.8625 kN. The largest moment lies below it, at
    // 14.3 x 500 x 300 N = 2145 kN, where the compression zone is half of H.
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
    // The step count is not part of a section, so text that is no number here must not stop the
    // check from being formed.
    texts.steps = u"not a number";
    calc::load_check check(texts, u'.');
    ASSERT_TRUE(check.section_setup());
    EXPECT_EQ(*check.section_setup(), initial);
    EXPECT_EQ(check.check({u"2434.8", u"1084.936031"}, u'.').v, verdict::ok);

    // These are two letters O, not zeros. The constructor does not throw on them: it keeps the
    // failure, and check() then hands that same failure to a load that is readable itself.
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

// A sink that keeps nothing of a calculation.
struct quiet_sink final : calc::calculation_sink {
    void rebar_ratio(double, std::u16string_view) override {}
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }
};

// A calculation's section is the check's when the run finished; a run that failed anywhere,
// even after the capacities (the step count, B = 0 at the ratio), leaves no section to check
// against: every load carries the run's failure.
TEST(load_check, from_a_calculation) {
    struct row {
        calc::input_texts texts;
        bool section_reads;
    };
    // Three ways for a run to fail: a step count that is no number, a width of 0 that reads well
    // but cannot be computed with, and an empty strength.
    calc::input_texts bad_steps = calc::initial_texts, zero_B = calc::initial_texts,
                      bad_Fy = calc::initial_texts;
    bad_steps.steps = u"x";
    zero_B.B = u"0";
    bad_Fy.Fy = u"";
    for (const row& r : {row{calc::initial_texts, true}, row{bad_steps, false}, row{zero_B, false},
                         row{bad_Fy, false}}) {
        // Arrays and step count are new for each row, so no run starts with results of the one
        // before.
        calc::growable_array forces, moments;
        std::int32_t n = 0;
        quiet_sink sink;
        const calc::outcome run = calc::run_calculation(r.texts, u'.', {forces, moments, n}, sink);
        calc::load_check from_run(run, r.texts, u'.');
        EXPECT_EQ(from_run.section_setup().has_value(), r.section_reads);
        // For the run that finished both sides are empty, so this line also asserts that a good
        // section carries no failure.
        EXPECT_EQ(from_run.section_failure(), run.failed);
        if (r.section_reads) {
            // A section taken from a finished run and one read from the same texts must be equal,
            // or a load's verdict would depend on how the check was built.
            EXPECT_EQ(from_run.section_setup(), calc::load_check(r.texts, u'.').section_setup());
        } else {
            const calc::load_result l = from_run.check({u"2434.8", u"1"}, u'.');
            EXPECT_EQ(l.v, verdict::failed);
            // The load's own texts are readable here, so the flag has to say that the failure is
            // the section's. Without it a message would blame the load.
            EXPECT_TRUE(l.section_failed);
            EXPECT_EQ(l.failed, run.failed);
        }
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
        // ... and a force above N_b would take the small formula, which holds; but M0 cannot
        // be formed, so the section cannot be computed and no load is checked.
        {{0, 500, 600, 35, 5024, 300}, 1000, 1, verdict::failed, "EInvalidOp"},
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
        // With as1 = 400 in H = 600 the bars' couple is 5024 x 300 x (600 - 800) N mm = -301.44 kN
        // m, so even M = 0 exceeds it. A ratio to a capacity that is not positive would mean
        // nothing, so no utilisation is given.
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

// H is drawn first because the range of as1 depends on it; with H at least 100, H / 3 stays above
// the lower bound of 10. The other draws follow in the order written, since a braced list is
// evaluated from left to right, so a fixed seed gives the same sections with a given standard
// library.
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
        // Runs through n itself, so both end forces, 0 and N0, are among the steps. The force is
        // taken from the step's own point rather than computed again, because a difference in its
        // last bit could change M.
        for (std::int32_t i = 0; i <= n; ++i) {
            // Steps without a point are passed over, as there is no moment to compare with.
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
        // Every tenth section gets bars beyond mid-depth, 40 of the 400, because plausible_section
        // stops at H / 3 and would not reach a capacity that is zero or negative through the
        // couple of the bars.
        if (k % 10 == 0)
            s.as1 = uniform(g, s.H / 2, s.H);  // the couple of the bars negative
        const calc::setup su = calc::form_setup(s);
        calc::load_check check(su);
        // The branch test at N_b exactly and at its neighbours.
        calc::moment_capacity m(su);
        // nextafter gives the closest doubles below and above N_b. The force N_b itself belongs to
        // the large eccentricity branch, so a < in place of <= in the tested code would show at
        // the middle value.
        for (const double N :
             {std::nextafter(su.c.N_b, 0.0), su.c.N_b, std::nextafter(su.c.N_b, 1e300)}) {
            const branch b = N <= su.c.N_b ? branch::large : branch::small;
            EXPECT_TRUE(same_bits(m.at(N), oracle_moment(su, N, b))) << k;
        }
        const double N0_kN = su.c.N0 / 1000;
        // Forces go in as kN and are turned back into N by the check, which can round: N_b / 1000
        // need not come back as N_b exactly. The model is therefore given the same kN value, and
        // the test does not assume on which side of a boundary it falls.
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
            // Covers twice N0 times H in either direction: for N0 = 7304.4 kN and H = 600 mm that
            // is up to 8765.28 kN m, so loads beyond the capacity occur as well as loads within
            // it.
            const double M_kNm = uniform(g, -2, 2) * (su.c.N0 / 1000) * (s.H / 1000);
            const oracle_load want = check_load_oracle(su, N_kN, M_kNm);
            // The model gives no usable answer for these loads, so they are left out before they
            // are counted.
            if (want.left_extended_range)
                continue;
            const calc::load_result got = check.check(N_kN, M_kNm);
            SCOPED_TRACE(testing::Message()
                         << std::hexfloat << k << " N " << N_kN << " M " << M_kNm);
            ++compared;
            // Compared even when both are empty, so a failure on one side only stops the test
            // here, before the optional values below are read.
            ASSERT_EQ(got.failed ? got.failed->class_name : "", want.failure_class);
            if (!want.failure_class.empty())
                continue;
            EXPECT_TRUE(same_bits(*got.N, want.N));
            EXPECT_TRUE(same_bits(*got.M, want.M));
            ASSERT_EQ(got.M_u.has_value(), want.in_range);
            if (!want.in_range) {
                // A force out of range has no M_u. Its sign alone tells the two verdicts apart,
                // since whatever is not negative must lie beyond N0.
                EXPECT_EQ(got.v, want.N < 0 ? verdict::tension : verdict::exceeds_N0);
                continue;
            }
            small_branch += want.N > su.c.N_b;
            EXPECT_TRUE(same_bits(*got.M_u, want.M_u));
            if (want.M_u > 0) {
                EXPECT_TRUE(same_bits(got.utilisation.value(), want.utilisation));
                // A moment equal to M_u is still ok; only a larger one exceeds it.
                EXPECT_EQ(got.ok(), want.M <= want.M_u);
            } else {
                ++not_positive;
                EXPECT_FALSE(got.utilisation);
                EXPECT_EQ(got.v, verdict::exceeds_M_u);
            }
        }
    }
    // At most 400 x 10 = 4000 loads can be compared. These minimums keep the test from passing on
    // skipped loads alone, or without having met the small eccentricity branch and capacities that
    // are not positive.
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
        // Each control point must be exactly what the capacity gives at its force, so a separate
        // formula that differs in the last bit would fail.
        EXPECT_TRUE(same_bits(m.at(*cp.N_max), *cp.M_max));
        EXPECT_TRUE(same_bits(m.at(su.c.N_b), cp.M_b.value()));
        EXPECT_TRUE(same_bits(m.at(0), cp.M0.value()));
        EXPECT_TRUE(same_bits(m.at(su.c.N0), cp.M_N0.value()));
        // Starting from minus infinity lets the first force count even when its moment is
        // negative. The strict comparison in the loop then keeps the lowest of several forces with
        // equal moments.
        double sweep_max = -std::numeric_limits<double>::infinity();
        double sweep_N = 0;
        const int points = 20000;
        // Takes 20001 forces, both ends included, N0 / 20000 apart. For N0 = 7304.4 kN that is
        // 0.36522 kN, and the distance allowed between sweep_N and N_max below is two such steps.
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
        // The largest moment may lie at an end or at the branch boundary, so it must be at least
        // as large as the moment at each of these forces.
        EXPECT_GE(*cp.M_max, *cp.M_b);
        EXPECT_GE(*cp.M_max, *cp.M0);
        EXPECT_GE(*cp.M_max, *cp.M_N0);
        // Counts tops strictly between N_b and N0, and the next line those strictly between 0 and
        // N_b. The minimums after the loop make sure that the random sections gave both kinds.
        above_N_b += *cp.N_max > su.c.N_b && *cp.N_max < su.c.N0;
        at_stationary += *cp.N_max > 0 && *cp.N_max < su.c.N_b;
    }
    EXPECT_GT(above_N_b, 10);
    EXPECT_GT(at_stationary, 10);
}

// The governing load is the worst checked one; tension and failed loads are not checked, so
// they are counted but never govern, and they make the whole "not verified" rather than "ok".
TEST(summarize_loads, governing_counts_and_overall) {
    // Sets only the verdict, utilisation and force; the other fields keep their defaults. A row
    // can thus combine values freely without a section that produces them.
    const auto r = [](verdict v, std::optional<double> u, std::optional<double> N = {}) {
        calc::load_result x;
        x.v = v;
        x.utilisation = u;
        x.N = N;
        return x;
    };
    using overall = calc::load_summary::overall;
    struct row {
        const char* what;
        std::vector<calc::load_result> loads;
        std::optional<std::size_t> governing;
        overall verdict;
        std::string counts;
    };
    // The expected index follows a ranking: a load beyond N0 comes before one that exceeds M_u
    // even at utilisation 9, and an exceeded M_u without a utilisation before one with 2. Below
    // that the higher utilisation wins, and of equals the first, so 0.5, 0.9, 0.9 gives index 1.
    // Among loads beyond N0 the largest force wins, 8.6e6 N at index 1.
    const row rows[] = {
        {"none", {}, std::nullopt, overall::ok, ""},
        {"all ok",
         {r(verdict::ok, 0.5), r(verdict::ok, 0.9), r(verdict::ok, 0.9)},
         1,
         overall::ok,
         "3 ok"},
        {"highest utilisation",
         {r(verdict::ok, 0.5), r(verdict::exceeds_M_u, 1.2), r(verdict::exceeds_M_u, 3)},
         2,
         overall::not_ok,
         "1 ok, 2 exceeds M_u"},
        {"exceeds N0 first, tension never",
         {r(verdict::exceeds_M_u, 9), r(verdict::tension, {}), r(verdict::exceeds_N0, {})},
         2,
         overall::not_ok,
         "1 exceeds M_u, 1 exceeds N0, 1 not checked: tension"},
        {"tension only",
         {r(verdict::tension, {})},
         std::nullopt,
         overall::not_verified,
         "1 not checked: tension"},
        {"tension and exceedance",
         {r(verdict::ok, 1), r(verdict::exceeds_M_u, 1.071), r(verdict::ok, 0.2),
          r(verdict::tension, {}), r(verdict::exceeds_N0, {})},
         4,
         overall::not_ok,
         "2 ok, 1 exceeds M_u, 1 exceeds N0, 1 not checked: tension"},
        {"unreadable text beside an ok load",
         {r(verdict::ok, 0.5), r(verdict::failed, {})},
         0,
         overall::not_verified,
         "1 ok, 1 not checked: failed"},
        {"no utilisation (M_u <= 0) above any",
         {r(verdict::exceeds_M_u, 2), r(verdict::exceeds_M_u, {})},
         1,
         overall::not_ok,
         "2 exceeds M_u"},
        {"first of equals",
         {r(verdict::exceeds_N0, {}), r(verdict::exceeds_N0, {})},
         0,
         overall::not_ok,
         "2 exceeds N0"},
        {"beyond N0: the largest N / N0, wherever it stands",
         {r(verdict::exceeds_N0, {}, 7.84e6), r(verdict::exceeds_N0, {}, 8.6e6),
          r(verdict::exceeds_M_u, 4, 5e6), r(verdict::exceeds_N0, {}, 8.0e6)},
         1,
         overall::not_ok,
         "1 exceeds M_u, 3 exceeds N0"},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        const calc::load_summary s = calc::summarize_loads(x.loads);
        EXPECT_EQ(s.governing, x.governing);
        // The two functions must name the same load, since a caller may use either one alone.
        EXPECT_EQ(calc::governing_load(x.loads), x.governing);
        EXPECT_EQ(s.verdict, x.verdict);
        EXPECT_EQ(s.counts_text(), x.counts);
        EXPECT_EQ(s.total, x.loads.size());
    }
    EXPECT_EQ(calc::summarize_loads({r(verdict::tension, {})}).overall_text(), "not verified");
    EXPECT_EQ(calc::summarize_loads({r(verdict::exceeds_N0, {})}).overall_text(), "not ok");
    // An empty list has nothing that fails or was left unchecked, so its text is "ok".
    EXPECT_EQ(calc::summarize_loads({}).overall_text(), "ok");
}

// A section whose calculation cannot be completed gives no verdict: its loads are not ok,
// carry its failure and never govern; the same for the tool's three sections that did.
TEST(load_check, no_verdict_on_a_section_that_cannot_be_computed) {
    struct row {
        calc::input_texts texts;
        const char16_t* N;
        const char16_t* M;
        std::string failure_class;
    };
    calc::input_texts zero_B = calc::initial_texts, zero_fcu = calc::initial_texts,
                      odd = calc::initial_texts;
    zero_B.B = u"0";
    zero_fcu.fcu = u"0";
    // Three signs are reversed at once: fcu and as1 are negative zeros, As and Fy are negative.
    // Each text is a valid number, so the failure comes from the arithmetic and not from reading.
    odd.fcu = u"-0";
    odd.As = u"-6325.1";
    odd.Fy = u"-361.2";
    odd.as1 = u"-0";
    const row rows[] = {
        {zero_B, u"100", u"10", "EZeroDivide"},
        {zero_fcu, u"2000", u"100", "EInvalidOp"},
        {odd, u"881.2", u"365.4", "EInvalidOp"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.failure_class);
        calc::growable_array forces, moments;
        std::int32_t n = 0;
        quiet_sink sink;
        const calc::outcome run = calc::run_calculation(r.texts, u'.', {forces, moments, n}, sink);
        ASSERT_TRUE(run.failed);
        EXPECT_EQ(run.failed->class_name, r.failure_class);
        // Whether from the run or from the texts alone, no load is checked.
        for (calc::load_check check :
             {calc::load_check(run, r.texts, u'.'), calc::load_check(r.texts, u'.')}) {
            const calc::load_result got = check.check({r.N, r.M}, u'.');
            EXPECT_EQ(got.v, verdict::failed);
            EXPECT_TRUE(got.section_failed);
            EXPECT_FALSE(got.M_u);
            EXPECT_FALSE(got.utilisation);
            calc::load_result fine;
            fine.v = verdict::exceeds_M_u;
            fine.utilisation = 1.5;
            // The failed load stands first but is passed over, so the one that exceeds M_u governs
            // with index 1.
            EXPECT_EQ(calc::governing_load({got, fine}), 1u);
        }
    }
}

TEST(problem_text, says_why_in_words) {
    calc::load_check check(calc::initial_texts, u'.');
    // The lambda runs at once and returns the initial texts with B = 0. They read well, but the
    // section cannot be computed, so this check holds a failure before it sees a load.
    calc::load_check broken(
        [] {
            calc::input_texts t = calc::initial_texts;
            t.B = u"0";
            return t;
        }(),
        u'.');
    // 5000 digits form a readable number that is too large, so this text reaches the message for
    // overflow, and it is long enough to be shortened there.
    const std::u16string long_text(5000, u'1');
    struct row {
        calc::load_check* check;
        std::u16string N, M;
        std::u16string want;
    };
    // A quoted text is cut after 200 characters and followed by an ellipsis and its full length;
    // the 250 letters x keep their closing quote after that count. Blanks around a number are kept
    // as typed. In the last row the load's own unreadable N is named although its section has
    // failed too.
    const row rows[] = {
        {&check, u"abc", u"1", u"N: 'abc' is not a number"},
        {&check, u"1", u"1e99999", u"M: 1e99999 is too large"},
        {&check, u"1e400", u"1", u"N: 1e400 is too large"},
        {&check, u" -1.5e-9999 ", u"1", u"N:  -1.5e-9999  is too small"},
        {&check, u"1", u"1,5", u"M: '1,5' is not a number"},
        {&check, long_text, u"1",
         u"N: " + std::u16string(200, u'1') + u"\u2026 (5000 characters) is too large"},
        {&check, std::u16string(250, u'x'), u"1",
         u"N: '" + std::u16string(200, u'x') + u"\u2026 (250 characters)' is not a number"},
        {&check, u"-0.001", u"0", u"not checked: tension"},
        {&check, u"2434.8", u"1084.936031", u"ok"},
        {&check, u"7304.5", u"0", u"exceeds N0"},
        {&broken, u"1", u"1",
         u"not checked: the section cannot be computed (EZeroDivide: Floating point division by "
         u"zero.)"},
        {&broken, u"x", u"1", u"N: 'x' is not a number"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(utf::to_utf8(r.want));
        EXPECT_EQ(calc::problem_text(r.check->check({r.N, r.M}, u'.')), r.want);
    }
}

// Warnings change no value; the default section has none.
TEST(warnings, sections_outside_the_methods_reach) {
    struct row {
        calc::section s;
        std::vector<std::string> codes;
    };
    // Both sides of the limits appear: as1 = 300 in H = 600 lies exactly at mid-depth and already
    // warns, while Fy = 300.1 is still near enough to 300. As = 4100 warns where 5024 does not
    // because 300 x 300 is less than a third of the area of 500 x 600.
    const row rows[] = {
        {{14.3, 500, 600, 35, 5024, 300}, {}},
        {{14.3, 500, 600, 35, 200000, 300}, {"rebar_ratio"}},
        {{14.3, 500, 600, 35, 200, 300}, {"rebar_ratio"}},
        {{14.3, 500, 300, 160, 5024, 300}, {"as1_beyond_mid_depth"}},
        {{14.3, 300, 300, 35, 4100, 300}, {"rebar_ratio"}},
        {{14.3, 500, 600, 300, 5024, 300}, {"as1_beyond_mid_depth"}},
        {{14.3, 500, 600, 35, 5024, 360}, {"xi_b"}},
        {{14.3, 500, 600, 35, 5024, 435}, {"xi_b"}},
        {{14.3, 500, 600, 35, 5024, 270}, {"xi_b"}},
        {{14.3, 500, 600, 35, 5024, 300.1}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.s.Fy);
        std::vector<std::string> codes;
        for (const calc::warning& w : calc::section_warnings(calc::form_setup(r.s), u'.'))
            codes.push_back(w.code);
        // Compares the whole list, so an additional warning fails the row just as a lacking one
        // does.
        EXPECT_EQ(codes, r.codes);
    }
    const std::vector<calc::warning> fy360 =
        calc::section_warnings(calc::form_setup({14.3, 500, 600, 35, 5024, 360}), u',');
    ASSERT_EQ(fy360.size(), 1u);
    // 0.55 / 0.5176 = 1.0625 gives the 6,25 %, whereas the displayed 0,518 would give about 6,18
    // %, so the percentage is not taken from the rounded value. The separator u',' applies to
    // every number in the text.
    EXPECT_EQ(fy360[0].text,
              "xi_b = 0,55 belongs to Fy = 300 MPa; at Fy = 360 MPa it is 0,518, so N_b is "
              "overstated by 6,25 %.");
    EXPECT_EQ(
        calc::section_warnings(calc::form_setup({14.3, 500, 600, 35, 5024, 270}), u'.')[0].text,
        "xi_b = 0.55 belongs to Fy = 300 MPa; at Fy = 270 MPa it is 0.568, so N_b is "
        "understated by 3.125 %.");
}

TEST(warnings, loads_whose_compression_bars_have_not_yielded) {
    const calc::setup su = calc::form_setup({14.3, 500, 600, 35, 5024, 300});
    calc::load_check check(su);
    struct row {
        double N_kN;
        bool warned;
    };
    // 2 as1 = 70 mm is x at N = 70 x 14.3 x 500 N = 500.5 kN.
    for (const row& r : {row{0, true}, row{243.48, true}, row{500.4, true}, row{500.5, false},
                         row{2434.8, false}, row{-10, false}, row{8000, false}}) {
        SCOPED_TRACE(r.N_kN);
        EXPECT_EQ(calc::load_warning(su, check.check(r.N_kN, 1), "load 1", u'.').has_value(),
                  r.warned);
    }
    // x = 243480 / (14.3 x 500) = 34.053 mm, less than half of the 70 mm needed.
    EXPECT_EQ(calc::load_warning(su, check.check(243.48, 1), "load 1", u'.')->text,
              "load 1: the compression zone x = 34.053 mm is less than 2 as1 = 70 mm: the "
              "compression bars have not yielded, so M_u is overstated.");
}

}  // namespace
}  // namespace calc_test
