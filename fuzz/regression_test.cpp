// The fuzz targets' bodies run on every seed and saved finding of corpus/<target>/, the
// outcomes of the seeds that stand for a rule, the harness's own checkers, and one table case
// per finding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "calc/curve.h"
#include "entries.h"
#include "harness.h"
#include "text/number_forms.h"

namespace {

namespace fs = std::filesystem;

// The build defines the macro. Below this directory there is one subdirectory per target, named as
// in the tests' tables.
const fs::path corpus_dir = PMM_FUZZ_CORPUS_DIR;

// A file that cannot be opened gives an empty vector rather than an error, because the iterators
// of a failed stream are at the end from the start. Binary mode keeps line ends and zero bytes as
// they are.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The existence check matters because file_bytes would turn a missing seed into an empty input,
// which the targets also accept as a case of its own. The check is not fatal: the path is reported
// and the test goes on with empty bytes.
std::vector<std::uint8_t> seed(const char* target, const char* name) {
    const fs::path path = corpus_dir / target / name;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    return file_bytes(path);
}

// The length comes from the view, so zero bytes inside a std::string survive, while a plain
// literal would end at its first zero.
std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string utf8(const std::u16string& s) {
    return fuzz::printable(s);
}

TEST(corpus, every_file_keeps_the_rules) {
    // The name serves both as the corpus subdirectory and as the trace label. The member run is a
    // plain function pointer, so the lambdas below can capture nothing.
    struct target {
        const char* name;
        void (*run)(std::span<const std::uint8_t>);
    };
    // The lambdas drop the outcomes: this test asks only that the entries' own checks hold for
    // each file. Exact outcomes are left to the seed tests further down.
    const target targets[] = {
        {"read_float", [](std::span<const std::uint8_t> d) { fuzz::read_float_entry(d); }},
        {"read_int", [](std::span<const std::uint8_t> d) { fuzz::read_int_entry(d); }},
        {"write_forms", [](std::span<const std::uint8_t> d) { fuzz::write_forms_entry(d); }},
        {"core", [](std::span<const std::uint8_t> d) { fuzz::core_entry(d); }},
    };
    for (const target& t : targets) {
        SCOPED_TRACE(t.name);
        // Collected first and sorted afterwards, because directory_iterator gives no fixed order
        // and the failures should come in the same order on each run.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(corpus_dir / t.name)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        // Without a minimum, an empty directory would pass, since the loop below would have
        // nothing to run.
        EXPECT_GE(files.size(), 10u);
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.filename().string());
            // Exceptions are caught for each file separately, so one failing file is reported
            // under its name and the remaining files still run.
            try {
                t.run(file_bytes(file));
            } catch (const fuzz::violation& v) {
                ADD_FAILURE() << v.what();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "exception escaped: " << e.what();
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The harness.

TEST(harness, control_byte_selects_separator_and_encoding) {
    // The first byte of the input is the control byte; the expected text is what the bytes after
    // it decode to.
    struct case_ {
        std::string input;
        char16_t separator;
        std::u16string text;
    };
    // Here '0', '1' and '2' choose point, comma and U+066B for UTF-8 text, while 0x80 and 0x81
    // choose point and comma for UTF-16, low byte first: 31 00 is "1" and 00 D8 is the unit D800.
    // Literals are split after \xab and \xff because a hex escape would swallow the digit that
    // follows, and inputs with zero bytes need an explicit length.
    const case_ cases[] = {
        {"", u'.', u""},
        {"0 14.3 ", u'.', u" 14.3 "},
        {"114,3", u',', u"14,3"},
        {"214\xd9\xab"
         "3",
         u'\u066B', u"14\u066B3"},
        {"0\xf0\x9f\x98\x80", u'.', u"\U0001F600"},
        {"0\xed\xa0\x80", u'.', u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate is malformed
        {"0\xff"
         "1",
         u'.', u"\uFFFD1"},
        {std::string("\x80\x31\x00\x00\xd8\x32", 6), u'.', u"1\xD800"},  // unpaired surrogate kept
        {std::string("\x81\x31\x00\x32", 4), u',', u"1"},                // odd last byte dropped
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(fuzz::printable(fuzz::from_utf8(c.input)));
        const fuzz::text_input in = fuzz::decode_text_input(bytes(c.input));
        EXPECT_EQ(in.separator, c.separator);
        EXPECT_EQ(in.text, c.text);
    }
}

// The checkers decide what the fuzzers call a malformed text, so they must refuse near misses.
TEST(harness, shape_checkers_accept_exactly_the_forms) {
    // Each form is one bit, so a text can belong to several. The two short forms differ in the
    // least number of exponent digits, three or one: "1E20" satisfies only the second, while the
    // four digits of E4932 satisfy both.
    enum shape { exponent7 = 1, fixed3 = 2, fixed0 = 4, short3 = 8, short0 = 16, line = 32 };
    struct case_ {
        std::u16string text;
        char16_t separator;
        int shapes;  // the checkers that accept it
    };
    // A row with 0 must be refused by all six checks. The rows pin the edges: zero never carries a
    // minus sign, a fixed form without decimals ends at 18 digits, so 999999999999999999 passes
    // and the next integer does not, and the short exponent form starts at E018, so "1E017" is
    // refused. In the line under a comma, the middle one of the three commas divides the two
    // numbers.
    const case_ cases[] = {
        {u"2.434800E+002", u'.', exponent7},
        {u"-2.434800E+002", u'.', exponent7},
        {u"0.000000E+000", u'.', exponent7},
        {u"3.362103E-4932", u'.', exponent7},
        {u"2,434800E+002", u',', exponent7},
        {u"2\u066B434800E+002", u'\u066B', exponent7},
        {u"-0.000000E+000", u'.', 0},
        {u"0.000001E+000", u'.', 0},
        {u"2.434800E-000", u'.', 0},
        {u"2.434800E+02", u'.', 0},
        {u"2.434800E+0002", u'.', 0},
        {u"2.43480E+002", u'.', 0},
        {u"2.434800e+002", u'.', 0},
        {u"2,434800E+002", u'.', 0},
        {u"2.434800E002", u'.', 0},
        {u"0.000", u'.', fixed3},
        {u"243.480", u'.', fixed3},
        {u"-0.600", u'.', fixed3},
        {u"-0.000", u'.', 0},
        {u"00.000", u'.', 0},
        {u"1.23", u'.', 0},
        {u"1,234", u'.', 0},
        {u"243", u'.', fixed0},
        {u"0", u'.', fixed0},
        {u"-1", u'.', fixed0},
        {u"-0", u'.', 0},
        {u"012", u'.', 0},
        {u"999999999999999999", u'.', fixed0},
        {u"1000000000000000000", u'.', 0},
        {u"1E020", u'.', short3},
        {u"-1.5E019", u'.', short3},
        {u"1E018", u'.', short3},
        {u"1E20", u'.', short0},
        {u"1.18973149535723177E4932", u'.', short0 | short3},
        {u"1E017", u'.', 0},
        {u"1.50E019", u'.', 0},
        {u"1E0020", u'.', 0},
        {u"1.E020", u'.', 0},
        {u"2.434800E+002,8.677144E+002", u'.', line},
        {u"2,434800E+002,8,677144E+002", u',', line},
        {u"2.434800E+002;8.677144E+002", u'.', 0},
        {u"2.434800E+002,", u'.', 0},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(fuzz::printable(c.text));
        // Equality with the bit tests both directions at once: a checker fails by refusing its own
        // form as well as by accepting another.
        EXPECT_EQ(fuzz::is_exponent7(c.text, c.separator), (c.shapes & exponent7) != 0);
        EXPECT_EQ(fuzz::is_fixed(c.text, c.separator, 3), (c.shapes & fixed3) != 0);
        EXPECT_EQ(fuzz::is_fixed(c.text, c.separator, 0), (c.shapes & fixed0) != 0);
        EXPECT_EQ(fuzz::is_short_exponent(c.text, c.separator, 3), (c.shapes & short3) != 0);
        EXPECT_EQ(fuzz::is_short_exponent(c.text, c.separator, 1), (c.shapes & short0) != 0);
        EXPECT_EQ(fuzz::is_point_line(c.text, c.separator), (c.shapes & line) != 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Seeds that stand for a rule: their outcomes, exactly.

TEST(read_float_seeds, outcomes) {
    // The value counts only for accepted rows and the message only for refused ones, so the other
    // column is a filler.
    struct case_ {
        const char* file;
        bool accepted;
        long double value;
        std::u16string message;
    };
    // Several rows come in pairs around an edge. The largest 80-bit value is about 1.1897E4932, so
    // 1e4932 is accepted and 1.2E4932 refused. "1E5000" fails because its last digit stays unread,
    // "1E4999" because the value is too large. 1.0L + 0x1p-63L is the next 80-bit value above 1,
    // so the two tie rows must round to neighbouring values.
    const case_ cases[] = {
        {"blanks_around", true, 14.3L, u""},
        {"comma_under_point", false, 0, u"'14,3' is not a valid floating point value"},
        {"comma_under_comma", true, 14.3L, u""},
        {"point_under_comma", false, 0, u"'14.3' is not a valid floating point value"},
        {"separator_alone", true, 0.0L, u""},
        {"minus_separator_alone", true, -0.0L, u""},
        {"exponent_without_digits", true, 1.0L, u""},
        {"small_exponent", true, 0.001L, u""},
        {"two_separators", false, 0, u"'1.2.3' is not a valid floating point value"},
        {"blank_inside", false, 0, u"'1 000' is not a valid floating point value"},
        {"inf", false, 0, u"'INF' is not a valid floating point value"},
        {"nan", false, 0, u"'NAN' is not a valid floating point value"},
        {"empty", false, 0, u"'' is not a valid floating point value"},
        {"blanks_only", false, 0, u"'   ' is not a valid floating point value"},
        {"blank_after", true, 30.0L, u""},
        {"dollar_hex", false, 0, u"'$1E' is not a valid floating point value"},
        {"near_80bit_max", true, 1e4932L, u""},
        {"beyond_80bit_max", false, 0, u"'1.2E4932' is not a valid floating point value"},
        {"below_least_subnormal", true, 0.0L, u""},
        {"beyond_double", true, 1e400L, u""},
        {"exponent_500", true, 1e500L, u""},
        {"exponent_digit_left_over", false, 0, u"'1E5000' is not a valid floating point value"},
        {"exponent_4999", false, 0, u"'1E4999' is not a valid floating point value"},
        {"negative_zero", true, -0.0L, u""},
        {"arabic_separator", true, 14.3L, u""},
        {"arabic_separator_refuses_point", false, 0, u"'14.3' is not a valid floating point value"},
        {"tie_exact", true, 1.0L, u""},
        {"tie_with_far_sticky_digit", true, 1.0L + 0x1p-63L, u""},
        {"utf16_unpaired_surrogate", false, 0, u"'1\xD800' is not a valid floating point value"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        // The entry compares the reading with the C library before it returns, so a wrong
        // expectation in this table and a wrong reading fail in different ways.
        const fuzz::read_float_outcome r = fuzz::read_float_entry(seed("read_float", c.file));
        EXPECT_EQ(r.accepted, c.accepted);
        if (c.accepted) {
            // Compared as bytes, since EXPECT_EQ on the numbers would let 0.0 pass for the -0.0 of
            // the minus_separator_alone and negative_zero rows.
            EXPECT_EQ(fuzz::bytes_of(r.value), fuzz::bytes_of(c.value));
        } else {
            EXPECT_EQ(utf8(r.message), utf8(c.message));
        }
    }
}

TEST(read_int_seeds, outcomes) {
    struct case_ {
        const char* file;
        bool accepted;
        std::int32_t value;
    };
    // Hexadecimal rows are read as 32-bit patterns, hence -1 for all ones and 1 for its negation;
    // decimal rows must lie within the signed range. Unlike the floating-point reading, a blank
    // after the number is refused.
    const case_ cases[] = {
        {"thirty", true, 30},
        {"blank_before", true, 30},
        {"blank_after", false, 0},
        {"decimal_point", false, 0},
        {"dollar_hex", true, 30},
        {"c_hex", true, 30},
        {"x_hex", true, 30},
        {"all_ones", true, -1},
        {"minus_all_ones", true, 1},
        {"nine_hex_digits", false, 0},
        {"hex_leading_zeros", true, 1},
        {"int32_max", true, 2147483647},
        {"int32_max_plus_one", false, 0},
        {"int32_min", true, INT32_MIN},
        {"int32_min_minus_one", false, 0},
        {"int32_min_hex", true, INT32_MIN},
        {"prefix_only", false, 0},
        {"c_prefix_only", false, 0},
        {"blank_after_sign", false, 0},
        {"leading_zeros", true, 30},
        {"dollar_then_sign", false, 0},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        const fuzz::read_int_outcome r = fuzz::read_int_entry(seed("read_int", c.file));
        EXPECT_EQ(r.accepted, c.accepted);
        // Compared for refused rows too, so a refusal must leave the value at 0.
        EXPECT_EQ(r.value, c.value);
    }
}

TEST(write_forms_seeds, texts_of_the_table_values) {
    // The three texts of one value: seven significant digits with an exponent, three decimals, and
    // no decimals.
    struct case_ {
        const char* exponent7;
        const char* fixed3;
        const char* fixed0;
    };
    // The values of the seed files table_values and rounding_edges, in order.
    const case_ cases[] = {
        {"2.434800E+002", "243.480", "243"},   {"-2.434800E+002", "-243.480", "-243"},
        {"8.677144E+002", "867.714", "868"},   {"1.120416E+003", "1120.416", "1120"},
        {"9.530441E-001", "0.953", "1"},       {"3.349333E+000", "3.349", "3"},
        {"1.460880E+003", "1460.880", "1461"}, {"1.000000E+001", "10.000", "10"},
        {"2.500000E+000", "2.500", "3"},       {"6.250000E-002", "0.063", "0"},
        {"-4.000000E-004", "0.000", "0"},      {"-6.000000E-001", "-0.600", "-1"},
        {"-4.000000E-001", "-0.400", "0"},     {"5.000000E-001", "0.500", "1"},
        {"1.500000E+000", "1.500", "2"},
    };
    // The table follows the order of the values in the two files, so table_values must be read
    // first and rounding_edges appended to it.
    std::vector<fuzz::written_value> written =
        fuzz::write_forms_entry(seed("write_forms", "table_values"));
    const std::vector<fuzz::written_value> more =
        fuzz::write_forms_entry(seed("write_forms", "rounding_edges"));
    written.insert(written.end(), more.begin(), more.end());
    // Fatal, because the loop uses the index of a written value to look into the table and would
    // run past its end if there were more values than rows.
    ASSERT_EQ(written.size(), std::size(cases));
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(cases[i].exponent7);
        EXPECT_EQ(utf8(written[i].exponent7), cases[i].exponent7);
        EXPECT_EQ(utf8(written[i].fixed3), cases[i].fixed3);
        EXPECT_EQ(utf8(written[i].fixed0), cases[i].fixed0);
    }
}

// The two places where a written text does not read back to itself, both at the ends of the
// 80-bit range; write_forms_fuzz accepts exactly these.
TEST(write_forms_seeds, texts_at_the_ends_of_the_range) {
    // The member form points to the writing function under test; it is called twice, on the value
    // itself and on the value read back from the first text. For an unreadable text the last field
    // stays empty and is not used.
    struct case_ {
        long double value;
        std::u16string (*form)(const arith::xf&, char16_t);
        std::u16string text;
        bool readable;
        std::u16string written_again;  // the same form of the value read back
    };
    // LDBL_MIN is about 3.3621031E-4932, so its seven digits 3.362103 lie just below it.
    // Multiplied by 1.0000001 it is about 3.3621035E-4932 and still gives those digits; multiplied
    // by 1.0000003 it is about 3.3621042E-4932 and gives 3.362104, which lies above the limit.
    const case_ cases[] = {
        // The 18 digits of the largest value round up beyond it.
        {LDBL_MAX, text::format_fixed0, u"1.18973149535723177E4932", false, u""},
        {-LDBL_MAX, text::format_fixed3, u"-1.18973149535723177E4932", false, u""},
        {LDBL_MAX, text::format_exponent7, u"1.189731E+4932", true, u"1.189731E+4932"},
        // Seven digits of the smallest normal value read back below it, as a subnormal value,
        // which has no digits.
        {LDBL_MIN, text::format_exponent7, u"3.362103E-4932", true, u"0.000000E+000"},
        {LDBL_MIN * 1.0000001L, text::format_exponent7, u"3.362103E-4932", true, u"0.000000E+000"},
        // The next text up reads back as a normal value.
        {LDBL_MIN * 1.0000003L, text::format_exponent7, u"3.362104E-4932", true, u"3.362104E-4932"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        const std::u16string t = c.form(arith::xf(c.value), u'.');
        EXPECT_EQ(utf8(t), utf8(c.text));
        try {
            // When the text is refused, control leaves for the handler before the next check. So
            // exactly one of the two checks on readable runs, and an unexpected refusal fails in
            // the handler.
            const long double back = text::read_float(t, u'.').value();
            EXPECT_TRUE(c.readable);
            EXPECT_EQ(utf8(c.form(arith::xf(back), u'.')), utf8(c.written_again));
        } catch (const arith::EConvertError& e) {
            EXPECT_FALSE(c.readable);
            EXPECT_EQ(utf8(e.message()),
                      utf8(u"'" + c.text + u"' is not a valid floating point value"));
        }
        // The same value goes through the fuzz target as one leading byte and the raw bytes of the
        // number, to show that the target tolerates these texts at the ends of the range instead
        // of reporting them.
        std::string input = "0" + fuzz::bytes_of(c.value);
        EXPECT_NO_THROW(fuzz::write_forms_entry(bytes(input)));
    }
}

TEST(core_seeds, default_inputs_give_the_worked_example) {
    const fuzz::core_outcome r = fuzz::core_entry(seed("core", "default_inputs"));
    EXPECT_EQ(r.stage, calc::stage::finished);
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(utf8(r.ratio_text), "3.349");
    ASSERT_EQ(r.lines.size(), 31u);
    EXPECT_EQ(utf8(r.lines[0]), "0.000000E+000,7.988160E+002");
    EXPECT_EQ(utf8(r.lines[1]), "2.434800E+002,8.677144E+002");
    EXPECT_EQ(utf8(r.lines[9]), "2.191320E+003,1.120416E+003");
    EXPECT_EQ(utf8(r.lines[30]), "7.304400E+003,9.530441E-001");

    // The same figures under a comma. The comma between the two numbers of a line stays, so a line
    // then holds three of them.
    const fuzz::core_outcome comma = fuzz::core_entry(seed("core", "comma_separator"));
    ASSERT_EQ(comma.lines.size(), 31u);
    EXPECT_EQ(utf8(comma.ratio_text), "3,349");
    EXPECT_EQ(utf8(comma.lines[1]), "2,434800E+002,8,677144E+002");
}

TEST(core_seeds, outcome_of_each_failure_row) {
    // The stage is where the calculation ended, and the failure is the class name of the
    // exception, empty on success. The failed step is -1 unless a single step raised the error,
    // and lines counts the points listed before the end.
    struct case_ {
        const char* file;
        calc::stage stage;
        const char* failure;
        std::u16string message;
        std::int32_t failed_step;
        std::size_t lines;
        bool steps_cut;
    };
    // Starts with the closing quote, so a row adds only the opening quote and the text it expects
    // to see quoted.
    const std::u16string not_float = u"' is not a valid floating point value";
    // The step count n asks for n + 1 points: 1 gives two lines, -1 gives none and still finishes,
    // and -2 fails at the resize. At most 2001 lines are listed, so n = 2000 is complete and n =
    // 2001 is marked as cut. Reading fcu can fail in two ways: a number beyond double but within
    // 80 bits raises EOverflow, one beyond 80 bits is refused as text. In h0_zero_no_steel the
    // line of step 0 is kept although step 1 fails.
    const case_ cases[] = {
        {"default_inputs", calc::stage::finished, "", u"", -1, 31, false},
        {"arabic_separator", calc::stage::finished, "", u"", -1, 31, false},
        {"utf16_default_inputs", calc::stage::finished, "", u"", -1, 31, false},
        {"blanks_around", calc::stage::finished, "", u"", -1, 31, false},
        {"point_under_comma", calc::stage::read_fcu, "EConvertError", u"'14.3" + not_float, -1, 0,
         false},
        {"B_zero", calc::stage::rebar_ratio, "EZeroDivide", u"Floating point division by zero", -1,
         0, false},
        {"B_zero_As_zero", calc::stage::rebar_ratio, "EInvalidOp",
         u"Invalid floating point operation", -1, 0, false},
        {"H_zero", calc::stage::rebar_ratio, "EZeroDivide", u"Floating point division by zero", -1,
         0, false},
        {"n_zero", calc::stage::step, "EInvalidOp", u"Invalid floating point operation", 0, 0,
         false},
        {"n_one", calc::stage::finished, "", u"", -1, 2, false},
        {"n_minus_one", calc::stage::finished, "", u"", -1, 0, false},
        {"n_minus_two", calc::stage::resize, "ERangeError", u"Range check error", -1, 0, false},
        {"n_int32_min", calc::stage::resize, "ERangeError", u"Range check error", -1, 0, false},
        {"n_int32_max", calc::stage::resize, "ERangeError", u"Range check error", -1, 0, false},
        {"n_store_limit", calc::stage::finished, "", u"", -1, 2001, true},
        {"n_store_beyond", calc::stage::resize, "ERangeError", u"Range check error", -1, 0, false},
        {"n_2000", calc::stage::finished, "", u"", -1, 2001, false},
        {"n_2001", calc::stage::finished, "", u"", -1, 2001, true},
        {"n_hex", calc::stage::finished, "", u"", -1, 31, false},
        {"n_decimal_point", calc::stage::read_steps, "EConvertError",
         u"'30.0' is not a valid integer value", -1, 0, false},
        {"fcu_zero", calc::stage::step, "EInvalidOp", u"Invalid floating point operation", 0, 0,
         false},
        {"fcu_negative", calc::stage::finished, "", u"", -1, 1, false},
        {"all_negative", calc::stage::finished, "", u"", -1, 1, false},
        {"As_zero", calc::stage::finished, "", u"", -1, 31, false},
        {"Fy_zero", calc::stage::finished, "", u"", -1, 31, false},
        {"h0_zero_no_steel", calc::stage::step, "EZeroDivide", u"Floating point division by zero",
         1, 1, false},
        {"fcu_huge", calc::stage::capacities, "EOverflow", u"Floating point overflow", -1, 0,
         false},
        {"fcu_beyond_double", calc::stage::read_fcu, "EOverflow", u"Floating point overflow", -1, 0,
         false},
        {"fcu_beyond_80bit", calc::stage::read_fcu, "EConvertError", u"'1E5000" + not_float, -1, 0,
         false},
        {"h0_overflow", calc::stage::h0, "EOverflow", u"Floating point overflow", -1, 0, false},
        {"ratio_overflow", calc::stage::rebar_ratio, "EOverflow", u"Floating point overflow", -1, 0,
         false},
        {"tiny_inputs", calc::stage::rebar_ratio, "EOverflow", u"Floating point overflow", -1, 0,
         false},
        {"huge_inputs", calc::stage::capacities, "EOverflow", u"Floating point overflow", -1, 0,
         false},
        {"first_bad_text_reported", calc::stage::read_H, "EConvertError", u"'x" + not_float, -1, 0,
         false},
        {"empty_texts", calc::stage::read_fcu, "EConvertError", u"'" + not_float, -1, 0, false},
        {"empty", calc::stage::read_fcu, "EConvertError", u"'" + not_float, -1, 0, false},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.file);
        const fuzz::core_outcome r = fuzz::core_entry(seed("core", c.file));
        EXPECT_EQ(r.stage, c.stage);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(utf8(r.message), utf8(c.message));
        EXPECT_EQ(r.failed_step, c.failed_step);
        EXPECT_EQ(r.lines.size(), c.lines);
        EXPECT_EQ(r.steps_cut, c.steps_cut);
    }
}

// ---------------------------------------------------------------------------------------------
// Findings.

// core_fuzz: a negative N0 does not always leave only the last step listed. A step is skipped
// when its force, stored as a double, exceeds N0; for a subnormal N0 of a few units of 2^-1074,
// i / n N0 rounds to N0 itself for i near n, and such steps are listed like step n. (Found as
// negative_subnormal_N0_as_found; negative_subnormal_N0 is the same with readable inputs: N0 is
// -2^-1074, and i / n N0 rounds to it from i / n > 1/2 on.)
TEST(core_findings, negative_subnormal_N0_lists_the_steps_stored_as_N0) {
    const calc::section s{1, 0x1p-1074, 1, 0.5, -0x1p-1074, 1};
    const double h0 = calc::form_h0(s.H, s.as1);
    const calc::setup su{s, h0, calc::form_capacities(s, h0)};
    // Fatal, because the table below holds only for a force of exactly one unit of 2^-1074.
    ASSERT_EQ(su.c.N0, -0x1p-1074);
    struct case_ {
        std::int32_t i;
        bool listed;
    };
    // With four steps the force is i/4 of one negative unit. A quarter rounds to zero, and so does
    // the half at i = 2, a tie that goes to even; zero exceeds N0, so these steps are skipped.
    // Three quarters round to the whole unit, which equals N0, so steps 3 and 4 are listed.
    const case_ cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}};
    for (const case_& c : cases) {
        SCOPED_TRACE(c.i);
        const std::optional<calc::point> p = calc::compute_step(su, c.i, 4);
        EXPECT_EQ(p.has_value(), c.listed);
        // A skipped step has no point, so the values are looked at only when there is one.
        if (p) {
            EXPECT_EQ(p->N, -0x1p-1074);
            EXPECT_EQ(p->M, -0x1p-1074);
        }
    }

    struct file_case {
        const char* file;
        std::vector<std::string> lines;
    };
    // Steps stored as the same force give the same line, hence the repeats. In the first file
    // -4.940656E-327 is N0, about -4.940656E-324, divided by 1000.
    const file_case files[] = {
        {"negative_subnormal_N0",
         {"-4.940656E-327,-4.940656E-330", "-4.940656E-327,-4.940656E-330"}},
        {"negative_subnormal_N0_as_found",
         {"-3.162020E-325,2.848664E-284", "-3.162020E-325,2.848664E-284",
          "-3.162020E-325,2.848664E-284"}},
    };
    for (const file_case& f : files) {
        SCOPED_TRACE(f.file);
        const fuzz::core_outcome r = fuzz::core_entry(seed("core", f.file));
        EXPECT_EQ(r.stage, calc::stage::finished);
        std::vector<std::string> lines;
        for (const std::u16string& l : r.lines)
            lines.push_back(utf8(l));
        // Comparing the whole lists checks the number of listed steps together with their texts.
        EXPECT_EQ(lines, f.lines);
    }
}

}  // namespace
