// Checked 80-bit arithmetic: the floating-point environment of the program.
//
// Intermediate results of a formula are `xf`, an 80-bit extended value (64-bit significand,
// round to nearest even); named quantities are stored as `double` through `store`. The
// processor faults that stop a computation are raised as exceptions by explicit checks, so the
// outcome never depends on compiler flags or the optimiser:
//   x / 0 with x != 0          -> EZeroDivide
//   0 / 0, 0 * inf, NaN result -> EInvalidOp
//   a result beyond the range  -> EOverflow (of the 80-bit format in a formula, of double in store)
// Underflow and inexact results pass silently (a tiny result becomes subnormal or zero).
//
//   store(xf(1e308) * 10)      -> throws EOverflow
//   store(xf(1e-310) / 1e10)   -> 1e-320 (subnormal, no failure)
//   round_to_int64(62.5L)      -> 62, round_to_int64(63.5L) -> 64
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "arith/errors.h"

namespace arith {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the arithmetic needs the 80-bit extended long double of x86-64");
static_assert(std::numeric_limits<double>::is_iec559);

class xf {
  public:
    constexpr xf(long double v) noexcept : v_(v) {}  // NOLINT: implicit, so formulas read naturally
    constexpr long double value() const noexcept { return v_; }

    friend xf operator+(xf a, xf b) { return checked(a.v_ + b.v_); }
    friend xf operator-(xf a, xf b) { return checked(a.v_ - b.v_); }
    friend xf operator*(xf a, xf b) {
        if ((a.v_ == 0 && std::isinf(b.v_)) || (b.v_ == 0 && std::isinf(a.v_)))
            throw_invalid_op();
        return checked(a.v_ * b.v_);
    }
    friend xf operator/(xf a, xf b) {
        if (b.v_ == 0) {
            if (a.v_ == 0 || std::isnan(a.v_))
                throw_invalid_op();
            throw_zero_divide();
        }
        if (std::isinf(a.v_) && std::isinf(b.v_))
            throw_invalid_op();
        return checked(a.v_ / b.v_);
    }
    xf operator-() const noexcept { return xf(-v_); }

  private:
    // No value of the program is ever infinite or NaN, so such a result is a fault.
    static xf checked(long double r) {
        if (std::isnan(r))
            throw_invalid_op();
        if (std::isinf(r))
            throw_overflow();
        return xf(r);
    }
    long double v_;
};

// Smallest magnitude that rounds beyond DBL_MAX when stored: DBL_MAX plus half its last unit
// (the tie goes to the even neighbour 2^1024).
inline constexpr long double store_limit = 0x1.fffffffffffff8p+1023L;

// Round to the nearest double (ties to even), as storing into a double variable does.
inline double store(xf x) {
    const long double v = x.value();
    if (std::isnan(v))
        throw_invalid_op();
    if (std::fabs(v) >= store_limit)
        throw_overflow();
    return static_cast<double>(v);
}

// Ordered comparisons of stored values; a NaN operand is an invalid operation.
inline bool greater(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        throw_invalid_op();
    return a > b;
}
inline bool less_equal(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        throw_invalid_op();
    return a <= b;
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

// Round to the nearest integer, an exact half to the even neighbour; a value outside the
// 64-bit signed range (or NaN) is an invalid operation.
inline std::int64_t round_to_int64(xf x) {
    const long double v = x.value();
    // 2^63 - 0.5 is the tie between 2^63 - 1 and the even 2^63, and rounds out of the range.
    if (!(v >= -0x1p63L && v < 0x1p63L - 0.5L))
        throw_invalid_op();
    // In the environment's mode, to nearest with ties to even, as nearbyint rounds, but without
    // saving and restoring the floating-point environment around it: nearbyint costs about ten
    // times as much, and the diagram rounds two coordinates a point.
    return detail::llrint(v);
}

}  // namespace arith
