// The examples of exact_decimal.h, exactly; they need nothing but the conversions, so they run
// on every processor (the comparisons with MPFR and the hardware:
// exact_decimal_reference_test.cpp).
#include "exact_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using arith::xf_parts;
using text::detail::nearest_parts;
using text::detail::round18_exact;
using text::detail::rounded_18;

// Sixteen digits with leading zeros, so the text has a fixed width that show can cut by position.
std::string hex(std::uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(v));
    return b;
}
std::string show(const std::optional<xf_parts>& p) {
    if (!p)
        return "beyond the range";
    // The exponent field has at most 15 bits, so the last four of the sixteen digits hold it
    // whole: 0x3FFF prints as 3FFF.
    return std::string(p->negative ? "{-" : "{") + hex(p->biased_exponent).substr(12) + " " +
           hex(p->significand) + "}";
}

// The value is m / 2^63 * 2^x, and the result reads as 0.digits * 10^point. For x = 59 the value
// is m / 16, so 0xDE0B6B3A76400050 is 10^18 + 5: a tie at 18 digits, which goes down to the even
// 10^17 with point 19.
TEST(exact_decimal, round18_header_examples) {
    struct example {
        std::uint64_t m;
        int x;
        rounded_18 want;
    };
    const example examples[] = {
        {0xF37AE147AE147AE1ULL, 7, {243480000000000000ULL, 3}},
        {0x8000000000000000ULL, -16382, {336210314311209351ULL, -4931}},
        {0xDE0B6B3A76400050ULL, 59, {100000000000000000ULL, 19}},
        {0xDE0B6B3A764000F0ULL, 59, {100000000000000002ULL, 19}},  // ...15: up to the even 2
        {0xFFFFFFFFFFFFFFFFULL, 16383, {118973149535723177ULL, 4933}},
        {0x8000000000000000ULL, 0, {100000000000000000ULL, 1}},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(hex(e.m) + " " + std::to_string(e.x));
        EXPECT_EQ(round18_exact(e.m, e.x), e.want);
    }
    // A clear top bit, or an x outside -16382..16383, gives the default rounded_18.
    EXPECT_EQ(round18_exact(0x7FFFFFFFFFFFFFFFULL, 0), (rounded_18{}));  // not normal
    EXPECT_EQ(round18_exact(0x8000000000000000ULL, -16383), (rounded_18{}));
    EXPECT_EQ(round18_exact(0x8000000000000000ULL, 16384), (rounded_18{}));
}

// The digits stand behind the point: "24348" with point 3 is 0.24348 * 10^3 = 243.48. With point
// -4949 the value is 1e-4950, about 2.74 steps of the least subnormal, hence significand 3; a
// tenth of that is 0.27 steps and gives 0.
TEST(exact_decimal, nearest_header_examples) {
    struct example {
        const char* digits;
        std::int64_t point;
        std::optional<xf_parts> want;
    };
    const example examples[] = {
        {"1", 1, xf_parts{false, 0x3FFF, 0x8000000000000000ULL}},
        {"1", 0, xf_parts{false, 0x3FFB, 0xCCCCCCCCCCCCCCCDULL}},
        {"24348", 3, xf_parts{false, 0x4006, 0xF37AE147AE147AE1ULL}},
        {"1", -4949, xf_parts{false, 0, 3}},
        {"1", -4950, xf_parts{false, 0, 0}},
        {"1", 4933, xf_parts{false, 0x7FFE, 0xD72CB2A95C7EF6CDULL}},
        {"1", 4934, std::nullopt},
        {"", 0, xf_parts{false, 0, 0}},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(std::string(e.digits) + " " + std::to_string(e.point));
        // Both sides pass through show, so a failure prints the fields in hexadecimal.
        EXPECT_EQ(show(nearest_parts(e.digits, e.point)), show(e.want));
    }
}

}  // namespace
