// The 80-bit extended format of the x87 unit: `hard_xf`, a long double checked after every
// operation. Only where long double is that format (x86-64); arith/soft_extended.h computes the
// same bits and failures in software.
#pragma once

#include <cfloat>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>

#include "arith/errors.h"
#include "arith/soft_extended.h"

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "hard_xf needs the x87 80-bit extended long double");

namespace arith {

class hard_xf {
  public:
    hard_xf() = default;                             // uninitialised, as a built-in number
    constexpr hard_xf(double v) noexcept : v_(v) {}  // NOLINT: implicit, so formulas read naturally
    template <std::integral T>
    constexpr hard_xf(T v) noexcept : v_(static_cast<long double>(v)) {}  // NOLINT: exact
    constexpr explicit hard_xf(long double v) noexcept : v_(v) {}
    // A long double converts explicitly, never through a double.
    template <class T>
    requires std::same_as<T, long double> hard_xf(T)
    = delete;
    constexpr long double value() const noexcept { return v_; }

    friend hard_xf operator+(hard_xf a, hard_xf b) { return checked(a.v_ + b.v_); }
    friend hard_xf operator-(hard_xf a, hard_xf b) { return checked(a.v_ - b.v_); }
    friend hard_xf operator*(hard_xf a, hard_xf b) {
        if ((a.v_ == 0 && std::isinf(b.v_)) || (b.v_ == 0 && std::isinf(a.v_)))
            throw_invalid_op();
        return checked(a.v_ * b.v_);
    }
    friend hard_xf operator/(hard_xf a, hard_xf b) {
        if (b.v_ == 0) {
            if (a.v_ == 0 || std::isnan(a.v_))
                throw_invalid_op();
            throw_zero_divide();
        }
        if (std::isinf(a.v_) && std::isinf(b.v_))
            throw_invalid_op();
        return checked(a.v_ / b.v_);
    }
    hard_xf operator-() const noexcept { return hard_xf(-v_); }

    friend std::partial_ordering operator<=>(hard_xf a, hard_xf b) noexcept {
        return a.v_ <=> b.v_;
    }
    friend bool operator==(hard_xf a, hard_xf b) noexcept { return a.v_ == b.v_; }

  private:
    // No value of the program is ever infinite or NaN, so such a result is a fault.
    static hard_xf checked(long double r) {
        if (std::isnan(r))
            throw_invalid_op();
        if (std::isinf(r))
            throw_overflow();
        return hard_xf(r);
    }
    long double v_;
};

// The fields as the processor stores them (any encoding, as it is).
inline xf_parts parts(const hard_xf& x) noexcept {
    const long double v = x.value();
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v, sizeof raw);
    xf_parts p;
    std::uint16_t sign_exponent;
    std::memcpy(&p.significand, raw, 8);
    std::memcpy(&sign_exponent, raw + 8, 2);
    p.negative = (sign_exponent & 0x8000) != 0;
    p.biased_exponent = static_cast<std::uint16_t>(sign_exponent & 0x7FFF);
    return p;
}
inline hard_xf hard_from_parts(const xf_parts& p) noexcept {
    unsigned char raw[sizeof(long double)] = {};
    const auto sign_exponent =
        static_cast<std::uint16_t>((p.negative ? 0x8000 : 0) | (p.biased_exponent & 0x7FFF));
    std::memcpy(raw, &p.significand, 8);
    std::memcpy(raw + 8, &sign_exponent, 2);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return hard_xf(v);
}

// Smallest magnitude that rounds beyond DBL_MAX when stored: DBL_MAX plus half its last unit
// (the tie goes to the even neighbour 2^1024).
inline constexpr long double store_limit = 0x1.fffffffffffff8p+1023L;

inline double store(hard_xf x) {
    const long double v = x.value();
    if (std::isnan(v))
        throw_invalid_op();
    if (std::fabs(v) >= store_limit)
        throw_overflow();
    return static_cast<double>(v);
}

namespace detail {
// llrint: on x86-64 the one instruction it comes down to, without the call.
inline std::int64_t llrint(long double v) noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    std::int64_t r;
    __asm__("fistpll %0" : "=m"(r) : "t"(v) : "st");
    return r;
#else
    return std::llrint(v);
#endif
}
}  // namespace detail

inline std::int64_t round_to_int64(hard_xf x) {
    const long double v = x.value();
    // 2^63 - 0.5 is the tie between 2^63 - 1 and the even 2^63, and rounds out of the range.
    if (!(v >= -0x1p63L && v < 0x1p63L - 0.5L))
        throw_invalid_op();
    // In the environment's mode, to nearest with ties to even, as nearbyint rounds, but without
    // saving and restoring the floating-point environment around it: nearbyint costs about ten
    // times as much, and the diagram rounds two coordinates a point.
    return detail::llrint(v);
}

inline hard_xf scaled(hard_xf x, int power_of_two) {
    const long double v = x.value();
    if (std::isnan(v))
        throw_invalid_op();
    const long double r = std::ldexp(v, power_of_two);
    if (std::isinf(r))
        throw_overflow();
    return hard_xf(r);
}

inline hard_xf unchecked_divide(hard_xf a, hard_xf b) noexcept {
    return hard_xf(a.value() / b.value());
}

inline hard_xf abs(hard_xf x) noexcept {
    return hard_xf(std::fabs(x.value()));
}
inline bool signbit(hard_xf x) noexcept {
    return std::signbit(x.value());
}

}  // namespace arith
