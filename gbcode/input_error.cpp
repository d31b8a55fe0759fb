/*
 * Turns a bad input value into an exception reading "field: problem", and supplies number checks
 * that all begin with one finiteness test, so nan or inf is reported as not finite before its sign
 * is looked at.
 */
#include "gbcode/input_error.h"

#include <charconv>
#include <cmath>
#include <string>

#include "detail.h"

namespace gbcode {

input_error::input_error(std::string field, std::u16string_view problem)
    : arith::Exception(detail::widen(field) + u": " + std::u16string(problem)),
      field_(std::move(field)) {}

void throw_input_error(std::string_view field, std::u16string_view problem) {
    throw input_error(std::string(field), problem);
}

namespace detail {

// Widens char by char, which is right for ASCII only.
std::u16string widen(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string number_text(double v) {
    if (std::isnan(v))
        return u"nan";
    if (std::isinf(v))
        return v < 0 ? u"-inf" : u"inf";
    // The shortest digits that read back to the same double take at most 24 characters; to_chars
    // writes no terminator, so the length comes from r.ptr.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return widen(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void require_finite(std::string_view field, double v) {
    if (!std::isfinite(v))
        throw_input_error(field, u"must be a finite number (" + number_text(v) + u")");
}

void require_above_zero(std::string_view field, double v) {
    require_finite(field, v);
    if (!(v > 0))
        throw_input_error(field, u"must be above zero (" + number_text(v) + u")");
}

void require_not_negative(std::string_view field, double v) {
    require_finite(field, v);
    if (v < 0)
        throw_input_error(field, u"must not be negative (" + number_text(v) + u")");
}

}  // namespace detail
}  // namespace gbcode
