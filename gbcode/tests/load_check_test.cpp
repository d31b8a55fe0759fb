// The check of a load: the published worked examples to their printed precision, cases of the
// other branches worked by hand from the code's formulas, the second-order rules, and bad loads.
#include "gbcode/load_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "gbcode/input_error.h"

namespace {

using gbcode::branch;
using gbcode::capacity;
using gbcode::load;
using gbcode::section_input;
using gbcode::side;
using gbcode::verdict;

std::string fixed(std::optional<double> v, int decimals) {
    if (!v)
        return "none";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, *v);
    return buf;
}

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

section_input graded(double B, double H, double as, double As, const char* concrete,
                     const char* steel) {
    section_input in = typed(B, H, as, As, 0, 0);
    in.materials = {concrete, steel, {}, {}, {}, {}};
    return in;
}

// Each row: a section, a load, and the figures as printed (kN, kN*m, mm, MPa), "" for a figure
// the row does not check.
struct example {
    const char* name;
    section_input section;
    load ld;
    const char *e0, *ei, *Cm, *eta_ns, *M_design, *x, *sigma_s, *M_u, *utilisation;
    branch br;
    verdict v;
};

void expect_example(const example& ex) {
    SCOPED_TRACE(ex.name);
    const capacity c(gbcode::form_section(ex.section));
    const gbcode::load_result r = gbcode::check_load(c, ex.ld);
    const auto check = [](const char* expected, std::optional<double> value, const char* what) {
        if (*expected == '\0')
            return;
        const char* dot = std::strchr(expected, '.');
        const int decimals = dot ? int(std::strlen(dot + 1)) : 0;
        EXPECT_EQ(fixed(value, decimals), expected) << what;
    };
    const auto kNm = [](std::optional<double> v) {
        return v ? std::optional<double>(*v / 1e6) : std::nullopt;
    };
    check(ex.e0, r.e0, "e0");
    check(ex.ei, r.ei, "e_i");
    check(ex.Cm, r.Cm, "Cm");
    check(ex.eta_ns, r.eta_ns, "eta_ns");
    check(ex.M_design, r.M_design / 1e6, "M_design");
    check(ex.x, r.at ? r.at->x : std::nullopt, "x");
    check(ex.sigma_s, r.at ? std::optional<double>(r.at->sigma_s) : std::nullopt, "sigma_s");
    check(ex.M_u, kNm(r.M_u()), "M_u");
    check(ex.utilisation, r.utilisation, "utilisation");
    ASSERT_TRUE(r.at);
    EXPECT_EQ(r.at->branch, ex.br);
    EXPECT_EQ(r.verdict, ex.v) << gbcode::verdict_name(r.verdict);
}

TEST(load_check, published_worked_examples) {
    section_input no_ea = typed(300, 400, 35, 1210, 11.9, 300);
    no_ea.ea = 0;
    const example examples[] = {
        // 300 x 500, as = as' = 35, fc 11.9, fy 300, As = As' = 694; N 960 kN, M 172.8 kN*m,
        // e_a 20 mm and eta 1.03 as the example states them.
        {"300x500 small eccentricity",
         typed(300, 500, 35, 694, 11.9, 300),
         {960, 172.8, {}, {}, 1.03},
         "180",
         "200",
         "",
         "1.03",
         "197.76",
         "",
         "",
         "197.34",
         "1.002",
         branch::compression_small,
         verdict::exceeds_M_u},
        // 300 x 400, as = as' = 35, fc 11.9, fy 300, As = As' = 1210; N 305 kN with
        // eta e_i = 550 mm, stated as M = 305 * 0.55 kN*m with e_a 0.
        {"300x400 large eccentricity",
         no_ea,
         {305, 167.75, {}, {}, {}},
         "550.0",
         "550.0",
         "",
         "",
         "167.75",
         "85.4",
         "300",
         "",
         "1.000",
         branch::compression_large,
         verdict::ok},
    };
    for (const example& ex : examples)
        expect_example(ex);
}

TEST(load_check, published_second_order_example) {
    // 300 x 400, as = as' = 40, C30, HRB400, N 396 kN, M2 218 kN*m, M1 = 0.92 M2, lc 2400 mm:
    // Cm 0.976, eta_ns 1.017, Cm eta_ns = 0.993 taken as 1.0, e_i 570.5 mm. The bars play
    // no part in these figures.
    const capacity c(gbcode::form_section(graded(300, 400, 40, 1520, "C30", "HRB400")));
    const gbcode::load_result r = gbcode::check_load(c, {396, 218, 0.92 * 218, 2400, {}});
    EXPECT_TRUE(r.second_order);
    EXPECT_EQ(fixed(r.Cm, 3), "0.976");
    EXPECT_EQ(fixed(r.eta_ns, 3), "1.017");
    EXPECT_EQ(r.M, r.M2);  // Cm eta_ns below 1 is taken as 1
    EXPECT_EQ(r.ea, 20);
    EXPECT_EQ(fixed(r.ei, 1), "570.5");
}

TEST(load_check, other_branches_worked_by_hand) {
    section_input tension = graded(300, 450, 40, 1256, "C30", "HRB400");
    section_input unequal = graded(300, 500, 40, 2281, "C30", "HRB400");
    unequal.As2 = 402;
    const example examples[] = {
        // Between the faces: N e' <= fy As (h0' - as), M_u = 360 * 1256 * 370 - 600000 * 185.
        {"tension, small eccentricity",
         tension,
         {-600, 50, {}, {}, {}},
         "83.33",
         "83.33",
         "",
         "",
         "50.00",
         "none",
         "360",
         "56.2992",
         "0.888",
         branch::tension_small,
         verdict::ok},
        // Outside the faces with x = (-100000 + 360 * 2281 - 360 * 402) / (14.3 * 300)
        // = 134.37 mm >= 2 as'.
        {"tension, large eccentricity",
         unequal,
         {-100, 300, {}, {}, {}},
         "",
         "",
         "",
         "",
         "300.00",
         "134.37",
         "360",
         "308.22",
         "0.973",
         branch::tension_large,
         verdict::ok},
    };
    for (const example& ex : examples)
        expect_example(ex);
}

TEST(load_check, reverse_failure_of_unequal_faces_above_fc_b_h) {
    // 400 x 400, as = as' = 40, C30, HRB400, As 402 (bottom), As' 1520 (top); N 2500 kN >
    // fc b h = 2288 kN, M 20 kN*m: e' = 200 - 40 - (8 - 20) = 172 mm,
    // N e' / (2288000 * 160 + 360 * 402 * 320) = 1.043 while M_design 70 <= M_u 143.31.
    section_input in = graded(400, 400, 40, 402, "C30", "HRB400");
    in.As2 = 1520;
    const capacity c(gbcode::form_section(in));
    const gbcode::load_result r = gbcode::check_load(c, {2500, 20, {}, {}, {}});
    EXPECT_EQ(r.at->branch, branch::compression_small);
    EXPECT_EQ(fixed(r.at->x, 1), "330.8");
    EXPECT_EQ(fixed(r.at->sigma_s, 1), "-151.4");
    EXPECT_EQ(fixed(r.M_u().value() / 1e6, 2), "143.31");
    EXPECT_EQ(fixed(r.M_design / 1e6, 2), "70.00");
    EXPECT_EQ(fixed(r.utilisation, 3), "0.488");
    EXPECT_EQ(fixed(r.reverse_ratio, 3), "1.043");
    EXPECT_EQ(r.verdict, verdict::reverse_failure);
    // Equal faces are not checked for it.
    const capacity equal(gbcode::form_section(graded(400, 400, 40, 1520, "C30", "HRB400")));
    EXPECT_FALSE(gbcode::check_load(equal, {2500, 20, {}, {}, {}}).reverse_ratio);
}

TEST(load_check, negative_moment_swaps_the_faces) {
    section_input in = graded(300, 500, 40, 2281, "C30", "HRB400");
    in.As2 = 402;
    const capacity c(gbcode::form_section(in));
    const gbcode::load_result pos = gbcode::check_load(c, {500, 100, {}, {}, {}});
    const gbcode::load_result neg = gbcode::check_load(c, {500, -100, {}, {}, {}});
    EXPECT_EQ(pos.side, side::positive);
    EXPECT_EQ(neg.side, side::negative);
    EXPECT_EQ(neg.M_design, -pos.M_design);  // e_a takes M's sign
    EXPECT_EQ(neg.M_u(), c.at(500000, side::negative)->M);
    EXPECT_GT(*pos.M_u(), *neg.M_u());  // the big face in tension carries more
    // With equal faces the sides mirror each other.
    const capacity sym(gbcode::form_section(graded(300, 500, 40, 1256, "C30", "HRB400")));
    EXPECT_EQ(gbcode::check_load(sym, {500, -100, {}, {}, {}}).utilisation,
              gbcode::check_load(sym, {500, 100, {}, {}, {}}).utilisation);
}

TEST(load_check, load_without_moment_takes_the_worse_side_of_unequal_faces) {
    // The small top face carries less under a negative moment: e_a then acts that way.
    section_input in = graded(300, 500, 40, 2281, "C30", "HRB400");
    in.As2 = 402;
    const capacity c(gbcode::form_section(in));
    const gbcode::load_result r = gbcode::check_load(c, {800, 0, {}, {}, {}});
    EXPECT_EQ(r.side, side::negative);
    EXPECT_EQ(r.M_design, -800e3 * 20);
    EXPECT_EQ(r.ei, -20);
    EXPECT_EQ(r.M_u(), c.at(800e3, side::negative)->M);
    EXPECT_GT(*r.utilisation, *gbcode::check_load(c, {800, 1e-9, {}, {}, {}}).utilisation);
}

TEST(load_check, no_accidental_eccentricity_or_second_order_effect_in_tension) {
    const capacity c(gbcode::form_section(graded(300, 500, 40, 1256, "C30", "HRB400")));
    const gbcode::load_result r = gbcode::check_load(c, {-200, 30, 30, 6000, {}});
    EXPECT_EQ(r.ea, 0);
    EXPECT_FALSE(r.second_order);
    EXPECT_EQ(r.M_design, 30e6);
    // A compression load without a moment still gets e_a.
    EXPECT_EQ(gbcode::check_load(c, {1000, 0, {}, {}, {}}).M_design, 1000e3 * 20);
}

TEST(load_check, second_order_effect_is_left_out_only_when_all_three_limits_hold) {
    const capacity c(gbcode::form_section(graded(400, 400, 40, 1256, "C30", "HRB400")));
    // 400 x 400: i = 115.47 mm; M1/M2 = 0.5 allows lc / i <= 28, lc <= 3233 mm.
    struct row {
        load ld;
        bool considered;
    };
    const row rows[] = {
        {{1000, 100, 50, 3200, {}}, false},   {{1000, 100, 50, 3300, {}}, true},  // slender
        {{1000, 100, 91, 1000, {}}, true},                                        // M1/M2 > 0.9
        {{2100, 100, 50, 1000, {}}, true},     // N / (fc A) = 0.918 > 0.9
        {{1000, 100, -100, 5000, {}}, false},  // double curvature: lc / i = 43.3 <= 46
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.ld.lc.value() + r.ld.N + *r.ld.M1);
        const gbcode::load_result res = gbcode::check_load(c, r.ld);
        EXPECT_EQ(res.second_order, r.considered);
        EXPECT_EQ(res.Cm.has_value(), r.considered);
    }
    // Cm is at least 0.7 (M1/M2 = -1 gives 0.4) and Cm eta_ns at least 1.
    const gbcode::load_result low = gbcode::check_load(c, {2100, 100, -100, 3000, {}});
    EXPECT_EQ(low.Cm, 0.7);
    EXPECT_EQ(low.M, 100e6);
}

TEST(load_check, beyond_the_curve_has_no_M_u) {
    const capacity c(gbcode::form_section(graded(300, 500, 40, 1256, "C30", "HRB400")));
    const gbcode::load_result up = gbcode::check_load(c, {1e5, 0, {}, {}, {}});
    EXPECT_EQ(up.verdict, verdict::beyond_compression);
    EXPECT_FALSE(up.M_u());
    EXPECT_FALSE(up.utilisation);
    EXPECT_EQ(gbcode::check_load(c, {-1e4, 0, {}, {}, {}}).verdict, verdict::beyond_tension);
}

TEST(load_check, bad_loads_are_errors_naming_the_field) {
    const capacity c(gbcode::form_section(graded(300, 500, 40, 1256, "C30", "HRB400")));
    struct row {
        load ld;
        const char* field;
        const char16_t* message;
    };
    const row rows[] = {
        {{NAN, 10, {}, {}, {}}, "N", u"N: must be a finite number (nan)"},
        {{100, INFINITY, {}, {}, {}}, "M", u"M: must be a finite number (inf)"},
        {{100, 10, {}, 3000, {}}, "lc", u"lc: given without M1"},
        {{100, 10, 5, {}, {}}, "M1", u"M1: needs lc"},
        {{0, 0, 0, 3000, {}}, "M1", u"M1: M1 / M2 needs M != 0"},
        {{100, 0, 5, 3000, {}}, "M1", u"M1: M1 / M2 needs M != 0"},
        {{100, 10, 12, 3000, {}}, "M1", u"M1: larger in magnitude than M (12 against 10)"},
        {{100, 10, 5, -1, {}}, "lc", u"lc: must be above zero (-1)"},
        {{100, 10, {}, {}, 0.0}, "eta", u"eta: must be above zero (0)"},
        {{100, 10, 5, 3000, 1.1}, "eta", u"eta: given with M1 and lc: state one of the two"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.field);
        try {
            gbcode::check_load(c, r.ld);
            ADD_FAILURE() << "no error";
        } catch (const gbcode::input_error& e) {
            EXPECT_EQ(e.field(), r.field);
            EXPECT_EQ(e.message(), r.message);
            EXPECT_STREQ(e.class_name(), "EInputError");
        }
    }
}

}  // namespace
