// The output of one section through cli/section.h (formats/output.h): the worked example in
// the three formats, one failure of each class with what was written before it, the
// separator, the failure's line on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "cli/printable.h"
#include "cli/section.h"
#include "formats/output.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace cli_test {
namespace {

using formats::output_format;

// The point lines of a calculation, as the calculation hands them to its sink.
struct line_recorder final : calc::calculation_sink {
    // Owned strings, because the sink is handed views: emplace_back builds a copy that can still
    // be read after the run has ended.
    std::vector<std::u16string> lines;
    void rebar_ratio(double, std::u16string_view) override {}
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view line) override {
        lines.emplace_back(line);
        return true;
    }
};

// Runs the calculation directly, past cli::run_section and the section writer, so the text
// expected of the three formats does not come from the writer under test.
std::vector<std::string> worked_example_lines() {
    line_recorder r;
    cli::section_store store;
    calc::run_calculation(calc::initial_texts, u'.', store.view(), r);
    std::vector<std::string> lines;
    for (const std::u16string& l : r.lines)
        lines.push_back(utf::to_utf8(l));
    return lines;
}

// What one run leaves behind: the text written and the failure, if there was one. Both can be
// filled, since a run that fails late has already written points.
struct run_seen {
    std::string out;
    std::optional<calc::failure> failure;
};

// Runs one section from start to end with its own buffer, writer and store, so nothing carries
// over between two calls. The pictures and the reserve hook are empty unless a test wants a
// failure from them.
run_seen run(const calc::input_texts& texts, output_format format, char16_t separator = u'.',
             const cli::picture_maker& pictures = {},
             std::function<void(std::int32_t)> reserve_hook = {}) {
    run_seen seen;
    std::string buffer;
    // The csv header goes into the buffer before the writer is made. It is therefore there even
    // when no point follows, and the counts of csv lines below are one higher than those of the
    // list.
    if (format == output_format::csv)
        buffer = formats::csv_header(false, formats::csv_delimiter(separator));
    // The fifth argument, left empty here, is the callback that takes text away as the buffer
    // grows. Without it the whole output is still in the buffer when the run returns.
    formats::section_writer writer(format, separator, buffer, {}, {}, std::move(reserve_hook));
    cli::section_store store;
    seen.failure = cli::run_section(texts, separator, store, writer, pictures).failure;
    seen.out = buffer;
    return seen;
}

TEST(section_output, worked_example_in_the_three_formats) {
    const std::vector<std::string> lines = worked_example_lines();
    // Steps 0 to 30 make 31 lines. The check is an ASSERT because lines[30] is read below, and a
    // shorter vector would be read past its end.
    ASSERT_EQ(lines.size(), 31u);
    // The lines of calc/calculation.h's worked example.
    EXPECT_EQ(lines[0], "0.000000E+000,7.988160E+002");
    EXPECT_EQ(lines[1], "2.434800E+002,8.677144E+002");
    EXPECT_EQ(lines[30], "7.304400E+003,9.530441E-001");

    // The expected texts are built from the same lines. Under "." a line is "N,M" with a comma
    // between, so csv needs only the step number in front, while json takes the line apart at that
    // comma.
    std::string list, csv = "step,N_kN,M_kNm\n", json = "{\"rebar_ratio\":\"3.349\",\"points\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        list += lines[i] + "\n";
        csv += std::to_string(i) + "," + lines[i] + "\n";
        const std::size_t comma = lines[i].find(',');
        json += (i == 0 ? "" : ",") + std::string("{\"step\":") + std::to_string(i) + ",\"N\":\"" +
                lines[i].substr(0, comma) + "\",\"M\":\"" + lines[i].substr(comma + 1) + "\"}";
    }
    json += "],\"failure\":null}\n";

    struct case_t {
        output_format format;
        std::string expected;
    };
    for (const case_t& c : {case_t{output_format::list, list}, case_t{output_format::csv, csv},
                            case_t{output_format::json, json}}) {
        SCOPED_TRACE(int(c.format));
        const run_seen seen = run(calc::initial_texts, c.format);
        EXPECT_FALSE(seen.failure.has_value());
        EXPECT_EQ(seen.out, c.expected);
    }
}

// The pointer to member picks the box to change, so a case names one field and keeps the worked
// example's text in the others. The change is made on a copy; initial_texts stays as it is.
calc::input_texts with(std::u16string_view calc::input_texts::*box, std::u16string_view text) {
    calc::input_texts t = calc::initial_texts;
    t.*box = text;
    return t;
}

// A store's pictures that fail as the diagram fails for equal moments.
void failing_pictures(std::span<const double>, std::span<const double>, std::int32_t) {
    // It throws whatever the moments are, so the failure comes from the drawing although the
    // worked example itself calculates without one.
    arith::throw_zero_divide();
}

TEST(section_output, each_failure_class_keeps_what_came_before_it) {
    struct case_t {
        const char* name;
        calc::input_texts texts;
        cli::picture_maker pictures;
        std::function<void(std::int32_t)> reserve_hook;
        std::string failure_class, message;
        // "*" stands for the whole worked example and is replaced in the loop below. An empty list
        // means that no line was written before the failure.
        std::string list, json;  // the output; json without its failure member
    };
    const std::string head = "{\"rebar_ratio\":\"3.349\",\"points\":[";
    // The cases run from the earliest failure to the latest. A text that does not read, or B = 0,
    // leaves ratio and points null; a failure after the ratio leaves an empty array; one in the
    // drawing leaves all 31 points.
    const case_t cases[] = {
        {"EConvertError: nothing written",
         with(&calc::input_texts::fcu, u"abc"),
         {},
         {},
         "EConvertError",
         "'abc' is not a valid floating point value.",
         "",
         "{\"rebar_ratio\":null,\"points\":null"},
        {"EOverflow: a text beyond the double range",
         with(&calc::input_texts::H, u"1E400"),
         {},
         {},
         "EOverflow",
         "Floating point overflow.",
         "",
         "{\"rebar_ratio\":null,\"points\":null"},
        {"EZeroDivide: at the ratio",
         with(&calc::input_texts::B, u"0"),
         {},
         {},
         "EZeroDivide",
         "Floating point division by zero.",
         "",
         "{\"rebar_ratio\":null,\"points\":null"},
        {"EInvalidOp: at step 0, after the ratio and the emptied list",
         with(&calc::input_texts::steps, u"0"),
         {},
         {},
         "EInvalidOp",
         "Invalid floating point operation.",
         "",
         head + "]"},
        {"ERangeError: a store too long, after the ratio and the emptied list",
         with(&calc::input_texts::steps, u"268435454"),
         {},
         {},
         "ERangeError",
         "Range check error.",
         "",
         head + "]"},
        {"EOutOfMemory: the memory refused",
         calc::initial_texts,
         {},
         [](std::int32_t) { arith::throw_out_of_memory(); },
         "EOutOfMemory",
         "Out of memory.",
         "",
         head + "]"},
        {"EZeroDivide from the drawing: every point written",
         calc::initial_texts,
         failing_pictures,
         {},
         "EZeroDivide",
         "Floating point division by zero.",
         "*",
         "*"},
    };
    const std::vector<std::string> lines = worked_example_lines();
    std::string all_lines, all_points;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        all_lines += lines[i] + "\n";
        const std::size_t comma = lines[i].find(',');
        all_points += (i == 0 ? "" : ",") + std::string("{\"step\":") + std::to_string(i) +
                      ",\"N\":\"" + lines[i].substr(0, comma) + "\",\"M\":\"" +
                      lines[i].substr(comma + 1) + "\"}";
    }
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The list and the json of a case must agree on how far the run came: both are replaced by
        // the full example, or both show no point.
        const std::string list = c.list == "*" ? all_lines : c.list;
        const std::string json = c.json == "*" ? head + all_points + "]" : c.json;
        // The run takes the hook by value and moves only its own copy, so the case's hook is still
        // there for the json run below.
        const run_seen l = run(c.texts, output_format::list, u'.', c.pictures, c.reserve_hook);
        ASSERT_TRUE(l.failure.has_value());
        EXPECT_EQ(l.failure->class_name, c.failure_class);
        // The stored message has no full stop at its end; failure_text gives the form that has
        // one. The separator test below compares the stored form.
        EXPECT_EQ(utf::to_utf8(arith::failure_text(l.failure->message)), c.message);
        EXPECT_EQ(l.out, list);
        EXPECT_EQ(cli::failure_line("", *l.failure),
                  "pmmcurve-cli: " + c.failure_class + ": " + c.message + "\n");
        const run_seen j = run(c.texts, output_format::json, u'.', c.pictures, c.reserve_hook);
        // The two texts that do not read are named.
        const std::string field = c.texts.fcu == u"abc"   ? "\"fcu\""
                                  : c.texts.H == u"1E400" ? "\"H\""
                                                          : "null";
        // The field is named only where a text could not be read. B = "0" reads as a number and
        // fails later, in a division, so its field is null.
        EXPECT_EQ(j.out, json + ",\"failure\":{\"class\":\"" + c.failure_class +
                             "\",\"message\":\"" + c.message + "\",\"field\":" + field + "}}\n");
    }
}

TEST(section_output, a_failing_step_keeps_the_steps_before_it) {
    struct case_t {
        const char* name;
        calc::input_texts texts;
        std::string failure_class;
        std::size_t lines;
    };
    // The texts stand in the order B, H, as1, As, fcu, Fy, steps. In the second case M is 0.3 x
    // 0.7 x 16e308 / 2 = 1.68e308 at step 3, and 0.4 x 0.6 x 16e308 / 2 = 1.92e308 at step 4,
    // above the largest double of about 1.80e308. Steps 0 to 3 give the 4 lines.
    const case_t cases[] = {
        // Forces 0.3 i, N_b 2.2: steps 0..7 large; at step 8 the xi denominator cancels to 0.
        {"D = 0 by cancellation", {u"1", u"5", u"1", u"1", u"1", u"-1", u"10"}, "EZeroDivide", 8},
        // M = N (H - N) / 2 with N = 0.4 H exceeds the double range; at N = 0.3 H it does not.
        {"a later moment beyond a double",
         {u"1", u"4e154", u"0", u"0", u"1", u"0", u"10"},
         "EOverflow",
         4},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const run_seen list = run(c.texts, output_format::list);
        ASSERT_TRUE(list.failure.has_value());
        EXPECT_EQ(list.failure->class_name, c.failure_class);
        // A list line ends in one line break, so the count of breaks is the count of finished
        // steps, and also the number of the step that failed.
        EXPECT_EQ(std::size_t(std::count(list.out.begin(), list.out.end(), '\n')), c.lines);
        const run_seen csv = run(c.texts, output_format::csv);
        EXPECT_EQ(std::size_t(std::count(csv.out.begin(), csv.out.end(), '\n')), c.lines + 1);
        const run_seen json = run(c.texts, output_format::json);
        // With 8 lines, step 8 must be missing and step 7 present. The comma after the number in
        // the second search keeps 7 from matching 70.
        EXPECT_EQ(json.out.find("{\"step\":" + std::to_string(c.lines)), std::string::npos);
        EXPECT_NE(json.out.find("{\"step\":" + std::to_string(c.lines - 1) + ","),
                  std::string::npos);
        // The "}]" before the failure shows that the array was closed after its last point, so the
        // json stays well formed when a step fails.
        EXPECT_NE(json.out.find("}],\"failure\":{\"class\":\"" + c.failure_class),
                  std::string::npos);
    }
}

TEST(section_output, the_separator_reads_and_writes_every_number) {
    calc::input_texts point_texts = calc::initial_texts;
    point_texts.steps = u"2";
    calc::input_texts comma_texts = point_texts;
    // Only fcu is retyped, so the other texts must read the same under both separators.
    comma_texts.fcu = u"14,3";
    // The same numbers with "," for ".": the csv fields then separated by ";".
    const auto commas = [](std::string s, char delimiter) {
        // One pass changes a character at most once. Two replacements in a row would turn the new
        // decimal commas into delimiters: "0,0.000000E+000" must become "0;0,000000E+000".
        for (char& c : s) {
            if (c == ',')
                c = delimiter;
            else if (c == '.')
                c = ',';
        }
        return s;
    };
    for (const output_format format :
         {output_format::list, output_format::csv, output_format::json}) {
        SCOPED_TRACE(int(format));
        const run_seen point = run(point_texts, format, u'.');
        const run_seen comma = run(comma_texts, format, u',');
        EXPECT_FALSE(comma.failure.has_value());
        // Only csv changes its delimiter under a decimal comma. The list keeps "," between N and
        // M, and json needs its own commas, so there only the points change.
        const char delimiter = format == output_format::csv ? ';' : ',';
        EXPECT_EQ(comma.out, commas(point.out, delimiter));
    }
    EXPECT_EQ(run(comma_texts, output_format::csv, u',')
                  .out.rfind("step;N_kN;M_kNm\n0;0,000000E+000;7,988160E+002\n", 0),
              0u);
    // "14,3" under "." is refused, as the window refuses it.
    const run_seen point = run(comma_texts, output_format::list, u'.');
    ASSERT_TRUE(point.failure.has_value());
    EXPECT_EQ(utf::to_utf8(point.failure->message), "'14,3' is not a valid floating point value");
    // A separator that csv must quote.
    const run_seen quoted = run(with(&calc::input_texts::fcu, u"14\"3"), output_format::csv, u'"');
    EXPECT_EQ(quoted.out.rfind("step,N_kN,M_kNm\n0,\"0\"\"000000E+000\",\"7\"\"988160E+002\"\n", 0),
              0u);
}

TEST(section_output, a_failure_message_quoting_any_text_stays_valid) {
    const std::u16string typed{u'1', char16_t(0xD800), u'"', u'\n'};
    const run_seen seen = run(with(&calc::input_texts::B, typed), output_format::json);
    EXPECT_EQ(seen.out,
              "{\"rebar_ratio\":null,\"points\":null,\"failure\":{\"class\":\"EConvertError\","
              "\"message\":\"'1\\ud800\\\"\\n' is not a valid floating point value.\","
              "\"field\":\"B\"}}\n");
    ASSERT_TRUE(seen.failure.has_value());
    // On a terminal, the line break in the text is escaped.
    EXPECT_EQ(cli::failure_line("", *seen.failure),
              "pmmcurve-cli: EConvertError: '1\xef\xbf\xbd\"\\n' is not a valid floating point "
              "value.\n");
}

TEST(section_output, long_output_is_handed_on_as_it_grows) {
    std::string buffer, handed;
    std::size_t calls = 0;
    // The callback must empty the buffer itself: it moves the text to handed and clears it. The
    // buffer has to outlive the writer, which keeps adding to it between the calls.
    formats::section_writer writer(output_format::list, u'.', buffer, {}, [&] {
        ++calls;
        EXPECT_GE(buffer.size(), formats::flush_bytes);
        handed += buffer;
        buffer.clear();
    });
    cli::section_store store;
    const cli::section_result r =
        cli::run_section(with(&calc::input_texts::steps, u"20000"), u'.', store, writer, {});
    EXPECT_FALSE(r.failure.has_value());
    // What came after the last call is still in the buffer and has to be added before the lines
    // are counted: steps 0 to 20000 are 20001 lines.
    handed += buffer;
    EXPECT_EQ(std::count(handed.begin(), handed.end(), '\n'), 20001);
    // A line has at least 13 + 1 + 13 + 1 = 28 bytes: two numbers such as 7.988160E+002, the comma
    // and the line break. The division rounds down, so this is a lower bound on the calls.
    EXPECT_GE(calls, 20001 * 28 / formats::flush_bytes);
    EXPECT_LT(buffer.size(), formats::flush_bytes);
}

}  // namespace
}  // namespace cli_test

namespace cli_test {
namespace {

// The steps a report lists are those the calculation handed to its sink: every one, or under a
// negative N0 the last alone.
TEST(section_output, listed_steps_are_the_steps_the_calculation_listed) {
    // Keeps the step numbers alone, in the order they arrive, so that the comparison below also
    // checks their order.
    struct steps_recorder final : calc::calculation_sink {
        std::vector<std::int32_t> steps;
        void rebar_ratio(double, std::u16string_view) override {}
        void list_emptied() override {}
        bool point(std::int32_t i, const calc::point&, std::u16string_view) override {
            steps.push_back(i);
            return true;
        }
    };
    // At Fy 300 the last force is 14.3 x 500 x 600 + 2 x 300 x 5024 N = 7304.4 kN. Fy -1000 makes
    // it 4290 - 10048 = -5758 kN, while -0.000001 is negative but leaves the force positive.
    for (const char16_t* Fy : {u"300", u"-1000", u"-0.000001", u"0"}) {
        SCOPED_TRACE(utf::to_utf8(Fy));
        calc::input_texts texts = calc::initial_texts;
        texts.Fy = Fy;
        texts.steps = u"7";
        steps_recorder r;
        cli::section_store store;
        const calc::outcome out = calc::run_calculation(texts, u'.', store.view(), r);
        // The capacities are dereferenced below, so a run that failed must stop the test here.
        ASSERT_TRUE(out.capacities.has_value());
        std::vector<std::int32_t> listed =
            cli::listed_steps(*out.capacities, store.axial_forces.values(), store.step_count);
        // An empty result is listed_steps' way of saying "all of them". It is written out as 0 to
        // step_count, both included: 8 numbers for 7 steps.
        if (listed.empty()) {  // every step
            for (std::int32_t i = 0; i <= store.step_count; ++i)
                listed.push_back(i);
        }
        EXPECT_EQ(listed, r.steps);
    }
}

}  // namespace
}  // namespace cli_test
