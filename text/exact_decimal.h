// Exact conversions between 80-bit values and decimal digits, on integers alone.
//
// Both work on the parts of the 80-bit format (sign, 15-bit biased exponent, 64-bit significand
// with its explicit integer bit) and compute with big integers of their own, so the digits are
// the same on every processor: no floating-point operation, no rounding mode, no C library
// conversion. Both round to nearest with an exact tie to the even neighbour, decided on the
// exact values (no approximation is ever trusted for a rounding decision).
//
//   round18_exact(m, x): the magnitude m x 2^(x - 63) (m with bit 63 set, x in [-16382, 16383],
//     any normal 80-bit magnitude) rounded to 18 significant decimal digits.
//       round18_exact(0xF37AE147AE147AE1, 7)      -> {243480000000000000, 3}   (243.48)
//       round18_exact(0x8000000000000000, -16382) -> {336210314311209351, -4931}
//                                                                (the least normal value)
//       round18_exact(0xDE0B6B3A76400050, 59)     -> {100000000000000000, 19}
//                                        (1000000000000000005: a tie, the even digit 0 kept)
//       round18_exact(0xDE0B6B3A764000F0, 59)     -> {100000000000000002, 19}
//                                        (1000000000000000015: a tie, up to the even digit 2)
//   nearest_parts(digits, point): the 80-bit value nearest to 0.<digits> x 10^point; subnormal
//     results and underflow to zero included, nullopt beyond the largest finite value.
//       nearest_parts("1", 0)       -> {false, 0x3FFB, 0xCCCCCCCCCCCCCCCD}   (0.1)
//       nearest_parts("24348", 3)   -> {false, 0x4006, 0xF37AE147AE147AE1}   (243.48)
//       nearest_parts("1", -4949)   -> {false, 0, 3}         (1e-4950: 2.74 least subnormals)
//       nearest_parts("1", -4950)   -> {false, 0, 0}         (1e-4951: below half the least)
//       nearest_parts("1", 4933)    -> {false, 0x7FFE, 0xD72CB2A95C7EF6CD}   (1e4932)
//       nearest_parts("1", 4934)    -> nullopt                               (1e4933)
//
// Time: round18_exact a microsecond or two at the ends of the exponent range, less inside;
// nearest_parts a microsecond or two for a typed number, growing with the square of the digits'
// count to about half a millisecond for the longest text the reading keeps (12001 digits at the
// ends of the range). Neither allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arith/extended.h"  // arith::xf_parts
#include "number_forms_detail.h"

namespace text::detail {

// m x 2^(x - 63) rounded to 18 significant digits, ties to even on the exact value.
// Precondition: bit 63 of `mantissa` set and `exponent` in [-16382, 16383]; otherwise {0, 0}.
rounded_18 round18_exact(std::uint64_t mantissa, int exponent) noexcept;

// The 80-bit value nearest to 0.<digits> x 10^point, ties to even (positive: `negative` false;
// biased exponent 0 for zero and subnormal results, significand with its integer bit for normal
// ones); nullopt when it rounds beyond the largest finite value. `digits` are ASCII '0'..'9'
// without a leading zero (an empty string is zero). A text longer than read_significant_digits
// is cut there with a sticky digit, which never changes the nearest value.
std::optional<arith::xf_parts> nearest_parts(std::string_view digits, std::int64_t point) noexcept;

// Every decimal digit of m x 2^x (any m, x in [-1100, 1100]: a double and the points halfway
// between doubles): the digits without leading or trailing zeros (empty for zero) and the
// power of ten of the last one, value = digits x 10^last.
//   all_digits(5, -1)  -> {"25", -1}        (2.5)
//   all_digits(3, 4)   -> {"48", 0}         (48)
//   all_digits(1, -3)  -> {"125", -3}       (0.125)
struct decimal_digits {
    std::string digits;
    int last = 0;
    friend bool operator==(const decimal_digits&, const decimal_digits&) = default;
};
decimal_digits all_digits(std::uint64_t mantissa, int exponent);

}  // namespace text::detail
