#include "text/number_forms.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "arith/errors.h"
#include "exact_decimal.h"
#include "number_forms_detail.h"

namespace text {
inline namespace PMM_ARITH_TAG {

namespace {

std::atomic<char16_t> g_separator{u'.'};

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t pow10_17 = 100000000000000000ULL;
constexpr std::uint64_t pow10_18 = 1000000000000000000ULL;

// 5^0 .. 5^27; 5^27 < 2^63, so m * 5^s fits in 128 bits for any 64-bit m.
constexpr std::array<std::uint64_t, 28> pow5 = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// ---------------------------------------------------------------------------------------------
// The 80-bit value taken apart.

enum class value_kind { zero, normal, infinite, nan };

struct decoded_value {
    value_kind kind;
    bool negative;
    std::uint64_t mantissa;  // with the explicit integer bit (bit 63) set for a normal value
    int exponent;            // unbiased: a normal value lies in [2^exponent, 2^(exponent + 1))
};

decoded_value decode(const arith::xf& v) noexcept {
    const arith::xf_parts p = arith::parts(v);
    const std::uint64_t mantissa = p.significand;
    const bool negative = p.negative;
    const int field = p.biased_exponent;
    constexpr std::uint64_t integer_bit = 1ULL << 63;
    if (field == 0x7FFF) {
        // Pseudo-infinities and pseudo-NaNs (integer bit clear) are invalid operands: NaN.
        return {mantissa == integer_bit ? value_kind::infinite : value_kind::nan, negative, 0, 0};
    }
    // A pseudo-denormal (exponent field 0, integer bit set) is taken as the processor loads it:
    // the normal value of the same mantissa at the least exponent. Any copy through an x87
    // register makes it that value anyway, so the text cannot depend on how it was passed.
    if (field == 0 && (mantissa & integer_bit) != 0)
        return {value_kind::normal, negative, mantissa, 1 - 16383};
    // Zero and subnormal values have no digits.
    if (field == 0)
        return {value_kind::zero, negative, 0, 0};
    // An unnormal (integer bit clear) is an invalid operand for the processor: NaN.
    if ((mantissa & integer_bit) == 0)
        return {value_kind::nan, negative, 0, 0};
    return {value_kind::normal, negative, mantissa, field - 16383};
}

// ---------------------------------------------------------------------------------------------
// Rounding to 18 significant digits.

// floor(x * log10(2)) for |x| <= 1650.
constexpr int floor_log10_pow2(int x) noexcept {
    return (x * 78913) >> 18;
}

bool round18_fast_decoded(std::uint64_t m, int x, detail::rounded_18& out) noexcept {
    // value = m * 2^(x - 63), in [2^x, 2^(x+1)); its decimal exponent E (value in
    // [10^(E-1), 10^E)) is e_low or e_low + 1.
    if (x < -40 || x > 60)
        return false;
    const int e_low = floor_log10_pow2(x) + 1;
    // digits = value * 10^s = m * 5^s * 2^(s + x - 63) = (m * 5^s) >> t, with s = 18 - E.
    for (int s = 18 - e_low; s >= 0 && s <= 27 && s >= 17 - e_low; --s) {
        const int t = 63 - x - s;
        if (t < 1 || t > 127)
            return false;
        const uint128 product = static_cast<uint128>(m) * pow5[static_cast<std::size_t>(s)];
        const uint128 quotient = product >> t;
        if (quotient >= pow10_18)
            continue;  // 19 digits: E is e_low + 1
        if (quotient < pow10_17)
            return false;
        const uint128 remainder = product & ((static_cast<uint128>(1) << t) - 1);
        const uint128 half = static_cast<uint128>(1) << (t - 1);
        std::uint64_t digits = static_cast<std::uint64_t>(quotient);
        if (remainder > half || (remainder == half && (digits & 1) != 0))
            ++digits;
        int exponent = 18 - s;
        if (digits == pow10_18) {
            digits = pow10_17;
            ++exponent;
        }
        out = {digits, exponent};
        return true;
    }
    return false;
}

// Any normal magnitude, exactly, on big integers (exact_decimal.h).
detail::rounded_18 round18_slow(const decoded_value& d) noexcept {
    return detail::round18_exact(d.mantissa, d.exponent);
}

detail::rounded_18 round18_decoded(const decoded_value& d) noexcept {
    detail::rounded_18 r;
    if (round18_fast_decoded(d.mantissa, d.exponent, r))
        return r;
    return round18_slow(d);
}

// ---------------------------------------------------------------------------------------------
// Cutting and writing.

constexpr std::size_t max_form_length = 32;  // longest form: "-1.18973149535723177E4932"

struct cut_digits {
    char d[18];  // ASCII digits; only the first n count, "0" past them
    int n;       // 0 for a zero result
    int e;       // decimal exponent E
};

cut_digits digits_of(const detail::rounded_18& r) noexcept {
    cut_digits c;
    std::uint64_t v = r.digits;
    for (int i = 17; i >= 0; --i) {
        c.d[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    c.n = 18;
    c.e = r.exponent;
    return c;
}

// Keeps the first p digits, rounding half away from zero on the 18-digit string.
void cut_after(cut_digits& c, int p) noexcept {
    if (p >= 18)
        return;
    if (p < 0) {
        c.n = 0;
        return;
    }
    const bool up = c.d[p] >= '5';
    c.n = p;
    if (!up)
        return;
    int i = p - 1;
    while (i >= 0 && c.d[i] == '9')
        c.d[i--] = '0';
    if (i < 0) {  // nines carried out of the first digit (or nothing kept): a single 1
        c.d[0] = '1';
        c.n = 1;
        ++c.e;
    } else {
        ++c.d[i];
    }
}

char16_t digit_at(const cut_digits& c, int i) noexcept {
    return (i >= 0 && i < c.n) ? static_cast<char16_t>(c.d[i]) : u'0';
}

// The writers below write UTF-16 units or, for the command-line tool's bytes, ASCII bytes.
template <typename Unit>
Unit* put(Unit* out, const char* ascii) noexcept {
    while (*ascii)
        *out++ = static_cast<Unit>(*ascii++);
    return out;
}

// "00" to "99".
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> a{};
    for (std::size_t v = 0; v < 100; ++v) {
        a[2 * v] = static_cast<char>('0' + v / 10);
        a[2 * v + 1] = static_cast<char>('0' + v % 10);
    }
    return a;
}();

// Two digits of v < 100.
template <typename Unit>
Unit* put_pair(Unit* out, unsigned v) noexcept {
    out[0] = static_cast<Unit>(digit_pairs[2 * v]);
    out[1] = static_cast<Unit>(digit_pairs[2 * v + 1]);
    return out + 2;
}

// The exponent's magnitude with at least min_digits digits.
template <typename Unit>
Unit* put_exponent(Unit* out, int exponent, int min_digits) noexcept {
    unsigned v = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    if (min_digits == 3 && v < 1000) {  // the point list's exponents
        *out++ = static_cast<Unit>('0' + v / 100);
        return put_pair(out, v % 100);
    }
    Unit tmp[12];
    int n = 0;
    do {
        tmp[n++] = static_cast<Unit>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < min_digits)
        tmp[n++] = Unit('0');
    while (n > 0)
        *out++ = tmp[--n];
    return out;
}

// Returns the end of the non-finite form, or nullptr for a finite value.
template <typename Unit>
Unit* put_non_finite(Unit* out, const decoded_value& d) noexcept {
    if (d.kind == value_kind::nan)
        return put(out, "NAN");
    if (d.kind == value_kind::infinite)
        return put(out, d.negative ? "-INF" : "INF");
    return nullptr;
}

// "%0.7e"
template <typename Unit>
std::size_t write_exponent7(Unit* out, const arith::xf& value, Unit sep) noexcept {
    Unit* const begin = out;
    const decoded_value d = decode(value);
    if (Unit* end = put_non_finite(out, d))
        return static_cast<std::size_t>(end - begin);
    if (d.kind == value_kind::zero) {
        *out++ = Unit('0');
        *out++ = sep;
        out = put(out, "000000E+000");
        return static_cast<std::size_t>(out - begin);
    }
    // The cut after 7 of the 18 digits, on the integer: adding 5 x 10^10 raises the kept digits
    // by one exactly when the first digit cut off is 5 or more.
    const detail::rounded_18 r = round18_decoded(d);
    std::uint64_t kept = (r.digits + 50000000000ULL) / 100000000000ULL;
    int e = r.exponent;
    if (kept == 10000000) {  // nines carried out of the first digit: a single 1
        kept = 1000000;
        ++e;
    }
    const auto first = static_cast<unsigned>(kept / 1000000);
    const auto rest = static_cast<unsigned>(kept % 1000000);
    if (d.negative)
        *out++ = Unit('-');
    *out++ = static_cast<Unit>('0' + first);
    *out++ = sep;
    out = put_pair(out, rest / 10000);
    out = put_pair(out, rest / 100 % 100);
    out = put_pair(out, rest % 100);
    *out++ = Unit('E');
    *out++ = e - 1 >= 0 ? Unit('+') : Unit('-');
    return static_cast<std::size_t>(put_exponent(out, e - 1, 3) - begin);
}

// "%0.3f" (decimals 3) and "%0.0F" (decimals 0)
std::size_t write_fixed(char16_t* out, const arith::xf& value, char16_t sep,
                        int decimals) noexcept {
    char16_t* const begin = out;
    const decoded_value d = decode(value);
    if (char16_t* end = put_non_finite(out, d))
        return static_cast<std::size_t>(end - begin);
    cut_digits c{};
    // Below 2^-19 (< 1e-5) the 18-digit rounding has E <= -5, so p < 0 and the result is zero.
    if (d.kind == value_kind::normal && d.exponent >= -19) {
        c = digits_of(round18_decoded(d));
        if (c.e > 18) {
            // 10^18 or more: short exponent form, significant digits without trailing zeros.
            int n = 18;
            while (n > 1 && c.d[n - 1] == '0')
                --n;
            if (d.negative)
                *out++ = u'-';
            *out++ = static_cast<char16_t>(c.d[0]);
            if (n > 1) {
                *out++ = sep;
                for (int i = 1; i < n; ++i)
                    *out++ = static_cast<char16_t>(c.d[i]);
            }
            *out++ = u'E';
            out = put_exponent(out, c.e - 1, decimals == 0 ? 1 : 3);
            return static_cast<std::size_t>(out - begin);
        }
        cut_after(c, c.e + decimals);
    }
    if (c.n > 0 && d.negative)
        *out++ = u'-';
    if (c.n == 0 || c.e <= 0) {
        *out++ = u'0';
    } else {
        for (int i = 0; i < c.e; ++i)
            *out++ = digit_at(c, i);
    }
    if (decimals > 0) {
        *out++ = sep;
        for (int j = 0; j < decimals; ++j)
            *out++ = digit_at(c, c.e + j);
    }
    return static_cast<std::size_t>(out - begin);
}

// ---------------------------------------------------------------------------------------------
// Reading.

bool is_digit(char16_t c) noexcept {
    return c >= u'0' && c <= u'9';
}

// Any number of digits, exactly, on big integers (exact_decimal.h).
bool nearest_slow(const std::string& digits, std::int64_t point, arith::xf& result) {
    const std::optional<arith::xf_parts> p = detail::nearest_parts(digits, point);
    if (!p)
        return false;  // beyond the largest 80-bit value
    result = arith::from_parts(*p);
    return true;
}

// 10^0 ... 10^27, each exact at 80 bits (5^27 < 2^64): 10^k = 5^k x 2^k.
constexpr std::array<arith::soft_xf, 28> exact_powers = [] {
    std::array<arith::soft_xf, 28> p{};
    std::uint64_t five = 1;
    for (std::size_t k = 0; k < p.size(); ++k, five *= 5) {
        arith::xf_parts f = arith::parts(arith::soft_xf(five));
        f.biased_exponent = static_cast<std::uint16_t>(f.biased_exponent + k);
        p[k] = arith::soft_from_parts(f);
    }
    return p;
}();

// The nearest 80-bit value to 0.<digits> x 10^point, digits ASCII without leading zero;
// false when it lies beyond the 80-bit range.
bool nearest_value(const std::string& digits, std::int64_t point, arith::xf& result) {
    // 0.1 x 10^5000 is far beyond the range; 10^-5000 far below half the least subnormal.
    if (point > 5000)
        return false;
    if (point < -5000) {
        result = arith::xf(0.0);
        return true;
    }
    // Up to 19 digits are an integer m held exactly, and 10^k is exact for k <= 27: m x 10^k and
    // m / 10^k are then one correctly rounded operation, the nearest value. What typed numbers
    // are (2434.8, 14.3) takes this path. It computes in software whatever the build's xf, so
    // that it rounds to nearest and raises no flag whatever the processor's mode.
    const std::int64_t scale = point - static_cast<std::int64_t>(digits.size());
    if (digits.size() <= 19 && scale >= -27 && scale <= 27) {
        std::uint64_t m = 0;
        for (const char c : digits)
            m = m * 10 + static_cast<std::uint64_t>(c - '0');
        const arith::soft_xf whole(m);
        const arith::soft_xf v = scale >= 0
                                     ? whole * exact_powers[static_cast<std::size_t>(scale)]
                                     : whole / exact_powers[static_cast<std::size_t>(-scale)];
        result = arith::from_parts(arith::parts(v));
        return true;
    }
    return nearest_slow(digits, point, result);
}

}  // namespace

// -------------------------------------------------------------------------------------------------

}  // namespace PMM_ARITH_TAG

// Overloads of each build's xf: not tagged.
namespace detail {

bool round18_fast(const arith::xf& magnitude, rounded_18& out) noexcept {
    const decoded_value d = decode(magnitude);
    return d.kind == value_kind::normal && round18_fast_decoded(d.mantissa, d.exponent, out);
}

rounded_18 round18_fallback(const arith::xf& magnitude) noexcept {
    const decoded_value d = decode(magnitude);
    if (d.kind != value_kind::normal)
        return {};
    return round18_slow(d);
}

rounded_18 round18(const arith::xf& magnitude) noexcept {
    const decoded_value d = decode(magnitude);
    if (d.kind != value_kind::normal)
        return {};
    return round18_decoded(d);
}

}  // namespace detail

inline namespace PMM_ARITH_TAG {

char16_t decimal_separator() noexcept {
    return g_separator.load(std::memory_order_relaxed);
}
void set_decimal_separator(char16_t separator) noexcept {
    g_separator.store(separator, std::memory_order_relaxed);
}

std::u16string format_exponent7(const arith::xf& value, char16_t separator) {
    char16_t buffer[max_form_length];
    return std::u16string(buffer, write_exponent7(buffer, value, separator));
}

std::u16string format_fixed3(const arith::xf& value, char16_t separator) {
    char16_t buffer[max_form_length];
    return std::u16string(buffer, write_fixed(buffer, value, separator, 3));
}

std::u16string format_fixed0(const arith::xf& value, char16_t separator) {
    char16_t buffer[max_form_length];
    return std::u16string(buffer, write_fixed(buffer, value, separator, 0));
}

std::size_t write_exponent7_ascii(char* out, const arith::xf& value, char separator) noexcept {
    return write_exponent7(out, value, separator);
}

std::size_t write_point_line(char16_t* out, const arith::xf& axial_kn, const arith::xf& moment_knm,
                             char16_t separator) noexcept {
    std::size_t n = write_exponent7(out, axial_kn, separator);
    out[n++] = u',';
    return n + write_exponent7(out + n, moment_knm, separator);
}

void append_point_line(std::u16string& out, const arith::xf& axial_kn, const arith::xf& moment_knm,
                       char16_t separator) {
    char16_t buffer[point_line_units];
    out.append(buffer, write_point_line(buffer, axial_kn, moment_knm, separator));
}

// Both readings start alike: blanks (U+0020 only), then one optional sign. Moves `i` past them
// and tells whether the sign was "-".
static bool read_blanks_and_sign(std::u16string_view text, std::size_t& i) {
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        return text[i++] == u'-';
    return false;
}

arith::xf read_float(std::u16string_view text, char16_t separator) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    const bool negative = read_blanks_and_sign(text, i);
    const std::size_t int_begin = i;
    while (i < size && is_digit(text[i]))
        ++i;
    const std::size_t int_end = i;
    std::size_t frac_begin = i;
    std::size_t frac_end = i;
    bool has_separator = false;
    if (i < size && text[i] == separator) {
        has_separator = true;
        frac_begin = ++i;
        while (i < size && is_digit(text[i]))
            ++i;
        frac_end = i;
    }
    if (int_end == int_begin && !has_separator)
        arith::throw_not_float(text);
    int exponent = 0;
    if (i < size && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < size && (text[i] == u'+' || text[i] == u'-'))
            exponent_negative = text[i++] == u'-';
        while (i < size && exponent < 500 && is_digit(text[i])) {
            exponent = exponent * 10 + (text[i++] - u'0');
        }
        if (exponent_negative)
            exponent = -exponent;
    }
    while (i < size && text[i] == u' ')
        ++i;
    if (i != size)
        arith::throw_not_float(text);

    // The digits of steps 3 and 4 as one sequence, without its leading zeros: value =
    // 0.<significant digits> x 10^point.
    const std::size_t int_count = int_end - int_begin;
    const std::size_t total = int_count + (frac_end - frac_begin);
    auto digit = [&](std::size_t k) {
        return k < int_count ? text[int_begin + k] : text[frac_begin + (k - int_count)];
    };
    std::size_t first = 0;
    while (first < total && digit(first) == u'0')
        ++first;
    if (first == total)
        return arith::xf(negative ? -0.0 : 0.0);
    const std::int64_t point =
        static_cast<std::int64_t>(int_count) - static_cast<std::int64_t>(first) + exponent;

    constexpr std::size_t keep = detail::read_significant_digits;
    const std::size_t last = total - first > keep ? first + keep : total;
    std::string digits;
    digits.reserve(last - first + 1);
    for (std::size_t k = first; k < last; ++k)
        digits += static_cast<char>(digit(k));
    bool sticky = false;
    for (std::size_t k = last; k < total && !sticky; ++k)
        sticky = digit(k) != u'0';
    if (sticky) {
        digits += '1';
    } else {
        while (digits.back() == '0')
            digits.pop_back();  // the first digit is not zero
    }
    arith::xf value;
    if (!nearest_value(digits, point, value))
        arith::throw_not_float(text);
    return negative ? -value : value;
}

std::int32_t read_int(std::u16string_view text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    const bool negative = read_blanks_and_sign(text, i);
    bool hex = false;
    if (i < size && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < size && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    const std::size_t digits_begin = i;
    std::uint32_t magnitude = 0;
    bool out_of_range = false;
    if (hex) {
        int significant = 0;
        for (; i < size; ++i) {
            const char16_t c = text[i];
            unsigned v;
            if (c >= u'0' && c <= u'9') {
                v = c - u'0';
            } else if (c >= u'A' && c <= u'F') {
                v = c - u'A' + 10;
            } else if (c >= u'a' && c <= u'f') {
                v = c - u'a' + 10;
            } else {
                break;
            }
            if ((significant > 0 || v != 0) && ++significant > 8) {
                out_of_range = true;
                significant = 8;  // bounded however many digits follow
            }
            magnitude = (magnitude << 4) | v;
        }
    } else {
        std::uint64_t v = 0;
        for (; i < size && is_digit(text[i]); ++i) {
            v = v * 10 + static_cast<unsigned>(text[i] - u'0');
            if (v > 2147483648ULL) {
                out_of_range = true;
                v = 2147483649ULL;  // stays above the range however many digits follow
            }
        }
        if (v > (negative ? 2147483648ULL : 2147483647ULL))
            out_of_range = true;
        magnitude = static_cast<std::uint32_t>(v);
    }
    if (i == digits_begin || i != size || out_of_range)
        arith::throw_not_integer(text);
    if (negative)
        magnitude = 0u - magnitude;
    return static_cast<std::int32_t>(magnitude);
}

}  // namespace PMM_ARITH_TAG
}  // namespace text
