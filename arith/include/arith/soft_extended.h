// The 80-bit extended format in software: `soft_xf`, bit for bit and failure for failure what
// the x87 unit of x86-64 computes (arith/hard_extended.h), on any processor.
//
// A value is a sign, a 15-bit biased exponent field and a 64-bit significand with an explicit
// integer bit, as the x87 unit stores it: value = significand x 2^(field - 16383 - 63) for a
// normal value (integer bit set, field 1..32766), significand x 2^(1 - 16383 - 63) for zero and
// the subnormal values (field 0, integer bit clear); field 32767 holds the infinities
// (significand 2^63) and NaN. Every operation rounds the exact result once, to nearest with ties
// to the even significand, subnormal results included (underflow passes silently), and raises
// the faults of arith/extended.h: EZeroDivide, EInvalidOp, and EOverflow for a result beyond
// 65535 x 2^16368 (the largest finite value, (2^64 - 1) x 2^16320, plus half its last unit).
//
// Encodings the processor refuses as operands (an unnormal: field 1..32767 with the integer bit
// clear, other than an infinity or NaN) are made NaN by from_parts, and a pseudo-denormal (field
// 0 with the integer bit set) is made the normal value it stands for, as the processor loads it.
//
//   soft_xf(1) / 3                       -> 0xAAAAAAAAAAAAAAAB x 2^-65 (the nearest to 1/3)
//   from_parts({false, 1, 1ull << 63}) / soft_xf(1024) -> the subnormal 2^-16392
//   store(soft_xf(1e308) * 10)           -> throws EOverflow
//   round_to_int64(soft_xf(2.5))         -> 2
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

#include "arith/errors.h"

#if !defined(__SIZEOF_INT128__)
#error "the software 80-bit arithmetic needs unsigned __int128 (gcc or clang)"
#endif

namespace arith {

// The fields of an 80-bit value: sign, biased exponent field (0..32767; 0 for zero and
// subnormals, 32767 for infinities and NaN), 64-bit significand with its explicit integer bit.
struct xf_parts {
    bool negative = false;
    std::uint16_t biased_exponent = 0;
    std::uint64_t significand = 0;
    friend bool operator==(const xf_parts&, const xf_parts&) = default;
};

namespace soft_detail {
__extension__ typedef unsigned __int128 uint128;

inline constexpr int bias = 16383;
inline constexpr std::uint16_t max_field = 0x7FFF;
inline constexpr std::uint16_t sign_bit = 0x8000;
inline constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;

inline constexpr int clz128(uint128 v) noexcept {
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}
}  // namespace soft_detail

class soft_xf {
  public:
    soft_xf() = default;  // uninitialised, as a built-in number
    // Exact conversions: every double and every 64-bit integer is an 80-bit value.
    constexpr soft_xf(double d) noexcept {  // NOLINT: implicit, so formulas read naturally
        const auto bits = std::bit_cast<std::uint64_t>(d);
        const auto sign = static_cast<std::uint16_t>((bits >> 63) != 0 ? soft_detail::sign_bit : 0);
        const auto field = static_cast<int>((bits >> 52) & 0x7FF);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        if (field == 0x7FF) {
            significand_ = fraction == 0 ? soft_detail::integer_bit
                                         : soft_detail::integer_bit | (std::uint64_t{1} << 62) |
                                               (fraction << 11);
            sign_exponent_ = static_cast<std::uint16_t>(sign | soft_detail::max_field);
        } else if (field == 0) {
            if (fraction == 0) {
                significand_ = 0;
                sign_exponent_ = sign;
            } else {
                const int shift = std::countl_zero(fraction);
                significand_ = fraction << shift;
                sign_exponent_ =
                    static_cast<std::uint16_t>(sign | (soft_detail::bias - 1011 - shift));
            }
        } else {
            significand_ = soft_detail::integer_bit | (fraction << 11);
            sign_exponent_ = static_cast<std::uint16_t>(sign | (field - 1023 + soft_detail::bias));
        }
    }
    template <std::integral T>
    constexpr soft_xf(T v) noexcept {  // NOLINT: implicit, as a built-in number
        if constexpr (std::is_signed_v<T>) {
            const auto u = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
            set_integer(v < 0, v < 0 ? 0 - u : u);
        } else {
            set_integer(false, static_cast<std::uint64_t>(v));
        }
    }
    // For the tests, benchmarks and fuzz targets that compare with a long double: exact both
    // ways where long double is the x87 format; elsewhere the value is rounded to 80 bits.
    explicit soft_xf(long double v) noexcept;
    // ... and never implicitly, through a double.
    template <class T>
    requires std::same_as<T, long double> soft_xf(T)
    = delete;
    long double value() const noexcept;

    static constexpr soft_xf of_parts(const xf_parts& p) noexcept {
        soft_xf r;
        r.significand_ = p.significand;
        r.sign_exponent_ = static_cast<std::uint16_t>((p.negative ? soft_detail::sign_bit : 0) |
                                                      (p.biased_exponent & soft_detail::max_field));
        const int field = r.field();
        const bool integer = (p.significand & soft_detail::integer_bit) != 0;
        if (field == 0 && integer) {
            r.sign_exponent_ |= 1;  // a pseudo-denormal: the normal value of the same significand
        } else if (field != 0 && !integer) {
            // An unnormal, a pseudo-infinity or a pseudo-NaN: an invalid operand, NaN.
            r.significand_ = soft_detail::integer_bit | (std::uint64_t{1} << 62);
            r.sign_exponent_ |= soft_detail::max_field;
        }
        return r;
    }
    constexpr xf_parts to_parts() const noexcept {
        return {negative(), static_cast<std::uint16_t>(field()), significand_};
    }

    friend soft_xf operator+(soft_xf a, soft_xf b) { return add(a, b, 0); }
    friend soft_xf operator-(soft_xf a, soft_xf b) { return add(a, b, soft_detail::sign_bit); }
    friend soft_xf operator*(soft_xf a, soft_xf b) {
        if (a.field() == soft_detail::max_field || b.field() == soft_detail::max_field)
            return special_multiply(a, b);
        const std::uint16_t sign = (a.sign_exponent_ ^ b.sign_exponent_) & soft_detail::sign_bit;
        if (a.significand_ == 0 || b.significand_ == 0)
            return zero(sign);
        const auto product = static_cast<soft_detail::uint128>(a.significand_) * b.significand_;
        return round_pack(sign, product, a.scale() + b.scale());
    }
    friend soft_xf operator/(soft_xf a, soft_xf b) {
        if (a.field() == soft_detail::max_field || b.field() == soft_detail::max_field ||
            b.significand_ == 0)
            return special_divide(a, b);
        const std::uint16_t sign = (a.sign_exponent_ ^ b.sign_exponent_) & soft_detail::sign_bit;
        if (a.significand_ == 0)
            return zero(sign);
        return divide(sign, a, b);
    }
    constexpr soft_xf operator-() const noexcept {
        soft_xf r = *this;
        r.sign_exponent_ ^= soft_detail::sign_bit;
        return r;
    }

    constexpr bool negative() const noexcept {
        return (sign_exponent_ & soft_detail::sign_bit) != 0;
    }
    constexpr int field() const noexcept { return sign_exponent_ & soft_detail::max_field; }
    constexpr std::uint64_t significand() const noexcept { return significand_; }
    constexpr bool is_nan() const noexcept {
        return field() == soft_detail::max_field && significand_ != soft_detail::integer_bit;
    }

    // Numeric comparison (unordered with a NaN; -0 equals +0).
    friend constexpr std::partial_ordering operator<=>(soft_xf a, soft_xf b) noexcept {
        if (a.is_nan() || b.is_nan())
            return std::partial_ordering::unordered;
        const bool a_zero = a.significand_ == 0, b_zero = b.significand_ == 0;
        if (a_zero && b_zero)
            return std::partial_ordering::equivalent;
        if (a.negative() != b.negative() || a_zero || b_zero) {
            const int sa = a_zero ? 0 : (a.negative() ? -1 : 1);
            const int sb = b_zero ? 0 : (b.negative() ? -1 : 1);
            return sa <=> sb;
        }
        // Same sign: the magnitudes order as (field, significand) do, subnormals included.
        const auto ka = (static_cast<soft_detail::uint128>(a.field()) << 64) | a.significand_;
        const auto kb = (static_cast<soft_detail::uint128>(b.field()) << 64) | b.significand_;
        return a.negative() ? kb <=> ka : ka <=> kb;
    }
    friend constexpr bool operator==(soft_xf a, soft_xf b) noexcept {
        return (a <=> b) == std::partial_ordering::equivalent;
    }

  private:
    friend double store(const soft_xf& x);
    friend std::int64_t round_to_int64(const soft_xf& x);
    friend soft_xf scaled(const soft_xf& x, int power_of_two);
    friend soft_xf unchecked_divide(const soft_xf& a, const soft_xf& b) noexcept;

    constexpr void set_integer(bool negative_value, std::uint64_t magnitude) noexcept {
        const auto sign = static_cast<std::uint16_t>(negative_value ? soft_detail::sign_bit : 0);
        if (magnitude == 0) {
            significand_ = 0;
            sign_exponent_ = sign;
            return;
        }
        const int shift = std::countl_zero(magnitude);
        significand_ = magnitude << shift;
        sign_exponent_ = static_cast<std::uint16_t>(sign | (soft_detail::bias + 63 - shift));
    }
    static constexpr soft_xf zero(std::uint16_t sign) noexcept {
        soft_xf r;
        r.significand_ = 0;
        r.sign_exponent_ = sign;
        return r;
    }
    // Zero and the subnormals share the least normal exponent.
    constexpr int effective_field() const noexcept {
        const int f = field();
        return f == 0 ? 1 : f;
    }
    // The power of two of the significand's last bit: value = significand x 2^scale().
    constexpr int scale() const noexcept { return effective_field() - soft_detail::bias - 63; }

    // The nearest value to `exact` x 2^power (exact != 0), or EOverflow beyond the range.
    static soft_xf round_pack(std::uint16_t sign, soft_detail::uint128 exact, int power) {
        const int shift = soft_detail::clz128(exact);
        exact <<= shift;
        // exact in [2^127, 2^128): the value lies in [2^e, 2^(e + 1)) with e = power - shift + 127.
        const int field = power - shift + 127 + soft_detail::bias;
        if (field <= 0)
            return round_subnormal(sign, exact, field);
        auto high = static_cast<std::uint64_t>(exact >> 64);
        const auto low = static_cast<std::uint64_t>(exact);
        int f = field;
        if (low > soft_detail::integer_bit ||
            (low == soft_detail::integer_bit && (high & 1) != 0)) {
            if (++high == 0) {
                high = soft_detail::integer_bit;
                ++f;
            }
        }
        if (f >= soft_detail::max_field)
            throw_overflow();
        soft_xf r;
        r.significand_ = high;
        r.sign_exponent_ = static_cast<std::uint16_t>(sign | f);
        return r;
    }
    static soft_xf round_subnormal(std::uint16_t sign, soft_detail::uint128 normalized,
                                   int field) noexcept;
    static soft_xf add(soft_xf a, soft_xf b, std::uint16_t flip_b) {
        if (a.field() == soft_detail::max_field || b.field() == soft_detail::max_field)
            return special_add(a, b, flip_b);
        b.sign_exponent_ ^= flip_b;
        // |a| >= |b|: the magnitudes order as (field, significand) do.
        if (a.field() < b.field() || (a.field() == b.field() && a.significand_ < b.significand_)) {
            const soft_xf t = a;
            a = b;
            b = t;
        }
        const int distance = a.effective_field() - b.effective_field();
        // 62 bits below each significand; what is shifted out of b beyond them is one sticky bit,
        // enough for rounding to 64 bits, since the result keeps at least the top 63 bits of a.
        const auto big = static_cast<soft_detail::uint128>(a.significand_) << 62;
        soft_detail::uint128 small;
        if (distance <= 62) {
            small = (static_cast<soft_detail::uint128>(b.significand_) << 62) >> distance;
        } else if (distance < 126) {
            small = (static_cast<soft_detail::uint128>(b.significand_) << 62) >> distance;
            if ((b.significand_ & ((std::uint64_t{1} << (distance - 62)) - 1)) != 0)
                small |= 1;
        } else {
            small = b.significand_ != 0 ? 1 : 0;
        }
        const bool same_sign = ((a.sign_exponent_ ^ b.sign_exponent_) & soft_detail::sign_bit) == 0;
        const soft_detail::uint128 exact = same_sign ? big + small : big - small;
        const std::uint16_t sign = a.sign_exponent_ & soft_detail::sign_bit;
        if (exact == 0)  // x - x is +0; -0 + -0 is -0
            return zero(same_sign ? sign : 0);
        return round_pack(sign, exact, a.scale() - 62);
    }
    static soft_xf divide(std::uint16_t sign, soft_xf a, soft_xf b);
    static soft_xf special_add(soft_xf a, soft_xf b, std::uint16_t flip_b);
    static soft_xf special_multiply(soft_xf a, soft_xf b);
    static soft_xf special_divide(soft_xf a, soft_xf b);

    std::uint64_t significand_;
    std::uint16_t sign_exponent_;
};

constexpr xf_parts parts(const soft_xf& x) noexcept {
    return x.to_parts();
}
constexpr soft_xf soft_from_parts(const xf_parts& p) noexcept {
    return soft_xf::of_parts(p);
}

// Round to the nearest double (ties to even, double subnormals); EOverflow from DBL_MAX plus half
// its last unit on (and for an infinity), EInvalidOp for NaN.
double store(const soft_xf& x);
// Round to the nearest integer, ties to even; EInvalidOp outside [-2^63, 2^63 - 0.5) and for NaN.
std::int64_t round_to_int64(const soft_xf& x);
// x x 2^power_of_two, rounded as an operation's result (EOverflow beyond the range, subnormal or
// zero below it); EInvalidOp for NaN, EOverflow for an infinity.
soft_xf scaled(const soft_xf& x, int power_of_two);

// a / b as the processor gives it with its faults masked: an infinity for a result beyond the
// range or x / 0, the invalid operation's NaN for 0 / 0 and inf / inf, a NaN operand's NaN.
soft_xf unchecked_divide(const soft_xf& a, const soft_xf& b) noexcept;

inline soft_xf abs(const soft_xf& x) noexcept {
    return x.negative() ? -x : x;
}
inline bool signbit(const soft_xf& x) noexcept {
    return x.negative();
}

}  // namespace arith
