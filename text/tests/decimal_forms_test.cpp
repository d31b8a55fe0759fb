// The calculation sheet's forms of a double (text/decimal_forms.h): the header's examples, and
// each form against the C++ library's std::to_chars of the same value, the way the sheet wrote
// its numbers before these forms (the functions below, kept here as the oracle), over edge
// values and random ones: every bit pattern's range of exponents, the sheet's own magnitudes,
// and exact ties.
#include "text/decimal_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Keeps the low byte of each unit, which loses nothing as long as the text is plain ASCII.
std::string narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Swaps just the '.', so exponents, signs, "inf" and "nan" pass through unchanged whatever
// separator is asked for.
std::u16string widened(std::string_view s, char16_t sep) {
    std::u16string out;
    for (const char c : s)
        out += c == '.' ? sep : char16_t(c);
    return out;
}

// The sheet's forms as std::to_chars wrote them.
std::u16string old_shortest(double v, char16_t sep) {
    char buffer[400];
    const double size = std::fabs(v);
    // Zero and sizes in [1e-4, 1e16) are written without an exponent; elsewhere the plain overload
    // picks the shorter notation, so 1e16 gives "1e+16". NaN fails both comparisons and also takes
    // the plain overload. The range test uses the magnitude but v itself is written, so -0.0 keeps
    // its sign as "-0".
    const auto r = size == 0 || (size >= 1e-4 && size < 1e16)
                       ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed)
                       : std::to_chars(buffer, buffer + sizeof buffer, v);
    // std::to_chars writes no terminating zero, so the length has to come from r.ptr.
    return widened(std::string_view(buffer, std::size_t(r.ptr - buffer)), sep);
}

std::u16string old_significant(double v, int digits, char16_t sep) {
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits);
    return widened(std::string_view(buffer, std::size_t(r.ptr - buffer)), sep);
}

std::u16string old_decimals(double v, int decimals, char16_t sep) {
    // Room for the largest double in fixed notation: 309 integer digits, a sign, a point and the
    // few decimals asked for here.
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    return widened(std::string_view(buffer, std::size_t(r.ptr - buffer)), sep);
}

// Rounds a half away from zero on the exact decimal value, where std::to_chars takes a tie to the
// even digit: 341.25 becomes 341.3 here but 341.2 there.
std::u16string old_one_decimal(double v, char16_t sep) {
    // Returned before std::to_chars is reached, so a NaN with its sign bit set also reads "nan".
    if (std::isnan(v))
        return u"nan";
    if (!std::isfinite(v)) {
        char buffer[16];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return widened(std::string_view(buffer, std::size_t(r.ptr - buffer)), sep);
    }
    // No double has more than 1074 digits after its point, so 1100 decimals write the value in
    // full and nothing is rounded ahead of the step below. The 400 extra characters hold the
    // integer digits and the point.
    static constexpr int exact = 1100;
    std::string digits(std::size_t(exact + 400), '\0');
    const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(v),
                                 std::chars_format::fixed, exact);
    digits.resize(std::size_t(r.ptr - digits.data()));
    const std::size_t point = digits.find('.');
    // Integer digits and first decimal without the point, so that a carry need not step over it:
    // 341.25 gives "3412".
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, 1);
    // The digits are exact, so the second decimal alone tells whether the rest is at least a half.
    if (digits[point + 2] >= '5') {
        std::size_t i = kept.size();
        // Trailing nines turn to zeros as the carry moves left. For 9.96, "99" becomes "00", i
        // reaches 0 and the inserted 1 gives "100", written as 10.0.
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(0, 1, '1');
        else
            ++kept[i - 1];
    }
    // The sign follows the value before rounding: -0.04 gives "-0.0", while -0.0 is not below zero
    // and gives "0.0".
    std::u16string s = v < 0 ? u"-" : u"";
    s += widened(std::string_view(kept).substr(0, kept.size() - 1), sep);
    s += sep;
    s += char16_t(kept.back());
    return s;
}

double from_bits(std::uint64_t b) {
    double v = 0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Edge values: zeros, the ends of the range, powers of two and ten and their neighbours, the
// sheet's typical figures.
std::vector<double> edge_values() {
    std::vector<double> v = {0.0,
                             -0.0,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::epsilon(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             500,
                             14.3,
                             2221862.5000000005,
                             9.931916710946462e-08,
                             7304400,
                             0.55,
                             0.8,
                             1.0,
                             341.25,
                             1e16,
                             1e-4,
                             9007199254740993.0,
                             123456789012345678.0};
    // From the least subnormal, 2^-1074, to the highest power of two a double holds.
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), -p});
    }
    // At e = 308 both multiples overflow to infinity, which the forms must write too.
    for (int e = -323; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), 5 * p, 9.5 * p});
    }
    return v;
}

// Random bit patterns (every exponent), the sheet's magnitudes (forces, moments, lengths with
// a few decimals) and multiples of small powers of two (exact ties of the rounding forms).
std::vector<double> random_values(std::size_t n) {
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937_64 random(20261218);
    std::vector<double> v;
    v.reserve(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        v.push_back(from_bits(random()));
        const int decimals = int(random() % 7);
        // The cast to signed comes before the subtraction; in unsigned arithmetic the negative
        // half would wrap to huge values.
        v.push_back(double(std::int64_t(random() % 2000000000) - 1000000000) /
                    std::pow(10.0, decimals));
        // Dividing by a power of two up to 2^11 is exact here, so real ties occur, such as 1/8 =
        // 0.125 at two decimals.
        v.push_back(double(std::int64_t(random() % 4000000) - 2000000) /
                    double(std::uint64_t{1} << (random() % 12)));
    }
    return v;
}

TEST(decimal_forms, header_examples) {
    EXPECT_EQ(narrow(text::format_shortest(500, '.')), "500");
    EXPECT_EQ(narrow(text::format_shortest(14.3, ',')), "14,3");
    EXPECT_EQ(narrow(text::format_shortest(2221862.5000000005, '.')), "2221862.5000000005");
    EXPECT_EQ(narrow(text::format_shortest(9.931916710946462e-08, '.')), "9.931916710946462e-08");
    EXPECT_EQ(narrow(text::format_shortest(1e16, '.')), "1e+16");
    EXPECT_EQ(narrow(text::format_shortest(-0.0, '.')), "-0");
    EXPECT_EQ(narrow(text::format_significant(0.55, 15, '.')), "0.55");
    EXPECT_EQ(narrow(text::format_significant(1e-5, 15, '.')), "1e-05");
    EXPECT_EQ(narrow(text::format_decimals(2.5, 0, '.')), "2");
    EXPECT_EQ(narrow(text::format_decimals(0.125, 2, '.')), "0.12");
    EXPECT_EQ(narrow(text::format_decimals(-0.001, 2, '.')), "-0.00");
    EXPECT_EQ(narrow(text::format_one_decimal(341.25, '.')), "341.3");
    EXPECT_EQ(narrow(text::format_one_decimal(-0.04, '.')), "-0.0");
    EXPECT_EQ(narrow(text::format_one_decimal(-0.0, '.')), "0.0");
}

// Every form over the same values, against the oracle; `one_decimal_every` thins the slowest
// oracle (every digit of the value).
void compare_all(const std::vector<double>& values, std::size_t one_decimal_every) {
    std::size_t i = 0;
    for (const double v : values) {
        SCOPED_TRACE(old_shortest(v, '.').size() < 60 ? narrow(old_shortest(v, '.')) : "long");
        // A failed ASSERT leaves this function, so the first mismatch ends the comparison; the
        // macro also requires the function to return void.
        ASSERT_EQ(text::format_shortest(v, ','), old_shortest(v, ','));
        ASSERT_EQ(text::format_significant(v, 15, '.'), old_significant(v, 15, '.'));
        const int decimals = int(i % 8);
        // Infinities and NaN fail this test as well, so this form is compared on finite values
        // only.
        if (std::fabs(v) < 1e30) {
            ASSERT_EQ(text::format_decimals(v, decimals, ','), old_decimals(v, decimals, ','))
                << decimals;
        }
        if (i % one_decimal_every == 0) {
            ASSERT_EQ(text::format_one_decimal(v, '.'), old_one_decimal(v, '.'));
        }
        ++i;
    }
}

TEST(decimal_forms, edge_values_as_to_chars_wrote_them) {
    compare_all(edge_values(), 1);
}

TEST(decimal_forms, random_values_as_to_chars_wrote_them) {
    // random_values adds its three kinds in turn; 7 shares no factor with 3, so the thinned
    // one-decimal check still meets each kind.
    compare_all(random_values(100000), 7);
}

}  // namespace
