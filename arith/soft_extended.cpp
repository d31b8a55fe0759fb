// The slow paths of the software 80-bit arithmetic: subnormal results, division, the operands
// that are infinite or NaN, and the conversions out of the format.
#include "arith/soft_extended.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#include "arith/hard_extended.h"  // long double is the x87 format
#endif

namespace arith {

using soft_detail::bias;
using soft_detail::integer_bit;
using soft_detail::max_field;
using soft_detail::sign_bit;
using soft_detail::uint128;

namespace {

// (high x 2^64 + low) / divisor for high < divisor: the quotient fits in 64 bits.
inline void divide_128(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                       std::uint64_t& quotient, std::uint64_t& remainder) noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
#else
    const uint128 n = (static_cast<uint128>(high) << 64) | low;
    quotient = static_cast<std::uint64_t>(n / divisor);
    remainder = static_cast<std::uint64_t>(n % divisor);
#endif
}

// Rounds `low` bits off `value` (1 <= shift <= 64), to nearest with ties to even.
inline std::uint64_t shift_round(std::uint64_t value, int shift) noexcept {
    if (shift == 64)
        return value > integer_bit ? 1 : 0;  // the tie 2^63 goes to the even 0
    const std::uint64_t kept = value >> shift;
    const std::uint64_t rest = value & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

}  // namespace

soft_xf soft_xf::round_subnormal(std::uint16_t sign, uint128 normalized, int field) noexcept {
    // The subnormal significand is normalized x 2^(field - 65): at least 65 bits go.
    const int shift = 65 - field;
    std::uint64_t m;
    if (shift > 128) {
        m = 0;  // below half the least subnormal
    } else if (shift == 128) {
        m = normalized > (static_cast<uint128>(1) << 127) ? 1 : 0;
    } else {
        m = static_cast<std::uint64_t>(normalized >> shift);
        const uint128 rest = normalized & ((static_cast<uint128>(1) << shift) - 1);
        const uint128 half = static_cast<uint128>(1) << (shift - 1);
        if (rest > half || (rest == half && (m & 1) != 0))
            ++m;  // 2^63 at most: the least normal value
    }
    soft_xf r;
    r.significand_ = m;
    r.sign_exponent_ = static_cast<std::uint16_t>(sign | (m >> 63));
    return r;
}

soft_xf soft_xf::divide(std::uint16_t sign, soft_xf a, soft_xf b) {
    std::uint64_t ma = a.significand_, mb = b.significand_;
    int power = a.effective_field() - b.effective_field();
    if ((ma & integer_bit) == 0) {
        const int s = std::countl_zero(ma);
        ma <<= s;
        power -= s;
    }
    if ((mb & integer_bit) == 0) {
        const int s = std::countl_zero(mb);
        mb <<= s;
        power += s;
    }
    // a / b = (q + r / mb) x 2^power with q in [2^63, 2^64).
    std::uint64_t q, r;
    if (ma >= mb) {
        divide_128(ma >> 1, ma << 63, mb, q, r);
        power -= 63;
    } else {
        divide_128(ma, 0, mb, q, r);
        power -= 64;
    }
    // Two bits below q: the half (r / mb >= 1/2) and a sticky bit for anything else left.
    const bool half = r >= mb - r;
    const bool sticky = r != 0 && r != mb - r;
    const uint128 exact = (static_cast<uint128>(q) << 2) | (half ? 2u : 0u) | (sticky ? 1u : 0u);
    return round_pack(sign, exact, power - 2);
}

soft_xf soft_xf::special_add(soft_xf a, soft_xf b, std::uint16_t flip_b) {
    if (a.is_nan() || b.is_nan())
        throw_invalid_op();
    if (a.field() == max_field && b.field() == max_field &&
        ((a.sign_exponent_ ^ b.sign_exponent_ ^ flip_b) & sign_bit) != 0)
        throw_invalid_op();  // inf - inf
    throw_overflow();        // an infinite result
}

soft_xf soft_xf::special_multiply(soft_xf a, soft_xf b) {
    if (a.is_nan() || b.is_nan() || a.significand_ == 0 || b.significand_ == 0)
        throw_invalid_op();  // NaN, or 0 x inf
    throw_overflow();
}

soft_xf soft_xf::special_divide(soft_xf a, soft_xf b) {
    if (b.significand_ == 0) {
        if (a.significand_ == 0 || a.is_nan())
            throw_invalid_op();
        throw_zero_divide();
    }
    if (a.is_nan() || b.is_nan() || (a.field() == max_field && b.field() == max_field))
        throw_invalid_op();
    if (a.field() == max_field)
        throw_overflow();
    // finite / inf
    return zero((a.sign_exponent_ ^ b.sign_exponent_) & sign_bit);
}

double store(const soft_xf& x) {
    const std::uint64_t sign = x.negative() ? std::uint64_t{1} << 63 : 0;
    if (x.field() == max_field) {
        if (x.is_nan())
            throw_invalid_op();
        throw_overflow();
    }
    std::uint64_t m = x.significand_;
    if (m == 0)
        return std::bit_cast<double>(sign);
    int e = x.effective_field() - bias;
    if ((m & integer_bit) == 0) {
        const int s = std::countl_zero(m);
        m <<= s;
        e -= s;
    }
    // x = m x 2^(e - 63), m in [2^63, 2^64)
    if (e > 1023)
        throw_overflow();
    std::uint64_t bits;
    if (e >= -1022) {
        // The integer bit adds one to the exponent field; a carry out of the rounding, one more.
        bits = (static_cast<std::uint64_t>(e + 1022) << 52) + shift_round(m, 11);
        if ((bits >> 52) >= 0x7FF)
            throw_overflow();
    } else {
        const int shift = -1011 - e;  // 12 or more; a carry reaches the least normal double
        bits = shift > 64 ? 0 : shift_round(m, shift);
    }
    return std::bit_cast<double>(bits | sign);
}

std::int64_t round_to_int64(const soft_xf& x) {
    if (x.field() == max_field)
        throw_invalid_op();
    const std::uint64_t m = x.significand_;
    const int e = x.effective_field() - bias;  // a normal x lies in [2^e, 2^(e + 1))
    if (m == 0 || e < -1)
        return 0;
    if (e >= 63) {
        if (x.negative() && e == 63 && m == integer_bit)
            return std::numeric_limits<std::int64_t>::min();
        throw_invalid_op();
    }
    const std::uint64_t q = shift_round(m, 63 - e);  // at most 2^63
    if (!x.negative()) {
        if (q > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw_invalid_op();  // 2^63 - 0.5 and above round to 2^63
        return static_cast<std::int64_t>(q);
    }
    return static_cast<std::int64_t>(0 - q);
}

soft_xf scaled(const soft_xf& x, int power_of_two) {
    if (x.field() == max_field) {
        if (x.is_nan())
            throw_invalid_op();
        throw_overflow();
    }
    if (x.significand_ == 0)
        return x;
    const int p = power_of_two < -70000 ? -70000 : (power_of_two > 70000 ? 70000 : power_of_two);
    return soft_xf::round_pack(x.sign_exponent_ & sign_bit, x.significand_, x.scale() + p);
}

soft_xf unchecked_divide(const soft_xf& a, const soft_xf& b) noexcept {
    const auto sign = static_cast<std::uint16_t>((a.sign_exponent_ ^ b.sign_exponent_) & sign_bit);
    const auto quiet = [](soft_xf x) {
        x.significand_ |= std::uint64_t{1} << 62;
        return x;
    };
    // The invalid operation's default NaN, the "real indefinite".
    const soft_xf indefinite =
        soft_xf::of_parts({true, max_field, integer_bit | (integer_bit >> 1)});
    const soft_xf infinity = soft_xf::of_parts({sign != 0, max_field, integer_bit});
    if (a.is_nan() || b.is_nan()) {
        if (a.is_nan() && b.is_nan()) {
            // A quiet NaN before a signalling one; of two alike, the larger significand, and of
            // equal ones the positive.
            const bool a_quiet = (a.significand_ & (integer_bit >> 1)) != 0;
            const bool b_quiet = (b.significand_ & (integer_bit >> 1)) != 0;
            if (a_quiet != b_quiet)
                return a_quiet ? a : b;
            const bool take_a = a.significand_ > b.significand_ ||
                                (a.significand_ == b.significand_ && !a.negative());
            return quiet(take_a ? a : b);
        }
        return quiet(a.is_nan() ? a : b);
    }
    const bool a_inf = a.field() == max_field, b_inf = b.field() == max_field;
    if ((a_inf && b_inf) || (a.significand_ == 0 && b.significand_ == 0))
        return indefinite;
    if (a_inf || b.significand_ == 0)
        return infinity;
    if (b_inf || a.significand_ == 0)
        return soft_xf::zero(sign);
    try {
        return soft_xf::divide(sign, a, b);
    } catch (const EOverflow&) {
        return infinity;
    }
}

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
// long double is the x87 format: the fields are its bytes, taken apart as hard_xf's are.
soft_xf::soft_xf(long double v) noexcept : soft_xf(of_parts(parts(hard_xf(v)))) {}

long double soft_xf::value() const noexcept {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand_, 8);
    std::memcpy(raw + 8, &sign_exponent_, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}
#else
soft_xf::soft_xf(long double v) noexcept {
    const auto sign = static_cast<std::uint16_t>(std::signbit(v) ? sign_bit : 0);
    if (std::isnan(v)) {
        *this = of_parts({sign != 0, max_field, integer_bit | (std::uint64_t{1} << 62)});
        return;
    }
    if (std::isinf(v)) {
        *this = of_parts({sign != 0, max_field, integer_bit});
        return;
    }
    if (v == 0) {
        *this = zero(sign);
        return;
    }
    int e = 0;
    const long double t = std::ldexp(std::frexp(std::fabs(v), &e), 64);  // [2^63, 2^64)
    const auto high = static_cast<std::uint64_t>(t);
    const long double rest = t - static_cast<long double>(high);  // exact, [0, 1)
    const uint128 exact = (static_cast<uint128>(high) << 2) | (rest >= 0.5L ? 2u : 0u) |
                          (rest != 0 && rest != 0.5L ? 1u : 0u);
    *this = round_pack(sign, exact, e - 66);
}

long double soft_xf::value() const noexcept {
    if (field() == max_field) {
        const long double r = is_nan() ? std::numeric_limits<long double>::quiet_NaN()
                                       : std::numeric_limits<long double>::infinity();
        return negative() ? -r : r;
    }
    const long double m = std::ldexp(static_cast<long double>(significand_), scale());
    return negative() ? -m : m;
}
#endif

}  // namespace arith
