// 80-bit values written as long double literals, for the tests, on any processor.
//
// Where long double is the x87 format a literal is the 80-bit value itself and literal(v) is
// xf(v), exactly. Elsewhere (binary128 on arm64) the compiler rounds the literal to 113 bits and
// literal(v) rounds that to 64: the same value as the x87 literal, unless the 113-bit value lies
// exactly half way between two 80-bit values, where the second rounding may differ from a direct
// one. literal() refuses such a value and one beyond the 80-bit range (std::domain_error): write
// it from its fields (arith::from_parts) instead. The ends of the range and the neighbours of a
// value are formed from the fields too, as numeric_limits<long double> and nextafter give them
// only for the x87 format.
//   literal(14.3L)            -> 14.3 rounded to 64 bits, on every processor
//   largest()                 -> (2^64 - 1) x 2^16320
//   toward_zero(least_normal()) -> the largest subnormal
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "arith/extended.h"

namespace arith::check {

inline xf literal(long double v) {
#if !defined(PMM_HARDWARE_EXTENDED)
    if (std::isfinite(v) && v != 0) {
        const long double m = std::fabs(v);
        // From the largest finite value plus half its last unit on, a result overflows.
        if (m >= 0x1.ffffffffffffffffp16383L)
            throw std::domain_error("a long double literal beyond the 80-bit range");
        int e = 0;
        std::frexp(m, &e);  // m in [2^(e - 1), 2^e)
        const int last_bit = e - 64 < -16445 ? -16445 : e - 64;
        const long double units = std::ldexp(m, -last_bit);  // exact
        if (units - std::floor(units) == 0.5L)
            throw std::domain_error(
                "a long double literal half way between two 80-bit values: write its fields");
    }
#endif
    return xf(v);
}

// The same, as a long double holding the 80-bit value (exactly, on every processor).
inline long double exactly(long double v) {
    return literal(v).value();
}

inline xf largest() {
    return from_parts({false, 32766, ~std::uint64_t{0}});
}
inline xf least_normal() {
    return from_parts({false, 1, std::uint64_t{1} << 63});
}
inline xf least_subnormal() {
    return from_parts({false, 0, 1});
}

// The neighbour of a finite value one unit closer to zero (x != 0), or farther from it (below the
// largest value), as nextafter gives them for the x87 format.
inline xf toward_zero(const xf& x) {
    xf_parts p = parts(x);
    if (p.significand == std::uint64_t{1} << 63 && p.biased_exponent > 1) {
        --p.biased_exponent;
        p.significand = ~std::uint64_t{0};
    } else {
        --p.significand;
        if (p.biased_exponent == 1 && p.significand < std::uint64_t{1} << 63)
            p.biased_exponent = 0;  // the largest subnormal
    }
    return from_parts(p);
}
inline xf away_from_zero(const xf& x) {
    xf_parts p = parts(x);
    if (p.significand == ~std::uint64_t{0}) {
        ++p.biased_exponent;
        p.significand = std::uint64_t{1} << 63;
    } else {
        ++p.significand;
        if (p.biased_exponent == 0 && p.significand == std::uint64_t{1} << 63)
            p.biased_exponent = 1;  // the least normal
    }
    return from_parts(p);
}

}  // namespace arith::check
