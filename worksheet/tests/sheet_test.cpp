// What the calculation sheet says (worksheet/sheet.h), without a page: for failing and many
// loads, decimal commas and texts in other forms.
#include "worksheet/sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/loads.h"
#include "utf/utf.h"

namespace {

// Whether `t` holds " = X = X" with X a number ([-0-9.e]+) followed by a blank or the end: the
// same value written twice running ("= 7304400 = 7304400 N").
bool same_number_twice(const std::string& t) {
    // A decimal comma and a capital E are left out, so "7.304400E+003" is read as 7.304400 and
    // stops at the E. The blank or end required after a repeat then keeps mantissas from counting
    // as whole numbers.
    const auto number_char = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e';
    };
    // The search resumes one character past the last hit, not past the number, so the second " = "
    // of a chain such as "a = 5 = 6 = 6" is tried as a start too, and the pair of sixes is found.
    for (std::size_t at = t.find(" = "); at != std::string::npos; at = t.find(" = ", at + 1)) {
        std::size_t end = at + 3;
        while (end < t.size() && number_char(t[end]))
            ++end;
        const std::string x = t.substr(at + 3, end - (at + 3));
        // A symbol after the equals sign, as in " = N_b", gives no number characters; without this
        // step the repeat looked for would be a bare " = ".
        if (x.empty())
            continue;
        const std::string again = " = " + x;
        // For " = 7304400 = 7304400 N", `end` stands at the blank after the first number and the
        // next ten characters equal `again`. The character after them must be a blank or the end,
        // or " = 5 = 50" would pass as a repeat. `end` is at most t.size(), which compare accepts,
        // and a tail that is too short compares unequal.
        if (t.compare(end, again.size(), again) == 0 &&
            (end + again.size() == t.size() || t[end + again.size()] == ' '))
            return true;
    }
    return false;
}

// Keeps just the ratio's text from a run and drops the other reports, since the section takes the
// points from the arrays it hands to the calculation. The text is written through a reference, so
// the string given must outlive the sink.
class ratio_sink final : public calc::calculation_sink {
  public:
    explicit ratio_sink(std::u16string& ratio) : ratio_(ratio) {}
    void rebar_ratio(double, std::u16string_view text) override { ratio_ = text; }
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }

  private:
    std::u16string& ratio_;
};

// A section calculated as the front ends calculate it, its loads checked against it.
struct section {
    // The arrays are members beside the source, not locals of the constructor, so they live as
    // long as the source that is given their values().
    calc::growable_array forces, moments;
    worksheet::sheet_source source;

    // The texts stand in the order of calc::inputs, which ties each index to its field. They must
    // form a section that calculates, because the capacities are dereferenced without a test.
    explicit section(std::array<std::u16string, 7> inputs, char16_t sep = u'.') {
        // `inputs` is moved from here, so the code below reads the texts from source.inputs.
        source.inputs = std::move(inputs);
        source.separator = sep;
        calc::input_texts texts;
        for (std::size_t k = 0; k < 7; ++k)
            texts.*calc::inputs[k].text = source.inputs[k];
        // Bound to source.rebar_ratio, so the run itself fills that field; there is no assignment
        // for it further down.
        ratio_sink sink(source.rebar_ratio);
        std::int32_t n = 0;
        // Fills `forces`, `moments` and `n`, so everything copied into the source from them has to
        // come after this call.
        const calc::outcome out = calc::run_calculation(texts, sep, {forces, moments, n}, sink);
        source.capacities = *out.capacities;
        source.axial_forces = forces.values();
        source.moments = moments.values();
        source.step_count = n;
        source.version = u"1.0.0.0";
        // A fixed time keeps the dates on the sheet the same on each run of the tests.
        source.made = 1797413400;  // 2026-12-16 09:30:00 UTC
    }
    // For this section N0 = 1 × 14.3 × 500 × 600 + 2 × 5024 × 300 = 4290000 + 3014400 = 7304400 N,
    // or 7304.4 kN. Loads of 8000 kN in the tests therefore lie beyond N0 and 2191.32 kN within
    // it. The last text, 30, is the number of steps and gives 31 points.
    section() : section({u"500", u"600", u"35", u"5024", u"14.3", u"300", u"30"}) {}

    // Builds one check from the section's own texts and separator and stores each load with its
    // result. A load's number is the count before it plus one, so the first is "1" and a second
    // call would carry the numbering on.
    void add_loads(const std::vector<std::pair<std::u16string, std::u16string>>& loads) {
        calc::input_texts texts;
        for (std::size_t k = 0; k < 7; ++k)
            texts.*calc::inputs[k].text = source.inputs[k];
        calc::load_check check(texts, source.separator);
        for (const auto& l : loads)
            source.loads.push_back({utf16(source.loads.size() + 1), l.first, l.second,
                                    check.check({l.first, l.second}, source.separator)});
    }
    // Widening character by character is correct here because to_string of an unsigned number
    // yields ASCII digits alone.
    static std::u16string utf16(std::size_t n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
};

// Expected texts can then be plain narrow literals, and a failed comparison prints readable text.
std::string utf8(std::u16string_view s) {
    return utf::to_utf8(s);
}

// Joins the pieces of each summary line and ends it with a newline, so a text searched for cannot
// match across two lines.
std::string summary_text(const worksheet::sheet_content& c) {
    std::string all;
    for (const worksheet::summary_line& l : c.summary)
        all += utf8(worksheet::joined(l.text)) + "\n";
    return all;
}

TEST(sheet, failing_load_is_the_governing_one_and_the_sheet_says_not_ok) {
    section s;
    // The first load is ok. The second has M 1200 kN·m against an M_u of 1120.416 kN·m, a
    // utilisation of 1.071, so it fails and governs.
    s.add_loads({{u"500", u"300"}, {u"2191.32", u"1200"}});
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    const std::string summary = summary_text(c);
    EXPECT_NE(summary.find("Governing load: 2: N 2191.32 kN, M 1200 kN·m, M_u "), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("exceeds M_u"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Overall verdict: not ok."), std::string::npos) << summary;
    // rfind with position 0 can match at the start alone, which makes it a prefix test. The same
    // idiom is used throughout these tests.
    const auto overall = std::find_if(c.summary.begin(), c.summary.end(), [](const auto& l) {
        return worksheet::joined(l.text).rfind(u"Overall verdict", 0) == 0;
    });
    // An ASSERT, since the next line dereferences the iterator; going on with end() would be
    // undefined.
    ASSERT_NE(overall, c.summary.end());
    EXPECT_EQ(overall->colour, worksheet::summary_line::tone::not_ok);
    EXPECT_EQ(utf8(c.overall), "Overall: not ok (1 of 2 loads not ok).");
    ASSERT_TRUE(c.governing);
    EXPECT_EQ(utf8(worksheet::joined(*c.governing)).rfind("Governing load: 2 (utilisation ", 0),
              0u);
    ASSERT_EQ(c.load_rows.size(), 2u);
    EXPECT_FALSE(c.load_rows[0].governing);
    EXPECT_TRUE(c.load_rows[1].governing);
    EXPECT_EQ(utf8(c.load_rows[1].verdict), "exceeds M_u");
    // The stress block is shown at the governing load, its depth in the sketch.
    ASSERT_TRUE(c.sketch);
    EXPECT_GT(c.sketch->block_depth, 0);
    EXPECT_NE(utf8(c.sketch->texts.block).find("(load 2)"), std::string::npos);
}

// What the sheet says of loads that are not checked, and without loads.
TEST(sheet, overall_lines_by_the_loads_checks) {
    struct row {
        std::vector<std::pair<std::u16string, std::u16string>> loads;
        const char* overall;
        const char* verdict;
    };
    // The rows set out which verdict wins: one load not ok makes the whole "not ok" even beside an
    // unchecked one, and an unchecked load is enough to withhold "ok". A negative N and a text
    // that does not read both count as not checked. 8000 kN exceeds the N0 of 7304.4 kN, so that
    // load fails whatever its moment. Without loads the overall line is empty and the summary
    // carries the message.
    const row rows[] = {
        {{}, "", "No design loads were given: nothing is checked."},
        {{{u"-0.001", u"0"}},
         "Overall: not verified (1 of 1 load not checked).",
         "Governing load: none, no load is checked."},
        {{{u"500", u"300"}, {u"abc", u"10"}},
         "Overall: not verified (1 of 2 loads not checked).",
         "Overall verdict: not verified."},
        {{{u"8000", u"5"}, {u"-100", u"10"}},
         "Overall: not ok (1 of 2 loads not ok, 1 not checked).",
         "(N0 = 7.304400E+003 kN)"},
        {{{u"500", u"300"}}, "Overall: ok (all 1 load ok).", "Overall verdict: ok."},
    };
    for (const row& r : rows) {
        section s;
        s.add_loads(r.loads);
        const worksheet::sheet_content c = worksheet::make_sheet(s.source);
        EXPECT_EQ(utf8(c.overall), r.overall);
        EXPECT_EQ(c.no_loads, r.loads.empty());
        EXPECT_NE(summary_text(c).find(r.verdict), std::string::npos) << summary_text(c);
    }
}

// Beyond 200 loads the table lists those not ok and the governing one; the diagram numbers only
// those, and both say so.
TEST(sheet, loads_beyond_two_hundred) {
    section s;
    std::vector<std::pair<std::u16string, std::u16string>> loads;
    // Indices 0, 5, ... 245 give 50 loads that are not ok.
    for (int i = 0; i < 250; ++i)  // every fifth one exceeds M_u, the others are ok
        loads.push_back({u"1000", i % 5 == 0 ? u"1200" : u"100"});
    // 137 is no multiple of 5, so this replaces an ok load and brings those not ok to 51. Its
    // utilisation is 1500 / 1120.416, about 1.34, the highest of the set.
    loads[137] = {u"2191.32", u"1500"};  // the governing one
    s.add_loads(loads);
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    ASSERT_EQ(c.load_rows.size(), 51u);
    EXPECT_EQ(std::count_if(c.load_rows.begin(), c.load_rows.end(),
                            [](const worksheet::load_row& l) { return l.governing; }),
              1);
    // `index` counts from 0 while the printed number counts from 1, so the load at index 137
    // carries the label "138" below.
    for (const worksheet::load_row& l : c.load_rows)
        EXPECT_TRUE(l.index % 5 == 0 || l.index == 137) << l.index;
    EXPECT_EQ(utf8(c.loads_note)
                  .rfind("250 loads. The table lists the 51 loads that are not ok "
                         "and the governing one;",
                         0),
              0u)
        << utf8(c.loads_note);
    EXPECT_EQ(utf8(c.diagram_note_end), " Only the loads the table lists are numbered.");
    // Every one of the 250 loads is checked and so has a mark; the labels alone are thinned out.
    // Index 1 is ok and stays blank, index 5 is in the table and reads "6".
    ASSERT_EQ(c.load_marks.size(), 250u);
    EXPECT_EQ(utf8(c.load_marks[137].label), "138");
    EXPECT_EQ(utf8(c.load_marks[1].label), "");
    EXPECT_EQ(utf8(c.load_marks[5].label), "6");
    EXPECT_EQ(utf8(c.overall), "Overall: not ok (51 of 250 loads not ok).");

    // More not ok than the table holds: the first 200 and the governing one.
    section many;
    std::vector<std::pair<std::u16string, std::u16string>> bad(300, {u"1000", u"1200"});
    // The governing load is placed past the first 200, so the table needs a row of its own for it:
    // 200 + 1 = 201, with index 250 last. Were it among the first 200, no row would be added.
    bad[250] = {u"2191.32", u"1500"};
    many.add_loads(bad);
    const worksheet::sheet_content m = worksheet::make_sheet(many.source);
    ASSERT_EQ(m.load_rows.size(), 201u);
    EXPECT_EQ(m.load_rows.back().index, 250u);
    EXPECT_TRUE(m.load_rows.back().governing);
    EXPECT_NE(utf8(m.loads_note).find("not ok (the first 200 of them) and the governing one"),
              std::string::npos);
}

// Numbers with the decimal comma everywhere.
TEST(sheet, decimal_comma) {
    section s({u"500", u"600", u"35", u"5024", u"14,3", u"300", u"30"}, u',');
    // The first load is in plain decimals and the second in exponent form, to show that the value
    // read is printed just for the second.
    s.add_loads({{u"2434,8", u"1084,936031"}, {u"5E2", u"3E2"}});
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    EXPECT_EQ(utf8(c.separator_text), "\",\"");
    EXPECT_NE(utf8(c.method[0]).find("alpha1 = 1,0 and beta1 = 0,8"), std::string::npos);
    EXPECT_NE(utf8(c.formulas_note).find("alpha1 = 1,0, beta1 = 0,8, xi_b = 0,55."),
              std::string::npos);
    ASSERT_FALSE(c.formula_texts.empty());
    // 4290000 + 3014400 = 7304400 N. The comma has to appear both in the typed 14,3 and in the kN
    // form, which keeps its three-digit exponent.
    EXPECT_NE(utf8(c.formula_texts[1])
                  .find("= 1 × 14,3 × 500 × 600 + 2 × 5024 × 300 = 7304400 N "
                        "= 7,304400E+003 kN"),
              std::string::npos)
        << utf8(c.formula_texts[1]);
    EXPECT_EQ(utf8(c.load_rows[0].N_read), "");
    EXPECT_EQ(utf8(c.load_rows[1].N_read), "= 500");
    EXPECT_EQ(utf8(c.load_rows[1].M_read), "= 300");
    // The curve's last point is N0, so its N must agree with the formula above and with the result
    // checked below.
    EXPECT_EQ(utf8(c.points.back().N), "7,304400E+003");
    EXPECT_EQ(utf8(c.points.back().mark), "N0");
    EXPECT_EQ(utf8(c.results[1].value), "7,304400E+003");
}

// The value read is shown when the typed form is not already a plain decimal. Surrounding blanks
// do not count as another form, whereas an exponent, a plus sign or hexadecimal does. A text that
// does not read gives nothing.
TEST(sheet, value_read_and_shortest) {
    struct row {
        std::u16string text;
        char16_t sep;
        bool integer;
        const char* read;
    };
    // The last two rows of zeros stand on either side of the length limit: 98 + 3 = 101 characters
    // give no value, while 97 + 3 = 100 are still read as 500.
    const row rows[] = {
        {u"500", u'.', false, ""},
        {u" -14.3 ", u'.', false, ""},
        {u"5E2", u'.', false, "= 500"},
        {u"+5", u'.', false, "= 5"},
        {u"0x1E", u'.', true, "= 30"},
        {u"30", u'.', true, ""},
        {u"14,3", u',', false, ""},
        {u"14.3", u',', false, ""},  // does not read
        {u"1,5E1", u',', false, "= 15"},
        {u"abc", u'.', false, ""},
        {u"\u00a0500\u3000", u'.', false, ""},  // Unicode blanks around a plain decimal
        {std::u16string(98, u'0') + u"5E2", u'.', false, ""},  // over 100 characters
        {std::u16string(97, u'0') + u"5E2", u'.', false, "= 500"},
    };
    for (const row& r : rows)
        EXPECT_EQ(utf8(worksheet::value_read(r.text, r.sep, r.integer)), r.read) << utf8(r.text);
    // All 17 digits are needed: with the last one dropped the text would read back as 2221862.5, a
    // neighbouring double. The other two cases fix where the exponent form is used, for very small
    // and very large values.
    EXPECT_EQ(utf8(worksheet::shortest(2221862.5000000005, u',')), "2221862,5000000005");
    EXPECT_EQ(utf8(worksheet::shortest(9.931916710946462e-08, u'.')), "9.931916710946462e-08");
    EXPECT_EQ(utf8(worksheet::shortest(1e16, u'.')), "1e+16");
}

TEST(sheet, dates_in_utc) {
    struct row {
        std::int64_t made;
        const char* text;
    };
    // The cases sit at the edges of the calendar: the epoch, the leap day of a century year
    // divisible by 400, the last second before 2100 and the first of a five-digit year. The last
    // two exceed a signed 32-bit count of seconds, so they also guard the 64-bit type.
    const row rows[] = {{0, "1970-01-01 00:00:00"},
                        {951782400, "2000-02-29 00:00:00"},
                        {1797413400, "2026-12-16 09:30:00"},
                        {4102444799, "2099-12-31 23:59:59"},
                        {253402300800, "10000-01-01 00:00:00"}};
    for (const row& r : rows)
        EXPECT_EQ(utf8(worksheet::date_time_text(r.made)), r.text);
    EXPECT_EQ(utf8(worksheet::date_text(1797413400)), "2026-12-16");
}

// The title block: an empty date is the day made; the header of the later pages names "-" for
// an empty field.
TEST(sheet, title_block_and_page_header) {
    // The member and the date are left empty on purpose, since the two are treated differently:
    // the header shows "-" for the member, and the title block takes the date from `made`.
    section s;
    s.source.title.project = u"Depot";
    s.source.title.revision = u"B";
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    EXPECT_EQ(c.title[0].label, "Project");
    EXPECT_EQ(utf8(c.title[0].text), "Depot");
    EXPECT_EQ(c.title[5].label, "Date");
    EXPECT_EQ(utf8(c.title[5].text), "2026-12-16");
    EXPECT_EQ(utf8(c.page_header), "Project: Depot   Member: -   Revision: B");
    // The pieces joined must give the whole line, separators included, so a change to how the
    // footer is split must not alter its text.
    EXPECT_EQ(utf8(worksheet::joined(c.footer)),
              "pmmcurve 1.0.0.0  ·  P-M interaction curve  ·  made 2026-12-16 09:30:00 UTC");
    ASSERT_EQ(c.footer.size(), 3u);
    EXPECT_EQ(c.footer[1].cut, worksheet::cut::version);
}

TEST(sheet, inputs_in_other_forms_show_the_value_read) {
    // 5E2 and 0x1E are 500 and 30, the default section's values in other forms. That the step
    // count was truly read as 30 shows in the 31 points, one more than the steps.
    section s({u"5E2", u"600", u"35", u"5024", u"14.3", u"300", u"0x1E"});
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    ASSERT_EQ(c.inputs.size(), 7u);
    EXPECT_EQ(utf8(c.inputs[0].read), "= 500");
    EXPECT_EQ(utf8(c.inputs[1].read), "");
    EXPECT_EQ(utf8(c.inputs[6].read), "= 30");
    EXPECT_EQ(c.inputs[3].unit, "mm\u00b2");
    EXPECT_EQ(c.points.size(), 31u);
    EXPECT_EQ(utf8(c.widest_step), "30");
}

// The drawing's failures come out of make_sheet, as the window's drawing of the store has them.
TEST(sheet, drawing_failures_pass_on) {
    section s;
    // Equal moments span a range of 5 - 5 = 0, which leaves the drawing nothing to scale by. There
    // are 31 of them to match the 31 axial forces, and the vector is a named local so that it is
    // still alive when make_sheet runs.
    std::vector<double> equal(31, 5.0);
    s.source.moments = equal;
    bool failed = false;
    try {
        (void)worksheet::make_sheet(s.source);
    } catch (const arith::Exception& e) {
        // The std::string on the right makes this a comparison of characters, even if class_name()
        // yields a plain char pointer.
        failed = e.class_name() == std::string("EZeroDivide");
    }
    EXPECT_TRUE(failed);
}

// Writes every call as a line, and measures a text as 6 units a character, 11 high.
class log_canvas final : public plot::canvas {
  public:
    // Holds the drawing calls in the order made, one a line, so two drawings are the same when
    // their logs are equal. Measuring is not logged, which lets a test tell a canvas measured on
    // from one drawn on.
    std::string log;
    void set_pen_color(plot::rgb c) override { line("pen", c.r, c.g, c.b); }
    void set_brush_color(plot::rgb c) override { line("brush", c.r, c.g, c.b); }
    void set_brush_clear() override { line("clear"); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        line("rectangle", x1, y1, x2, y2);
    }
    void move_to(std::int32_t x, std::int32_t y) override { line("move", x, y); }
    void line_to(std::int32_t x, std::int32_t y) override { line("line", x, y); }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        line("text " + utf8(s), x, y);
    }
    // Fixed sizes make the placing of labels independent of installed fonts. The count is of
    // UTF-16 units, so "M_b" is 18 wide.
    std::int32_t text_width(std::u16string_view s) override { return 6 * std::int32_t(s.size()); }
    std::int32_t text_height(std::u16string_view) override { return 11; }
    void circle(std::int32_t x, std::int32_t y, std::int32_t r) override {
        line("circle", x, y, r);
    }

  private:
    // The fold over the comma operator runs from left to right, so line("move", 3, 4) appends
    // "move 3 4" and a newline. For text_out the text itself is part of `what` and the coordinates
    // follow it.
    template <class... V>
    void line(const std::string& what, V... v) {
        log += what;
        ((log += ' ', log += std::to_string(v)), ...);
        log += "\n";
    }
};

// The diagram and the sketch as calls, replayed, draw what the drawing draws on the canvas
// itself, labels placed by the measuring canvas's sizes.
TEST(sheet, diagram_calls_replay_the_drawing) {
    section s;
    s.add_loads({{u"2434.8", u"1084.936031"}, {u"2191.32", u"1200"}, {u"-100", u"10"}});
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    log_canvas measure;
    // 720 by 500 is the diagram and 290 the sketch's width, with 500 as its height as well. The
    // direct drawings below must use the same sizes, or the logs would differ for that reason
    // alone.
    const worksheet::drawn_diagram drawn = worksheet::draw_diagram(c, measure, 720, 500, 290);
    EXPECT_TRUE(measure.log.empty());  // measured on, never drawn on

    log_canvas direct, replayed;
    const plot::sheet_diagram_layout layout =
        plot::draw_sheet_diagram(direct, 720, 500, c.diagram());
    ASSERT_TRUE(c.sketch);
    const worksheet::section_sketch& k = *c.sketch;
    log_canvas direct_sketch, replayed_sketch;
    // Drawn from the origin, because the recorded sketch has its own coordinates and is not offset
    // by the diagram's width.
    plot::draw_section_sketch(direct_sketch, 0, 0, 290, 500, k.B, k.H, k.as1, k.block_depth,
                              k.texts);
    worksheet::replay(drawn.diagram, replayed);
    worksheet::replay(drawn.sketch, replayed_sketch);
    // Equal logs mean the same calls with the same coordinates in the same order, colour changes
    // included.
    EXPECT_EQ(replayed.log, direct.log);
    EXPECT_EQ(replayed_sketch.log, direct_sketch.log);
    EXPECT_EQ(drawn.layout.circles, layout.circles);
    EXPECT_EQ(drawn.layout.load_labels, layout.load_labels);
    // Two empty logs would be equal too, so the marks, the load numbers and the depth's label are
    // looked for by name. The blank after "text 1 " ends the label, so "10" would not be taken for
    // it.
    for (const char* expected : {"circle ", "text M_b", "text 1 ", "text 2 ", "text x "})
        EXPECT_NE((replayed.log + replayed_sketch.log).find(expected), std::string::npos)
            << expected;
}

// Every text of the sheet's content that is not typed by the user, one string a line.
std::string every_text(const worksheet::sheet_content& c) {
    std::string all = summary_text(c);
    for (const auto& r : c.results)
        all += utf8(r.name) + " " + utf8(r.value) + "\n";
    for (const auto& m : c.method)
        all += utf8(m) + "\n";
    all += utf8(c.formulas_note) + "\n";
    for (const auto& f : c.formula_texts)
        all += utf8(f) + "\n";
    all += utf8(c.diagram_note) + utf8(c.diagram_note_end) + "\n" + utf8(c.loads_note) + "\n";
    if (c.governing)
        all += utf8(worksheet::joined(*c.governing)) + "\n";
    all += utf8(c.overall) + "\n" + utf8(c.points_note) + "\n";
    for (const auto& p : c.points)
        all += utf8(p.N) + " " + utf8(p.M) + "\n";
    // N and M are left out of these rows, being the user's own typing; the other three are worked
    // out by the sheet.
    for (const auto& l : c.load_rows)
        all += utf8(l.M_u) + " " + utf8(l.utilisation) + " " + utf8(l.verdict) + "\n";
    if (c.sketch) {
        const auto& t = c.sketch->texts;
        for (const auto* x : {&t.B, &t.H, &t.as1, &t.As, &t.block})
            all += utf8(*x) + "\n";
    }
    return all;
}

// With a decimal comma no number of the sheet has a point: the method's constants and strain,
// the warnings, the formulas, the loads and the points.
TEST(sheet, decimal_comma_in_every_number) {
    struct row {
        const char* what;
        std::array<std::u16string, 7> inputs;
        std::vector<std::pair<std::u16string, std::u16string>> loads;
    };
    const row rows[] = {
        {"the default section",
         {u"500", u"600", u"35", u"5024", u"14,3", u"300", u"30"},
         {{u"2434,8", u"1084,936031"}, {u"2191,32", u"1200"}}},
        {"warnings of Fy and a shallow block",
         {u"400", u"700", u"40", u"3000", u"19,1", u"360", u"12"},
         {{u"100,5", u"300"}, {u"9000", u"1"}, {u"-5", u"1"}}},
    };
    // A digit, a point and a digit: a number written with the point.
    const auto point_number = [](const std::string& t) -> std::string {
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        // Starting at 1 and testing i + 1 keeps both neighbours in range, even for an empty text,
        // where size() - 1 would wrap round. A full stop at the end of a sentence has no digit
        // after it and is passed over; "14.3" gives "4.3".
        for (std::size_t i = 1; i + 1 < t.size(); ++i)
            if (t[i] == '.' && digit(t[i - 1]) && digit(t[i + 1]))
                return t.substr(i - 1, 3);
        return {};
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        section s(x.inputs, u',');
        s.add_loads(x.loads);
        const std::string all = every_text(worksheet::make_sheet(s.source));
        const std::string found = point_number(all);
        EXPECT_EQ(found, "") << "\"" << found << "\" in\n" << all;
        // Makes sure the text does hold decimals, the strain among them, so that finding no point
        // means something.
        EXPECT_NE(all.find("0,0033"), std::string::npos);
    }
}

// The loads not ok and those not checked are counted alike by the loads' note, the summary and
// the overall line.
TEST(sheet, one_count_of_each_kind_of_load) {
    struct row {
        const char* what;
        int total, exceeding, tension;
        const char* note;
        const char* overall;
    };
    // In the first row 40 + 7 = 47 loads fit the table. In the second 210 + 5 = 215 do not, so the
    // note must add "the first 200 of these 215". In the third nothing is unchecked, and both
    // texts drop that part.
    const row rows[] = {
        {"some of each", 250, 40, 7,
         "250 loads. The table lists the 40 loads that are not ok, the 7 not checked and the "
         "governing one;",
         "Overall: not ok (40 of 250 loads not ok, 7 not checked)."},
        {"more than the table holds", 300, 210, 5,
         "300 loads. The table lists the 210 loads that are not ok, the 5 not checked (the first "
         "200 of these 215) and the governing one;",
         "Overall: not ok (210 of 300 loads not ok, 5 not checked)."},
        {"none not checked", 250, 51, 0,
         "250 loads. The table lists the 51 loads that are not ok and the governing one;",
         "Overall: not ok (51 of 250 loads not ok)."},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        section s;
        std::vector<std::pair<std::u16string, std::u16string>> loads;
        // The loads come in blocks: those not ok, then those in tension, then the ok ones.
        // std::pair deduces pointers from the literals, so the three branches share one type
        // although their texts differ in length.
        for (int i = 0; i < x.total; ++i)
            loads.push_back(i < x.exceeding               ? std::pair{u"1000", u"1200"}
                            : i < x.exceeding + x.tension ? std::pair{u"-10", u"1"}
                                                          : std::pair{u"1000", u"100"});
        s.add_loads(loads);
        const worksheet::sheet_content c = worksheet::make_sheet(s.source);
        // Only the start is compared, as the note goes on after the semicolon.
        EXPECT_EQ(utf8(c.loads_note).rfind(x.note, 0), 0u) << utf8(c.loads_note);
        EXPECT_EQ(utf8(c.overall), x.overall);
        // The first 200 of them; the governing one (the first of equals) among them.
        EXPECT_EQ(c.load_rows.size(),
                  std::min<std::size_t>(std::size_t(x.exceeding + x.tension), 200));
    }
}

// Only checked loads are marked on the diagram; the words under it say how many are not.
TEST(sheet, loads_not_checked_are_not_marked) {
    section s;
    // The second load has a negative N and the fourth does not read, so two marks remain. They
    // keep the numbers 1 and 3 of the full list and are not renumbered, so that they match the
    // table.
    s.add_loads({{u"500", u"300"}, {u"-100", u"10"}, {u"2191.32", u"1200"}, {u"abc", u"1"}});
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    ASSERT_EQ(c.load_marks.size(), 2u);
    EXPECT_EQ(utf8(c.load_marks[0].label), "1");
    EXPECT_EQ(utf8(c.load_marks[1].label), "3");
    EXPECT_EQ(utf8(c.diagram_note_end), " Loads that are not checked (2) are not drawn.");
}

// Of several loads beyond N0 the furthest governs; the worst load within N0 is shown beside it
// with its M_u formula and stress block. The caption names a shaded block only when one is.
TEST(sheet, governing_load_and_the_block_shown) {
    struct row {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> loads;
        const char* governing;  // in the summary
        const char* worst;      // in the summary, or "" for none
        const char* formula;    // a formula's name, or "" for none
        const char* block;      // the sketch's text
        const char* caption;    // in the diagram's note
    };
    // With N0 at 7304.4 kN, 8000 and 8600 are both beyond it, and 8600 governs as the further one.
    // No M_u exists for it, so the block is taken from load 3, whose 1200 / 1120.416 = 1.071 is
    // the worst within N0. At N = 0 a formula is still given, but the block has no depth.
    const row rows[] = {
        {"beyond N0, twice",
         {{u"8000", u"5"}, {u"8600", u"5"}, {u"2191.32", u"1200"}, {u"500", u"300"}},
         "Governing load: 2: N 8600 kN",
         "Worst load within N0: 3: N 2191.32 kN, M 1200 kN·m, M_u 1.120416E+003 kN·m, "
         "utilisation 1.071: exceeds M_u",
         "M_u at load 3",
         "(load 3)",
         "its shaded part the stress block at load 3, the worst within N0 (the governing load "
         "exceeds N0)."},
        {"within N0",
         {{u"2191.32", u"1200"}, {u"500", u"300"}},
         "Governing load: 1: N 2191.32 kN",
         "",
         "M_u at load 1",
         "(load 1)",
         "its shaded part the stress block at the governing load."},
        {"at N = 0: no depth, nothing shaded",
         {{u"0", u"100"}},
         "Governing load: 1: N 0 kN",
         "",
         "M_u at load 1",
         "(load 1)",
         "the stress block at load 1 has no depth, so nothing is shaded."},
        {"beyond N0 alone",
         {{u"8000", u"5"}},
         "Governing load: 1: N 8000 kN",
         "",
         "",
         "",
         "no checked load within 0 to N0 governs, so no stress block is shown."},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        section s;
        s.add_loads(x.loads);
        const worksheet::sheet_content c = worksheet::make_sheet(s.source);
        const std::string summary = summary_text(c);
        EXPECT_NE(summary.find(x.governing), std::string::npos) << summary;
        // Both sides are truth values: the heading must appear exactly when the row names a worst
        // load.
        EXPECT_EQ(summary.find("Worst load within N0") != std::string::npos, *x.worst != 0)
            << summary;
        // An empty text is found at position 0 and passes, so for those rows it is the check above
        // that proves the line absent.
        EXPECT_NE(summary.find(x.worst), std::string::npos) << summary;
        const bool has_formula = std::any_of(
            c.formulas.begin(), c.formulas.end(),
            [&](const worksheet::formula_line& f) { return utf8(f.name) == x.formula; });
        EXPECT_EQ(has_formula, *x.formula != 0) << x.formula;
        ASSERT_TRUE(c.sketch);
        EXPECT_NE(utf8(c.sketch->texts.block).find(x.block), std::string::npos)
            << utf8(c.sketch->texts.block);
        EXPECT_NE(utf8(c.diagram_note).find(x.caption), std::string::npos) << utf8(c.diagram_note);
        // Ties the caption to the sketch: "shaded part" may be written just when there is a depth
        // to shade. The wording for N = 0, "nothing is shaded", does not contain it.
        EXPECT_EQ(utf8(c.diagram_note).find("shaded part") != std::string::npos,
                  c.sketch->block_depth > 0);
    }
}

// The neutral axis's depth and the block's depth have a symbol each, stated in the method; x is
// the block's depth wherever it stands.
TEST(sheet, one_symbol_per_depth) {
    // The load is small so that the block is shallow: x = 100500 / (19.1 × 400) = 13.154 mm, well
    // under 2 as1 = 80 mm, which brings out the warning looked for below.
    section s({u"400", u"700", u"40", u"3000", u"19.1", u"360", u"12"});
    s.add_loads({{u"100.5", u"300"}});
    const worksheet::sheet_content c = worksheet::make_sheet(s.source);
    ASSERT_FALSE(c.method.empty());
    EXPECT_NE(utf8(c.method[0]).find("depth x = beta1 x_n, x_n the depth of the neutral axis"),
              std::string::npos)
        << utf8(c.method[0]);
    const std::string all = every_text(c);
    // "beta1 x," would be the neutral axis written with the block's symbol; the correct "beta1
    // x_n" does not match it.
    EXPECT_EQ(all.find("beta1 x,"), std::string::npos);
    EXPECT_NE(all.find("the compression zone x = 13.154 mm is less than 2 as1"), std::string::npos)
        << all;
    EXPECT_NE(utf8(c.sketch->texts.block).rfind("x ", 0), std::string::npos);
}

// A formula whose values are the value alone writes it once; "mm²" is the one form of the unit.
TEST(sheet, each_value_once_and_one_form_of_units) {
    const std::array<std::u16string, 7> sections[] = {
        {u"500", u"600", u"35", u"5024", u"14.3", u"300", u"30"},
        {u"300", u"300", u"100", u"3000", u"20", u"300", u"10"},
        {u"300", u"300", u"30", u"100", u"20", u"300", u"10"},
    };
    // Gathered over all the sections, because M_max need not stand at a named point in each of
    // them.
    bool named = false;
    for (const auto& inputs : sections) {
        section s(inputs);
        s.add_loads({{u"500", u"100"}});
        const worksheet::sheet_content c = worksheet::make_sheet(s.source);
        for (const std::u16string& f : c.formula_texts) {
            // "= 7304400 = 7304400 N": the same number twice running
            EXPECT_FALSE(same_number_twice(utf8(f))) << utf8(f);
            // "N at M_max = N" covers both N_b and N0. Such a formula has a bare value after its
            // symbol, the case in which the number could be written twice.
            named =
                named || utf8(f).find("N at M_max = N") == 0 || utf8(f).find("N at M_max = 0") == 0;
        }
        const std::string all = every_text(c);
        EXPECT_EQ(all.find("mm2"), std::string::npos) << all;
        EXPECT_NE(all.find("mm\u00b2"), std::string::npos);
        // The inputs' units are not part of every_text, so this one is checked by itself.
        EXPECT_EQ(c.inputs[3].unit, "mm\u00b2");
    }
    // Without this the test could pass with no section reaching the formula it is about.
    EXPECT_TRUE(named) << "no section's M_max stands at 0, N_b or N0";
}

}  // namespace
