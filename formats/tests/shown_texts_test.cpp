// The sentences of the load check and of the diagram's description (formats/shown_texts.h):
// the header's examples, and the edges of the counts and names.
#include "formats/shown_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf/utf.h"

namespace formats_test {
namespace {

// Lets the expected sentences be plain string literals and keeps failure messages readable. Tests
// that compare UTF-16 units directly do without it.
std::string utf8(const std::u16string& s) {
    return utf::to_utf8(s);
}

// The cases fix which state wins when several hold: an empty table comes before a failed
// calculation, the failure before a diagram not yet drawn, and that before a table with nothing
// typed.
TEST(shown_texts, the_dialogs_first_line_by_the_state_of_its_table) {
    struct case_t {
        formats::load_table_state state;
        std::string line;
    };
    const std::u16string reason = u"EInvalidOp: Invalid floating point operation.";
    // The first number of a state is the size of the table, the fourth the loads that count. With
    // 2 and 1 the sentence is "All 1 load ok.", so a row without a load does not enter it. The
    // fifth is the loads not ok, and the noun follows the fourth: "1 of 1 load", "1 of 2 loads".
    const case_t cases[] = {
        {{0, true, {}, 0, 0}, "No loads: add, paste or import them."},
        {{0, false, reason, 0, 0}, "No loads: add, paste or import them."},
        {{2, false, reason, 0, 0},
         "Not checked: the section's calculation failed (EInvalidOp: Invalid floating point "
         "operation.); no load is verified."},
        {{2, false, {}, 0, 0},
         "Not checked: press Calculation to draw the diagram the loads are checked against."},
        {{2, true, {}, 0, 0}, "No load typed yet."},
        {{2, true, {}, 1, 0}, "All 1 load ok."},
        {{3, true, {}, 3, 0}, "All 3 loads ok."},
        {{2, true, {}, 2, 1}, "1 of 2 loads not ok."},
        {{2, true, {}, 1, 1}, "1 of 1 load not ok."},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(utf8(formats::load_table_overall_text(c.state)), c.line);
    }
}

// Two things can each empty the text: the flag given as false, and a summary left at its defaults.
// The same filled summary is used with true and false, so that only the flag differs.
TEST(shown_texts, the_overall_verdict_only_with_a_section_and_checked_loads) {
    calc::load_summary s;
    s.total = 2;
    s.ok = 1;
    s.exceeds_M_u = 1;
    s.verdict = calc::load_summary::overall::not_ok;
    // Only counts above zero are seen here: 1 ok and 1 exceeds M_u make up the total of 2.
    EXPECT_EQ(utf8(formats::load_table_verdict_text(s, true)),
              "Overall: not ok (1 ok, 1 exceeds M_u).");
    EXPECT_EQ(utf8(formats::load_table_verdict_text(s, false)), "");
    EXPECT_EQ(utf8(formats::load_table_verdict_text(calc::load_summary{}, true)), "");
}

// An empty utilisation takes its word and its comma with it, so the brackets hold the verdict
// alone.
TEST(shown_texts, the_governing_load_with_its_utilisation_when_it_has_one) {
    EXPECT_EQ(utf8(formats::governing_load_text(u"C2", u"1.071", u"exceeds M_u")),
              "Governing load: \u2068C2\u2069 (utilisation 1.071, exceeds M_u)");
    EXPECT_EQ(utf8(formats::governing_load_text(u"5", u"", u"exceeds N0")),
              "Governing load: \u20685\u2069 (exceeds N0)");
}

// U+2068 opens an isolate and U+2069 closes it, so by the Unicode bidirectional rules the override
// U+202E has no effect on the text after the name. Comparing the UTF-16 text shows that the
// override is kept in the name, not removed.
TEST(shown_texts, a_name_is_isolated_so_that_it_cannot_turn_the_sentence_around) {
    // A right-to-left override in a name ends with the name.
    EXPECT_EQ(formats::governing_load_text(u"C\u202E1", u"1.116", u"exceeds M_u"),
              u"Governing load: \u2068C\u202E1\u2069 (utilisation 1.116, exceeds M_u)");
    // An empty name still gets both marks, so the pair stays balanced.
    EXPECT_EQ(formats::isolated_name(u""), u"\u2068\u2069");
}

// The limit counts UTF-16 units. Exactly 200 units pass unchanged, and a longer text gets an
// ellipsis after the cut. 199 x and an emoji make 201 units; a cut at 200 would leave half a
// surrogate pair, so the text is cut at 199.
TEST(shown_texts, a_cell_is_cut_after_200_units_never_inside_a_pair) {
    struct case_ {
        std::u16string text, want;
    };
    const case_ cases[] = {
        {u"C1", u"C1"},
        {std::u16string(200, u'x'), std::u16string(200, u'x')},
        {std::u16string(100000, u'x'), std::u16string(200, u'x') + u"\u2026"},
        {std::u16string(199, u'x') + u"\U0001F600", std::u16string(199, u'x') + u"\u2026"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(formats::cell_text(c.text), c.want);
    }
}

// The position is used only when the name is empty. A long name is cut as in cell_text, at 200
// units or at 199 before a pair, but here without an ellipsis.
TEST(shown_texts, a_warning_names_a_load_isolated_or_by_its_position) {
    struct case_ {
        std::u16string name;
        std::size_t position;
        std::string want;
    };
    const std::string x200(200, 'x');
    const case_ cases[] = {
        {u"", 3, "load 3"},
        {u"C1", 1, "\u2068C1\u2069"},
        {u"C\u202E1", 2, "\u2068C\u202E1\u2069"},  // an override ends with the name
        {std::u16string(100000, u'x'), 4, "\u2068" + x200 + "\u2069"},
        {std::u16string(199, u'x') + u"\U0001F600", 5, "\u2068" + x200.substr(1) + "\u2069"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(formats::table_warning_label(c.name, c.position), c.want);
    }
}

// The second argument is the full count, from which the lines shown are taken: 6 less 2 gives "4
// more", and 2 less 2 gives no extra line. The codes, such as "xi_b", do not appear in the text.
TEST(shown_texts, warning_lines_count_the_loads_left_out) {
    const std::vector<calc::warning> shown{{"xi_b", "a."}, {"bars_not_yielded", "load 1: b."}};
    EXPECT_EQ(formats::load_table_warning_lines(shown, 2),
              (std::vector<std::u16string>{u"Warning: a.", u"Warning: load 1: b."}));
    EXPECT_EQ(formats::load_table_warning_lines(shown, 6),
              (std::vector<std::u16string>{u"Warning: a.", u"Warning: load 1: b.",
                                           u"Warning: 4 more loads as above."}));
    EXPECT_TRUE(formats::load_table_warning_lines({}, 0).empty());
}

TEST(shown_texts, control_points_with_N_max_only_when_both_are_formed) {
    calc::control_points cp;
    cp.N_b = 2221862.5;
    cp.M_b = 1120152864.0625;
    cp.M0 = 798816000.0;
    cp.N0 = 7304400.0;
    cp.M_N0 = 953044.0953949807;
    EXPECT_EQ(utf8(formats::control_points_text(cp, u'.')),
              "Control points: N_b 2.221863E+003 kN, M_b 1.120153E+003 kN\u00b7m; M0 "
              "7.988160E+002 kN\u00b7m; N0 7.304400E+003 kN, M_u(N0) 9.530441E-001 kN\u00b7m.");
    cp.N_max = 2145000.0;
    cp.M_max = 1120566000.0;
    // A missing M0 is still named, as "none", whereas N_max and M_max are left out of the first
    // sentence altogether. When present, they stand between M0 and N0.
    cp.M0.reset();
    EXPECT_EQ(utf8(formats::control_points_text(cp, u',')),
              "Control points: N_b 2,221863E+003 kN, M_b 1,120153E+003 kN\u00b7m; M0 none; N_max "
              "2,145000E+003 kN, M_max 1,120566E+003 kN\u00b7m; N0 7,304400E+003 kN, M_u(N0) "
              "9,530441E-001 kN\u00b7m.");
}

// Facts left at their defaults give an empty text, and a text that is not empty begins with a
// blank. The same object is changed step by step, so each stage must reset what the one before it
// set.
TEST(shown_texts, the_loads_part_names_twenty_loads_outside_at_most) {
    formats::load_check_facts f;
    EXPECT_EQ(utf8(formats::load_check_text(f)), "");
    f.checked = 2;
    f.counts = "1 ok, 1 exceeds M_u";
    f.governing = u"C2";
    EXPECT_EQ(utf8(formats::load_check_text(f)),
              " 2 design loads: 1 ok, 1 exceeds M_u; governing load \u2068C2\u2069.");
    f.checked = 1;
    f.counts = "1 ok";
    f.governing.reset();
    f.outside = 1;
    f.outside_names = {u"1"};
    EXPECT_EQ(utf8(formats::load_check_text(f)),
              " 1 design load: 1 ok. Outside the diagram, drawn at its edge with an arrow: load "
              "\u20681\u2069.");
    // 23 outside: the first 20 by name (each its first 200 units), then the count of the rest.
    f.checked = 23;
    f.counts = "23 ok";
    f.outside = 23;
    f.outside_names.clear();
    // The first name is 250 units long, to show the cut to 200; the others run from "Lb" to "Lw",
    // all different, so that a wrong choice or order would show.
    for (int k = 0; k < 23; ++k)
        f.outside_names.push_back(k == 0 ? std::u16string(250, u'n')
                                         : u"L" + std::u16string(1, char16_t(u'a' + k)));
    std::string want =
        " 23 design loads: 23 ok. Outside the diagram, drawn at its edge with an arrow: loads "
        "\u2068" +
        std::string(200, 'n') + "\u2069";
    // Names 1 to 19 join the long name 0 to make the twenty that are listed. Of the 23 loads
    // outside, 3 are left for the closing count.
    for (int k = 1; k < 20; ++k)
        want += ", \u2068L" + std::string(1, char('a' + k)) + "\u2069";
    want += ", and 3 more.";
    EXPECT_EQ(utf8(formats::load_check_text(f)), want);
}

TEST(shown_texts, the_description_of_a_drawn_diagram) {
    // The worked example of plot/diagram.h: three points.
    const std::vector<double> moments{3e8, 4e8, 2e7}, forces{0, 1e6, 2.5e6};
    const std::u16string ranges = formats::diagram_ranges_text(624, 523, moments, forces, 2, u'.');
    // rfind with position 0 matches only at the start, so this checks the opening words and leaves
    // the figures of the ranges open. The whole text is printed on failure.
    EXPECT_EQ(utf8(ranges).rfind(" Moment M in kN\u00b7m across, from ", 0), 0u) << utf8(ranges);
    // The first argument is the index of the last point, so 2 means 3 points. With an empty last
    // argument the blank that separates it stays at the end.
    EXPECT_EQ(utf8(formats::diagram_description(2, ranges, u"")),
              "Interaction curve through 3 points." + utf8(ranges) + " ");
    // Equal values: no placement, no ranges.
    const std::vector<double> same{1, 1};
    EXPECT_EQ(utf8(formats::diagram_ranges_text(624, 523, same, same, 1, u'.')), "");
    EXPECT_EQ(utf8(std::u16string(formats::no_diagram_description)),
              "No diagram: press Calculation to draw one.");
}

// N is divided by a thousand and M by a million: 1084936031 gives 1.084936E+003. The separator
// changes only the decimal mark, zero keeps a full exponent, and a negative moment keeps its sign.
TEST(shown_texts, the_readout_of_a_point_in_each_separator) {
    EXPECT_EQ(utf8(formats::readout_text(10, 2434800.0, 1084936031.0, u'.')),
              "Step 10\nN = 2.434800E+003 kN\nM = 1.084936E+003 kN\u00b7m");
    EXPECT_EQ(utf8(formats::readout_text(0, 0.0, -5.0e8, u',')),
              "Step 0\nN = 0,000000E+000 kN\nM = -5,000000E+002 kN\u00b7m");
}

// The first text begins with a blank so that it can follow another sentence; the second stands
// alone as the whole description. Both carry the failure's own words in brackets.
TEST(shown_texts, what_stays_on_the_diagram_after_a_failure) {
    EXPECT_EQ(utf8(formats::earlier_diagram_text(u"EZeroDivide: Floating point division by zero.")),
              " The last calculation failed (EZeroDivide: Floating point division by zero.); this "
              "is the diagram of the calculation before it, and no load is checked against it.");
    EXPECT_EQ(
        utf8(formats::failed_drawing_description(u"EZeroDivide: Floating point division by zero.")),
        "No diagram: its drawing failed (EZeroDivide: Floating point division by zero.); the "
        "picture holds only what was drawn before.");
}

}  // namespace
}  // namespace formats_test
