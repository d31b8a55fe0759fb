// The plain way to write a point line, for comparison: glibc's snprintf("%.17Le") rounds the
// value to 18 significant digits (exactly, ties to even), and the digits are cut to seven from
// there, half away from zero. Exact, but several times slower than the program's own writer.
//   baseline_point_line(243.48L, 867.7143699020979L, u'.') -> "2.434800E+002,8.677144E+002"
#pragma once

#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline void baseline_exponent7(std::u16string& out, long double v, char16_t separator) {
    if (std::isnan(v)) {
        out += u"NAN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? u"-INF" : u"INF";
        return;
    }
    char buf[64];
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t old = uselocale(c_locale);
    const long double magnitude = std::fabs(v);
    const bool zero = magnitude < 0x1p-16382L;  // zero and subnormals have no digits
    std::snprintf(buf, sizeof buf, "%.17Le", zero ? 0.0L : magnitude);
    uselocale(old);
    // buf: d.ddddddddddddddddde[+-]x
    char digits[18];
    digits[0] = buf[0];
    for (int i = 0; i < 17; ++i)
        digits[i + 1] = buf[2 + i];
    int exponent = std::atoi(buf + 20);
    bool round_up = digits[7] >= '5';
    char kept[7];
    for (int i = 0; i < 7; ++i)
        kept[i] = digits[i];
    if (round_up) {
        int i = 6;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i >= 0) {
            ++kept[i];
        } else {
            kept[0] = '1';
            ++exponent;
        }
    }
    bool nonzero = false;
    for (char c : kept)
        nonzero = nonzero || c != '0';
    if (v < 0 && nonzero)
        out += u'-';
    if (!nonzero)
        exponent = 0;
    out += char16_t(kept[0]);
    out += separator;
    for (int i = 1; i < 7; ++i)
        out += char16_t(kept[i]);
    out += u'E';
    out += exponent < 0 ? u'-' : u'+';
    char e[16];
    std::snprintf(e, sizeof e, "%03d", exponent < 0 ? -exponent : exponent);
    for (const char* p = e; *p; ++p)
        out += char16_t(*p);
}

inline void baseline_point_line(std::u16string& out, long double a, long double b,
                                char16_t separator) {
    baseline_exponent7(out, a, separator);
    out += u',';
    baseline_exponent7(out, b, separator);
}

}  // namespace bench
