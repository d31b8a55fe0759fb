// The writing target: write_forms_fuzz.
#include <cfloat>
#include <cmath>
#include <string>

#include "arith/errors.h"
#include "entries.h"
#include "harness.h"
#include "reference/decimal_forms.h"
#include "text/number_forms.h"

namespace fuzz {

namespace {

// Magnitudes from which "%0.3f" and "%0.0F" switch to the short exponent form: those whose
// 18-digit rounding reaches 10^18 (the tie 999999999999999999.5 goes to the even 10^18).
constexpr long double short_exponent_from = 999999999999999999.5L;

bool is_non_finite_form(std::u16string_view t) {
    return t == u"NAN" || t == u"INF" || t == u"-INF";
}

// Every text is the one cut from the C library's 18 digits (reference/decimal_forms.h).
void check_reference(std::u16string_view t, long double v, char16_t separator, reference::form f) {
    const std::u16string expected = reference::c_library_form(f, v, separator);
    if (t != expected)
        fail("written text differs from the digits' rounding: " + printable(expected), t);
}

// The value of a written text, read back; a written text must always be readable.
long double read_back(std::u16string_view t, char16_t separator) {
    try {
        return text::read_float(t, separator).value();
    } catch (const arith::Exception& e) {
        fail(std::string("a written text is refused by the reading (") + e.class_name() + ")", t);
    }
}

void check_close(std::u16string_view t, char16_t separator, long double value, long double bound,
                 const char* form) {
    const long double back = read_back(t, separator);
    if (!(std::fabs(back - value) <= bound)) {
        fail(std::string(form) + " text is not the value rounded", t);
    }
}

void check_fixed(std::u16string_view t, char16_t separator, long double v, int decimals) {
    const char* form = decimals == 0 ? "\"%0.0F\"" : "\"%0.3f\"";
    const long double magnitude = std::fabs(v);
    if (magnitude >= short_exponent_from) {
        if (!is_short_exponent(t, separator, decimals == 0 ? 1 : 3)) {
            fail(std::string(form) + " of a magnitude from 1e18 on has not the short exponent form",
                 t);
        }
        if (magnitude == LDBL_MAX) {
            // The largest value, 1.18973149535723176502e4932, has the 18 digits
            // 1.18973149535723177, beyond the largest value, so its text is not readable back.
            const std::u16string expected =
                std::u16string(v < 0 ? u"-" : u"") + u"1" + separator + u"18973149535723177E4932";
            if (t != expected)
                fail(std::string(form) + " text of the largest value", t);
        } else {
            check_close(t, separator, v, magnitude * 6e-18L, form);
        }
    } else {
        if (!is_fixed(t, separator, decimals))
            fail(std::string(form) + " text of the wrong shape", t);
        const long double unit = decimals == 0 ? 1.0L : 0.001L;
        check_close(t, separator, v, unit * 0.5000001L + magnitude * 1e-17L, form);
    }
    if (v > 0 && t[0] == u'-')
        fail(std::string(form) + " of a positive value has a minus sign", t);
    const bool has_non_zero_digit = t.find_first_of(u"123456789") != std::u16string_view::npos;
    if (v < 0 && has_non_zero_digit && t[0] != u'-') {
        fail(std::string(form) + " of a negative value lacks the minus sign", t);
    }
}

void check_exponent7(std::u16string_view t, char16_t separator, long double v) {
    if (!is_exponent7(t, separator))
        fail("\"%0.7e\" text of the wrong shape", t);
    const long double magnitude = std::fabs(v);
    const std::u16string zero = std::u16string(u"0") + separator + u"000000E+000";
    if (magnitude < LDBL_MIN) {
        // Zero and the subnormal values have no digits.
        if (t != zero)
            fail("\"%0.7e\" of zero or a subnormal value is not the zero form", t);
        return;
    }
    if ((v < 0) != (t[0] == u'-'))
        fail("\"%0.7e\" sign does not match the value", t);
    check_close(t, separator, v, magnitude * 5.0001e-7L, "\"%0.7e\"");

    const long double back = read_back(t, separator);
    const std::u16string again = text::format_exponent7(arith::xf(back), separator);
    if (again == t)
        return;
    // The text of the smallest normal magnitudes can read back as a subnormal value, which has
    // no digits of its own.
    if (std::fabs(back) < LDBL_MIN && again == zero && magnitude < LDBL_MIN * 1.000001L)
        return;
    fail("\"%0.7e\" text reads back to a value written differently: " + printable(again), t);
}

}  // namespace

std::vector<written_value> write_forms_entry(std::span<const std::uint8_t> data) {
    std::vector<written_value> out;
    if (data.empty())
        return out;
    const char16_t separator = separator_of(data[0]);
    for (std::size_t i = 1; i + 10 <= data.size(); i += 10) {
        const long double raw = value_from_bytes(data.subspan(i).first<10>());
        written_value w{raw, text::format_exponent7(arith::xf(raw), separator),
                        text::format_fixed3(arith::xf(raw), separator),
                        text::format_fixed0(arith::xf(raw), separator)};

        // Any pattern: a text of its form, or of a value without digits, or NAN.
        const bool raw_exponent_ok =
            is_non_finite_form(w.exponent7) || is_exponent7(w.exponent7, separator);
        const bool raw_fixed3_ok = is_non_finite_form(w.fixed3) ||
                                   is_fixed(w.fixed3, separator, 3) ||
                                   is_short_exponent(w.fixed3, separator, 3);
        const bool raw_fixed0_ok = is_non_finite_form(w.fixed0) ||
                                   is_fixed(w.fixed0, separator, 0) ||
                                   is_short_exponent(w.fixed0, separator, 1);
        if (!raw_exponent_ok || !raw_fixed3_ok || !raw_fixed0_ok) {
            fail("a written form of the pattern " + printable(std::u16string(w.exponent7)) +
                     " is malformed",
                 w.fixed3 + u" / " + w.fixed0);
        }

        // The valid encoding: NAN, INF, -INF, or a finite value's texts by the rules above.
        const long double v = canonical(raw);
        const std::u16string exponent7 = text::format_exponent7(arith::xf(v), separator);
        const std::u16string fixed3 = text::format_fixed3(arith::xf(v), separator);
        const std::u16string fixed0 = text::format_fixed0(arith::xf(v), separator);
        if (std::isfinite(v)) {
            check_exponent7(exponent7, separator, v);
            check_fixed(fixed3, separator, v, 3);
            check_fixed(fixed0, separator, v, 0);
        }
        check_reference(exponent7, v, separator, reference::form::exponent7);
        check_reference(fixed3, v, separator, reference::form::fixed3);
        check_reference(fixed0, v, separator, reference::form::fixed0);
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace fuzz
