// The calculation sequence (calc/calculation.h): what the sink is handed and when, where each
// failure stops it, and what the result store holds afterwards.
#include "calc/calculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace calc_test {
namespace {

// Narrows unit by unit, so the logged texts can be compared and printed by gtest as plain strings.
// A unit above 127 would not come through as itself.
std::string u8(std::u16string_view s) {
    return std::string(s.begin(), s.end());  // the texts here are ASCII
}

// Writes down every call as a short line: "ratio 3.349", "emptied", "reserve 31", "0 <line>".
class log_sink : public calc::calculation_sink {
  public:
    std::vector<std::string> log;
    // A negative value means no limit. With 10, a request for 31 entries is refused.
    std::int32_t refuse_reserve_above = -1;  // reserve returns false beyond this length
    // Steps count from 0, so the default -1 matches none and the run goes on to its end.
    std::int32_t stop_after = -1;            // point returns false at this step
    bool throw_bad_alloc_in_reserve = false;

    void rebar_ratio(double, std::u16string_view text) override {
        log.push_back("ratio " + u8(text));
    }
    void list_emptied() override { log.push_back("emptied"); }
    // The call is logged before it throws or refuses, so a failed reservation still shows in the
    // log as the last thing the sink was asked.
    bool reserve(std::int32_t length) override {
        log.push_back("reserve " + std::to_string(length));
        if (throw_bad_alloc_in_reserve)
            throw std::bad_alloc();
        return refuse_reserve_above < 0 || length <= refuse_reserve_above;
    }
    // The line is logged first and the answer given after, so the step that ends the run is still
    // the last one in the log.
    bool point(std::int32_t i, const calc::point&, std::u16string_view line) override {
        log.push_back(std::to_string(i) + " " + u8(line));
        return i != stop_after;
    }
};

// The store as an earlier run of 3 steps left it.
struct store_fixture {
    // One entry for each of the steps 0..3, hence length 4 with a step_count of 3. Forces are -1
    // to -4 and moments -10 to -13: distinct negative values that a test can recognise as left
    // over from before the run.
    calc::growable_array forces, moments;
    std::int32_t step_count = 3;
    store_fixture() {
        forces.set_length(4);
        moments.set_length(4);
        for (std::size_t i = 0; i < 4; ++i) {
            forces[i] = -1.0 - double(i);
            moments[i] = -10.0 - double(i);
        }
    }
    // The store refers to the fixture's own members, which is why the tests can read f.forces and
    // f.step_count after the run. The fixture must therefore outlive the call.
    calc::result_store store() { return {forces, moments, step_count}; }
};

// Works on a copy, so initial_texts stays as it is and calls can be chained to change a second
// field. The fields are views: the text passed in must live until the run is over, as the literals
// here do.
calc::input_texts with(calc::input_texts t, std::u16string_view calc::input_texts::*field,
                       std::u16string_view text) {
    t.*field = text;
    return t;
}

using calc::initial_texts;
using calc::input_texts;
using calc::stage;

TEST(calculation, worked_example_as_the_header_states) {
    store_fixture f;
    log_sink sink;
    const calc::outcome out = calc::run_calculation(initial_texts, u'.', f.store(), sink);
    EXPECT_EQ(out.stopped, stage::finished);
    EXPECT_FALSE(out.failed);
    // Three calls come before the steps (ratio, emptied, reserve), then steps 0 to 30 give 31
    // lines, so step i stands at log[3 + i].
    ASSERT_EQ(sink.log.size(), 3u + 31u);
    EXPECT_EQ(sink.log[0], "ratio 3.349");
    EXPECT_EQ(sink.log[1], "emptied");
    EXPECT_EQ(sink.log[2], "reserve 31");
    // The line is in kN and kN m while the store keeps N and N mm: a zero force with the moment
    // 300 * 5024 * (565 - 35) = 798816000, written as 7.988160E+002.
    EXPECT_EQ(sink.log[3], "0 0.000000E+000,7.988160E+002");
    EXPECT_EQ(sink.log[4], "1 2.434800E+002,8.677144E+002");
    EXPECT_EQ(sink.log[33], "30 7.304400E+003,9.530441E-001");
    EXPECT_EQ(f.step_count, 30);
    ASSERT_EQ(f.forces.size(), 31u);
    // N0 = 14.3 * 500 * 600 + 2 * 300 * 5024 = 4290000 + 3014400. One step is a thirtieth of it,
    // 243480, which is the force of step 1 above.
    EXPECT_EQ(f.forces[30], 7304400.0);
    EXPECT_EQ(f.moments[0], 798816000.0);
    EXPECT_EQ(out.steps, 30);
    EXPECT_EQ(out.h0, 565.0);
    // In percent, with the bars counted twice: 2 * 5024 * 100 / (500 * 600). The sink gets it
    // rounded to three decimals, the outcome keeps the whole double.
    EXPECT_EQ(out.rebar_ratio, 3.3493333333333335);
    ASSERT_TRUE(out.capacities);
    EXPECT_EQ(out.capacities->N0, 7304400.0);
    // A section lists fcu first, then B, H, as1, As and Fy, which is not the order of the input
    // texts.
    EXPECT_EQ(out.read, (calc::section{14.3, 500, 600, 35, 5024, 300}));
}

TEST(calculation, separator_is_used_for_reading_and_writing) {
    store_fixture f;
    log_sink sink;
    const input_texts t = with(initial_texts, &input_texts::fcu, u"14,3");
    const calc::outcome out = calc::run_calculation(t, u',', f.store(), sink);
    EXPECT_EQ(out.stopped, stage::finished);
    EXPECT_EQ(sink.log[0], "ratio 3,349");
    // The comma between force and moment does not change with the separator, so a line written
    // with decimal commas holds three of them.
    EXPECT_EQ(sink.log[4], "1 2,434800E+002,8,677144E+002");
}

// Each row: the one text changed, where the run stops, the failure, the calls the sink got
// (their count and the last one), step_count afterwards and whether the store was resized.
TEST(calculation, failures_stop_where_they_happen_and_keep_what_came_before) {
    struct row {
        const char* name;
        std::u16string_view input_texts::*field;
        std::u16string_view text;
        stage stopped;
        // The step whose forming failed, or -1 when the run stopped outside the steps or did not
        // fail.
        std::int32_t failed_step;
        const char* class_name;
        std::u16string message;
        // Shows how far the run came: 0 calls up to a failing ratio, 1 once the ratio is shown, 2
        // once the list is emptied, 3 once room is reserved.
        std::size_t calls;
        const char* last_call;
        // Stays at the earlier 3 while a text is refused. Once all texts are read the new count is
        // stored, so even a failing ratio leaves 30 and a refused resize leaves -2.
        std::int32_t step_count_after;
        std::size_t store_length_after;
        std::u16string_view input_texts::*field2 = nullptr;  // a second text changed
        std::u16string_view text2 = {};
    };
    // The store needs one entry more than the step count. So -1 asks for length 0 and finishes
    // without a step, -2 asks for -1 and is a range error, and 268435454 asks for one entry too
    // many. Both range errors come before the sink is asked to reserve. For h0, 1.7E308 -
    // (-1.7E308) = 3.4E308 is beyond a double, which needs two texts changed at once.
    const row rows[] = {
        {"fcu refused", &input_texts::fcu, u"14,3", stage::read_fcu, -1, "EConvertError",
         u"'14,3' is not a valid floating point value", 0, "", 3, 4},
        {"B refused, blanks quoted", &input_texts::B, u" 5 00 ", stage::read_B, -1, "EConvertError",
         u"' 5 00 ' is not a valid floating point value", 0, "", 3, 4},
        {"H beyond double", &input_texts::H, u"1E400", stage::read_H, -1, "EOverflow",
         u"Floating point overflow", 0, "", 3, 4},
        {"as1 empty", &input_texts::as1, u"", stage::read_as1, -1, "EConvertError",
         u"'' is not a valid floating point value", 0, "", 3, 4},
        {"h0 overflows", &input_texts::as1, u"-1.7E308", stage::h0, -1, "EOverflow",
         u"Floating point overflow", 0, "", 3, 4, &input_texts::H, u"1.7E308"},
        {"As refused", &input_texts::As, u"INF", stage::read_As, -1, "EConvertError",
         u"'INF' is not a valid floating point value", 0, "", 3, 4},
        {"Fy refused", &input_texts::Fy, u"3 00", stage::read_Fy, -1, "EConvertError",
         u"'3 00' is not a valid floating point value", 0, "", 3, 4},
        {"steps with a point", &input_texts::steps, u"30.0", stage::read_steps, -1, "EConvertError",
         u"'30.0' is not a valid integer value", 0, "", 3, 4},
        {"B zero", &input_texts::B, u"0", stage::rebar_ratio, -1, "EZeroDivide",
         u"Floating point division by zero", 0, "", 30, 4},
        {"capacities overflow", &input_texts::fcu, u"1E306", stage::capacities, -1, "EOverflow",
         u"Floating point overflow", 1, "ratio 3.349", 30, 4},
        {"steps -2", &input_texts::steps, u"-2", stage::resize, -1, "ERangeError",
         u"Range check error", 2, "emptied", -2, 4},
        {"steps beyond the store", &input_texts::steps, u"268435454", stage::resize, -1,
         "ERangeError", u"Range check error", 2, "emptied", 268435454, 4},
        {"steps -1", &input_texts::steps, u"-1", stage::finished, -1, "", u"", 3, "reserve 0", -1,
         0},
        {"steps 0", &input_texts::steps, u"0", stage::step, 0, "EInvalidOp",
         u"Invalid floating point operation", 3, "reserve 1", 0, 1},
        {"fcu zero", &input_texts::fcu, u"0", stage::step, 0, "EInvalidOp",
         u"Invalid floating point operation", 3, "reserve 31", 30, 31},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new store and sink for each row, so that no row sees what another left behind.
        store_fixture f;
        log_sink sink;
        input_texts t = with(initial_texts, r.field, r.text);
        if (r.field2 != nullptr)
            t = with(t, r.field2, r.text2);
        const calc::outcome out = calc::run_calculation(t, u'.', f.store(), sink);
        EXPECT_EQ(out.stopped, r.stopped) << calc::stage_name(out.stopped);
        EXPECT_EQ(out.failed_step, r.failed_step);
        // An empty class name marks a row that must end without a failure.
        if (r.class_name[0] == '\0') {
            EXPECT_FALSE(out.failed);
        } else {
            ASSERT_TRUE(out.failed);
            EXPECT_EQ(out.failed->class_name, r.class_name);
            EXPECT_EQ(u8(out.failed->message), u8(r.message));
        }
        ASSERT_EQ(sink.log.size(), r.calls);
        // Rows that stop before the first call have an empty log, on which back() must not be
        // called.
        if (r.calls > 0) {
            EXPECT_EQ(sink.log.back(), r.last_call);
        }
        EXPECT_EQ(f.step_count, r.step_count_after);
        EXPECT_EQ(f.forces.size(), r.store_length_after);
        EXPECT_EQ(f.moments.size(), r.store_length_after);
        // The stage alone must tell whether the list was emptied. The log is the independent
        // witness for that answer.
        EXPECT_EQ(calc::list_emptied_by(out.stopped),
                  std::find(sink.log.begin(), sink.log.end(), "emptied") != sink.log.end());
        // None of the rows that get past the resize ends with length 4 (they have 0, 1 or 31), so
        // 4 means the earlier entries must still be there: forces[3] is -1 - 3.
        if (r.store_length_after == 4) {
            EXPECT_EQ(f.forces[3], -4.0);  // untouched
        }
    }
}

TEST(calculation, failing_step_keeps_the_lines_and_entries_before_it) {
    // D = 0 at the first small-eccentricity step: h0 = 0 (H = as1) with As = 0.
    store_fixture f;
    log_sink sink;
    input_texts t = initial_texts;
    // Equal to the initial as1, so h0 = 35 - 35 = 0 and N_b is 0 too. Step 0 has the force 0, not
    // above N_b, and takes the large-eccentricity formula without dividing by D. Step 1 lies above
    // N_b and fails.
    t.H = u"35";
    t.As = u"0";
    t.steps = u"4";
    const calc::outcome out = calc::run_calculation(t, u'.', f.store(), sink);
    EXPECT_EQ(out.stopped, stage::step);
    EXPECT_EQ(out.failed_step, 1);
    ASSERT_TRUE(out.failed);
    EXPECT_EQ(out.failed->class_name, "EZeroDivide");
    EXPECT_EQ(sink.log.back(), "0 0.000000E+000,0.000000E+000");
    // The store has already grown from 4 to 5 entries for steps 0..4 when step 1 fails. Growing
    // keeps the old values, which is why the next checks can tell a written entry from an
    // untouched one.
    ASSERT_EQ(f.forces.size(), 5u);
    EXPECT_EQ(f.forces[0], 0.0);
    EXPECT_EQ(f.forces[1], -2.0);  // step 1 failed: its entry keeps the earlier value
}

// Steps are formed ahead of their lines; a failure or a stop well into the list must still
// leave exactly the lines and entries before it. M = fcu B H^2 x (1 - x) / 2 at N = x N0 passes
// the double range at x = 0.4: step 40 of 100 overflows.
TEST(calculation, failure_or_stop_late_in_the_list_keeps_exactly_what_came_before) {
    input_texts t = initial_texts;
    t.B = u"1";
    t.H = u"1E200";
    t.as1 = u"0";
    t.As = u"0";
    // Makes fcu B H^2 = 1.5E309. At x = 0.39 the moment is 0.11895 of that, about 1.784E308, and
    // still fits; at x = 0.4 it is 0.12 of it, 1.8E308, just above the largest double of about
    // 1.798E308.
    t.fcu = u"1.5E-91";
    t.steps = u"100";
    struct row {
        const char* name;
        std::int32_t stop_after;
        stage stopped;
        std::int32_t failed_step;
        std::int32_t last_line;
    };
    const row rows[] = {
        {"step 40 overflows", -1, stage::step, 40, 39},
        {"the sink stops at 35", 35, stage::step, -1, 35},
        {"the sink stops at 39, before the failing step", 39, stage::step, -1, 39},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Empty at the start, so the entries added by the resize read 0 and a force that was never
        // written can be recognised.
        calc::growable_array forces, moments;
        std::int32_t step_count = 0;
        log_sink sink;
        sink.stop_after = r.stop_after;
        const calc::outcome out =
            calc::run_calculation(t, u'.', {forces, moments, step_count}, sink);
        EXPECT_EQ(out.stopped, r.stopped);
        EXPECT_EQ(out.failed_step, r.failed_step);
        // Only the rows with a stop_after of 0 or more are ended by the sink; the outcome then has
        // no failure and no failed step.
        EXPECT_EQ(out.ended_by_sink, r.stop_after >= 0);
        if (r.failed_step >= 0) {
            ASSERT_TRUE(out.failed);
            EXPECT_EQ(out.failed->class_name, "EOverflow");
        } else {
            EXPECT_FALSE(out.failed);
        }
        ASSERT_EQ(sink.log.size(), 3u + std::size_t(r.last_line + 1));
        EXPECT_EQ(sink.log.back().substr(0, 3), std::to_string(r.last_line) + " ");
        ASSERT_EQ(forces.size(), 101u);
        EXPECT_NE(forces[std::size_t(r.last_line)], 0.0);
        EXPECT_EQ(forces[std::size_t(r.last_line) + 1], 0.0);  // resized, never written
    }
}

TEST(calculation, negative_N0_skips_steps_and_keeps_their_entries) {
    store_fixture f;
    log_sink sink;
    input_texts t = initial_texts;
    // Turns N0 into 4290000 - 2 * 3000 * 5024 = -25854000. The forces of steps 0 to 2 (0, -8618000
    // and -17236000) lie above it and are skipped; step 3 has N0 itself and runs.
    t.Fy = u"-3000";
    t.steps = u"3";
    const calc::outcome out = calc::run_calculation(t, u'.', f.store(), sink);
    EXPECT_EQ(out.stopped, stage::finished);
    ASSERT_EQ(sink.log.size(), 4u);  // ratio, emptied, reserve, and step 3 only
    EXPECT_EQ(sink.log.back().substr(0, 2), "3 ");
    // Three steps need the 4 entries the store already has, so a skipped step leaves the value of
    // the earlier run in its place.
    EXPECT_EQ(f.forces[0], -1.0);
    EXPECT_EQ(f.forces[2], -3.0);
    EXPECT_EQ(f.forces[3], out.capacities->N0);
}

TEST(calculation, allocation_failure_is_out_of_memory_at_its_stage) {
    store_fixture f;
    log_sink sink;
    // The exception must not leave run_calculation: it comes back as a failure in the outcome.
    // Room is reserved before the store is resized, so the old length stays.
    sink.throw_bad_alloc_in_reserve = true;
    const calc::outcome out = calc::run_calculation(initial_texts, u'.', f.store(), sink);
    EXPECT_EQ(out.stopped, stage::resize);
    ASSERT_TRUE(out.failed);
    EXPECT_EQ(out.failed->class_name, "EOutOfMemory");
    EXPECT_EQ(u8(out.failed->message), "Out of memory");
    EXPECT_EQ(f.forces.size(), 4u);  // not resized
}

TEST(calculation, sink_may_end_the_run_without_a_failure) {
    {
        store_fixture f;
        log_sink sink;
        // The run asks for 31 entries. A refusal ends it at the resize stage, before the store
        // changes, and is not a failure.
        sink.refuse_reserve_above = 10;
        const calc::outcome out = calc::run_calculation(initial_texts, u'.', f.store(), sink);
        EXPECT_EQ(out.stopped, stage::resize);
        EXPECT_TRUE(out.ended_by_sink);
        EXPECT_FALSE(out.failed);
        EXPECT_EQ(f.forces.size(), 4u);
    }
    {
        store_fixture f;
        log_sink sink;
        // Here the resize is already done when the sink ends the run, so the stage is step and the
        // entries of steps 0 to 2 are new.
        sink.stop_after = 2;
        const calc::outcome out = calc::run_calculation(initial_texts, u'.', f.store(), sink);
        EXPECT_EQ(out.stopped, stage::step);
        EXPECT_TRUE(out.ended_by_sink);
        EXPECT_EQ(sink.log.back(), "2 4.869600E+002,9.283215E+002");
        EXPECT_EQ(f.forces[2], 486960.0);  // the step's entries are written before it ends
        EXPECT_EQ(f.forces[3], -4.0);      // kept by the resize, not reached
    }
}

TEST(calculation, line_helpers_as_the_header_states) {
    // The quotients are compared in extended precision. Without the L suffix the expected value
    // would first be rounded to a double, which is a different number.
    EXPECT_EQ(calc::kilonewtons(243480.0), arith::xf(243.48L));
    EXPECT_EQ(calc::kilonewton_metres(798816000.0), arith::xf(798.816L));
    std::u16string s;
    calc::append_line(s, {243480, 867714369.9}, u'.');
    EXPECT_EQ(u8(s), "2.434800E+002,8.677144E+002");
    std::u16string longest;
    // Minus signs in both the numbers and the exponents: 14 units each for -1.000000E-303 and
    // -1.000000E-306, and with the comma 29.
    calc::append_line(longest, {-1e-300, -1e-300}, u'.');
    EXPECT_LT(longest.size(), calc::line_units);
    EXPECT_EQ(calc::input_read_at(calc::stage::read_As), "As");
    EXPECT_EQ(calc::input_read_at(calc::stage::h0), "");
}

// The table of the inputs is the window's: each box of the window description holds the
// input's initial text, and the label beside it (Label1 .. Label7) its label.
TEST(calculation, the_inputs_are_the_windows_boxes) {
    std::ifstream in(PMM_SOURCE_DIR "/res/TForm1.ui");
    const std::string ui{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as an empty string, so this stops the test before the
    // searches below.
    ASSERT_FALSE(ui.empty());
    // The first <string> after the widget's opening tag: its text property.
    const auto text_of = [&](std::string_view widget) {
        // The closing quote is part of the search, so Label1 cannot match a longer name that
        // begins the same way.
        std::string name = "name=\"";
        name += widget;
        name += '"';
        const std::size_t at = ui.find(name);
        // Returning the search text makes the comparison fail and shows in its message which
        // widget was not found.
        if (at == std::string::npos)
            return name;
        // Skips the 8 characters of the opening tag itself.
        const std::size_t begin = ui.find("<string>", at) + 8;
        return ui.substr(begin, ui.find("</string>", begin) - begin);
    };
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        const calc::input_rule& r = calc::inputs[k];
        SCOPED_TRACE(std::string(r.name));
        // Paired with the inputs by position, so the order of the table must be that of the
        // labels, and the table may not have more than seven rows.
        const std::string label[] = {"Label1", "Label2", "Label3", "Label4",
                                     "Label5", "Label6", "Label7"};
        EXPECT_EQ(text_of(r.box), u8(r.initial));
        EXPECT_EQ(text_of(label[k]), r.label);
        // Compares addresses: the lookup must return the row of the table itself, not a copy.
        EXPECT_EQ(calc::find_input(r.name), &r);
        EXPECT_EQ(calc::initial_texts.*r.text, r.initial);
        if (!r.unit.empty()) {
            EXPECT_NE(r.label.find(r.unit), std::string_view::npos);
        }
    }
    EXPECT_EQ(calc::find_input("fcu")->box, "Edit6");
    // A name that is not in the table, here a lower-case b, gives a null pointer.
    EXPECT_EQ(calc::find_input("b"), nullptr);
}

}  // namespace
}  // namespace calc_test
