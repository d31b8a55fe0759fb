// The documented examples of the number text forms, the header's examples, the refusals with their
// exact messages, robustness of both readings, and independence of the C locale.
#include "text/number_forms.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "arith/errors.h"
#include "arith/literal.h"
#include "test_support.h"

namespace {

using text::read_int;
using text_test::format_exponent7;
using text_test::format_fixed0;
using text_test::format_fixed3;
using text_test::read_float;

using text_test::hex;
using text_test::same_bits;
using text_test::u8;

// The tests' 80-bit values as long double literals, on every processor (arith/literal.h).
using arith::check::exactly;
// Held as a value that the tests below can negate and compare. It is the top of the 80-bit range,
// about 1.18973149535723177E4932, whatever the format of long double on the processor.
const long double largest = arith::check::largest().value();

// The message of the EConvertError that f throws, or a note that it threw none / another one.
template <class F>
std::u16string refusal(F&& f) {
    // Three outcomes come back as text, so one EXPECT_EQ tells a wrong message, a wrong exception
    // and a missing refusal apart. The two notes in angle brackets cannot equal an expected
    // message, since those begin with a quote.
    try {
        f();
    } catch (const arith::EConvertError& e) {
        return e.message();
    } catch (...) {
        return u"<another exception>";
    }
    return u"<accepted>";
}

// The value read is thrown away; only the refusal counts. The separator defaults to '.' here and
// not to the process-wide one, so a test that changes the process-wide separator has to pass it on
// explicitly.
std::u16string float_refusal(std::u16string_view t, char16_t sep = u'.') {
    return refusal([&] { read_float(t, sep); });
}
std::u16string int_refusal(std::u16string_view t) {
    return refusal([&] { read_int(t); });
}
// Built by appending (GCC 12 warns falsely on operator+ chains of strings).
std::u16string quoted(std::u16string_view t, std::u16string_view tail) {
    // The round brackets matter: they ask for one quote character. With braces the 1 would become
    // a character of its own, as the first element of an initializer list.
    std::u16string m(1, u'\'');
    m.append(t);
    m.append(1, u'\'');
    m.append(tail);
    return m;
}
std::u16string not_float(std::u16string_view t) {
    return quoted(t, u" is not a valid floating point value");
}
std::u16string not_integer(std::u16string_view t) {
    return quoted(t, u" is not a valid integer value");
}

// Restores the process-wide separator at the end of a test.
class separator_guard {
  public:
    // The separator is saved when the guard is made, so the guard has to be declared before the
    // test sets another one. The destructor then puts it back even when a failed ASSERT leaves the
    // test early, and later tests again find the '.' they expect.
    separator_guard() : saved_(text::decimal_separator()) {}
    ~separator_guard() { text::set_decimal_separator(saved_); }

  private:
    char16_t saved_;
};

// ---------------------------------------------------------------------------------------------
// Written forms

struct written_row {
    // One row holds a value and its three texts. The rows cover the turning points: 2.5 goes away
    // from zero to "3", 0.0625 to "0.063", 9.99999951 carries into the next power of ten as
    // "1.000000E+001", and -0.0004 has no digit left after three decimals, so its minus sign goes
    // as well.
    long double value;
    const char* exponent7;
    const char* fixed3;
    const char* fixed0;
};

// The written forms with the separator '.', each value as an 80-bit literal.
const written_row written_table[] = {
    {0.0L, "0.000000E+000", "0.000", "0"},
    {243.48L, "2.434800E+002", "243.480", "243"},
    {-243.48L, "-2.434800E+002", "-243.480", "-243"},
    {867.7143699020979L, "8.677144E+002", "867.714", "868"},
    {1120.4159620699302L, "1.120416E+003", "1120.416", "1120"},
    {0.9530440953949807L, "9.530441E-001", "0.953", "1"},
    {3.3493333333333335L, "3.349333E+000", "3.349", "3"},
    {1460.88L, "1.460880E+003", "1460.880", "1461"},
    {9.99999951L, "1.000000E+001", "10.000", "10"},
    {2.5L, "2.500000E+000", "2.500", "3"},
    {0.0625L, "6.250000E-002", "0.063", "0"},
    {-0.0004L, "-4.000000E-004", "0.000", "0"},
    {-0.6L, "-6.000000E-001", "-0.600", "-1"},
};

TEST(written_forms, documented_table_from_extended_literals) {
    for (const auto& row : written_table) {
        // The value in hexadecimal names the failing row exactly, where a decimal text could hide
        // a difference in the last bits.
        SCOPED_TRACE(hex(row.value));
        EXPECT_EQ(u8(format_exponent7(row.value, u'.')), row.exponent7);
        EXPECT_EQ(u8(format_fixed3(row.value, u'.')), row.fixed3);
        EXPECT_EQ(u8(format_fixed0(row.value, u'.')), row.fixed0);
    }
}

// The values of the table as the calculation hands them over: 64-bit floats widened.
TEST(written_forms, documented_table_from_doubles) {
    const double doubles[] = {0.0,
                              243.48,
                              -243.48,
                              867.7143699020979,
                              1120.4159620699302,
                              0.9530440953949807,
                              3.3493333333333335,
                              1460.88,
                              9.99999951,
                              2.5,
                              0.0625,
                              -0.0004,
                              -0.6};
    // The two arrays are paired by index, so a row added to one of them has to be added at the
    // same place in the other. This stops the build when the lengths differ, but it cannot notice
    // a changed order.
    static_assert(std::size(doubles) == std::size(written_table));
    for (std::size_t i = 0; i < std::size(doubles); ++i) {
        // Widening is exact and keeps the error of the 64-bit value: 243.48 as a double differs
        // from 243.48L from about the 17th digit on. The forms show far fewer digits, so the texts
        // have to equal those of the literals.
        const long double v = doubles[i];
        SCOPED_TRACE(hex(v));
        EXPECT_EQ(u8(format_exponent7(v, u'.')), written_table[i].exponent7);
        EXPECT_EQ(u8(format_fixed3(v, u'.')), written_table[i].fixed3);
        EXPECT_EQ(u8(format_fixed0(v, u'.')), written_table[i].fixed0);
    }
}

TEST(written_forms, default_input_lines) {
    // N_i / 1000 and M_i / 1000000 divided at extended precision from stored 64-bit values.
    std::u16string line;
    using arith::xf;
    // The divisions are done in xf and not in double, so the quotient is rounded at extended
    // precision: 798816000 / 1000000 = 798.816, written as 7.988160E+002.
    text::append_point_line(line, xf(0.0) / 1000, xf(798816000.0) / 1000000, u'.');
    EXPECT_EQ(u8(line), "0.000000E+000,7.988160E+002");

    // append_point_line adds to what the string holds, so without this the next comparison would
    // see both lines.
    line.clear();
    text::append_point_line(line, xf(243480.0) / 1000, xf(867714369.9020979) / 1000000, u'.');
    EXPECT_EQ(u8(line), "2.434800E+002,8.677144E+002");

    line.clear();
    text::append_point_line(line, xf(7304400.0) / 1000, xf(953044.0953949807) / 1000000, u'.');
    EXPECT_EQ(u8(line), "7.304400E+003,9.530441E-001");

    // The ratio box of the default inputs.
    EXPECT_EQ(u8(format_fixed3((long double)3.3493333333333335, u'.')), "3.349");
}

TEST(written_forms, comma_separator_keeps_the_literal_comma) {
    std::u16string line;
    // The comma between the two numbers is fixed and does not follow the separator. With a decimal
    // comma the line therefore has three commas, and the middle one parts the numbers.
    text::append_point_line(line, arith::xf(243480.0) / 1000,
                            arith::xf(867714369.9020979) / 1000000, u',');
    EXPECT_EQ(u8(line), "2,434800E+002,8,677144E+002");
}

TEST(written_forms, append_point_line_appends) {
    std::u16string out = u"x\n";
    // The function writes no line break, neither before nor after the pair. The second call
    // therefore continues directly behind E+000, and a caller that wants lines has to add the
    // breaks. The -0.0 loses its sign in the text.
    text_test::append_point_line(out, 1.0L, -2.0L, u'.');
    text_test::append_point_line(out, 0.0L, -0.0L, u'.');
    EXPECT_EQ(u8(out), "x\n1.000000E+000,-2.000000E+0000.000000E+000,0.000000E+000");
}

TEST(written_forms, arabic_decimal_separator) {
    // A separator outside ASCII has to arrive as one UTF-16 unit in the exponent form, the fixed
    // form and the short exponent form. These results are compared as UTF-16, without the
    // conversion by u8.
    const char16_t sep = u'\u066B';
    EXPECT_EQ(format_exponent7(243.48L, sep), u"2\u066B434800E+002");
    EXPECT_EQ(format_fixed3(-243.48L, sep), u"-243\u066B480");
    EXPECT_EQ(format_fixed0(243.48L, sep), u"243");
    EXPECT_EQ(format_fixed3(-1.5e19L, sep), u"-1\u066B5E019");
    std::u16string line;
    text_test::append_point_line(line, 243.48L, 0.0L, sep);
    EXPECT_EQ(line, u"2\u066B434800E+002,0\u066B000000E+000");
}

TEST(written_forms, process_wide_separator_is_the_default) {
    // Declared before the first check, so that the comma set below is taken back however the test
    // ends.
    separator_guard guard;
    EXPECT_EQ(text::decimal_separator(), u'.');
    EXPECT_EQ(u8(format_fixed3(243.48L)), "243.480");
    text::set_decimal_separator(u',');
    EXPECT_EQ(text::decimal_separator(), u',');
    EXPECT_EQ(u8(format_exponent7(243.48L)), "2,434800E+002");
    EXPECT_EQ(u8(format_fixed3(243.48L)), "243,480");
    std::u16string line;
    text_test::append_point_line(line, 243.48L, 867.7143699020979L);
    EXPECT_EQ(u8(line), "2,434800E+002,8,677144E+002");
    // Called without a separator, both writing and reading follow the process-wide one. The
    // refusal in the next check passes it explicitly, because float_refusal would otherwise use
    // '.' and the text would be accepted.
    EXPECT_EQ(read_float(u"14,3"), exactly(14.3L));
    EXPECT_EQ(float_refusal(u"14.3", text::decimal_separator()), not_float(u"14.3"));
}

// From 10^18 on the fixed forms give up the plain digits and write up to 18 significant ones with
// an exponent. The two differ in its width: format_fixed3 pads to three digits (1E020),
// format_fixed0 does not pad (1E20). Neither writes a plus sign, and zeros at the end of the
// significand are dropped.
TEST(written_forms, short_exponent_form_from_1e18) {
    EXPECT_EQ(u8(format_fixed3(1e20L, u'.')), "1E020");
    EXPECT_EQ(u8(format_fixed0(1e20L, u'.')), "1E20");
    EXPECT_EQ(u8(format_fixed3(-1.5e19L, u'.')), "-1.5E019");
    EXPECT_EQ(u8(format_fixed0(-1.5e19L, u'.')), "-1.5E19");
    EXPECT_EQ(u8(format_fixed3(1e18L, u'.')), "1E018");
    EXPECT_EQ(u8(format_fixed0(1e18L, u'.')), "1E18");
    // Just below 10^18 the fixed forms still apply (18 integer digits).
    EXPECT_EQ(u8(format_fixed0(999999999999999999.0L, u'.')), "999999999999999999");
    // The 18 digits are all used up before the point, so the three decimals are filled with zeros.
    EXPECT_EQ(u8(format_fixed3(999999999999999999.0L, u'.')), "999999999999999999.000");
    // ...unless the 18-digit rounding reaches 10^18: 999999999999999999.5 ties to even.
    EXPECT_EQ(u8(format_fixed0(999999999999999999.5L, u'.')), "1E18");
    // Below 10^18 the 64-bit significand resolves steps of 1/16, so both .5 and .25 are stored
    // exactly. The .5 is a tie whose odd last digit 9 moves up to 10^18 and so changes the form;
    // the .25 rounds down and keeps the plain digits.
    EXPECT_EQ(u8(format_fixed0(999999999999999999.25L, u'.')), "999999999999999999");
    // 19 significant digits, the last a 5: a tie at 18 digits, to the even digit.
    EXPECT_EQ(u8(format_fixed3(1000000000000000005.0L, u'.')), "1E018");
    // The 18th digit is 1 and the rest is exactly a half, so the tie goes up to the even 2. In the
    // check before it the 18th digit is 0, already even, and the 5 disappears.
    EXPECT_EQ(u8(format_fixed3(1000000000000000015.0L, u'.')), "1.00000000000000002E018");
    EXPECT_EQ(u8(format_fixed0(1234567890123456789012.0L, u'.')), "1.23456789012345679E21");
    EXPECT_EQ(u8(format_fixed3(largest, u'.')), "1.18973149535723177E4932");
    EXPECT_EQ(u8(format_fixed0(-largest, u'.')), "-1.18973149535723177E4932");
}

// The exponent carries a sign and at least three digits, and grows to four for values such as the
// largest and the least normal one.
TEST(written_forms, exponent_range) {
    EXPECT_EQ(u8(format_exponent7(largest, u'.')), "1.189731E+4932");
    EXPECT_EQ(u8(format_exponent7(std::numeric_limits<long double>::min(), u'.')),
              "3.362103E-4932");
    EXPECT_EQ(u8(format_exponent7(-std::numeric_limits<long double>::min(), u'.')),
              "-3.362103E-4932");
    EXPECT_EQ(u8(format_exponent7(1e-300L, u'.')), "1.000000E-300");
    EXPECT_EQ(u8(format_exponent7(1.0L, u'.')), "1.000000E+000");
    EXPECT_EQ(u8(format_exponent7(0.004L, u'.')), "4.000000E-003");
    EXPECT_EQ(u8(format_exponent7(123456789.0L, u'.')), "1.234568E+008");
    // At seven digits 9.9999995 is a tie and goes away from zero, which carries through all the
    // nines and raises the exponent from 7 to 8. The next value lies just under the tie and stays
    // at 9.999999E+007.
    EXPECT_EQ(u8(format_exponent7(99999995.0L, u'.')), "1.000000E+008");
    EXPECT_EQ(u8(format_exponent7(99999994.999L, u'.')), "9.999999E+007");
}

// A subnormal value is written like zero in all three forms, and without a minus sign. The limit
// is sharp: the least normal value still gets its digits in exponent_range, while its neighbour
// toward zero, tested here, gets none.
TEST(written_forms, too_small_values_and_zero_have_no_digits) {
    const long double denorm_min = arith::check::least_subnormal().value();
    const long double largest_subnormal =
        arith::check::toward_zero(arith::check::least_normal()).value();
    for (long double v :
         {0.0L, -0.0L, denorm_min, -denorm_min, largest_subnormal, -largest_subnormal}) {
        SCOPED_TRACE(hex(v));
        EXPECT_EQ(u8(format_exponent7(v, u'.')), "0.000000E+000");
        EXPECT_EQ(u8(format_fixed3(v, u'.')), "0.000");
        EXPECT_EQ(u8(format_fixed0(v, u'.')), "0");
    }
}

// Rounding happens twice: first to 18 significant digits, with ties to even, then at the cut of
// the form, with halves away from zero. The second step sees only the 18 digits. So 0.0005L, which
// has no exact binary value, is cut as exactly 5 in the fourth decimal and gives 0.001.
TEST(written_forms, cut_rounds_half_away_from_zero_on_the_18_digits) {
    EXPECT_EQ(u8(format_fixed0(0.5L, u'.')), "1");
    EXPECT_EQ(u8(format_fixed0(-0.5L, u'.')), "-1");
    EXPECT_EQ(u8(format_fixed0(-0.4L, u'.')), "0");
    EXPECT_EQ(u8(format_fixed0(0.4999999999999999999L, u'.')), "1");  // 18 digits: 0.5
    EXPECT_EQ(u8(format_fixed0(0.49999999999999999L, u'.')), "0");    // 18 digits: 0.499...9
    EXPECT_EQ(u8(format_fixed3(0.0005L, u'.')), "0.001");
    EXPECT_EQ(u8(format_fixed3(-0.0005L, u'.')), "-0.001");
    EXPECT_EQ(u8(format_fixed3(0.00049L, u'.')), "0.000");
    EXPECT_EQ(u8(format_fixed3(0.9995L, u'.')), "1.000");
    // The carry runs through every digit and adds one in front of the point: 999.9996 becomes
    // 1000.000, and the sign stays because digits remain.
    EXPECT_EQ(u8(format_fixed3(-999.9996L, u'.')), "-1000.000");
    EXPECT_EQ(u8(format_fixed3(1e-5L, u'.')), "0.000");
    EXPECT_EQ(u8(format_fixed3(-1e-300L, u'.')), "0.000");
    EXPECT_EQ(u8(format_fixed0(1e-300L, u'.')), "0");
    EXPECT_EQ(u8(format_fixed3(1.0005L, u'.')), "1.001");  // 18 digits: 1.00050000000000000
    EXPECT_EQ(u8(format_exponent7(1.23456785L, u'.')), "1.234568E+000");
    EXPECT_EQ(u8(format_exponent7(-1.23456785L, u'.')), "-1.234568E+000");
    EXPECT_EQ(u8(format_exponent7(9.9999995L, u'.')), "1.000000E+001");
}

TEST(written_forms, non_finite) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // The three functions share one signature, so a single loop over their pointers covers them.
    // An infinity keeps its minus sign; a NaN is written without one, whatever its sign bit.
    for (auto f : {&format_exponent7, &format_fixed3, &format_fixed0}) {
        EXPECT_EQ(u8(f(inf, u'.')), "INF");
        EXPECT_EQ(u8(f(-inf, u'.')), "-INF");
        EXPECT_EQ(u8(f(nan, u'.')), "NAN");
        EXPECT_EQ(u8(f(-nan, u'.')), "NAN");
    }
    std::u16string line;
    text_test::append_point_line(line, -inf, nan, u'.');
    EXPECT_EQ(u8(line), "-INF,NAN");
}

// Encodings that arithmetic never produces (unnormals, pseudo-infinities, pseudo-denormals).
TEST(written_forms, invalid_encodings_never_crash) {
    // The fields as the x87 unit stores them: sign and exponent field, significand.
    auto make = [](std::uint16_t sign_exponent, std::uint64_t mantissa) {
        return arith::from_parts({(sign_exponent & 0x8000) != 0,
                                  static_cast<std::uint16_t>(sign_exponent & 0x7FFF), mantissa});
    };
    // The exponent field is that of 1.0, but the top bit of the significand is clear. The calls in
    // this test go to the functions in text, which take the value as from_parts builds it, so no
    // conversion from long double comes in between.
    EXPECT_EQ(u8(text::format_exponent7(make(0x3FFF, 0x4000000000000000ULL), u'.')),
              "NAN");                                                  // unnormal
    EXPECT_EQ(u8(text::format_fixed3(make(0x7FFF, 0), u'.')), "NAN");  // pseudo-infinity
    EXPECT_EQ(u8(text::format_fixed0(make(0x7FFF, 0x4000000000000000ULL), u'.')),
              "NAN");  // pseudo-NaN
    EXPECT_EQ(u8(text::format_exponent7(make(0x8000, 0x8000000000000000ULL), u'.')),
              "-3.362103E-4932");  // pseudo-denormal: the least normal value, as loaded
    // With exponent field 0 the significand counts as it would with field 1. 0xC000000000000000 is
    // 1.5 * 2^63, so the value is 1.5 * 3.362103E-4932. A set top bit therefore keeps such a value
    // from being written as zero like the true subnormals.
    EXPECT_EQ(u8(text::format_exponent7(make(0x0000, 0xC000000000000000ULL), u'.')),
              "5.043155E-4932");  // pseudo-denormal: 1.5 times the least normal value
}

// ---------------------------------------------------------------------------------------------
// The header's examples, exactly.

TEST(header, examples) {
    EXPECT_EQ(format_exponent7(243.48L, u'.'), u"2.434800E+002");
    EXPECT_EQ(format_exponent7(0.0L, u'.'), u"0.000000E+000");
    EXPECT_EQ(format_exponent7(9.99999951L, u'.'), u"1.000000E+001");
    EXPECT_EQ(format_fixed3(0.0625L, u'.'), u"0.063");
    EXPECT_EQ(format_fixed3(-0.0004L, u'.'), u"0.000");
    EXPECT_EQ(format_fixed3(243.48L, u','), u"243,480");
    EXPECT_EQ(format_fixed3(-1.5e19L, u'.'), u"-1.5E019");
    EXPECT_EQ(format_fixed0(2.5L, u'.'), u"3");
    EXPECT_EQ(format_fixed0(1e20L, u'.'), u"1E20");
    EXPECT_EQ(format_fixed0(-0.4L, u'.'), u"0");
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(format_exponent7(inf, u'.'), u"INF");
    EXPECT_EQ(format_fixed3(-inf, u'.'), u"-INF");
    EXPECT_EQ(format_fixed0(std::numeric_limits<long double>::quiet_NaN(), u'.'), u"NAN");
    std::u16string s;
    text_test::append_point_line(s, 243.48L, 867.7143699020979L, u',');
    EXPECT_EQ(s, u"2,434800E+002,8,677144E+002");

    EXPECT_EQ(read_float(u" 14.3 ", u'.'), exactly(14.3L));
    EXPECT_EQ(float_refusal(u"14,3", u'.'), u"'14,3' is not a valid floating point value");
    // same_bits is used for the zeros because == holds between 0.0 and -0.0 and would not notice a
    // wrong sign.
    EXPECT_TRUE(same_bits(read_float(u".", u'.'), 0.0L));
    EXPECT_EQ(read_float(u"1E", u'.'), 1.0L);
    EXPECT_TRUE(same_bits(read_float(u"-0", u'.'), -0.0L));
    EXPECT_EQ(read_float(u"1E4932", u'.'), exactly(1e4932L));
    EXPECT_EQ(float_refusal(u"1E4933", u'.'), u"'1E4933' is not a valid floating point value");
    EXPECT_EQ(float_refusal(u"1E5000", u'.'), u"'1E5000' is not a valid floating point value");
    EXPECT_EQ(read_int(u" 30"), 30);
    EXPECT_EQ(int_refusal(u"30 "), u"'30 ' is not a valid integer value");
    EXPECT_EQ(read_int(u"$1E"), 30);
    EXPECT_EQ(read_int(u"0x1E"), 30);
    // Hexadecimal digits give the 32 bits of the result, so eight F are -1, while a decimal text
    // above 2147483647 is refused.
    EXPECT_EQ(read_int(u"$FFFFFFFF"), -1);
    EXPECT_EQ(read_int(u"-$1"), -1);
    EXPECT_EQ(read_int(u"2147483647"), 2147483647);
    EXPECT_EQ(int_refusal(u"2147483648"), u"'2147483648' is not a valid integer value");

    // errors.h
    EXPECT_EQ(refusal([] { arith::throw_not_float(u"1,5"); }),
              u"'1,5' is not a valid floating point value");
    EXPECT_EQ(refusal([] { arith::throw_not_integer(u"30 "); }),
              u"'30 ' is not a valid integer value");
}

// The examples of append_int, and the integers at the ends of the range.
TEST(header, append_int_writes_the_digits_and_a_minus_sign) {
    // INT64_MIN is the critical row: its magnitude 9223372036854775808 does not fit into
    // std::int64_t, so a version that negates first and writes the digits afterwards would
    // overflow.
    struct case_t {
        std::int64_t v;
        std::string expected;
    };
    const case_t cases[] = {
        {0, "0"},
        {-42, "-42"},
        {INT64_MIN, "-9223372036854775808"},
        {INT64_MAX, "9223372036854775807"},
        {1000000, "1000000"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string s = "x";
        text::append_int(s, c.v);
        EXPECT_EQ(s, "x" + c.expected);  // appended, what was there kept
    }
}

// ---------------------------------------------------------------------------------------------
// Floating-point reading

TEST(float_reading, documented_examples) {
    EXPECT_EQ(read_float(u"  14.3  ", u'.'), exactly(14.3L));
    EXPECT_EQ(read_float(u"14.3", u'.'), exactly(14.3L));
    EXPECT_EQ(float_refusal(u"14,3", u'.'), not_float(u"14,3"));
    EXPECT_TRUE(same_bits(read_float(u".", u'.'), 0.0L));
    EXPECT_EQ(read_float(u"1E", u'.'), 1.0L);
    EXPECT_EQ(read_float(u"1e-3", u'.'), exactly(0.001L));
    // The text is streamed into the failure message, since the loop has no trace to tell which one
    // failed.
    for (const char16_t* t : {u"1.2.3", u"1 000", u"INF", u"NAN", u""}) {
        EXPECT_EQ(float_refusal(t, u'.'), not_float(t)) << u8(t);
    }
    EXPECT_EQ(float_refusal(u"14.3", u','), not_float(u"14.3"));
    EXPECT_EQ(read_float(u"14,3", u','), exactly(14.3L));
}

TEST(float_reading, grammar) {
    struct reading {
        const char16_t* text;
        long double value;
    };
    // The accepted edges: digits may be missing on one side of the separator or on both, so "." is
    // 0. An exponent mark without digits counts as exponent 0, so "1E+" is 1. Blanks may stand on
    // both sides. Leading zeros in the exponent do not count toward its size. "1E-4999" underflows
    // and is read as zero.
    const reading accepted[] = {
        {u"0", 0.0L},
        {u"+.", 0.0L},
        {u"5.", 5.0L},
        {u".5", 0.5L},
        {u"+1.5e+2", 150.0L},
        {u"-1.5E-2", -0.015L},
        {u"1E+", 1.0L},
        {u"1e-", 1.0L},
        {u".E5", 0.0L},
        {u"007", 7.0L},
        {u"0.000", 0.0L},
        {u"1E0000000000000002", 100.0L},
        {u"1E499", 1e499L},
        {u"1E-499", 1e-499L},
        {u" . ", 0.0L},
        {u"1E-4999", 0.0L},
        {u"1E4932", 1e4932L},
        {u"-1E4932", -1e4932L},
        {u"1e-500", 1e-500L},
        {u"1e-4950", 1e-4950L},
        {u"123456789012345678901234567890", 123456789012345678901234567890.0L},
        {u"0.1", 0.1L},
        {u"   5   ", 5.0L},
        {u"2.2250738585072014e-308", 2.2250738585072014e-308L},
    };
    for (const auto& row : accepted) {
        SCOPED_TRACE(u8(row.text));
        long double v = 0;
        ASSERT_NO_THROW(v = read_float(row.text, u'.'));
        // Compared bit by bit, so that an error in the last place or in the sign of zero fails.
        // exactly turns the literal into the 80-bit value that the reading has to return.
        EXPECT_TRUE(same_bits(v, exactly(row.value))) << hex(v) << " vs " << hex(row.value);
    }
    // "1E-5000" is refused although "1E-4999" is read as zero: an exponent of 5000 is too large
    // with either sign. "1E4999" has a permitted exponent but fails on the range of the value.
    // Tabs and line ends are not blanks, and there is no hexadecimal form for floats.
    const char16_t* refused[] = {
        u"",       u" ",       u"   ",    u"+",       u"-",        u"E5",     u"e",     u"+e1",
        u"1E5000", u"1E-5000", u"1E4933", u"-1E4933", u"1e500000", u"1E4999", u"1.2.3", u"1..",
        u"1 000",  u"1,000",   u"INF",    u"-INF",    u"NAN",      u"1E1.5",  u"1E+-1", u"1E 1",
        u"--1",    u"+-1",     u"- 1",    u"1-",      u"0x10",     u"$10",    u"\t1",   u"1\t",
        u"1\n",    u"1f",      u"1d",     u"1L",      u"1e5e",     u"..",
    };
    for (const char16_t* t : refused) {
        SCOPED_TRACE(u8(t));
        EXPECT_EQ(float_refusal(t, u'.'), not_float(t));
    }
    // Embedded NUL characters belong to the text, and so to the message.
    const std::u16string with_nul(
        u"1\0"
        "2",
        3);
    // The length 3 given above keeps the text from ending at the NUL. The literal is in two pieces
    // because \0 followed directly by 2 would be read as one octal escape.
    EXPECT_EQ(float_refusal(with_nul, u'.'), not_float(with_nul));
}

TEST(float_reading, negative_zero) {
    for (const char16_t* t : {u"-0", u"-.", u"-0.000", u" -0E99 ", u"-0e-4999", u"-.0"}) {
        SCOPED_TRACE(u8(t));
        const long double v = read_float(t, u'.');
        // This holds for either sign of zero, so the sign bit needs its own check. A zero stays
        // zero under an exponent: " -0E99 " is -0.
        EXPECT_EQ(v, 0.0L);
        EXPECT_TRUE(std::signbit(v));
    }
    EXPECT_FALSE(std::signbit(read_float(u"0", u'.')));
    EXPECT_FALSE(std::signbit(read_float(u"+0", u'.')));
    // An underflow to zero keeps the sign.
    EXPECT_TRUE(same_bits(read_float(u"-1E-4999", u'.'), -0.0L));
}

TEST(float_reading, range_limits) {
    const long double max = largest;
    // The 21 digits lie closer to the largest value than to anything else in the format, so they
    // have to give it exactly. 1.19e4932 lies beyond it and is refused instead of becoming an
    // infinity.
    EXPECT_EQ(read_float(u"1.18973149535723176502e4932", u'.'), max);
    EXPECT_EQ(read_float(u"-1.18973149535723176502e4932", u'.'), -max);
    EXPECT_EQ(float_refusal(u"1.19e4932", u'.'), not_float(u"1.19e4932"));
    EXPECT_EQ(read_float(u"3.36210314311209350626e-4932", u'.'),
              std::numeric_limits<long double>::min());
    // Subnormal results and underflow to zero are accepted.
    EXPECT_EQ(read_float(u"3.6451995318824746025e-4951", u'.'),
              arith::check::least_subnormal().value());
    // About 0.03 of the least subnormal, less than half a step, so it rounds to zero. Underflow is
    // a result here; overflow is a refusal.
    EXPECT_TRUE(same_bits(read_float(u"1e-4952", u'.'), 0.0L));
    // 1E4932 is inside the 80-bit range; storing it as a double would overflow (the caller's
    // business).
    EXPECT_GT(read_float(u"1E4932", u'.'),
              static_cast<long double>(std::numeric_limits<double>::max()));
    // The exponent counts against the digits: huge digit strings with a small exponent.
    EXPECT_EQ(read_float(u"0.00000000001E11", u'.'), 1.0L);
    // Neither the length of the digits nor the exponent alone decides: 10^11 * 10^-11 is 1, just
    // as 10^-11 * 10^11 is in the check before.
    EXPECT_EQ(read_float(u"100000000000E-11", u'.'), 1.0L);
}

// Exactly the separator passed is accepted, and '.' does not serve as a second choice. The last
// check has no digit in front of it: -0.5 * 10^1 = -5.
TEST(float_reading, separators) {
    EXPECT_EQ(read_float(u"14\u066B3", u'\u066B'), exactly(14.3L));
    EXPECT_EQ(float_refusal(u"14.3", u'\u066B'), not_float(u"14.3"));
    EXPECT_EQ(float_refusal(u"14,3", u'\u066B'), not_float(u"14,3"));
    EXPECT_EQ(float_refusal(u"14\u066B3", u'.'), not_float(u"14\u066B3"));
    EXPECT_EQ(read_float(u"-\u066B5e1", u'\u066B'), -5.0L);
}

// Digits are '0' to '9' only, and the space is the only blank, whatever Unicode says about the
// other characters. The same texts go through both readings, and the messages have to quote them
// unchanged, unpaired surrogates included.
TEST(float_reading, non_ascii_digits_and_odd_characters_are_refused) {
    const char16_t* refused[] = {
        u"\u0661\u0664",  // Arabic-Indic digits
        u"1\u0664",       // mixed
        u"\u06F1",        // extended Arabic-Indic digit
        u"\uFF11",        // full-width digit
        u"\u00A01",       // no-break space is not a blank
        u"1\u2009",       // thin space
        u"\u00B91",       // superscript one
        u"1\xD800",       // unpaired high surrogate
        u"\xDC00"
        "1",              // unpaired low surrogate
        u"\xD835\xDFCF",  // MATHEMATICAL BOLD DIGIT ONE (a pair)
        u"\x0661",
        u"1\u2212"
        "1",  // minus sign
        u"\u22121",
        u"\uFFFF",
    };
    for (const char16_t* t : refused) {
        SCOPED_TRACE(u8(t));
        EXPECT_EQ(float_refusal(t, u'.'), not_float(t));
        EXPECT_EQ(int_refusal(t), not_integer(t));
    }
}

TEST(float_reading, huge_texts) {
    // A million characters make a fixed buffer, a recursion per character or quadratic work show
    // up. They also push the decimal exponent far beyond what the format can hold.
    const std::size_t n = 1000000;
    const std::u16string ones(n, u'1');
    EXPECT_EQ(float_refusal(ones, u'.'), not_float(ones));  // 1.1e999999: beyond the range
    EXPECT_EQ(int_refusal(ones), not_integer(ones));

    // The first digit other than zero stands at place 1000001 behind the point, so the value
    // underflows. In the next check the same digit stands behind a leading 1, too far down to
    // change the rounding.
    EXPECT_TRUE(same_bits(read_float(u"0." + std::u16string(n, u'0') + u"1", u'.'), 0.0L));
    EXPECT_EQ(read_float(u"1." + std::u16string(n, u'0') + u"1", u'.'), 1.0L);
    // The expected quotients are rounded to the format, so a million threes have to round to the
    // same last bit as 4/3 and 1/3.
    EXPECT_EQ(read_float(u"1." + std::u16string(n, u'3'), u'.'), exactly(4.0L / 3.0L));
    EXPECT_EQ(read_float(u"0." + std::u16string(n, u'3'), u'.'), exactly(1.0L / 3.0L));
    const std::u16string threes = std::u16string(n, u'3') + u"E-4999";  // 3.3e994996: too large
    EXPECT_EQ(float_refusal(threes, u'.'), not_float(threes));
    EXPECT_EQ(
        read_float(u"0." + std::u16string(n - 10000, u'0') + std::u16string(10000, u'7') + u"E4999",
                   u'.'),
        0.0L);  // 7.7e-985002: zero

    EXPECT_EQ(read_float(std::u16string(n, u' ') + u"5" + std::u16string(n, u' '), u'.'), 5.0L);
    // Zeros in the exponent are skipped however many there are: a million of them mean exponent 0,
    // and with a 1 behind them exponent 1, which gives 50.
    EXPECT_EQ(read_float(u"5E" + std::u16string(n, u'0'), u'.'), 5.0L);
    EXPECT_EQ(read_float(u"5E" + std::u16string(n, u'0') + u"1", u'.'), 50.0L);
    EXPECT_TRUE(same_bits(read_float(u"-" + std::u16string(n, u'0'), u'.'), -0.0L));
    const std::u16string blanks(n, u' ');
    EXPECT_EQ(float_refusal(blanks, u'.'), not_float(blanks));
    EXPECT_EQ(int_refusal(blanks), not_integer(blanks));
    const std::u16string zeros_then_x = std::u16string(n, u'0') + u"x";
    EXPECT_EQ(float_refusal(zeros_then_x, u'.'), not_float(zeros_then_x));
    EXPECT_EQ(int_refusal(zeros_then_x), not_integer(zeros_then_x));
    EXPECT_EQ(read_int(std::u16string(n, u'0') + u"42"), 42);
    // Leading zeros do not count as hexadecimal digits either: 0x42 is 66. A million F below are
    // all significant, and more than eight such digits are refused.
    EXPECT_EQ(read_int(u"$" + std::u16string(n, u'0') + u"42"), 66);
    const std::u16string hex_long = u"$" + std::u16string(n, u'F');
    EXPECT_EQ(int_refusal(hex_long), not_integer(hex_long));
}

// Random texts over an alphabet of meaningful and hostile characters: only EConvertError may
// leave the readings.
TEST(readings, random_texts_never_crash) {
    // The mixture holds the pieces of valid numbers next to near misses: digits of other scripts,
    // unpaired surrogates, a NUL and a tab. 0x066B is also one of the three separators used below.
    const char16_t alphabet[] = {u'0',   u'1',   u'5',   u'9',   u'.',   u',',   u'e',
                                 u'E',   u'+',   u'-',   u' ',   u'$',   u'x',   u'X',
                                 u'a',   u'F',   u'\t',  u'\0',  0xD800, 0xDC00, 0x0660,
                                 0x0669, 0xFF10, 0x066B, 0xFFFF, u'I',   u'N'};
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 rng(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    int accepted_floats = 0;
    int accepted_ints = 0;
    for (int k = 0; k < 10000; ++k) {
        std::u16string t;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
            t += alphabet[pick(rng)];
        // The separators take turns, so each one meets about a third of the texts, and the
        // alphabet contains all three.
        const char16_t sep = (k % 3 == 0) ? u',' : (k % 3 == 1) ? u'.' : u'\u066B';
        try {
            read_float(t, sep);
            ++accepted_floats;
        } catch (const arith::EConvertError& e) {
            // A refusal has to quote the text whole, including any NUL. Other exceptions are not
            // caught here, so they leave the test and are reported as its failure.
            ASSERT_EQ(e.message(), not_float(t));
        }
        try {
            read_int(t);
            ++accepted_ints;
        } catch (const arith::EConvertError& e) {
            ASSERT_EQ(e.message(), not_integer(t));
        }
    }
    // Guards the test itself: if every random text were refused, the loop would pass without
    // having tried an accepted reading.
    EXPECT_GT(accepted_floats, 0);
    EXPECT_GT(accepted_ints, 0);
}

// ---------------------------------------------------------------------------------------------
// Integer reading

TEST(int_reading, documented_examples) {
    // Blanks are allowed in front but not behind, unlike in the reading of floats, which takes
    // them on both sides.
    EXPECT_EQ(read_int(u" 30"), 30);
    EXPECT_EQ(int_refusal(u"30 "), not_integer(u"30 "));
    EXPECT_EQ(int_refusal(u"30.0"), not_integer(u"30.0"));
    EXPECT_EQ(read_int(u"$1E"), 30);
    EXPECT_EQ(read_int(u"0x1E"), 30);
    EXPECT_EQ(read_int(u"2147483647"), 2147483647);
    EXPECT_EQ(int_refusal(u"2147483648"), not_integer(u"2147483648"));
}

TEST(int_reading, table) {
    struct reading {
        const char16_t* text;
        std::int32_t value;
    };
    // The prefixes $, x, X, 0x and 0X mean hexadecimal and may follow a sign. The digits are taken
    // as 32 bits and then negated, so -$FFFFFFFF is -(-1) = 1. Decimal digits are checked against
    // the signed range instead: -2147483648 is the last one accepted below zero.
    const reading accepted[] = {
        {u"0", 0},
        {u"-0", 0},
        {u"+5", 5},
        {u"   -30", -30},
        {u"030", 30},
        {u"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {u"00000000000000002147483647", 2147483647},
        {u"$FFFFFFFF", -1},
        {u"-$1", -1},
        {u"-$FFFFFFFF", 1},
        {u"$80000000", std::numeric_limits<std::int32_t>::min()},
        {u"-$80000000", std::numeric_limits<std::int32_t>::min()},  // 32-bit wrap
        {u"$7FFFFFFF", 2147483647},
        {u"-$7FFFFFFF", -2147483647},
        {u"x1E", 30},
        {u"X1e", 30},
        {u"0X1e", 30},
        {u"+0x1E", 30},
        {u"$0000000000FFFFFFFF", -1},  // leading zeros are not significant
        {u"$abcdef", 0xABCDEF},
        {u"$0", 0},
        {u" $10", 16},
    };
    for (const auto& row : accepted) {
        SCOPED_TRACE(u8(row.text));
        // A start value that is in no row, so a result that was never assigned cannot pass for the
        // expected one.
        std::int32_t v = 12345;
        ASSERT_NO_THROW(v = read_int(row.text));
        EXPECT_EQ(v, row.value);
    }
    // "$100000000" needs 33 bits and is refused, not cut to 0. The sign has to come before the
    // prefix, only one zero may stand in front of x, and a prefix without digits is no number.
    // "1E3" fails because without a prefix the E is neither a digit nor an exponent.
    const char16_t* refused[] = {
        u"",
        u" ",
        u"+",
        u"-",
        u"$",
        u"x",
        u"0x",
        u"-$",
        u"$ 1",
        u"- 30",
        u"30 ",
        u"30\t",
        u"2147483648",
        u"-2147483649",
        u"99999999999999999999",
        u"$100000000",
        u"$1FFFFFFFF",
        u"0x-1",
        u"1E3",
        u"1.0",
        u"30.0",
        u"$G",
        u"0xg",
        u"00x1",
        u"$$1",
        u"0x0x1",
        u"--1",
        u"+-1",
        u"1-",
        u"\t30",
        u"30\n",
        u"\u0663\u0660",
        u"3\u0660",
        u"30\xD800",
        u"1,000",
    };
    for (const char16_t* t : refused) {
        SCOPED_TRACE(u8(t));
        EXPECT_EQ(int_refusal(t), not_integer(t));
    }
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST(failures, class_and_exact_messages) {
    // Caught as the base class, so the test shows that a handler for arith::Exception receives the
    // refusal; the name and the cast then confirm the derived class. FAIL ends the test when
    // nothing was thrown.
    try {
        read_float(u"", u'.');
        FAIL() << "accepted";
    } catch (const arith::Exception& e) {
        EXPECT_STREQ(e.class_name(), "EConvertError");
        EXPECT_NE(dynamic_cast<const arith::EConvertError*>(&e), nullptr);
        EXPECT_EQ(e.message(), u"'' is not a valid floating point value");
        EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
    }
    try {
        read_float(u"  1,5  ", u'.');
        FAIL() << "accepted";
    } catch (const arith::EConvertError& e) {
        // The message quotes the text as it was passed, with its blanks, and not the trimmed part
        // that the reading works on.
        EXPECT_EQ(e.message(), u"'  1,5  ' is not a valid floating point value");
    }
    try {
        read_int(u"");
        FAIL() << "accepted";
    } catch (const arith::EConvertError& e) {
        EXPECT_STREQ(e.class_name(), "EConvertError");
        EXPECT_EQ(e.message(), u"'' is not a valid integer value");
    }
    try {
        read_int(u" 12 ");
        FAIL() << "accepted";
    } catch (const arith::EConvertError& e) {
        EXPECT_EQ(e.message(), u"' 12 ' is not a valid integer value");
    }
    // A refused text is quoted back exactly, unpaired surrogates included; what() is UTF-8.
    try {
        read_float(u"1\xD800\u066B", u'.');
        FAIL() << "accepted";
    } catch (const arith::EConvertError& e) {
        EXPECT_EQ(e.message(), u"'1\xD800\u066B' is not a valid floating point value");
        // The unpaired surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. U+066B
        // follows as D9 AB. message() keeps the original units, so the exact text can be had only
        // from there.
        EXPECT_STREQ(e.what(), "'1\xEF\xBF\xBD\xD9\xAB' is not a valid floating point value");
    }
    // Failures of reading leave the process-wide state as it was.
    EXPECT_EQ(text::decimal_separator(), u'.');
}

// ---------------------------------------------------------------------------------------------
// Floating-point environment and C locale

TEST(environment, reading_leaves_flags_and_rounding_alone) {
    const int saved = std::fegetround();
    // Formed before the flags are cleared: where long double is not the x87 format, forming them
    // is inexact.
    const long double tenth = exactly(0.1L), tiny = exactly(1e-4950L);
    // From here to the check of the flags only the readings may do inexact work, or the test would
    // blame them for flags raised by its own arithmetic.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(read_float(u"0.1", u'.'), tenth);
    EXPECT_EQ(read_float(u"1e-4950", u'.'), tiny);  // subnormal: inexact and underflow inside
    EXPECT_EQ(float_refusal(u"1e4933", u'.'), not_float(u"1e4933"));  // overflow inside
    // The three readings are inexact, underflow and overflow in turn, so a flag that leaks from
    // any of them is seen here.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);

    // The readings and the writings run under each directed mode and still have to give the
    // results of rounding to nearest. A reading that followed the mode would be one unit off in
    // the last place for some of these values.
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        const long double a = read_float(u"0.1", u'.');
        const long double b = read_float(u"-2.7182818284590452353602874713526625", u'.');
        const std::u16string e = format_exponent7(1e300L, u'.');  // fallback path
        const std::u16string f = format_fixed3(0.0625L, u'.');    // fast path
        const std::u16string g = format_exponent7(1.0000000000000000005e-200L, u'.');
        // Checked before the mode is put back, since afterwards a change made by one of the calls
        // could not be seen.
        EXPECT_EQ(std::fegetround(), mode);
        // The expected values are formed by exactly, which may itself have to round, so the usual
        // mode has to return before the comparisons.
        std::fesetround(saved);
        EXPECT_EQ(a, exactly(0.1L));
        EXPECT_EQ(b, exactly(-2.7182818284590452353602874713526625L));
        EXPECT_EQ(u8(e), "1.000000E+300");
        EXPECT_EQ(u8(f), "0.063");
        EXPECT_EQ(u8(g), "1.000000E-200");
    }
    std::fesetround(saved);
}

class c_locale_guard {
  public:
    // A null name only asks for the current locale. The answer is copied into a string because a
    // later setlocale may overwrite the C library's buffer.
    c_locale_guard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~c_locale_guard() { std::setlocale(LC_ALL, saved_.c_str()); }

  private:
    std::string saved_;
};

TEST(environment, independent_of_the_c_locale) {
    const long double values[] = {243.48L,  -0.0625L, 1e300L, -1e-300L,       1.5e19L, 1e25L,
                                  7.5e-12L, 0.9995L,  0.0L,   123456789.125L, largest};
    const char16_t* texts[] = {
        u"14.3", u" -1.5E-300 ", u"1234567.125", u"0.1", u"3.6451995318824746025e-4951", u"1e4932"};
    // Everything that could depend on the locale goes into one string: written forms with both
    // separators, values read, and a refusal. One comparison then covers them all.
    auto snapshot = [&] {
        std::u16string all;
        for (long double v : values) {
            all += format_exponent7(v, u'.') + u"|" + format_fixed3(v, u',') + u"|" +
                   format_fixed0(v, u'.') + u"\n";
            // all already holds the earlier text, and this relies on the function appending to it.
            // The negated value adds the minus signs.
            text_test::append_point_line(all, v, -v, u',');
        }
        for (const char16_t* t : texts) {
            const long double v = read_float(t, u'.');
            all += format_exponent7(v, u'.');
            char bytes[11] = {};
            // Ten bytes are the 80 bits of the x87 format; what follows them in a long double is
            // padding with no defined content and would make equal values differ. The low four
            // bits of each byte become a letter from A to P.
            std::memcpy(bytes, &v, 10);
            for (int i = 0; i < 10; ++i)
                all += static_cast<char16_t>(u'A' + (bytes[i] & 15));
        }
        all += float_refusal(u"14,3", u'.');
        return all;
    };
    // Has to be taken before the locale is changed, as it is what the later snapshot is measured
    // against.
    const std::u16string expected = snapshot();

    // Made before the search, so the locale returns on every way out, the skip included.
    c_locale_guard guard;
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",
                                "fr_FR.UTF-8", "ru_RU.UTF-8", "ar_EG.UTF-8"};
    const char* found = nullptr;
    for (const char* name : candidates) {
        // setlocale returns null and changes nothing when the name is not installed. The first
        // name that works is left active for the rest of the test.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = name;
            break;
        }
    }
    // Debian images often have no such locale; "localedef -i de_DE -f UTF-8 DIR/de_DE.UTF-8" and
    // LOCPATH=DIR provide one without touching the system.
    if (found == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    SCOPED_TRACE(found);
    char probe[32];
    // Shows that the locale has really taken effect: snprintf then writes another decimal point,
    // such as "1,5". Without this proof the comparison of the snapshots could pass for no reason.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STRNE(probe, "1.5") << "the locale did not change the C library's decimal point";
    EXPECT_EQ(snapshot(), expected);
    // The formatting's switch to the "C" locale was undone.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Formatting that switches the locale and fails to switch back would leave "1.5" here.
    EXPECT_STRNE(probe, "1.5");
}

}  // namespace
