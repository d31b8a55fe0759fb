// Included before every source of the web build (web/CMakeLists.txt): the C++ library of
// Debian's emscripten 3.1.6 has std::to_chars for integers only. These are the double overloads
// the program uses (the calculation sheet's numbers, worksheet/sheet.cpp and
// plot/sheet_diagram.cpp), made of the C library's exact printf:
//   to_chars(f, l, v, fmt, precision)  printf's %.*f, %.*e or %.*g
//   to_chars(f, l, v, fmt)             the fewest digits that read back as v, in that form
//   to_chars(f, l, v)                  the same, fixed or scientific, whichever is shorter
//                                      (fixed on a tie)
// The numbers of the point list, the JSON and the SVG do not come from here (text/ writes them).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if !defined(__cpp_lib_to_chars)
namespace std {

inline to_chars_result pmm_web_put(char* first, char* last, const string& s) {
    if (s.size() > size_t(last - first))
        return {last, errc::value_too_large};
    memcpy(first, s.data(), s.size());
    return {first + s.size(), errc{}};
}

inline string pmm_web_printf(const char* form, int precision, double v) {
    const int n = snprintf(nullptr, 0, form, precision, v);
    string s(size_t(n) + 1, '\0');
    snprintf(s.data(), s.size(), form, precision, v);
    s.resize(size_t(n));
    return s;
}

// The shortest digits that read back as v (finite, not 0): "d.ddd" and the decimal exponent.
// At each length the nearest digits are tried, then the digits one unit above them: just above a
// power of two the doubles below are twice as close, so the nearest digits of a length may fall
// outside v's reading interval while the next ones up lie inside it.
inline void pmm_web_shortest(double v, string& digits, int& exponent) {
    for (int p = 0; p < 17; ++p) {
        const string s = pmm_web_printf("%.*e", p, v);
        const size_t e = s.find('e');
        digits.clear();
        for (size_t i = 0; i < e; ++i) {
            if (s[i] != '.' && s[i] != '-')
                digits += s[i];
        }
        exponent = atoi(s.c_str() + e + 1);
        if (strtod(s.c_str(), nullptr) == v || p == 16)
            return;
        string up = digits;
        size_t k = up.size();
        while (k > 0 && up[k - 1] == '9')
            up[--k] = '0';
        if (k == 0)
            continue;  // 99...9 + 1: a shorter length was tried already
        ++up[k - 1];
        string text = signbit(v) ? "-" : "";
        text += up.substr(0, 1) + "." + up.substr(1) + "e" + to_string(exponent);
        if (strtod(text.c_str(), nullptr) == v) {
            digits = up;
            return;
        }
    }
}

inline string pmm_web_fixed(bool negative, const string& digits, int exponent) {
    string s = negative ? "-" : "";
    const int n = int(digits.size());
    if (exponent < 0) {
        s += "0.";
        s.append(size_t(-exponent - 1), '0');
        s += digits;
    } else if (exponent + 1 >= n) {
        s += digits;
        s.append(size_t(exponent + 1 - n), '0');
    } else {
        s += digits.substr(0, size_t(exponent + 1));
        s += '.';
        s += digits.substr(size_t(exponent + 1));
    }
    return s;
}

inline string pmm_web_scientific(bool negative, const string& digits, int exponent) {
    string s = negative ? "-" : "";
    s += digits[0];
    if (digits.size() > 1) {
        s += '.';
        s += digits.substr(1);
    }
    char e[8];
    snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return s + e;
}

inline string pmm_web_special(double v) {
    if (isnan(v))
        return signbit(v) ? "-nan" : "nan";
    if (isinf(v))
        return signbit(v) ? "-inf" : "inf";
    return signbit(v) ? "-0" : "0";
}

inline to_chars_result to_chars(char* first, char* last, double v, chars_format fmt,
                                int precision) {
    if (!isfinite(v))
        return pmm_web_put(first, last, pmm_web_special(v));
    const char* form = fmt == chars_format::fixed        ? "%.*f"
                       : fmt == chars_format::scientific ? "%.*e"
                                                         : "%.*g";
    return pmm_web_put(first, last, pmm_web_printf(form, precision, v));
}

// The shortest form: `plain` (no format given) takes fixed or scientific, whichever is shorter,
// fixed on a tie. (chars_format::general is fixed | scientific, so "no format" cannot be told
// from general by the value of fmt.)
inline to_chars_result pmm_web_shortest_form(char* first, char* last, double v, chars_format fmt,
                                             bool plain) {
    if (!isfinite(v) || v == 0) {
        string s = pmm_web_special(v);
        if (v == 0 && fmt == chars_format::scientific)
            s += "e+00";
        return pmm_web_put(first, last, s);
    }
    string digits;
    int exponent = 0;
    pmm_web_shortest(v, digits, exponent);
    const bool negative = signbit(v);
    // An integer too long for its shortest digits is written with all its digits, as %.0f
    // writes them (179769313486231570814527... for DBL_MAX, not 17976931348623157 and zeros).
    const string fixed = exponent + 1 > int(digits.size())
                             ? pmm_web_printf("%.*f", 0, v)
                             : pmm_web_fixed(negative, digits, exponent);
    const string scientific = pmm_web_scientific(negative, digits, exponent);
    if (fmt == chars_format::fixed)
        return pmm_web_put(first, last, fixed);
    if (fmt == chars_format::scientific)
        return pmm_web_put(first, last, scientific);
    if (plain)
        return pmm_web_put(first, last, scientific.size() < fixed.size() ? scientific : fixed);
    // general: %g's choice with the shortest digits
    return pmm_web_put(first, last, exponent < -4 || exponent >= 17 ? scientific : fixed);
}

inline to_chars_result to_chars(char* first, char* last, double v, chars_format fmt) {
    return pmm_web_shortest_form(first, last, v, fmt, false);
}

inline to_chars_result to_chars(char* first, char* last, double v) {
    return pmm_web_shortest_form(first, last, v, chars_format::general, true);
}

}  // namespace std
#endif
