// The pieces of the output forms (formats/output.h): the split of a point line, csv fields,
// JSON strings.
#include "formats/output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "calc/calculation.h"
#include "calc/loads.h"
#include "text/number_forms.h"

namespace formats_test {
namespace {

TEST(output_pieces, split_point_line_finds_the_joining_comma) {
    // The header's examples.
    EXPECT_EQ(formats::split_point_line(u"2.434800E+002,8.677144E+002"),
              (formats::point_texts{u"2.434800E+002", u"8.677144E+002"}));
    EXPECT_EQ(formats::split_point_line(u"-4,940656E-327,8,677144E+002"),
              (formats::point_texts{u"-4,940656E-327", u"8,677144E+002"}));
    EXPECT_EQ(formats::split_point_line(u"-INF,NAN"), (formats::point_texts{u"-INF", u"NAN"}));
    // Against the two forms written one by one, for values of every size, with separators
    // that look like the form's own characters.
    std::mt19937_64 rng(7);
    const double edge_values[] = {0.0, -0.0, DBL_MIN, -DBL_MAX, DBL_TRUE_MIN, 1e-300, 9.9999995e5};
    for (const char16_t sep : {u'.', u',', u'E', u'-', u'5', u'\u066B'}) {
        for (int k = 0; k < 3000; ++k) {
            const double N = k < 7 ? edge_values[k]
                                   : std::ldexp(double(rng() >> 11), int(rng() % 2000) - 1000) *
                                         (rng() & 1 ? 1 : -1);
            const double M = std::ldexp(double(rng() >> 11), int(rng() % 2000) - 1000);
            std::u16string line;
            calc::append_line(line, {N, M}, sep);
            const formats::point_texts t = formats::split_point_line(line);
            ASSERT_EQ(t.N, text::format_exponent7(calc::kilonewtons(N), sep)) << k;
            ASSERT_EQ(t.M, text::format_exponent7(calc::kilonewton_metres(M), sep)) << k;
        }
    }
}

TEST(output_pieces, csv_fields_are_quoted_when_they_must_be) {
    struct case_t {
        std::string field;
        char delimiter;
        std::string written;
    };
    const case_t cases[] = {
        {"C 1", ',', "C 1"},                  // header example
        {"a,\"b\"", ',', "\"a,\"\"b\"\"\""},  // header example
        {"a;b", ',', "a;b"},
        {"a;b", ';', "\"a;b\""},
        {"line\nbreak", ',', "\"line\nbreak\""},
        {"cr\r", ';', "\"cr\r\""},
        {"", ',', ""},
        {" padded ", ',', " padded "},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.field);
        std::string out;
        formats::append_csv_field(out, c.field, c.delimiter);
        EXPECT_EQ(out, c.written);
    }
    EXPECT_EQ(formats::csv_delimiter(u'.'), ',');
    EXPECT_EQ(formats::csv_delimiter(u','), ';');
    EXPECT_EQ(formats::csv_delimiter(u';'), ',');
    EXPECT_EQ(formats::csv_header(false, ','), "step,N_kN,M_kNm\n");
    EXPECT_EQ(formats::csv_header(true, ';'), "name;step;N_kN;M_kNm\n");
}

TEST(output_pieces, csv_text_fields_never_read_as_formulas) {
    struct case_t {
        std::string field;
        char delimiter;
        char16_t separator;
        std::string written;
    };
    const case_t cases[] = {
        // The header's examples.
        {"=1+1", ',', u'.', "\"'=1+1\""},
        {"@SUM(A1)", ',', u'.', "\"'@SUM(A1)\""},
        {"-5", ',', u'.', "-5"},
        {"-x", ',', u'.', "\"'-x\""},
        {"C=1", ',', u'.', "C=1"},
        // The classic: a command through a formula, its quotes doubled inside the field.
        {"=cmd|' /C calc'!A0", ',', u'.', "\"'=cmd|' /C calc'!A0\""},
        {"=HYPERLINK(\"http://x\",\"y\")", ';', u',',
         "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1+cmd|' /C calc'!A0", ',', u'.', "\"'+1+cmd|' /C calc'!A0\""},
        {"\t=1", ',', u'.', "\"'\t=1\""},
        {"\r=1", ';', u',', "\"'\r=1\""},
        {"@", ',', u'.', "\"'@\""},
        {"=", ',', u'.', "\"'=\""},
        // A number's text keeps its form, with the decimal separator given.
        {"+2434.8", ',', u'.', "+2434.8"},
        {"-1,5E+2", ';', u',', "-1,5E+2"},
        {"-1\u00b75", ',', u'\u00b7', "-1\u00b75"},
        {"-1\u00b75", ',', u'.', "\"'-1\u00b75\""},
        {"- 1", ',', u'.', "- 1"},
        // Not at the start: plain text, quoted only for the delimiter.
        {" =1", ',', u'.', " =1"},
        {"a,=b", ',', u'.', "\"a,=b\""},
        {"", ',', u'.', ""},
        {"\xe2\x88\x92"
         "5",
         ',', u'.',
         "\xe2\x88\x92"
         "5"},  // U+2212: no spreadsheet's sign
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.field);
        std::string out;
        formats::append_csv_text(out, c.field, c.delimiter, c.separator);
        EXPECT_EQ(out, c.written);
        EXPECT_EQ(formats::csv_formula_like(c.field, c.separator), c.written.rfind("\"'", 0) == 0);
    }
}

TEST(section_writer, hostile_load_texts_in_each_form) {
    // csv neutralises the texts given, the list escapes them as messages do, json keeps them.
    const calc::setup su = calc::form_setup({14.3, 500, 600, 35, 5024, 300});
    calc::load_check check(su);
    const auto written = [&](formats::output_format f) {
        std::string out;
        formats::section_writer w(f, u'.', out);
        w.expect_loads();
        w.begin();
        w.list_emptied();
        w.begin_loads(std::nullopt);
        const std::u16string N = u"1\x1b[2J", M = u"2";
        w.load(u"=cmd|' /C calc'!A0", {N, M}, check.check({N, M}, u'.'));
        w.load(u"-5", {u"-5", u"@1"}, check.check({u"-5", u"@1"}, u'.'));
        w.end(std::nullopt);
        return out;
    };
    EXPECT_EQ(written(formats::output_format::list),
              "control points: -\n"
              "load =cmd|' /C calc'!A0: N 1\\x1B[2J, M 2: EConvertError: '1\\x1B[2J' is not a "
              "valid floating point value.\n"
              "load -5: N -5, M @1: EConvertError: '@1' is not a valid floating point value.\n");
    EXPECT_EQ(written(formats::output_format::csv),
              ",1\x1b[2J,2,\"'=cmd|' /C calc'!A0\",,,EConvertError: '1\x1b[2J' is not a valid "
              "floating point value.\n"
              ",-5,\"'@1\",-5,,,EConvertError: '@1' is not a valid floating point value.\n");
    const std::string json = written(formats::output_format::json);
    EXPECT_NE(json.find("{\"name\":\"=cmd|' /C calc'!A0\",\"N\":\"1\\u001b[2J\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\":\"-5\",\"N\":\"-5\",\"M\":\"@1\""), std::string::npos);
}

TEST(output_pieces, json_strings_are_escaped_and_always_valid_utf8) {
    struct case_t {
        std::u16string text;
        std::string written;
    };
    const case_t cases[] = {
        {u"a\"b\\\n", "\"a\\\"b\\\\\\n\""},                    // header example
        {std::u16string(1, char16_t(0xD800)), "\"\\ud800\""},  // header example
        {u"\b\f\r\t", "\"\\b\\f\\r\\t\""},
        {std::u16string(u"\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {u"\x7f/", "\"\\u007f/\""},                                                // DEL, as ESC
        {u"\u0080\u009b[2J\u009f\u00a0", "\"\\u0080\\u009b[2J\\u009f\xc2\xa0\""},  // C1; NBSP kept
        {u"\u066B\U0001F600", "\"\xd9\xab\xf0\x9f\x98\x80\""},
        {std::u16string{char16_t(0xDC00), u'x', char16_t(0xDBFF)}, "\"\\udc00x\\udbff\""},
        {u"\u2028", "\"\xe2\x80\xa8\""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.written);
        std::string out;
        formats::append_json_string(out, c.text);
        EXPECT_EQ(out, c.written);
    }
    std::string out;
    formats::append_json_string(out, std::string_view("C\"1\"\n\xc3\xbc"));
    EXPECT_EQ(out, "\"C\\\"1\\\"\\n\xc3\xbc\"");
    out.clear();
    formats::append_json_string(out, std::string_view("\x7f\xc2\x9b[2J\xc2\xa0"));
    EXPECT_EQ(out, "\"\\u007f\\u009b[2J\xc2\xa0\"");
}

// A point's row is written from its two numbers in place, or from its line when the separator
// needs the general path: both give the same bytes in every form, the row's name, the load
// columns and the numbers' signs and exponents included.
TEST(section_writer, a_row_from_the_numbers_is_the_row_from_the_line) {
    std::mt19937_64 rng(7);
    std::vector<long double> values = {0.0L, -0.0L, 7304.4L, -1e-300L, 1e4000L, -2.5e-4000L};
    for (int k = 0; k < 400; ++k) {
        const int exponent = int(rng() % 400) - 200;
        values.push_back(std::ldexp(static_cast<long double>(rng() >> 11), exponent) *
                         ((rng() & 1) != 0 ? 1 : -1));
    }
    for (const formats::output_format f :
         {formats::output_format::list, formats::output_format::csv,
          formats::output_format::json}) {
        for (const char16_t separator : {u'.', u','}) {
            SCOPED_TRACE(testing::Message() << int(f) << " " << char(separator));
            std::string from_numbers, from_lines;
            formats::section_writer a(f, separator, from_numbers, "C1;");
            formats::section_writer b(f, separator, from_lines, "C1;");
            a.expect_loads();
            b.expect_loads();
            for (std::size_t i = 0; i + 1 < values.size(); ++i) {
                const long double N = values[i], M = values[i + 1];
                a.point_values(std::int32_t(i), {}, arith::xf(N), arith::xf(M), separator);
                std::u16string line;
                text::append_point_line(line, arith::xf(N), arith::xf(M), separator);
                b.point(std::int32_t(i), {}, line);
            }
            EXPECT_EQ(from_numbers, from_lines);
        }
    }
}

// The load forms of each format, for a section whose control points fail (so no load is
// checked against it: each carries the section's failure, a text that does not read its own)
// and one that does not read, and names that need quoting.
TEST(section_writer, loads_in_each_form) {
    // fcu = 0: M_b and M0 fail (0 / 0), although the small-eccentricity formula holds above
    // N_b = 0: the section cannot be computed.
    const calc::setup su = calc::form_setup({0, 500, 600, 35, 5024, 300});
    calc::load_check check(su);
    const calc::control_points cp = calc::find_control_points(su);
    struct load {
        std::u16string name, N, M;
    };
    const load loads[] = {{u"a,\"b\"", u"1000", u"-1"}, {u"2", u"-1", u"0"}, {u"3", u"q", u"0"}};
    const auto written = [&](formats::output_format f, bool section_reads) {
        std::string out;
        formats::section_writer w(f, u'.', out);
        w.expect_loads();
        w.begin();
        w.list_emptied();
        w.point(0, {0, 0}, u"0.000000E+000,7.988160E+002");
        w.begin_loads(section_reads ? std::optional(cp) : std::nullopt);
        for (const load& l : loads)
            w.load(l.name, {l.N, l.M}, check.check({l.N, l.M}, u'.'));
        w.end(std::nullopt);
        return out;
    };
    EXPECT_EQ(written(formats::output_format::list, true),
              "0.000000E+000,7.988160E+002\n"
              "control points: N_b 0.000000E+000, M_b -, M0 -, N_max -, M_max -, N0 "
              "3.014400E+003, M_N0 0.000000E+000\n"
              "load a,\"b\": N 1000, M -1: EInvalidOp: Invalid floating point operation.\n"
              "load 2: N -1, M 0: EInvalidOp: Invalid floating point operation.\n"
              "load 3: N q, M 0: EConvertError: 'q' is not a valid floating point value.\n");
    EXPECT_EQ(written(formats::output_format::list, false).substr(28, 18), "control points: -\n");
    EXPECT_EQ(written(formats::output_format::csv, true),
              "0,0.000000E+000,7.988160E+002,,,,\n"
              ",1000,-1,\"a,\"\"b\"\"\",,,EInvalidOp: Invalid floating point operation.\n"
              ",-1,0,2,,,EInvalidOp: Invalid floating point operation.\n"
              ",q,0,3,,,EConvertError: 'q' is not a valid floating point value.\n");
    const std::string json = written(formats::output_format::json, true);
    EXPECT_EQ(
        json,
        "{\"rebar_ratio\":null,\"points\":[{\"step\":0,\"N\":\"0.000000E+000\",\"M\":"
        "\"7.988160E+002\"}],\"control_points\":{\"N_b\":\"0.000000E+000\",\"M_b\":null,"
        "\"M0\":null,\"N_max\":null,\"M_max\":null,\"N0\":"
        "\"3.014400E+003\",\"M_N0\":\"0.000000E+000\"},\"loads\":[{\"name\":\"a,\\\"b\\\"\","
        "\"N\":\"1000\",\"M\":\"-1\",\"M_u\":null,\"utilisation\":null,"
        "\"ok\":false,\"verdict\":\"EInvalidOp: Invalid floating point operation.\"},{\"name\":"
        "\"2\",\"N\":\"-1\",\"M\":\"0\",\"M_u\":null,\"utilisation\":null,\"ok\":false,"
        "\"verdict\":\"EInvalidOp: Invalid floating point operation.\"},{\"name\":\"3\",\"N\":"
        "\"q\",\"M\":\"0\",\"M_u\":null,\"utilisation\":null,\"ok\":false,\"verdict\":"
        "\"EConvertError: 'q' is not a valid floating point value.\"}],\"failure\":null}\n");
    EXPECT_NE(written(formats::output_format::json, false).find("\"control_points\":null,"),
              std::string::npos);
}

// The header's examples of the numbers with their units.
TEST(output_pieces, forces_and_moments_with_their_units) {
    EXPECT_EQ(formats::force_text(2434800.0, u'.'), u"2.434800E+003 kN");
    EXPECT_EQ(formats::moment_text(1084936031.0, u','), u"1,084936E+003 kN\u00b7m");
    EXPECT_EQ(formats::force_text(-0.0, u'.'), u"0.000000E+000 kN");
}

// Both forms of a verdict: the same name for a load with one; for a load without one, the
// failure as the outputs write it or the problem as the window explains it.
TEST(output_pieces, verdict_texts_in_both_forms) {
    const calc::setup su = calc::form_setup({14.3, 500, 600, 35, 5024, 300});
    calc::load_check check(su);
    const calc::setup broken = calc::form_setup({0, 500, 600, 35, 5024, 300});
    calc::load_check broken_check(broken);
    struct case_t {
        const char* name;
        calc::load_result r;
        std::u16string written, explained;
    };
    const case_t cases[] = {
        {"ok", check.check({u"1000", u"1"}, u'.'), u"ok", u"ok"},
        {"exceeds M_u", check.check({u"1000", u"1e9"}, u'.'), u"exceeds M_u", u"exceeds M_u"},
        {"tension", check.check({u"-1", u"0"}, u'.'), u"tension", u"tension"},
        {"N does not read", check.check({u"x", u"0"}, u'.'),
         u"EConvertError: 'x' is not a valid floating point value.", u"N: 'x' is not a number"},
        {"the section cannot be computed", broken_check.check({u"1000", u"-1"}, u'.'),
         u"EInvalidOp: Invalid floating point operation.",
         calc::problem_text(broken_check.check({u"1000", u"-1"}, u'.'))},
        {"failed without a failure", calc::load_result{}, u"", calc::problem_text({})},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formats::verdict_text(c.r), c.written);
        EXPECT_EQ(formats::verdict_text(c.r, formats::verdict_form::written), c.written);
        EXPECT_EQ(formats::verdict_text(c.r, formats::verdict_form::explained), c.explained);
    }
}

}  // namespace
}  // namespace formats_test
