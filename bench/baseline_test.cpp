// The benchmark's snprintf baseline and the program's writer give the same line, value for value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "arith/errors.h"
#include "reference/decimal_forms.h"
#include "snprintf_baseline.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace {

// Writes pairs of numbers with both writers and compares the lines, then checks the reference
// forms and the baseline against literal texts. In the random test odd rounds take a bit pattern
// from the whole normal range and even rounds a short decimal of everyday size. The seed is fixed,
// so a reported difference comes back on the next run.
TEST(snprintf_baseline, writes_the_same_point_lines_as_the_program) {
    std::mt19937_64 rng(7);
    std::u16string a, b;
    int differences = 0;
    for (int i = 0; i < 100000; ++i) {
        long double x;
        if (i % 2) {
            const std::uint64_t m = rng() | (1ull << 63);
            // The exponent field runs from 1 to 0x7FFE, and the leading bit is set in m, so x is
            // never zero, subnormal, infinite or NaN.
            const std::uint16_t se =
                std::uint16_t(1 + rng() % 0x7FFE) | std::uint16_t(rng() & 0x8000);
            // This is the x87 memory layout: eight bytes of significand, then two of sign and
            // exponent.
            std::memcpy(&x, &m, 8);
            std::memcpy(reinterpret_cast<char*>(&x) + 8, &se, 2);
        } else {
            // The cast to signed comes before the subtraction, which would otherwise wrap instead
            // of going negative. The result is a multiple of 0.5 from -500000 to 499999.5, times
            // 10^-15 to 10^14.
            x = (std::int64_t(rng() % 2000000) - 1000000) / 2.0L *
                std::pow(10.0L, int(rng() % 30) - 15);
        }
        // Both writers append, so the buffers must be emptied for each round.
        a.clear();
        b.clear();
        text::append_point_line(a, arith::xf(x), arith::xf(-x / 3), u',');
        bench::baseline_point_line(b, x, -x / 3, u',');
        if (a != b) {
            ++differences;
            ADD_FAILURE() << utf::to_utf8(a) << " vs " << utf::to_utf8(b);
            // The test stops after the sixth reported difference.
            if (differences > 5)
                break;
        }
    }
    EXPECT_EQ(differences, 0);
}

// The examples of reference/decimal_forms.h, which the baseline is built on.
TEST(snprintf_baseline, reference_forms_header_examples) {
    using reference::form;
    // The exponent counts the digits before the decimal point: 0.24348 x 10^3, so 3 here, while
    // the exponent form below, with one digit before the point, shows E+002.
    const reference::digits18 d = reference::c_library_digits(243.48L);
    EXPECT_EQ(std::string(d.digits, d.digits + d.count), "243480000000000000");
    EXPECT_EQ(d.exponent, 3);
    EXPECT_EQ(reference::c_library_form(form::exponent7, 243.48L, u'.'), u"2.434800E+002");
    EXPECT_EQ(reference::c_library_form(form::fixed3, -0.0004L, u'.'), u"0.000");
    EXPECT_EQ(reference::c_library_form(form::fixed0, 2.5L, u','), u"3");
    EXPECT_EQ(reference::c_library_form(form::fixed3, 1.5e19L, u'.'), u"1.5E019");
}

TEST(snprintf_baseline, header_example) {
    std::u16string s;
    bench::baseline_point_line(s, 243.48L, 867.7143699020979L, u'.');
    EXPECT_EQ(s, u"2.434800E+002,8.677144E+002");
}

}  // namespace
