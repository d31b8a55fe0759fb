#include "text/number_forms.h"

#include "text/errors.h"

namespace text {

namespace {
char16_t g_separator = u'.';
}

char16_t decimal_separator() noexcept { return g_separator; }
void set_decimal_separator(char16_t separator) noexcept { g_separator = separator; }

// Placeholders until the forms are written.
std::u16string format_exponent7(long double, char16_t) { return u""; }
std::u16string format_fixed3(long double, char16_t) { return u""; }
std::u16string format_fixed0(long double, char16_t) { return u""; }
void append_point_line(std::u16string&, long double, long double, char16_t) {}
long double read_float(std::u16string_view t, char16_t) { throw_not_float(t); }
std::int32_t read_int(std::u16string_view t) { throw_not_integer(t); }

}  // namespace text
