// The forms in which the calculation sheet writes a double (worksheet/sheet.h, the diagram's
// scale): decimal digits taken from the exact binary value by integer arithmetic alone
// (exact_decimal.h), the same on every processor and in every build, with no C library
// conversion, locale or rounding mode. The separator replaces the point; the exponent of an
// exponent form is written "e", its sign and at least two digits. An infinity is "inf" or
// "-inf", a NaN "nan" or "-nan" (by its sign bit).
//
//   format_shortest(500, '.')         -> "500"
//   format_shortest(14.3, ',')        -> "14,3"
//   format_shortest(2221862.5000000005, '.') -> "2221862.5000000005"
//   format_shortest(9.931916710946462e-08, '.') -> "9.931916710946462e-08"
//   format_shortest(1e16, '.')        -> "1e+16"
//   format_shortest(-0.0, '.')        -> "-0"
//   format_significant(0.55, 15, '.') -> "0.55"             ("%.15g")
//   format_significant(1e-5, 15, '.') -> "1e-05"
//   format_decimals(2.5, 0, '.')      -> "2"                ("%.*f": an exact tie to even)
//   format_decimals(0.125, 2, '.')    -> "0.12"
//   format_decimals(-0.001, 2, '.')   -> "-0.00"
//   format_one_decimal(341.25, '.')   -> "341.3"            (an exact tie away from zero)
//   format_one_decimal(-0.04, '.')    -> "-0.0";  format_one_decimal(-0.0, '.') -> "0.0"
#pragma once

#include <string>

namespace text {

// The fewest significant digits that read back as `v` (of several, the nearest to v; of two as
// near, the one ending in an even digit): written plainly for 0 and for magnitudes from 1e-4 up
// to 1e16, else in the shorter of the plain and the exponent form (the plain one when as long).
// Written plainly, a value whose shortest digits end before the units is written with its own
// exact digits (as short, and nearer): 241300096639970967552, not 241300096639970970000.
std::u16string format_shortest(double v, char16_t separator);

// `v` rounded to `digits` (1 to 17) significant digits, an exact tie to even, written plainly
// when its decimal exponent X (of its first digit) is from -4 up to digits - 1, else with an
// exponent; trailing zeros dropped, and the separator with them.
std::u16string format_significant(double v, int digits, char16_t separator);

// `v` rounded to `decimals` (0 or more) decimals, an exact tie to even, written plainly with
// exactly that many; "-" before a negative value (even one that rounds to zero).
std::u16string format_decimals(double v, int decimals, char16_t separator);

// `v` rounded to one decimal, an exact tie away from zero; "-" before a value below zero (even
// one that rounds to zero), none before -0.0; "nan" for every NaN.
std::u16string format_one_decimal(double v, char16_t separator);

}  // namespace text
