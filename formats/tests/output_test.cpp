// The pieces of the output forms (formats/output.h): the split of a point line, csv fields,
// JSON strings.
#include "formats/output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "calc/calculation.h"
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
        {u"\x7f/", "\"\x7f/\""},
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
}

}  // namespace
}  // namespace formats_test
