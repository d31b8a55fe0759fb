#include "text/decimal_forms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "exact_decimal.h"

namespace text {

namespace {

using detail::decimal_digits;

// A finite double's parts: |v| = mantissa x 2^exponent, the mantissa without its hidden bit for
// a subnormal value.
struct double_parts {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    bool normal_boundary =
        false;  // a power of two above the least normal: a closer lower neighbour
};

double_parts parts_of(double v) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    double_parts p;
    p.negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) {
        p.mantissa = fraction;
        p.exponent = -1074;
    } else {
        p.mantissa = fraction | (std::uint64_t{1} << 52);
        p.exponent = biased - 1075;
        p.normal_boundary = fraction == 0 && biased > 1;
    }
    return p;
}

// The exponent of the first digit: value in [10^first, 10^(first + 1)).
int first_of(const decimal_digits& d) {
    return d.last + static_cast<int>(d.digits.size()) - 1;
}

// Without trailing zeros; empty digits for zero.
decimal_digits trimmed(decimal_digits d) {
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.last;
    }
    if (d.digits.empty())
        d.last = 0;
    return d;
}

// The digits cut at the power of ten `at` (the last kept digit's), toward zero.
decimal_digits cut(const decimal_digits& d, int at) {
    if (d.digits.empty() || at <= d.last)
        return d;
    const int keep = first_of(d) - at + 1;
    if (keep <= 0)
        return {};
    return trimmed({d.digits.substr(0, static_cast<std::size_t>(keep)), at});
}

// One unit of 10^at added to digits whose last place is at or above `at`.
decimal_digits plus_unit(const decimal_digits& d, int at) {
    std::string s = d.digits;
    if (s.empty())
        return {"1", at};
    if (d.last > at)
        s.append(static_cast<std::size_t>(d.last - at), '0');
    std::size_t i = s.size();
    while (i > 0 && s[i - 1] == '9')
        s[--i] = '0';
    if (i == 0)
        s.insert(0, 1, '1');
    else
        ++s[i - 1];
    return trimmed({s, at});
}

int compare(const decimal_digits& a, const decimal_digits& b) {
    if (a.digits.empty() || b.digits.empty())
        return a.digits.empty() ? (b.digits.empty() ? 0 : -1) : 1;
    if (first_of(a) != first_of(b))
        return first_of(a) < first_of(b) ? -1 : 1;
    const std::size_t n = std::max(a.digits.size(), b.digits.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = i < a.digits.size() ? a.digits[i] : '0';
        const char y = i < b.digits.size() ? b.digits[i] : '0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// |a - b| compared with |c - b|, for a, c on either side of b or equal to it: by the digits of
// the differences, each scaled to a common last place.
int compare_distance(const decimal_digits& a, const decimal_digits& b, const decimal_digits& c) {
    const int at = std::min({a.last, b.last, c.last});
    const auto padded = [&](const decimal_digits& d) {
        std::string s = d.digits;
        s.append(static_cast<std::size_t>(d.last - at), '0');
        return s;
    };
    // Differences as decimal strings of equal length, subtracted digit by digit.
    const auto difference = [&](const decimal_digits& x, const decimal_digits& y) {
        std::string big = padded(compare(x, y) >= 0 ? x : y);
        std::string small = padded(compare(x, y) >= 0 ? y : x);
        small.insert(0, big.size() - small.size(), '0');
        int borrow = 0;
        for (std::size_t i = big.size(); i-- > 0;) {
            int v = (big[i] - '0') - (small[i] - '0') - borrow;
            borrow = v < 0 ? 1 : 0;
            big[i] = static_cast<char>('0' + (v + 10 * borrow));
        }
        const std::size_t lead = std::min(big.find_first_not_of('0'), big.size());
        return trimmed({big.substr(lead), at});
    };
    return compare(difference(a, b), difference(c, b));
}

// The digits rounded at the power of ten `at`: an exact tie to even, or away from zero.
decimal_digits rounded(const decimal_digits& d, int at, bool tie_to_even) {
    if (d.digits.empty() || at <= d.last)
        return d;
    const decimal_digits down = cut(d, at);
    // The first dropped digit, and whether any other follows it.
    const int keep = first_of(d) - at + 1;
    char dropped = '0';
    bool more = false;
    if (keep >= 0) {
        const std::size_t k = static_cast<std::size_t>(keep);
        dropped = k < d.digits.size() ? d.digits[k] : '0';
        more = k + 1 < d.digits.size();
    } else {
        more = true;  // every digit lies below the first dropped place, which is 0
    }
    bool up = dropped > '5' || (dropped == '5' && more);
    if (dropped == '5' && !more) {
        if (!tie_to_even) {
            up = true;
        } else {
            // Odd when the last kept digit (at the place `at`) is odd.
            const int last_kept =
                down.digits.empty() || down.last != at ? 0 : down.digits.back() - '0';
            up = last_kept % 2 == 1;
        }
    }
    return up ? plus_unit(down, at) : down;
}

std::u16string ascii(const std::string& s, char16_t separator) {
    std::u16string out;
    out.reserve(s.size());
    for (const char c : s)
        out += c == '.' ? separator : static_cast<char16_t>(c);
    return out;
}

// Plainly with `decimals` places (at least the digits' own when negative).
std::string plain(const decimal_digits& d, int decimals) {
    const int places = decimals >= 0 ? decimals : std::max(0, -d.last);
    const int first = d.digits.empty() ? 0 : first_of(d);
    std::string s;
    for (int e = std::max(first, 0); e >= -places; --e) {
        const int i = first - e;
        s.push_back(!d.digits.empty() && i >= 0 && i < static_cast<int>(d.digits.size())
                        ? d.digits[static_cast<std::size_t>(i)]
                        : '0');
        if (e == 0 && places > 0)
            s.push_back('.');
    }
    return s;
}

// d.ddde+XX, the digits as they are.
std::string with_exponent(const decimal_digits& d) {
    std::string s(1, d.digits.empty() ? '0' : d.digits[0]);
    if (d.digits.size() > 1)
        s.append(1, '.').append(d.digits, 1);
    const int x = d.digits.empty() ? 0 : first_of(d);
    s += x < 0 ? "e-" : "e+";
    const std::string e = std::to_string(x < 0 ? -x : x);
    if (e.size() < 2)
        s += '0';
    s += e;
    return s;
}

// "-" and `s` when `negative`, in the separator.
std::u16string signed_text(bool negative, const std::string& s, char16_t separator) {
    std::u16string out = negative ? u"-" : u"";
    return out + ascii(s, separator);
}

std::u16string not_finite(double v) {
    const bool negative = std::signbit(v);
    if (std::isnan(v))
        return negative ? u"-nan" : u"nan";
    return negative ? u"-inf" : u"inf";
}

// The shortest digits that read back as the double of `p`.
decimal_digits shortest_digits(const double_parts& p) {
    const decimal_digits exact = detail::all_digits(p.mantissa, p.exponent);
    // The points halfway to the neighbours; a decimal on one of them reads as v when v's
    // mantissa is even.
    const decimal_digits high = detail::all_digits(2 * p.mantissa + 1, p.exponent - 1);
    const decimal_digits low = p.normal_boundary
                                   ? detail::all_digits(4 * p.mantissa - 1, p.exponent - 2)
                                   : detail::all_digits(2 * p.mantissa - 1, p.exponent - 1);
    const bool closed = p.mantissa % 2 == 0;
    const auto inside = [&](const decimal_digits& d) {
        const int lo = compare(d, low), hi = compare(d, high);
        return closed ? lo >= 0 && hi <= 0 : lo > 0 && hi < 0;
    };
    const int first = first_of(exact);
    for (int n = 1; n < static_cast<int>(exact.digits.size()); ++n) {
        const int at = first - n + 1;
        const decimal_digits down = cut(exact, at), up = plus_unit(down, at);
        const bool down_in = !down.digits.empty() && inside(down), up_in = inside(up);
        if (down_in && up_in) {
            const int c = compare_distance(down, exact, up);
            if (c != 0)
                return c < 0 ? down : up;
            return rounded(exact, at, true);
        }
        if (down_in)
            return down;
        if (up_in)
            return up;
    }
    return exact;
}

}  // namespace

std::u16string format_shortest(double v, char16_t separator) {
    if (!std::isfinite(v))
        return not_finite(v);
    const double_parts p = parts_of(v);
    if (p.mantissa == 0)
        return signed_text(p.negative, "0", separator);
    const decimal_digits d = shortest_digits(p);
    // Written plainly, digits that end before the units stand for an integer: every integer of
    // that many digits is as short, so the value's own (exact) digits are written.
    const std::string fixed =
        plain(d.last > 0 ? detail::all_digits(p.mantissa, p.exponent) : d, -1);
    const double size = std::fabs(v);
    if (size >= 1e-4 && size < 1e16)
        return signed_text(p.negative, fixed, separator);
    const std::string exponent = with_exponent(d);
    return signed_text(p.negative, fixed.size() <= exponent.size() ? fixed : exponent, separator);
}

std::u16string format_significant(double v, int digits, char16_t separator) {
    if (!std::isfinite(v))
        return not_finite(v);
    const double_parts p = parts_of(v);
    if (p.mantissa == 0)
        return signed_text(p.negative, "0", separator);
    const decimal_digits exact = detail::all_digits(p.mantissa, p.exponent);
    const decimal_digits d = rounded(exact, first_of(exact) - digits + 1, true);
    const int x = first_of(d);
    if (x >= -4 && x < digits)
        return signed_text(p.negative, plain(d, -1), separator);
    return signed_text(p.negative, with_exponent(d), separator);
}

std::u16string format_decimals(double v, int decimals, char16_t separator) {
    if (!std::isfinite(v))
        return not_finite(v);
    const double_parts p = parts_of(v);
    const decimal_digits d = rounded(detail::all_digits(p.mantissa, p.exponent), -decimals, true);
    return signed_text(p.negative, plain(d, decimals), separator);
}

std::u16string format_one_decimal(double v, char16_t separator) {
    if (std::isnan(v))
        return u"nan";
    if (!std::isfinite(v))
        return not_finite(v);
    const double_parts p = parts_of(v);
    const decimal_digits d = rounded(detail::all_digits(p.mantissa, p.exponent), -1, false);
    return signed_text(v < 0, plain(d, 1), separator);
}

}  // namespace text
