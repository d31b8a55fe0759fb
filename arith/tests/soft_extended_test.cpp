// The software 80-bit arithmetic (arith/soft_extended.h) against the x87 unit: the same fields,
// bit for bit, and the same failure, for a table of edge cases and a million random operand
// pairs an operation. Where there is no x87 unit (PMM_HARDWARE_EXTENDED, as extended.h decides)
// the cases that need none run alone.
#include "arith/soft_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "arith/extended.h"
#if defined(PMM_HARDWARE_EXTENDED)
#include "arith/soft_check.h"
#endif

namespace arith_test {
namespace {

using arith::soft_xf;
using arith::xf_parts;

// Feeds the same operands, held as a sign, an exponent and a 64-bit significand, to the software
// and the hardware arithmetic through the functions of arith::check, and reports where the two
// differ. The operands come from a table of edge values, from rows picked by hand, from seeded
// random sources and from files on disk. The tests share no mutable state, so their order does not
// matter. The last two compare with results written out here, so they also run in a build without
// the hardware type. The constant top is the leading significand bit, which is set in a normal
// number.
constexpr std::uint64_t top = std::uint64_t{1} << 63;

#if defined(PMM_HARDWARE_EXTENDED)
namespace check = arith::check;

// The edge values, as fields: both zeros, the subnormal range, the normal range's ends, the
// double range's ends, 2^63 and its neighbours, and the values whose sums and products tie.
std::vector<xf_parts> edge_values() {
    const long double from_hardware[] = {
        0.0L,
        0x1p-16445L,                        // the least subnormal
        0x1p-16383L,                        // a subnormal with the top bit only
        std::nextafter(0x1p-16382L, 0.0L),  // the largest subnormal
        0x1p-16382L,                        // the least normal
        std::numeric_limits<long double>::max(),
        std::nextafter(std::numeric_limits<long double>::max(), 0.0L),
        DBL_MAX,
        static_cast<long double>(DBL_MAX) + 0x1p970L,  // plus half its last unit
        static_cast<long double>(DBL_MAX) - 0x1p970L,  // minus half its last unit
        std::nextafter(static_cast<long double>(DBL_MAX) + 0x1p970L, 0.0L),
        0x1p1024L,
        DBL_MIN,
        0x1p-1074L,  // the least double subnormal
        0x1p-1075L,  // half of it: the tie to zero on storing
        0x1.8p-1075L,
        0x1p63L,
        0x1p63L - 0.5L,
        0x1p63L + 1,
        0x1p63L - 1.5L,
        0x1p64L - 1,
        0.5L,
        1.0L,
        1.5L,
        2.5L,
        3.0L,
        1.0L / 3,
        0.1L,
        0x1p-64L,  // 1 + this ties to 1
        0x1p-63L,
        1 + 0x1p-63L,  // + 2^-64 ties to even upwards
        0x1.0000000000000001p0L + 0x1p-62L,
        0x1.fffffffffffffffep0L,  // (2^64 - 1) x 2^-63
        1e4932L,
        1e-4940L,
        12345.678L,
        std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
        std::numeric_limits<long double>::signaling_NaN(),
    };
    std::vector<xf_parts> values;
    for (const long double v : from_hardware) {
        values.push_back(arith::parts(arith::hard_xf(v)));
        // Unary minus flips the sign alone, so the table also holds -0 and NaNs with the sign set;
        // 0 - v would turn zero into +0 again.
        values.push_back(arith::parts(arith::hard_xf(-v)));
    }
    return values;
}

// Runs one comparison and turns a mismatch into a line with all that is needed to repeat it: the
// operation, both operands as fields, the power and the two results. Agreement gives an empty
// string, so callers test empty() to count failures.
std::string failure_in(check::operation op, const xf_parts& a, const xf_parts& b, int power) {
    const check::mismatch m = check::compare(op, a, b, power);
    if (!m.found)
        return "";
    return std::string(check::name(op)) + " " + check::describe(a) + " " + check::describe(b) +
           " power " + std::to_string(power) + ": soft " + check::describe(m.soft) + ", hard " +
           check::describe(m.hard);
}

TEST(soft_extended, every_operation_on_every_pair_of_edge_values) {
    // The 39 values above with both signs make 78 operands, so 6084 ordered pairs an operation.
    // Both orders of a pair are run, which matters for subtraction and division.
    const std::vector<xf_parts> values = edge_values();
    // The powers reach from no change to far outside the format: -16445 takes 1 to the least
    // subnormal and 16445 takes it back, while 100000 overflows even the least subnormal and
    // -100000 takes the largest finite value below it.
    const int powers[] = {0, 1, -1, 64, -64, 16445, -16445, 32767, -32767, 100000, -100000};
    int failures = 0;
    for (int o = 0; o < check::operation_count; ++o) {
        const auto op = static_cast<check::operation>(o);
        for (const xf_parts& a : values) {
            for (const xf_parts& b : values) {
                for (const int p : powers) {
                    // Only scale is run with each of the 11 powers; the other operations run once
                    // a pair, with power 0, instead of repeating the same comparison.
                    if (p != 0 && op != check::operation::scale)
                        continue;
                    const std::string f = failure_in(op, a, b, p);
                    // The && counts a failure only when there is a text, and the count goes on
                    // past the 20 that are printed, so the check after the loops reports the full
                    // number without flooding the log.
                    if (!f.empty() && ++failures <= 20)
                        ADD_FAILURE() << f;
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Rows whose result is the case named: ties to even, and results one unit beyond the range.
TEST(soft_extended, ties_and_limits) {
    // max is (2^64 - 1) x 2^16320, so its last unit is 2^16320 and half of it 2^16319; min is
    // 2^-16382, the least normal value. The rows below build on these sizes.
    const long double max = std::numeric_limits<long double>::max();
    const long double min = std::numeric_limits<long double>::min();
    // The text in what only labels a failure. The expected result is whatever the hardware gives,
    // so a wrong label does not fail a row. The round and store rows set b to 0.
    struct row {
        const char* what;
        check::operation op;
        long double a, b;
    };
    using enum check::operation;
    // Operands must be exact in 64 significand bits, or a row no longer hits its tie. For example
    // (2^63 + 1) x 1.5 is 3 x 2^62 + 1.5, which goes up to the even + 2, while (2^63 + 3) x 1.5 is
    // 3 x 2^62 + 4.5, which goes down to the even + 4; the two rows together catch a tie that is
    // rounded one way regardless.
    const row rows[] = {
        {"2^63 + 0.5 ties to the even 2^63", add, 0x1p63L, 0.5L},
        {"(2^63 + 1) + 0.5 ties to 2^63 + 2", add, 0x1p63L + 1, 0.5L},
        {"1 - 2^-65 ties up to 1", sub, 1.0L, 0x1p-65L},
        {"(2^63 + 1) x 1.5 ties to even", mul, 0x1p63L + 1, 1.5L},
        {"(2^63 + 3) x 1.5 ties to even", mul, 0x1p63L + 3, 1.5L},
        {"max + its last unit's half overflows", add, max, 0x1p16319L},
        {"max + just under half its last unit stays", add, max, 0x1.fffffffffffffffep16318L},
        {"max x (1 + 2^-63) overflows by one unit", mul, max, 1 + 0x1p-63L},
        {"max / (1 - 2^-64) overflows", div, max, 1 - 0x1p-64L},
        {"min x 0.5 is the subnormal 2^-16383", mul, min, 0.5L},
        {"the least subnormal x 0.5 ties to zero", mul, 0x1p-16445L, 0.5L},
        {"the least subnormal x 0.75 rounds up to it", mul, 0x1p-16445L, 0.75L},
        {"3 x the least subnormal / 2 ties to even 2", div, 0x1.8p-16444L, 2.0L},
        {"min - the least subnormal is subnormal", sub, min, 0x1p-16445L},
        {"min / (1 + 2^-63) rounds up to min", div, min, 1 + 0x1p-63L},
        {"2^63 - 0.5 rounds out of the int64 range", round, 0x1p63L - 0.5L, 0},
        {"-2^63 - 0.5 is out of the range", round, -0x1p63L - 0.5L, 0},
        {"-(2^63 - 0.5) rounds to -2^63", round, -0x1p63L + 0.5L, 0},
        {"2.5 rounds to 2", round, 2.5L, 0},
        {"DBL_MAX + half its unit overflows on storing", store, DBL_MAX + 0x1p970L, 0},
        {"the least double subnormal's half ties to zero", store, 0x1p-1075L, 0},
        {"just above it rounds up", store, 0x1.0000000000000002p-1075L, 0},
        {"1 + 2^-53 ties to 1", store, 1 + 0x1p-53L, 0},
        {"1 + 3 x 2^-53 ties to even upwards", store, 1 + 0x1.8p-52L, 0},
        {"the largest double subnormal plus half rounds to DBL_MIN", store, DBL_MIN - 0x1p-1075L,
         0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const check::mismatch m = check::compare(c.op, arith::parts(arith::hard_xf(c.a)),
                                                 arith::parts(arith::hard_xf(c.b)), 0);
        EXPECT_FALSE(m.found) << "soft " << check::describe(m.soft) << ", hard "
                              << check::describe(m.hard);
    }
}

TEST(soft_extended, a_million_random_pairs_an_operation) {
    constexpr int pairs = 1000000;
    for (int o = 0; o < check::operation_count; ++o) {
        const auto op = static_cast<check::operation>(o);
        SCOPED_TRACE(check::name(op));
        // The seed is fixed, so a failure can be repeated, and it differs by the operation's
        // number, so no two operations start from the same one.
        check::operand_source source(0x5eed0000u + static_cast<unsigned>(o));
        int failures = 0;
        for (int i = 0; i < pairs; ++i) {
            xf_parts a, b;
            source.pair(op, a, b);
            // A power is drawn only for scale; the others get 0, as in the edge value test.
            const int p = op == check::operation::scale ? source.power() : 0;
            const std::string f = failure_in(op, a, b, p);
            if (!f.empty() && ++failures <= 10)
                ADD_FAILURE() << f;
        }
        EXPECT_EQ(failures, 0);
    }
}

TEST(soft_extended, a_million_random_conversions_of_each_kind) {
    // One source serves all three kinds and is not seeded again between them, so changing the
    // number of draws for one kind changes the inputs of the kinds after it.
    check::operand_source source(0xc0417e57u);
    for (const auto c : {check::conversion::from_double, check::conversion::from_int64,
                         check::conversion::from_uint64}) {
        int failures = 0;
        for (int i = 0; i < 1000000; ++i) {
            std::uint64_t bits = source.bits();
            // A quarter of the patterns are shifted right by their own low six bits, 0 to 63,
            // which is always a valid shift for 64 bits. With low bits of 60 only the top four
            // bits stay, an integer of at most 15; a shift of 12 or more clears a double's sign
            // and exponent, leaving a subnormal or zero.
            if (i % 4 == 1)
                bits >>= bits % 64;  // small integers, subnormal doubles
            if (!check::same_conversion(c, bits) && ++failures <= 10)
                ADD_FAILURE() << static_cast<int>(c) << " " << std::hex << bits;
        }
        EXPECT_EQ(failures, 0);
    }
}

// Every input of the fuzz target's corpus, its findings included, agrees.
TEST(soft_extended, the_fuzz_corpus_replays) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PMM_ARITH_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Stream buffer iterators copy each byte as it is, whitespace included, which formatted
        // reading would skip.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(check::difference_on_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size()),
                  "");
        ++files;
    }
    // Without this count an empty or cut-down directory would pass, as the loop would have little
    // or nothing to check.
    EXPECT_GT(files, 80);
}

#endif  // PMM_HARDWARE_EXTENDED

TEST(soft_extended, non_canonical_encodings_are_loaded_as_the_processor_loads_them) {
    struct row {
        const char* what;
        xf_parts in;
        xf_parts canonical;
    };
    // A pseudo-denormal has exponent 0 with the leading bit set; exponents 0 and 1 share one
    // scale, so only the field changes. The NaN rows expect the two top significand bits and the
    // sign of the input. In the last row 0x8001 keeps 0x0001, and its bit 15 does not become the
    // sign.
    const row rows[] = {
        {"pseudo-denormal: the least normal", {false, 0, top}, {false, 1, top}},
        {"unnormal: NaN", {true, 5, 1}, {true, 32767, top | (top >> 1)}},
        {"pseudo-infinity: NaN", {false, 32767, 0}, {false, 32767, top | (top >> 1)}},
        {"a field beyond 15 bits keeps its low bits", {false, 0x8001, top}, {false, 1, top}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(arith::parts(arith::soft_from_parts(c.in)), c.canonical);
    }
}

TEST(soft_extended, header_examples) {
    // 1/3 is 4/3 x 2^-2, hence the exponent 16383 - 2; the significand's endless A digits are cut
    // above the half, so the last one rounds up to B.
    EXPECT_EQ(arith::parts(soft_xf(1) / 3), (xf_parts{false, 16383 - 2, 0xAAAAAAAAAAAAAAABull}));
    // 2^-16382 / 1024 is 2^-16392, below the normal range, so the exponent field is 0 and the
    // leading bit moves down ten places with nothing lost.
    EXPECT_EQ(arith::parts(arith::soft_from_parts({false, 1, top}) / soft_xf(1024)),
              (xf_parts{false, 0, top >> 10}));
    // 1e309 fits the 80-bit range, so the product itself is fine; it is storing it as a double,
    // whose largest value is about 1.8e308, that throws.
    EXPECT_THROW(arith::store(soft_xf(1e308) * 10), arith::EOverflow);
    EXPECT_EQ(arith::round_to_int64(soft_xf(2.5)), 2);
#if defined(PMM_HARDWARE_EXTENDED)
    EXPECT_EQ(arith::parts(arith::from_parts({false, 16379, 0xCCCCCCCCCCCCCCCDull})),
              arith::parts(arith::from_parts(arith::parts(arith::hard_xf(0.1L)))));
#endif
    // 5 x 2^-1 is exact in binary, so comparing with == is sound here.
    EXPECT_EQ(arith::store(arith::scaled(arith::xf(5), -1)), 2.5);
}

}  // namespace
}  // namespace arith_test
