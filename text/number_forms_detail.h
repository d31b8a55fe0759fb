// Inner steps of the number text forms, exposed for the tests of text/ only.
//
// The first step of every written form rounds the magnitude of a normal, finite, non-zero 80-bit
// value to 18 significant decimal digits (to nearest, an exact tie to the even digit, on the exact
// binary value). Two ways compute it and must agree on every value:
//   round18_fast     exact 128-bit integer arithmetic for the common magnitudes (about 1.2e-10 up
//                    to 1e18); returns false, leaving `out` alone, for any other value;
//   round18_fallback the exact conversion on big integers (round18_exact, exact_decimal.h); any
//                    normal positive value, the same digits on every processor.
//
//   round18_fast(243.48L)                 -> {243480000000000000, 3}
//   round18_fallback(0.004L)              -> {400000000000000000, -2}
//   round18_fallback(1000000000000000005) -> {100000000000000000, 19}   (tie, even digit kept)
#pragma once

#include <cstddef>
#include <cstdint>

#include "arith/extended.h"

namespace text::detail {

// magnitude = 0.d1 d2 ... d18 x 10^exponent, rounded; digits is d1...d18 in [10^17, 10^18).
struct rounded_18 {
    std::uint64_t digits = 0;
    int exponent = 0;
    friend bool operator==(const rounded_18&, const rounded_18&) = default;
};

// Both take a magnitude that is a normal 80-bit number (positive, finite, at least 2^-16382);
// the sign of a negative value is ignored. For zero, subnormal, infinite or NaN input
// round18_fast returns false and round18_fallback returns {0, 0}.
bool round18_fast(const arith::xf& magnitude, rounded_18& out) noexcept;
rounded_18 round18_fallback(const arith::xf& magnitude) noexcept;
// The fast way where it applies, else the fallback.
rounded_18 round18(const arith::xf& magnitude) noexcept;

// The floating-point reading keeps this many significant digits of a text and replaces any
// further non-zero digits by one sticky digit. Every tie between two 80-bit values (subnormal
// ones included) has at most 11515 significant digits (the most: (2^65 - 1) x 2^-16446), so the
// nearest value never changes.
inline constexpr std::size_t read_significant_digits = 12000;

}  // namespace text::detail
