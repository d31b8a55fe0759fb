// The result store's arrays: which lengths they accept, what a new length keeps and adds, and
// that a refused length changes nothing. No test allocates near the 2 GiB limit.
#include "calc/growable_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "calc/curve.h"
#include "failing_new.h"

namespace calc_test {
namespace {

using calc::growable_array;
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// Sets the length first and then overwrites every entry from v. The tests call it before they arm
// an allocation guard, so building the starting contents is not itself refused.
growable_array holding(const std::vector<double>& v) {
    growable_array a;
    a.set_length(static_cast<std::int32_t>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i)
        a[i] = v[i];
    return a;
}

// Copies the entries into a vector, so that one comparison covers both length and values. The copy
// allocates, so it has to run outside a guard that refuses small requests.
std::vector<double> contents(const growable_array& a) {
    return {a.values().begin(), a.values().end()};
}

TEST(growable_array, new_length_keeps_the_first_entries_and_zero_fills_the_rest) {
    struct row {
        const char* what;
        std::vector<double> before;
        std::int32_t length;
        std::vector<double> after;
    };
    // Each row starts from its before entries and sets one length: 1, 2, 3 set to 5 keep their
    // values and gain two zeros, set to 2 they lose the 3.
    const row rows[] = {
        {"grow", {1, 2, 3}, 5, {1, 2, 3, 0, 0}},
        {"shrink", {1, 2, 3}, 2, {1, 2}},
        {"same length", {1, 2, 3}, 3, {1, 2, 3}},
        {"length 0 empties", {1, 2, 3}, 0, {}},
        {"empty stays empty", {}, 0, {}},
        {"from empty", {}, 3, {0, 0, 0}},
        {"one entry, as for n = 0", {-7.5}, 1, {-7.5}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        growable_array a = holding(c.before);
        a.set_length(c.length);
        EXPECT_EQ(contents(a), c.after);
        EXPECT_EQ(a.size(), c.after.size());
    }
}

TEST(growable_array, refused_length_is_a_range_error_and_changes_nothing) {
    // Both neighbours of the accepted range are here, -1 and max_length + 1, and the extremes of
    // the type. In 32 bits int32_min * 8 + 8 would wrap to 8 and look like a small array, so the
    // sign has to be judged as well as the byte size.
    const std::int32_t lengths[] = {-1, -2, int32_min, growable_array::max_length + 1, int32_max};
    for (const std::int32_t length : lengths) {
        SCOPED_TRACE(length);
        growable_array a = holding({1, 2, 3});
        try {
            a.set_length(length);
            // Reached only when set_length returned. The failure is not fatal, so the contents are
            // still compared below.
            ADD_FAILURE() << "accepted";
        } catch (const arith::ERangeError& e) {
            EXPECT_TRUE(e.message() == u"Range check error");
            EXPECT_STREQ(e.class_name(), "ERangeError");
        }
        EXPECT_EQ(contents(a), (std::vector<double>{1, 2, 3}));
    }
}

// The byte size length * 8 + 8 may not exceed 2147483647.
TEST(growable_array, largest_length_is_the_last_whose_byte_size_fits_32_bits) {
    // 268435454 * 8 + 8 = 2147483640 fits with 7 bytes to spare, and one entry more gives
    // 2147483648, one past the limit. The product is formed in 64 bits because in 32 bits the
    // second one would overflow.
    static_assert(std::int64_t{growable_array::max_length} * 8 + 8 <= 2147483647);
    static_assert(std::int64_t{growable_array::max_length + 1} * 8 + 8 > 2147483647);
    struct row {
        std::int32_t length;
        bool allowed;
    };
    const row rows[] = {
        {0, true},   {1, true},          {268435454, true},  {268435455, false},
        {-1, false}, {int32_min, false}, {int32_max, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.length);
        // Asks only the predicate, so the largest length is judged without requesting its memory.
        EXPECT_EQ(growable_array::length_allowed(c.length), c.allowed);
    }
    EXPECT_EQ(growable_array::max_length, 268435454);
}

// The store's length for a step count n is n + 1 in 32 bits: n = INT32_MAX wraps to a negative
// length. Range errors for n <= -2 and n >= 268435454; n = -1 empties the store.
TEST(growable_array, store_length_wraps_and_decides_which_step_counts_fit) {
    struct row {
        std::int32_t step_count;
        std::int32_t length;
        bool allowed;
    };
    const row rows[] = {
        {30, 31, true},
        {0, 1, true},
        {-1, 0, true},
        {-2, -1, false},
        {int32_min, int32_min + 1, false},
        {268435453, 268435454, true},
        {268435454, 268435455, false},
        {int32_max, int32_min, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.step_count);
        EXPECT_EQ(calc::store_length(c.step_count), c.length);
        EXPECT_EQ(growable_array::length_allowed(c.length), c.allowed);
        // Skips only the row for 268435453 steps, whose 268435454 entries would take nearly 2 GiB.
        if (c.allowed && c.length > 1000)
            continue;  // accepted, but not allocated here
        growable_array a = holding({4, 5});
        if (c.allowed) {
            a.set_length(calc::store_length(c.step_count));
            EXPECT_EQ(a.size(), static_cast<std::size_t>(c.length));
        } else {
            // The two nonzero entries from before the call must survive it, so a refusal that had
            // already emptied or resized the array would show.
            EXPECT_THROW(a.set_length(calc::store_length(c.step_count)), arith::ERangeError);
            EXPECT_EQ(contents(a), (std::vector<double>{4, 5}));
        }
    }
}

TEST(growable_array, memory_that_cannot_be_had_is_out_of_memory_and_changes_nothing) {
    struct row {
        const char* what;
        std::int32_t length;
    };
    const row rows[] = {{"grow", 1000}, {"largest length", growable_array::max_length}};
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        growable_array a = holding({1, 2, 3});
        try {
            // 1000 entries take at least 8000 bytes, over the armed 1024, while smaller requests
            // still pass. The guard sits inside the try, so unwinding restores the old threshold
            // before the handler runs its own checks.
            const refuse_allocations refuse(1024);
            a.set_length(c.length);
            ADD_FAILURE() << "allocated";
        } catch (const arith::EOutOfMemory& e) {
            EXPECT_TRUE(e.message() == u"Out of memory");
            EXPECT_STREQ(e.class_name(), "EOutOfMemory");
        }
        EXPECT_EQ(contents(a), (std::vector<double>{1, 2, 3}));
    }
}

// A smaller step count must not fail for want of memory: shrinking needs none.
TEST(growable_array, shrinking_succeeds_when_no_memory_can_be_had) {
    struct row {
        const char* what;
        std::int32_t length;
        std::vector<double> after;
    };
    const row rows[] = {{"shrink", 2, {1, 2}}, {"empty", 0, {}}, {"same length", 3, {1, 2, 3}}};
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        growable_array a = holding({1, 2, 3});
        {
            // From 1 byte up every request is refused, so a set_length that copied the kept
            // entries to a new block would throw here. The inner scope ends the guard before
            // contents() allocates its vector.
            const refuse_allocations refuse(1);
            a.set_length(c.length);
        }
        EXPECT_EQ(contents(a), c.after);
    }
}

TEST(growable_array, release_empties) {
    growable_array a = holding({1, 2, 3});
    a.release();
    EXPECT_EQ(a.size(), 0u);
    // Growing again after release must give zeros, not the former 1 and 2, and shows that the
    // array can still be used.
    a.set_length(2);
    EXPECT_EQ(contents(a), (std::vector<double>{0, 0}));
}

}  // namespace
}  // namespace calc_test
