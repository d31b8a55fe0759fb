/*
 * Turns a long double into text in two steps: the C library prints the magnitude as 18 digits and
 * a decimal exponent, then the digit characters are cut, rounded and laid out without further
 * floating-point arithmetic. The layout step takes the digits as an argument, so another source
 * can supply them; the sign, NaN and infinity still come from the value itself.
 */
#include "reference/decimal_forms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace reference {

namespace {

// |x| in decimal, padded with zeros in front to `width` digits.
void append_exponent(std::u16string& out, int x, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, x < 0 ? -x : x);
    for (const char* p = buffer; *p != '\0'; ++p)
        out += static_cast<char16_t>(*p);
}

}  // namespace

digits18 c_library_digits(long double v) {
    digits18 d;
    const long double magnitude = std::fabs(v);
    // Zero falls under this test too, so it leaves with count 0 like the subnormals.
    if (!std::isfinite(v) || magnitude < LDBL_MIN)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
    // "d<point>ddddddddddddddddde(+|-)x", the point as the C locale has it.
    const char* p = buffer;
    // Taking digits alone skips the point, whatever bytes the locale uses for it.
    for (; *p != '\0' && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9' && d.count < 18)
            d.digits[d.count++] = *p;
    }
    // The printed form has one digit before the point, the stored one none, hence the + 1: 243.48
    // prints e+02 and gives 3.
    d.exponent = *p == 'e' ? std::atoi(p + 1) + 1 : 0;
    return d;
}

void append_form(std::u16string& out, form f, long double v, const digits18& d,
                 char16_t separator) {
    if (std::isnan(v)) {
        out += u"NAN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? u"-INF" : u"INF";
        return;
    }
    const bool negative = std::signbit(v);
    const int decimals = f == form::fixed3 ? 3 : 0;
    int e = d.exponent;

    // From exponent 19 on, the integer part would need more digits than the 18 known.
    if (f != form::exponent7 && d.count != 0 && e > 18) {
        int n = d.count;
        while (n > 1 && d.digits[n - 1] == '0')
            --n;
        if (negative)
            out += u'-';
        out += static_cast<char16_t>(d.digits[0]);
        if (n > 1) {
            out += separator;
            for (int j = 1; j < n; ++j)
                out += static_cast<char16_t>(d.digits[j]);
        }
        out += u'E';
        append_exponent(out, e - 1, f == form::fixed3 ? 3 : 1);
        return;
    }

    // The digits kept: the first p, rounded half away from zero at digit p + 1.
    char kept[18];
    int n = 0;
    if (d.count != 0) {
        // For the fixed forms p may be negative (value far below the last place, nothing kept or
        // rounded) or above 18 (all digits kept, zeros after them). At p = 0 the first digit alone
        // decides: 0.0005 in fixed3 has e = -3 and becomes a single 1 with e = -2.
        const int p = f == form::exponent7 ? 7 : e + decimals;
        n = std::clamp(p, 0, 18);
        std::copy(d.digits, d.digits + n, kept);
        if (n == p && p < 18 && d.digits[p] >= '5') {
            // Up by one in the last digit kept: its trailing nines become zeros and the digit
            // before them grows; nines only carry to 1 and zeros, one digit more in front.
            char* last = kept + n;
            while (last != kept && last[-1] == '9')
                *--last = '0';
            if (last == kept) {
                kept[0] = '1';
                n = 1;
                ++e;
            } else {
                ++last[-1];
            }
        }
        bool non_zero = false;
        for (int j = 0; j < n; ++j)
            non_zero = non_zero || kept[j] != '0';
        if (!non_zero)
            n = 0;
    }
    // Places outside the kept digits read as zero, so after 999.9996 carries to a lone 1 with e =
    // 4, fixed3 still gives 1000.000.
    const auto digit = [&](int j) {
        return j >= 0 && j < n ? static_cast<char16_t>(kept[j]) : u'0';
    };

    if (f == form::exponent7) {
        if (n == 0) {
            out += u'0';
            out += separator;
            out += u"000000E+000";
            return;
        }
        if (negative)
            out += u'-';
        out += digit(0);
        out += separator;
        for (int j = 1; j < 7; ++j)
            out += digit(j);
        out += e - 1 < 0 ? u"E-" : u"E+";
        append_exponent(out, e - 1, 3);
        return;
    }
    if (n == 0)
        e = 0;
    if (negative && n != 0)
        out += u'-';
    if (e <= 0)
        out += u'0';
    for (int j = 0; j < e; ++j)
        out += digit(j);
    // A negative e starts at negative places, which supply the zeros after the point: e = -2 with
    // digit 1 gives 0.001.
    if (decimals > 0) {
        out += separator;
        for (int j = e; j < e + decimals; ++j)
            out += digit(j);
    }
}

std::u16string c_library_form(form f, long double v, char16_t separator) {
    std::u16string out;
    append_form(out, f, v, c_library_digits(v), separator);
    return out;
}

}  // namespace reference
