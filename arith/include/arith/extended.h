// Checked 80-bit arithmetic: the floating-point environment of the program.
//
// Intermediate results of a formula are `xf`, an 80-bit extended value (sign, 15-bit exponent,
// 64-bit significand with its explicit integer bit, round to nearest even, subnormals); named
// quantities are stored as `double` through `store`. The processor faults that stop a
// computation are raised as exceptions by explicit checks, so the outcome never depends on
// compiler flags or the optimiser:
//   x / 0 with x != 0          -> EZeroDivide
//   0 / 0, 0 * inf, NaN result -> EInvalidOp
//   a result beyond the range  -> EOverflow (of the 80-bit format in a formula, of double in store)
// Underflow and inexact results pass silently (a tiny result becomes subnormal or zero).
//
// `xf` is the x87 unit's long double where there is one (`hard_xf`, x86-64), and the same format
// in software everywhere else (`soft_xf`, arith/soft_extended.h); the two give the same bits and
// the same failures. A build chooses the software one on x86-64 too with -DPMM_SOFT_EXTENDED=ON,
// so that they can be compared on one machine. Nothing outside arith/ names long double or the
// floating-point environment.
//
// Every double, int64 and uint64 converts to an xf exactly; other 80-bit constants are written
// from their fields or as an integer scaled by a power of two:
//   from_parts({false, 16379, 0xCCCCCCCCCCCCCCCD}) -> 0.1 rounded to 64 bits
//   scaled(xf(5), -1)          -> 2.5
//   store(xf(1e308) * 10)      -> throws EOverflow
//   store(xf(1e-310) / 1e10)   -> 1e-320 (subnormal, no failure)
//   round_to_int64(xf(62.5))   -> 62, round_to_int64(xf(63.5)) -> 64
// unchecked_divide(a, b) is the quotient with the faults masked (infinities and NaN come out),
// for values that are only shown:
//   unchecked_divide(xf(1), xf(0)) -> +infinity, unchecked_divide(xf(0), xf(0)) -> NaN
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "arith/errors.h"
#include "arith/soft_extended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__x86_64__) || defined(__i386__))
#define PMM_HARDWARE_EXTENDED 1
#include "arith/hard_extended.h"
#endif

namespace arith {

#if !defined(PMM_HARDWARE_EXTENDED)
// Smallest magnitude that rounds beyond DBL_MAX when stored (for the tests that compare with it).
inline constexpr long double store_limit = 0x1.fffffffffffff8p+1023L;
#endif

static_assert(std::numeric_limits<double>::is_iec559);

// What depends on the choice of xf is declared in the inline namespace PMM_ARITH_TAG, here and
// in the rooms whose functions take an xf, so that code built for each can share one program
// (the benchmarks measure both).
#if defined(PMM_SOFT_EXTENDED) || !defined(PMM_HARDWARE_EXTENDED)
#define PMM_ARITH_TAG software_arithmetic
inline namespace PMM_ARITH_TAG {
using xf = soft_xf;
inline constexpr bool software_extended = true;
constexpr xf from_parts(const xf_parts& p) noexcept {
    return soft_from_parts(p);
}
}  // namespace PMM_ARITH_TAG
#else
#define PMM_ARITH_TAG hardware_arithmetic
inline namespace PMM_ARITH_TAG {
using xf = hard_xf;
inline constexpr bool software_extended = false;
inline xf from_parts(const xf_parts& p) noexcept {
    return hard_from_parts(p);
}
}  // namespace PMM_ARITH_TAG
#endif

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

}  // namespace arith
