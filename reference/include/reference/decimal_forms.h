// The program's three number forms written a second way, for checking its writer
// (text/number_forms.h): the value's 18 significant digits, exactly rounded, cut as decimal
// text. The text tests take the digits from MPFR, the fuzz targets and the benchmark's baseline
// from the C library; the cut and the layout are this file's own, sharing no code with text/.
//
// The forms, from the digits 0.d1 d2 ... d18 x 10^exponent of the magnitude:
//   exponent7 ("%0.7e"): seven digits, rounded half away from zero at the eighth,
//                        "D S DDDDDD E(+|-)DDD" (a fourth exponent digit when needed);
//   fixed3 ("%0.3f"), fixed0 ("%0.0F"): rounded half away from zero at 3 or 0 decimals; a value
//                        whose digits reach 10^18 (exponent 19 and more) takes the short
//                        exponent form instead: the digits without trailing zeros,
//                        "D[S D...]E" and the exponent, at least three digits for fixed3;
//   a value without digits (zero, and magnitudes below the least normal 80-bit value) is the
//   zero form "0S000000E+000", "0S000" or "0"; a minus sign only before a text with a non-zero
//   digit; NaN "NAN", infinities "INF" and "-INF".
//   c_library_form(form::exponent7, 243.48L, u'.')  -> "2.434800E+002"
//   c_library_form(form::fixed3, -0.0004L, u'.')    -> "0.000"
//   c_library_form(form::fixed0, 2.5L, u',')        -> "3"
//   c_library_form(form::fixed3, 1.5e19L, u'.')     -> "1.5E019"
#pragma once

#include <string>

namespace reference {

// |v| = 0.d1 d2 ... d18 x 10^exponent with d1 != 0; count 0 for a value without digits.
struct digits18 {
    char digits[18] = {};  // '0' .. '9'
    int count = 0;         // 18, or 0
    int exponent = 0;
};

// The C library's 18 digits of a finite value: glibc's snprintf("%.17Le"), exact, ties to even
// under the default rounding mode, in any C locale.
//   c_library_digits(243.48L) -> "243480000000000000", exponent 3
digits18 c_library_digits(long double v);

enum class form { exponent7, fixed3, fixed0 };

// Appends the text of `f` for v whose digits are `d` (ignored for NaN and the infinities).
void append_form(std::u16string& out, form f, long double v, const digits18& d, char16_t separator);

// The text of `f` for v from the C library's digits.
std::u16string c_library_form(form f, long double v, char16_t separator);

}  // namespace reference
