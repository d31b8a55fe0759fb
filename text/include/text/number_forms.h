// The text forms in which the program writes and reads numbers.
//
// Writing takes an 80-bit value (arith::xf) and never fails. All forms take their digits the same
// way: the magnitude is rounded to 18 significant decimal digits (ties to even, on the exact binary
// value), then cut to the digits the form keeps, rounding half away from zero. Zero, and every
// value too small to be a normal 80-bit number, has no digits; a result that keeps no non-zero
// digit is written without a minus sign. The decimal separator is one UTF-16 unit, "." unless
// the user's locale says otherwise. Nothing depends on the C locale or the rounding mode.
//
//   format_exponent7(243.48L, u'.')   -> "2.434800E+002"     ("%0.7e")
//   format_exponent7(0.0L, u'.')      -> "0.000000E+000"
//   format_exponent7(9.99999951L, u'.') -> "1.000000E+001"
//   format_fixed3(0.0625L, u'.')      -> "0.063"             ("%0.3f")
//   format_fixed3(-0.0004L, u'.')     -> "0.000"
//   format_fixed3(243.48L, u',')      -> "243,480"
//   format_fixed3(-1.5e19L, u'.')     -> "-1.5E019"          (short exponent form from 1e18)
//   format_fixed0(2.5L, u'.')         -> "3"                 ("%0.0F")
//   format_fixed0(1e20L, u'.')        -> "1E20"
//   format_fixed0(-0.4L, u'.')        -> "0"
//   infinities and NaN                -> "INF", "-INF", "NAN"
//   append_point_line(s, 243.48L, 867.7143699020979L, u',') appends "2,434800E+002,8,677144E+002"
//
// Reading refuses a text with EConvertError quoting the whole text, blanks included.
//   read_float(u" 14.3 ", u'.')  -> 14.3L (the 80-bit value nearest to the decimal number)
//   read_float(u"14,3", u'.')    -> throws "'14,3' is not a valid floating point value"
//   read_float(u".", u'.')       -> 0
//   read_float(u"1E", u'.')      -> 1
//   read_float(u"-0", u'.')      -> -0.0L
//   read_float(u"1E4932", u'.')  -> 1e4932L;  read_float(u"1E4933", u'.') -> throws (beyond range)
//   read_float(u"1E5000", u'.')  -> throws (the exponent stops at 500, the last "0" is left over)
//   read_int(u" 30")             -> 30
//   read_int(u"30 ")             -> throws "'30 ' is not a valid integer value"
//   read_int(u"$1E"), read_int(u"0x1E") -> 30
//   read_int(u"$FFFFFFFF")       -> -1;  read_int(u"-$1") -> -1
//   read_int(u"2147483647")      -> 2147483647;  read_int(u"2147483648") -> throws
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "arith/extended.h"

namespace text {
inline namespace PMM_ARITH_TAG {  // built once for each arithmetic (arith/extended.h)

// The process-wide decimal separator used by every form below when none is passed; "." at start.
// Safe to call from any thread.
char16_t decimal_separator() noexcept;
void set_decimal_separator(char16_t separator) noexcept;

// "%0.7e": sign, one digit, separator, six digits, "E", exponent sign, at least three digits.
std::u16string format_exponent7(const arith::xf& value, char16_t separator = decimal_separator());
// "%0.3f": fixed point with exactly three decimals.
std::u16string format_fixed3(const arith::xf& value, char16_t separator = decimal_separator());
// "%0.0F": fixed point without decimals or separator.
std::u16string format_fixed0(const arith::xf& value, char16_t separator = decimal_separator());

// "%0.7e,%0.7e": one line of the point list, appended to `out` (no line break). The comma
// between the numbers is part of the form and never changes with the separator. Allocates
// nothing when `out` has room for the line (at most 31 UTF-16 units).
void append_point_line(std::u16string& out, const arith::xf& axial_kn, const arith::xf& moment_knm,
                       char16_t separator = decimal_separator());
// The same line written to `out` (room for point_line_units units); returns its length.
inline constexpr std::size_t point_line_units = 31;
std::size_t write_point_line(char16_t* out, const arith::xf& axial_kn, const arith::xf& moment_knm,
                             char16_t separator) noexcept;
// One number of the line, "%0.7e", as ASCII bytes for an ASCII `separator` (room for
// exponent7_bytes); returns its length. The same characters as the UTF-16 form.
inline constexpr std::size_t exponent7_bytes = 15;
std::size_t write_exponent7_ascii(char* out, const arith::xf& value, char separator) noexcept;

// Floating-point reading: blanks (U+0020), optional sign, digits, optional separator and digits,
// optional exponent ("E"/"e", sign, digits taken while the exponent is below 500), blanks, end.
// The result is the 80-bit value nearest to the decimal number, however many digits it has
// (ties to even; subnormal results and underflow to zero are accepted); a value beyond the
// 80-bit range is refused. A "-" before a zero value gives -0. Linear in the text's length;
// leaves the floating-point flags and rounding mode as it found them.
arith::xf read_float(std::u16string_view text, char16_t separator = decimal_separator());

// Integer reading: blanks, optional sign, then decimal digits in -2147483648..2147483647, or a
// hexadecimal prefix ("$", "x", "X", "0x", "0X") and up to eight significant hexadecimal digits
// taken as a 32-bit two's-complement pattern (negated after "-"). Nothing may follow.
std::int32_t read_int(std::u16string_view text);

}  // namespace PMM_ARITH_TAG

// An integer's decimal digits appended to `out`, "-" before a negative one, nothing else (no
// separator, no blanks): the integers of the JSON output and of the SVG.
//   append_int(s, 0) appends "0";  append_int(s, -42) appends "-42"
//   append_int(s, INT64_MIN) appends "-9223372036854775808"
inline void append_int(std::string& out, std::int64_t v) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

}  // namespace text
