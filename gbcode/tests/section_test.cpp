// The section and its closed curve: the header's examples, the hand method's moments bit for
// bit where the two methods coincide, the curve's shape, and bad sections.
#include "gbcode/section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "calc/curve.h"
#include "gbcode/input_error.h"

namespace {

using gbcode::branch;
using gbcode::capacity;
using gbcode::section_input;
using gbcode::side;

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Leaves as2, As2 and ea unset, so form_section makes the top face equal to the bottom one and
// works out e_a itself. With no grades named, the factors are those of C50 and lower. Lengths are
// in mm and strengths in MPa, which makes forces N and moments N*mm.
section_input typed(double B, double H, double as, double As, double fc, double fy) {
    section_input in;
    in.B = B;
    in.H = H;
    in.as1 = as;
    in.As = As;
    in.materials.fc = fc;
    in.materials.fy = fy;
    return in;
}

TEST(section, header_examples) {
    const capacity c(gbcode::form_section(typed(300, 500, 35, 694, 11.9, 300)));
    const gbcode::state s = *c.at(960000, side::positive);
    EXPECT_EQ(s.branch, branch::compression_small);
    EXPECT_EQ(fixed(*s.x, 1), "264.5");
    EXPECT_EQ(fixed(s.sigma_s, 1), "277.4");
    EXPECT_EQ(fixed(s.M / 1e6, 2), "197.34");

    const capacity c2(gbcode::form_section(typed(300, 400, 35, 1210, 11.9, 300)));
    const gbcode::state s2 = *c2.at(305000, side::positive);
    EXPECT_EQ(s2.branch, branch::compression_large);
    EXPECT_EQ(fixed(*s2.x, 1), "85.4");
    EXPECT_EQ(fixed(s2.M / 1e6, 2), "167.76");
}

TEST(section, e_a_is_the_larger_of_20_and_h_over_30_unless_given) {
    EXPECT_EQ(gbcode::form_section(typed(300, 500, 35, 694, 11.9, 300)).ea, 20);
    EXPECT_EQ(gbcode::form_section(typed(300, 900, 35, 694, 11.9, 300)).ea, 30);
    EXPECT_EQ(gbcode::form_section(typed(300, 1000, 35, 694, 11.9, 300)).ea, 1000.0 / 30);
    // A given zero must survive as zero. If it were treated as unset, this section would get 900 /
    // 30 = 30 mm.
    section_input in = typed(300, 900, 35, 694, 11.9, 300);
    in.ea = 0;
    EXPECT_EQ(gbcode::form_section(in).ea, 0);
}

// For equal faces, fy' = fy = 300, Es = 200000, C50 or lower (fc typed), 0 <= N <= N_b and
// x >= 2 as': the hand method's M_u(N), bit for bit.
TEST(section, equals_the_hand_method_where_the_two_coincide) {
    // The fixed seed makes a failing k repeatable with the same standard library. Adding or
    // reordering a draw changes all the sections after it.
    std::mt19937_64 gen(20261218);
    // The ranges keep the sections valid: as1 + as2 is at most 160 mm and H at least 200 mm.
    std::uniform_real_distribution<double> B(150, 1200), H(200, 1500), cover(20, 80),
        ratio(0.001, 0.03), fc(7.2, 23.1), unit(0, 1);
    int compared = 0;
    for (int k = 0; k < 2000; ++k) {
        const double h = H(gen), b = B(gen), as = cover(gen);
        // The drawn ratio is for both faces together, and each face gets half of it.
        const double As = ratio(gen) * b * h / 2, f = fc(gen);
        SCOPED_TRACE(k);
        const capacity code(gbcode::form_section(typed(b, h, as, As, f, 300)));
        calc::moment_capacity hand(calc::form_setup({f, b, h, as, As, 300}));
        const double N_b = hand.section_setup().c.N_b;
        // The limit must match to the bit as well, because N is drawn from it and has to stay on
        // the same side of it in both methods.
        ASSERT_EQ(code.N_b(side::positive), N_b);
        // N lies from 0 to N_b, so neither tension nor the small-eccentricity compression branch
        // can come up.
        const double N = std::floor(unit(gen) * N_b);
        const gbcode::state s = *code.at(N, side::positive);
        if (s.branch != branch::compression_large)
            continue;  // x < 2 as'
        ++compared;
        const double expected = hand.at(N);
        EXPECT_EQ(s.M, expected) << N;
        // at() gives the moment as a magnitude for the side asked for. With equal faces the
        // negative side therefore returns the same positive number.
        EXPECT_EQ(code.at(N, side::negative)->M, expected) << N;
    }
    // Guards against the skip above quietly emptying the test: more than half of the 2000 sections
    // must really be compared.
    EXPECT_GT(compared, 1000);
}

TEST(section, curve_is_closed_and_each_side_runs_from_tension_to_compression) {
    section_input in = typed(400, 600, 40, 3000, 0, 0);
    // Replaces the whole struct, which also clears the zeros passed to typed() for fc and fy. Left
    // in place, they would count as typed values and be refused.
    in.materials = {"C60", "HRB500", {}, {}, {}, {}};
    // Unequal steel and covers make the two sides differ, so a mix-up between them shows in the
    // moments.
    in.As2 = 400;
    in.as2 = 35;
    const capacity c(gbcode::form_section(in));
    const gbcode::curve curve = gbcode::closed_curve(c, 200);
    const std::size_t n = curve.size();
    // 200 steps give at least 201 points a side. The count is only a lower bound, since the branch
    // boundaries are points of the curve too.
    ASSERT_GE(n, 2u * 201);
    ASSERT_EQ(curve.M.size(), n);
    ASSERT_EQ(curve.branch.size(), n);
    EXPECT_EQ(curve.N.front(), c.N_min());
    EXPECT_EQ(curve.branch.front(), branch::tension_small);
    EXPECT_EQ(curve.N.back(), curve.N.front());
    EXPECT_EQ(curve.M.back(), curve.M.front());
    EXPECT_EQ(curve.branch.back(), curve.branch.front());
    // N rises along the positive side to its top and falls along the negative side; the
    // moments are signed by side.
    const std::size_t top = curve.positive_count - 1;
    EXPECT_EQ(curve.N[top], c.N_top(side::positive));
    EXPECT_EQ(curve.N[top + 1], c.N_top(side::negative));
    EXPECT_EQ(curve.side(top), side::positive);
    EXPECT_EQ(curve.side(top + 1), side::negative);
    for (std::size_t i = 1; i < n; ++i) {
        SCOPED_TRACE(i);
        // The pair top, top + 1 is left out of the order check: that is where the curve passes
        // from one side to the other.
        if (i <= top) {
            EXPECT_GT(curve.N[i], curve.N[i - 1]);
        } else if (i > top + 1) {
            EXPECT_LT(curve.N[i], curve.N[i - 1]);
        }
        // The last point is skipped because it repeats the first, as already checked above.
        if (i + 1 < n) {
            const double expected = curve.side(i) == side::positive
                                        ? c.at(curve.N[i], side::positive)->M
                                        : -c.at(curve.N[i], side::negative)->M;
            EXPECT_EQ(curve.M[i], expected);
            EXPECT_EQ(curve.branch[i], c.at(curve.N[i], curve.side(i))->branch);
        }
    }
    // Every branch boundary is a point of the curve, on both sides, and all the branches of this
    // section show.
    for (side sd : {side::positive, side::negative}) {
        // The match on N is exact, so a boundary has to be stored as its own double and not as the
        // nearest step. The point at a boundary belongs to the branch below it.
        for (const gbcode::boundary& b : c.boundaries(sd)) {
            bool found = false;
            for (std::size_t i = 0; i < n; ++i)
                found = found ||
                        (curve.side(i) == sd && curve.N[i] == b.N && curve.branch[i] == b.below);
            EXPECT_TRUE(found) << b.N;
        }
    }
    for (branch b : {branch::tension_small, branch::tension_large, branch::below_2as,
                     branch::compression_large, branch::compression_small}) {
        EXPECT_NE(std::find(curve.branch.begin(), curve.branch.end(), b), curve.branch.end())
            << gbcode::branch_key(b);
    }
    // The pure tension point: the bars' forces about mid-depth, fy (As (H/2 - as1) - As2 (H/2
    // - as2)) = 435 (3000 * 260 - 400 * 265) N*mm.
    EXPECT_NEAR(curve.M.front(), 435.0 * (3000 * 260 - 400 * 265), 1e-6);
    // Both faces yield in tension: -435 * 3400 = -1479000 N.
    EXPECT_EQ(c.N_min(), -435.0 * (3000 + 400));
}

// xi_cy is 2 beta1 - xi_b = 1.6 - 0.5176. Without the cap at -fy' the linear stress would be 360
// (1.111 - 0.8) / (0.5176 - 0.8), about -397 MPa, and N_top would come out too high.
TEST(section, top_of_the_curve_has_the_block_over_the_whole_depth) {
    // 300 x 400, as 40, C30 HRB400: h / h0 = 1.111 is past xi_cy = 0.8 + 0.2824 = 1.0824, so
    // the far face is at -fy' at the top: N_top = 14.3 * 300 * 400 + 360 * 2 * 1017.
    section_input in = typed(300, 400, 40, 1017, 0, 0);
    in.materials = {"C30", "HRB400", {}, {}, {}, {}};
    const capacity c(gbcode::form_section(in));
    EXPECT_EQ(c.N_top(side::positive), 14.3 * 300 * 400 + 360.0 * 2 * 1017);
    const gbcode::state top = *c.at(c.N_top(side::positive), side::positive);
    EXPECT_EQ(*top.x, 400);
    EXPECT_EQ(top.sigma_s, -360);
    // With equal faces and the block over the full depth, all forces balance about mid-depth. The
    // tolerance is for rounding only.
    EXPECT_NEAR(top.M, 0, 1e-6);
    // The curve includes both of its end forces, and one double beyond either end at() returns
    // nothing. Dereferencing its result is therefore valid only from N_min to N_top.
    EXPECT_FALSE(c.at(std::nextafter(c.N_top(side::positive), INFINITY), side::positive));
    EXPECT_FALSE(c.at(std::nextafter(c.N_min(), -INFINITY), side::positive));
}

TEST(section, bad_sections_are_errors_naming_the_field) {
    struct row {
        section_input in;
        const char* field;
        const char16_t* message;
    };
    // Starts from a valid section and spoils one field, so the reported field can only come from
    // that change.
    const auto with = [](auto change) {
        section_input in = typed(300, 500, 35, 694, 11.9, 300);
        change(in);
        return in;
    };
    const row rows[] = {
        {with([](section_input& s) { s.B = 0; }), "B", u"B: must be above zero (0)"},
        {with([](section_input& s) { s.H = NAN; }), "H", u"H: must be a finite number (nan)"},
        {with([](section_input& s) { s.As = -1; }), "As", u"As: must not be negative (-1)"},
        {with([](section_input& s) { s.As2 = -694; }), "As2", u"As2: must not be negative (-694)"},
        {with([](section_input& s) { s.as1 = -5; }), "as1", u"as1: must not be negative (-5)"},
        {with([](section_input& s) { s.as2 = 465; }), "as2",
         u"as2: as1 + as2 must be less than H (35 + 465 >= 500)"},
        {with([](section_input& s) { s.ea = -1; }), "ea", u"ea: must not be negative (-1)"},
        {with([](section_input& s) { s.materials.concrete = "C90"; }), "concrete", nullptr},
    };
    // The as2 row sits right on the limit: 35 + 465 equals H, and equality is already refused
    // because no depth would be left between the faces.
    for (const row& r : rows) {
        SCOPED_TRACE(r.field);
        try {
            gbcode::form_section(r.in);
            ADD_FAILURE() << "no error";
        } catch (const gbcode::input_error& e) {
            EXPECT_EQ(e.field(), r.field);
            if (r.message) {
                EXPECT_EQ(e.message(), r.message);
            }
        }
    }
    const capacity c(gbcode::form_section(typed(300, 500, 35, 694, 11.9, 300)));
    // The section is valid here, so the error comes from the step count alone.
    try {
        gbcode::closed_curve(c, 0);
        ADD_FAILURE() << "no error";
    } catch (const gbcode::input_error& e) {
        EXPECT_EQ(e.field(), "steps");
        EXPECT_EQ(e.message(), u"steps: must be at least 1 (0)");
    }
}

}  // namespace
