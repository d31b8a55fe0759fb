// The checked arithmetic (arith/extended.h): 80-bit operations that raise the processor's
// faults, the rounding of a store to a double, and the rounding to an integer.
#include "arith/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "arith/errors.h"
#include "arith/literal.h"

namespace arith_test {
namespace {

// Compares encodings, not values: == would accept 0.0 where -0.0 is expected. The store table
// relies on the difference, since a tiny negative value must keep its sign when it rounds to zero.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

using arith::xf;
using arith::check::literal;
constexpr long double inf = std::numeric_limits<long double>::infinity();
constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();

// The class name of the failure f raises, or "" when it returns.
template <class F>
std::string failure_of(F f) {
    try {
        // The result of f is dropped, so "" says only that f returned, not that its value is
        // right. An exception of a type outside arith::Exception passes through and fails the
        // test.
        f();
    } catch (const arith::Exception& e) {
        return e.class_name();
    }
    return "";
}

TEST(extended, header_examples) {
    EXPECT_EQ(failure_of([] { return arith::store(xf(1e308) * 10); }), "EOverflow");
    // 1e-310 is already subnormal as a double but normal at 80 bits, so the quotient keeps a
    // 64-bit significand until store rounds it to a multiple of 2^-1074.
    EXPECT_TRUE(same_bits(arith::store(xf(1e-310) / 1e10), 1e-320));
    // Both values are ties and go to the even neighbour; rounding halves up would give 63 here.
    EXPECT_EQ(arith::round_to_int64(xf(62.5L)), 62);
    EXPECT_EQ(arith::round_to_int64(xf(63.5L)), 64);
}

TEST(extended, store_limit_is_dbl_max_plus_half_its_last_unit) {
    // DBL_MAX is 2^1024 - 2^971, so its last unit is 2^971 and half of that 2^970. The sum, 2^1024
    // - 2^970, is the midpoint between DBL_MAX and 2^1024.
    EXPECT_EQ(arith::store_limit, static_cast<long double>(DBL_MAX) + 0x1p970L);
}

// A store rounds to nearest, ties to even, from the 80-bit value: two roundings in all.
TEST(extended, store_rounds_to_nearest_double_and_overflows_beyond_it) {
    // Formed here, not read from the header, so that a wrong store_limit shows.
    const long double limit = static_cast<long double>(DBL_MAX) + 0x1p970L;
    const long double below_limit = arith::check::toward_zero(literal(limit)).value();
    struct row {
        const char* what;
        long double value;
        double stored;  // when failure is ""
        const char* failure;
    };
    // DBL_MAX has an odd significand, so the tie at the limit goes up to 2^1024 and overflows. At
    // the other end, the software store shifts 2^-1075 by 64: a significand of 2^63 is the tie and
    // gives 0, while 2^63 + 1 gives the least subnormal.
    const row rows[] = {
        {"DBL_MAX", DBL_MAX, DBL_MAX, ""},
        {"just below the limit", below_limit, DBL_MAX, ""},
        {"just below the negative limit", -below_limit, -DBL_MAX, ""},
        {"the limit: the tie goes to 2^1024", limit, 0, "EOverflow"},
        {"the negative limit", -limit, 0, "EOverflow"},
        {"just above the limit", arith::check::away_from_zero(literal(limit)).value(), 0,
         "EOverflow"},
        {"2^1024", 0x1p1024L, 0, "EOverflow"},
        {"1 + 2^-53 + 2^-64: 1 + 2^-53 at 80 bits, then the tie to 1", 0, 1.0, ""},
        {"half the smallest subnormal: the tie to 0", 0x1p-1075L, 0.0, ""},
        {"just above half the smallest subnormal", 0x1.0000000000000002p-1075L, 0x1p-1074, ""},
        {"a negative value too small for a subnormal", -0x1p-1080L, -0.0, ""},
        {"negative zero", -0.0L, -0.0, ""},
        {"NaN", nan, 0, "EInvalidOp"},
        {"infinity", inf, 0, "EOverflow"},
    };
    // A value of 0 with stored 1.0 marks the double-rounding row; the negative zero row has
    // another stored value and goes through literal. At 80 bits the last unit of 1 is 2^-63, so
    // adding 2^-64 to 1 + 2^-53 is a tie that drops it. The store then meets a second tie and
    // gives 1, where a single rounding of the exact sum would give 1 + 2^-52.
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // The double-rounding case is formed by the arithmetic, as in a formula.
        const xf v = c.value == 0 && c.stored == 1.0 ? xf(1) + xf(0x1p-53L) + xf(0x1p-64L)
                                                     : literal(c.value);
        if (*c.failure) {
            EXPECT_EQ(failure_of([&] { return arith::store(v); }), c.failure);
        } else {
            // Called outside failure_of, so an unexpected exception fails the test instead of
            // being turned into a name.
            const double d = arith::store(v);
            EXPECT_TRUE(same_bits(d, c.stored)) << std::hexfloat << d;
        }
    }
}

TEST(extended, operations_raise_the_processor_faults) {
    const long double max = arith::check::largest().value();
    constexpr long double min = std::numeric_limits<long double>::min();  // 2^-16382 either way
    struct row {
        const char* what;
        xf (*op)(xf, xf);
        long double a, b;
        const char* failure;
    };
    // None of the lambdas captures anything, which is what lets them convert to the plain function
    // pointer in row.
    const auto add = [](xf a, xf b) { return a + b; };
    const auto sub = [](xf a, xf b) { return a - b; };
    const auto mul = [](xf a, xf b) { return a * b; };
    const auto div = [](xf a, xf b) { return a / b; };
    // 2^-16440 is subnormal but not zero, so dividing it by 0 is a zero divide, not the invalid 0
    // / 0. An infinite factor normally means overflow, but with a zero it is invalid. Underflow
    // raises nothing: min x min is 2^-32764 and becomes 0.
    const row rows[] = {
        {"0 / 0", div, 0, 0, "EInvalidOp"},
        {"-0 / 0", div, -0.0L, 0, "EInvalidOp"},
        {"1 / 0", div, 1, 0, "EZeroDivide"},
        {"-1 / -0", div, -1, -0.0L, "EZeroDivide"},
        {"tiny / 0", div, 0x1p-16440L, 0, "EZeroDivide"},
        {"0 * inf", mul, 0, inf, "EInvalidOp"},
        {"inf * -0", mul, inf, -0.0L, "EInvalidOp"},
        {"max * 2", mul, max, 2, "EOverflow"},
        {"max + max", add, max, max, "EOverflow"},
        {"-max - max", sub, -max, max, "EOverflow"},
        {"max / 0.5", div, max, 0.5L, "EOverflow"},
        {"double range is no limit at 80 bits", mul, DBL_MAX, DBL_MAX, ""},
        {"underflow to a subnormal passes", div, min, 0x1p10L, ""},
        {"underflow to zero passes", mul, min, min, ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // Only the failure is compared here; the values of two quotients are checked after the
        // loop.
        EXPECT_EQ(failure_of([&] { return c.op(literal(c.a), literal(c.b)); }), c.failure);
    }
    EXPECT_EQ((xf(1) / 3).value(), arith::check::exactly(1.0L / 3));  // a 64-bit significand
    // 2^-16382 / 2^10 is a power of two still within the subnormal range, so the result is exact.
    EXPECT_EQ((xf(min) / xf(0x1p10L)).value(), 0x1p-16392L);
}

TEST(extended, comparisons_with_nan_are_invalid) {
    EXPECT_FALSE(arith::greater(1, 1));
    EXPECT_TRUE(arith::less_equal(1, 1));
    EXPECT_FALSE(arith::greater(-0.0, 0.0));
    EXPECT_TRUE(arith::less_equal(0.0, -0.0));
    const double q = std::numeric_limits<double>::quiet_NaN();
    // The NaN is tried on each side, because a check of one operand alone would pass half of
    // these. A plain C++ comparison would just return false.
    EXPECT_EQ(failure_of([&] { return arith::greater(q, 1); }), "EInvalidOp");
    EXPECT_EQ(failure_of([&] { return arith::greater(1, q); }), "EInvalidOp");
    EXPECT_EQ(failure_of([&] { return arith::less_equal(q, 1); }), "EInvalidOp");
    EXPECT_EQ(failure_of([&] { return arith::less_equal(1, q); }), "EInvalidOp");
}

TEST(extended, round_to_int64_ties_to_even_within_the_signed_range) {
    struct row {
        long double value;
        std::int64_t rounded;  // when failure is ""
        const char* failure;
    };
    // Near 2^63 the format still holds halves. 2^63 - 0.5 lies between 2^63 - 1, which is odd, and
    // 2^63, so it rounds up and out of range; the same magnitude with a minus sign lands on the
    // minimum, which fits. 2^63 - 1.5 goes down to the even 2^63 - 2. Infinity is an invalid
    // operation here, whereas store reports it as an overflow.
    const row rows[] = {
        {62.5L, 62, ""},
        {63.5L, 64, ""},
        {-2.5L, -2, ""},
        {-3.5L, -4, ""},
        {0.5L, 0, ""},
        {-0.5L, 0, ""},
        {1.5L, 2, ""},
        {2.4999999999999999999L, 2, ""},
        {0x1p63L - 1, std::numeric_limits<std::int64_t>::max(), ""},
        {-0x1p63L, std::numeric_limits<std::int64_t>::min(), ""},
        {0x1p63L, 0, "EInvalidOp"},
        {0x1p63L - 1.5L, std::numeric_limits<std::int64_t>::max() - 1, ""},
        {-0x1p63L + 0.5L, std::numeric_limits<std::int64_t>::min(), ""},
        {0x1p63L - 0.5L, 0, "EInvalidOp"},  // the tie goes to the even 2^63
        {-0x1p63L - 1, 0, "EInvalidOp"},
        {nan, 0, "EInvalidOp"},
        {inf, 0, "EInvalidOp"},
        {-inf, 0, "EInvalidOp"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(testing::Message() << c.value);
        if (*c.failure)
            EXPECT_EQ(failure_of([&] { return arith::round_to_int64(literal(c.value)); }),
                      c.failure);
        else
            EXPECT_EQ(arith::round_to_int64(literal(c.value)), c.rounded);
    }
}

TEST(extended, failures_carry_the_platform_texts) {
    struct row {
        void (*raise)();
        const char* class_name;
        const char16_t* message;
    };
    // The messages carry no closing point; arith::failure_text appends it, so it must stay out of
    // these rows.
    const row rows[] = {
        {arith::throw_zero_divide, "EZeroDivide", u"Floating point division by zero"},
        {arith::throw_invalid_op, "EInvalidOp", u"Invalid floating point operation"},
        {arith::throw_overflow, "EOverflow", u"Floating point overflow"},
        {arith::throw_range_error, "ERangeError", u"Range check error"},
        {arith::throw_out_of_memory, "EOutOfMemory", u"Out of memory"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.class_name);
        try {
            c.raise();
        } catch (const arith::Exception& e) {
            EXPECT_STREQ(e.class_name(), c.class_name);
            EXPECT_TRUE(e.message() == c.message);
        }
    }
}

}  // namespace
}  // namespace arith_test
