/*
 * Tests worksheet::compute from the typed texts to the finished result, together with the text
 * lookup and load naming around it. The tests fill a worksheet by input name, run it, and look at
 * the run, the step list, the load verdicts and the warnings. Two of them pass a recording sink,
 * so what was reported during the run can be held against what the result says afterwards. One
 * follows runs that stop early, which still return a result with an entry for the load.
 */
#include "worksheet/worksheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf/utf.h"

namespace {

using worksheet::compute;

std::string u8(std::u16string_view s) {
    return utf::to_utf8(s);
}

// A sink that records what it is told, to compare with the result.
struct recorder final : calc::calculation_sink {
    std::u16string ratio;
    std::vector<std::int32_t> steps;
    void rebar_ratio(double, std::u16string_view text) override { ratio = text; }
    // Forgets the points reported so far, so steps ends up with just those given after the last
    // emptying.
    void list_emptied() override { steps.clear(); }
    bool point(std::int32_t i, const calc::point&, std::u16string_view) override {
        steps.push_back(i);
        return true;
    }
};

TEST(worksheet, a_default_one_is_the_windows_at_start_up) {
    const worksheet::worksheet w;
    EXPECT_TRUE(w.input_texts() == calc::initial_texts);
    EXPECT_EQ(w.separator, u'.');
    EXPECT_TRUE(w.loads.empty());
    // The initial text is written with a point, and the asked-for separator takes its place: 14.3
    // becomes 14,3.
    EXPECT_EQ(u8(worksheet::worksheet::initial_texts(u',')[4]), "14,3");
    worksheet::worksheet v;
    *v.text("fcu") = u"20";
    EXPECT_FALSE(v == w);
    EXPECT_EQ(u8(v.input_texts().fcu), "20");
    // Names match exactly, case included: B is an input, b is not.
    EXPECT_EQ(v.text("b"), nullptr);
}

TEST(worksheet, the_worked_example_with_its_loads) {
    worksheet::worksheet w;
    w.loads = {{u"", u"2434.8", u"1084.936031"},
               {u"C2", u"2191.32", u"-1200"},
               {u"", u"-10", u"0"},
               {u"", u"7304.5", u"0"},
               {u"bad", u"abc", u"0"}};
    recorder sink;
    const worksheet::result r = compute(w, sink);
    ASSERT_TRUE(r.finished());
    EXPECT_EQ(u8(r.rebar_ratio), "3.349");
    EXPECT_EQ(sink.ratio, r.rebar_ratio);
    // Both ends are counted, so 30 steps give points 0 to 30.
    EXPECT_EQ(sink.steps.size(), 31u);
    EXPECT_TRUE(r.listed_steps.empty());  // every step
    EXPECT_EQ(r.store.step_count, 30);
    EXPECT_EQ(r.store.moments.size(), 31u);
    ASSERT_TRUE(r.control_points.has_value());
    // The fourth load lies just above this: N0 is 7304.4 in thousands, the load 7304.5.
    EXPECT_EQ(r.control_points->N0, 7304400.0);
    ASSERT_EQ(r.loads.size(), 5u);
    EXPECT_EQ(r.loads[0].v, calc::verdict::ok);
    EXPECT_EQ(r.loads[1].v, calc::verdict::exceeds_M_u);
    EXPECT_EQ(r.loads[2].v, calc::verdict::tension);
    EXPECT_EQ(r.loads[3].v, calc::verdict::exceeds_N0);
    // A load whose text can't be read keeps its place in the list and names the field at fault.
    EXPECT_EQ(r.loads[4].field, "N");
    EXPECT_EQ(r.summary.overall_text(), "not ok");
    // Counted from zero, so this is the load of 7304.5.
    EXPECT_EQ(r.summary.governing, std::optional<std::size_t>(3));
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(u8(worksheet::load_name(w.loads[0], 1)), "1");
    EXPECT_EQ(u8(worksheet::load_name(w.loads[1], 2)), "C2");
}

TEST(worksheet, a_failed_calculation_is_a_result_and_its_loads_are_not_checked) {
    struct case_t {
        const char* name;
        const char16_t* input;
        const char16_t* text;
        calc::stage stopped;
        // Whether the run got far enough to have a ratio; with steps 0 it stops after the ratio,
        // with B 0 at it.
        bool ratio;
    };
    const case_t cases[] = {
        {"B 0", u"B", u"0", calc::stage::rebar_ratio, false},
        {"B empty", u"B", u"", calc::stage::read_B, false},
        {"steps 0", u"steps", u"0", calc::stage::step, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        worksheet::worksheet w;
        *w.text(u8(c.input)) = c.text;
        w.loads = {{u"", u"100", u"10"}};
        const worksheet::result r = compute(w);
        EXPECT_FALSE(r.finished());
        EXPECT_EQ(r.run.stopped, c.stopped);
        EXPECT_TRUE(r.run.failed.has_value());
        EXPECT_EQ(!r.rebar_ratio.empty(), c.ratio);
        // Empty here because nothing is listed for an unfinished run; after a finished one it
        // stands for every step.
        EXPECT_TRUE(r.listed_steps.empty());
        ASSERT_EQ(r.loads.size(), 1u);
        EXPECT_TRUE(r.loads[0].section_failed);
        EXPECT_EQ(r.summary.overall_text(), "not verified");
        EXPECT_TRUE(r.warnings.empty());
    }
}

TEST(worksheet, listed_steps_are_the_ones_the_sink_was_given) {
    for (const char16_t* Fy : {u"300", u"-1000", u"-0.000001", u"0"}) {
        SCOPED_TRACE(u8(Fy));
        worksheet::worksheet w;
        *w.text("Fy") = Fy;
        *w.text("steps") = u"7";
        recorder sink;
        const worksheet::result r = compute(w, sink);
        ASSERT_TRUE(r.finished());
        std::vector<std::int32_t> listed = r.listed_steps;
        // Spells out the short form, in which an empty list means every step from 0 to step_count,
        // so both cases compare alike.
        if (listed.empty()) {
            for (std::int32_t i = 0; i <= r.store.step_count; ++i)
                listed.push_back(i);
        }
        EXPECT_EQ(listed, sink.steps);
    }
}

TEST(worksheet, warnings_of_the_section_then_of_the_loads_by_their_names) {
    worksheet::worksheet w;
    *w.text("Fy") = u"360";
    w.separator = u',';
    // Replaces the whole array, so inputs that differ from the initial ones must be set after it.
    w.texts = worksheet::worksheet::initial_texts(u',');
    *w.text("Fy") = u"360";
    *w.text("as1") = u"100";
    *w.text("fcu") = u"40";
    w.loads = {{u"small", u"100", u"10"}};
    const worksheet::result r = compute(w);
    ASSERT_TRUE(r.finished());
    // With at least two entries, front and back below are different warnings.
    ASSERT_GE(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings.front().code, "xi_b");
    EXPECT_NE(r.warnings.front().text.find("0,518"), std::string::npos);
    EXPECT_EQ(r.warnings.back().code, "bars_not_yielded");
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(r.warnings.back().text.rfind("load small: ", 0), 0u);
}

}  // namespace
