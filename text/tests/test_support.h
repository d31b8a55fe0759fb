// Small helpers the tests of text/ share.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "arith/errors.h"
#include "arith/extended.h"
#include "arith/literal.h"
#include "number_forms_detail.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace text_test {

inline std::string u8(std::u16string_view s) {
    return utf::to_utf8(s);
}

// Bitwise identity of two 80-bit values (so that -0 and +0 differ): their bytes where long double
// is the x87 format, their fields elsewhere.
inline bool same_bits(long double a, long double b) {
#if defined(PMM_HARDWARE_EXTENDED)
    return std::memcmp(&a, &b, 10) == 0;
#else
    return arith::parts(arith::check::literal(a)) == arith::parts(arith::check::literal(b));
#endif
}

// The value in hexadecimal floating point, for failure messages.
inline std::string hex(long double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%La", v);
    return b;
}

// The forms take an arith::xf; the tests state their values as long double literals, the 80-bit
// values the x87 unit gives them, and pass them through these (arith/literal.h: the same values
// where long double is another format).
inline std::u16string format_exponent7(long double v,
                                       char16_t separator = text::decimal_separator()) {
    return text::format_exponent7(arith::check::literal(v), separator);
}
inline std::u16string format_fixed3(long double v, char16_t separator = text::decimal_separator()) {
    return text::format_fixed3(arith::check::literal(v), separator);
}
inline std::u16string format_fixed0(long double v, char16_t separator = text::decimal_separator()) {
    return text::format_fixed0(arith::check::literal(v), separator);
}
inline void append_point_line(std::u16string& out, long double axial_kn, long double moment_knm,
                              char16_t separator = text::decimal_separator()) {
    text::append_point_line(out, arith::check::literal(axial_kn), arith::check::literal(moment_knm),
                            separator);
}
inline std::size_t write_exponent7_ascii(char* out, long double v, char separator) noexcept {
    return text::write_exponent7_ascii(out, arith::check::literal(v), separator);
}
inline long double read_float(std::u16string_view s,
                              char16_t separator = text::decimal_separator()) {
    return text::read_float(s, separator).value();
}
inline bool round18_fast(long double magnitude, text::detail::rounded_18& out) noexcept {
    return text::detail::round18_fast(arith::check::literal(magnitude), out);
}
inline text::detail::rounded_18 round18_fallback(long double magnitude) noexcept {
    return text::detail::round18_fallback(arith::check::literal(magnitude));
}
inline text::detail::rounded_18 round18(long double magnitude) noexcept {
    return text::detail::round18(arith::check::literal(magnitude));
}

}  // namespace text_test
