// The plain way to write a point line, for comparison: each value rounded to 18 significant
// digits by glibc's snprintf("%.17Le") (exact, ties to even) and cut to seven from there, half
// away from zero (reference/decimal_forms.h). Exact, but several times slower than the
// program's own writer.
//   baseline_point_line(s, 243.48L, 867.7143699020979L, u'.') appends
//   "2.434800E+002,8.677144E+002"
#pragma once

#include <string>

#include "reference/decimal_forms.h"

namespace bench {

inline void baseline_point_line(std::u16string& out, long double a, long double b,
                                char16_t separator) {
    using reference::form;
    reference::append_form(out, form::exponent7, a, reference::c_library_digits(a), separator);
    out += u',';
    reference::append_form(out, form::exponent7, b, reference::c_library_digits(b), separator);
}

}  // namespace bench
