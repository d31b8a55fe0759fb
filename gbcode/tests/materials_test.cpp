// Materials by grade: the code's tables, the factors above C50, xi_b, typed values over the
// grade's, and the failures of unknown grades and missing values.
#include "gbcode/materials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gbcode/input_error.h"

namespace {

using gbcode::form_materials;
using gbcode::material_input;

// Rounds through printf, so a computed value can be compared as text with a figure known only to a
// few decimals. The buffer holds 63 characters, and snprintf cuts a longer result instead of
// running past it.
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

TEST(materials, concrete_table_gives_fc_and_the_factors_of_each_grade) {
    struct row {
        const char* grade;
        double fc, alpha1, beta1, eps_cu;
    };
    // Table 4.1.4-1; clause 6.2.6; formula 6.2.1-5.
    const row rows[] = {
        {"C15", 7.2, 1.0, 0.8, 0.0033},     {"C20", 9.6, 1.0, 0.8, 0.0033},
        {"C25", 11.9, 1.0, 0.8, 0.0033},    {"C30", 14.3, 1.0, 0.8, 0.0033},
        {"C35", 16.7, 1.0, 0.8, 0.0033},    {"C40", 19.1, 1.0, 0.8, 0.0033},
        {"C45", 21.1, 1.0, 0.8, 0.0033},    {"C50", 23.1, 1.0, 0.8, 0.0033},
        {"C55", 25.3, 0.99, 0.79, 0.00325}, {"C60", 27.5, 0.98, 0.78, 0.0032},
        {"C65", 29.7, 0.97, 0.77, 0.00315}, {"C70", 31.8, 0.96, 0.76, 0.0031},
        {"C75", 33.8, 0.95, 0.75, 0.00305}, {"C80", 35.9, 0.94, 0.74, 0.003},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.grade);
        // The initialiser goes by position: concrete grade, steel grade, then fc, fy, fy' and Es.
        // The four empty values leave every figure to the grades.
        const gbcode::materials m = form_materials({r.grade, "HRB400", {}, {}, {}, {}});
        // Exact equality holds only while fc is handed over as the table's own double, with no
        // arithmetic on the way.
        EXPECT_EQ(m.fc, r.fc);
        // The interpolated factors to the last bit but one of their decimal values.
        EXPECT_NEAR(m.alpha1, r.alpha1, 1e-15);
        // Above C50 the factors fall in a straight line to C80. For C55 beta1 is 0.8 - 0.06 * 5 /
        // 30 = 0.79, and alpha1 likewise 1 - 0.06 * 5 / 30 = 0.99.
        EXPECT_NEAR(m.beta1, r.beta1, 1e-15);
        // The tolerance is tighter here because eps_cu is some 300 times smaller than the other
        // factors. C55 gives 0.0033 - 5 * 0.00001 = 0.00325.
        EXPECT_NEAR(m.eps_cu, r.eps_cu, 1e-18);
    }
    // Up to C50 the hand method's own doubles.
    const gbcode::materials c50 = form_materials({"C50", "HRB335", {}, {}, {}, {}});
    EXPECT_EQ(c50.alpha1, 1.0);
    EXPECT_EQ(c50.beta1, 0.8);
    EXPECT_EQ(c50.eps_cu, 0.0033);
}

// The expected xi_b follow beta1 / (1 + fy / (Es eps_cu)). C30 with HRB400 gives 0.8 / (1 + 360 /
// 660) = 0.5176, while C80 lowers both beta1 and eps_cu: 0.74 / (1 + 360 / 600) = 0.4625.
TEST(materials, steel_table_gives_fy_fy_c_es_and_xi_b) {
    struct row {
        const char* concrete;
        const char* steel;
        double fy, fy_c, Es;
        const char* xi_b;  // four decimals
    };
    const row rows[] = {
        {"C30", "HPB300", 270, 270, 210000, "0.5757"},
        {"C30", "HRB335", 300, 300, 200000, "0.5500"},
        {"C30", "HRB400", 360, 360, 200000, "0.5176"},
        {"C30", "HRB500", 435, 435, 200000, "0.4822"},
        {"C80", "HRB400", 360, 360, 200000, "0.4625"},
        {"C80", "HRB500", 435, 435, 200000, "0.4290"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.concrete) + " " + r.steel);
        const gbcode::materials m = form_materials({r.concrete, r.steel, {}, {}, {}, {}});
        EXPECT_EQ(m.fy, r.fy);
        EXPECT_EQ(m.fy_c, r.fy_c);
        EXPECT_EQ(m.Es, r.Es);
        EXPECT_EQ(fixed(m.xi_b, 4), r.xi_b);
    }
}

// 0.8 / (1 + 300 / 660) is 0.55 on paper, and here it has to be the very double 0.55, whether the
// strengths are typed or come from grades.
TEST(materials, fy_300_below_c50_gives_the_hand_methods_xi_b) {
    EXPECT_EQ(form_materials({"", "", 11.9, 300, {}, {}}).xi_b, 0.55);
    EXPECT_EQ(form_materials({"C50", "HRB335", {}, {}, {}, {}}).xi_b, 0.55);
}

TEST(materials, typed_values_override_the_grades) {
    const gbcode::materials m = form_materials({"C30", "HRB500", 11.9, 400, 380, 195000});
    EXPECT_EQ(m.fc, 11.9);
    // Typing fc does not replace the grade's own strength: fcu_k stays at C30's 30 although fc is
    // now 11.9.
    EXPECT_EQ(m.fcu_k, 30);
    EXPECT_EQ(m.fy, 400);
    EXPECT_EQ(m.fy_c, 380);
    EXPECT_EQ(m.Es, 195000);
    // Without a steel grade fy' is fy and Es 200000; without a concrete grade the factors of
    // C50 and lower.
    const gbcode::materials typed = form_materials({"", "", 20, 310, {}, {}});
    EXPECT_EQ(typed.fy_c, 310);
    EXPECT_EQ(typed.Es, 200000);
    EXPECT_EQ(typed.alpha1, 1.0);
    EXPECT_EQ(typed.beta1, 0.8);
    // Zero stands for "no concrete grade", so code reading fcu_k must not take it for a strength.
    EXPECT_EQ(typed.fcu_k, 0);
}

TEST(materials, bad_materials_are_errors_naming_the_field) {
    struct row {
        material_input in;
        const char* field;
        const char16_t* message;
    };
    // A typed 0.0 is a given value, not a missing one, so it is refused and does not fall back to
    // the grade. Grade names are case-sensitive, which is why "c30" fails.
    const row rows[] = {
        {{"C33", "HRB400", {}, {}, {}, {}},
         "concrete",
         u"concrete: unknown grade 'C33'; known grades: C15, C20, C25, C30, C35, C40, C45, C50, "
         u"C55, C60, C65, C70, C75, C80"},
        {{"c30", "HRB400", {}, {}, {}, {}}, "concrete", nullptr},
        {{"C30", "HRB600", {}, {}, {}, {}},
         "steel",
         u"steel: unknown grade 'HRB600'; known grades: HPB300, HRB335, HRB400, HRB500"},
        {{"", "HRB400", {}, {}, {}, {}}, "fc", u"fc: needed when no concrete grade is given"},
        {{"C30", "", {}, {}, {}, {}}, "Fy", u"Fy: needed when no steel grade is given"},
        {{"C30", "HRB400", 0.0, {}, {}, {}}, "fc", u"fc: must be above zero (0)"},
        {{"C30", "HRB400", {}, -360.0, {}, {}}, "Fy", u"Fy: must be above zero (-360)"},
        {{"C30", "HRB400", {}, {}, NAN, {}}, "Fy2", u"Fy2: must be a finite number (nan)"},
        {{"C30", "HRB400", {}, {}, {}, 0.0}, "Es", u"Es: must be above zero (0)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.field);
        try {
            form_materials(r.in);
            // Reached only if nothing was thrown. An exception of another type is not caught below
            // and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const gbcode::input_error& e) {
            EXPECT_EQ(e.field(), r.field);
            // A null message means that the row checks the field name alone.
            if (r.message) {
                EXPECT_EQ(e.message(), r.message);
            }
        }
    }
}

}  // namespace
