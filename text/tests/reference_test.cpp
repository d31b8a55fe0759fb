// Differential tests of the number text forms against an independent reference built on MPFR:
//   writing: the 18-digit rounding by mpfr_get_str (18 digits, MPFR_RNDN), then the cut and
//            layout of reference/decimal_forms.h, written separately from the library's;
//   reading: mpfr_strtofr at 64-bit precision in the exponent range of the 80-bit format,
//            subnormals by mpfr_subnormalize.
// Also the fast path of the 18-digit rounding against its fallback, and round trips.
//
// The tests whose names contain "sweep" take many more values when the environment variable
// PMM_SLOW_TESTS is set (CMake option PMM_SLOW_TESTS registers that run as text_tests_slow).
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "number_forms_detail.h"
#include "reference/decimal_forms.h"
#include "test_support.h"
#include "text/number_forms.h"

namespace {

using text::detail::rounded_18;

bool slow_mode() {
    const char* e = std::getenv("PMM_SLOW_TESTS");
    return e != nullptr && *e != '\0' && std::strcmp(e, "0") != 0;
}
std::size_t count(std::size_t quick, std::size_t slow) {
    return slow_mode() ? slow : quick;
}

std::uint64_t seed() {
    const char* e = std::getenv("PMM_TEST_SEED");
    return e ? std::strtoull(e, nullptr, 0) : 20240601;
}

using text_test::hex;
using text_test::same_bits;
using text_test::u8;

std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

long double make_ld(bool negative, int unbiased_exponent, std::uint64_t mantissa) {
    const std::uint16_t se =
        static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (unbiased_exponent + 16383));
    long double v = 0;
    unsigned char raw[sizeof v] = {};
    std::memcpy(raw, &mantissa, 8);
    std::memcpy(raw + 8, &se, 2);
    std::memcpy(&v, raw, sizeof v);
    return v;
}

// A random normal value with 2^x <= |v| < 2^(x+1), x in [min_x, max_x].
long double random_normal(std::mt19937_64& rng, int min_x, int max_x) {
    const int x = std::uniform_int_distribution<int>(min_x, max_x)(rng);
    const std::uint64_t m = rng() | (1ULL << 63);
    return make_ld((rng() & 1) != 0, x, m);
}

// ---------------------------------------------------------------------------------------------
// MPFR reference

struct mpfr_number {
    explicit mpfr_number(mpfr_prec_t precision) { mpfr_init2(v, precision); }
    ~mpfr_number() { mpfr_clear(v); }
    mpfr_number(const mpfr_number&) = delete;
    mpfr_number& operator=(const mpfr_number&) = delete;
    mpfr_t v;
};

// The 80-bit value nearest to the number in `s` (MPFR syntax, "." as point), or refused when
// beyond the range. Subnormal results rounded once, as the format does.
struct reference_reading {
    bool refused;
    long double value;
};
reference_reading ref_read(const std::string& s) {
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(-16444);  // 2^-16445 = 0.5 x 2^-16444, the least subnormal
    mpfr_set_emax(16384);   // largest: (1 - 2^-64) x 2^16384
    mpfr_number r(64);
    char* end = nullptr;
    int t = mpfr_strtofr(r.v, s.c_str(), &end, 10, MPFR_RNDN);
    t = mpfr_check_range(r.v, t, MPFR_RNDN);
    mpfr_subnormalize(r.v, t, MPFR_RNDN);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    EXPECT_EQ(*end, '\0') << s;
    if (mpfr_inf_p(r.v))
        return {true, 0.0L};
    return {false, mpfr_get_ld(r.v, MPFR_RNDN)};
}

// 18 digits and the exponent E (magnitude = 0.d1...d18 x 10^E) by MPFR; empty for a value too
// small to be a normal 80-bit number.
std::string ref_digits18(long double v, long& e) {
    const long double mag = std::fabs(v);
    if (!(mag >= std::numeric_limits<long double>::min()))
        return "";
    mpfr_number x(64);
    mpfr_set_ld(x.v, mag, MPFR_RNDN);  // exact
    char buf[32];
    mpfr_exp_t exp10 = 0;
    mpfr_get_str(buf, &exp10, 10, 18, x.v, MPFR_RNDN);
    e = static_cast<long>(exp10);
    return buf;
}

rounded_18 ref_round18(long double v) {
    long e = 0;
    const std::string d = ref_digits18(v, e);
    return {std::strtoull(d.c_str(), nullptr, 10), static_cast<int>(e)};
}

// The form of v from MPFR's 18 digits.
std::u16string ref_form(long double v, reference::form f, char16_t sep) {
    reference::digits18 d;
    long e = 0;
    const std::string digits = ref_digits18(v, e);
    if (!digits.empty()) {
        digits.copy(d.digits, sizeof d.digits);
        d.count = static_cast<int>(digits.size());
        d.exponent = static_cast<int>(e);
    }
    std::u16string out;
    reference::append_form(out, f, v, d, sep);
    return out;
}

// The nearest 80-bit value to a decimal given in MPFR syntax (for building test values).
long double nearest(const std::string& s) {
    const reference_reading r = ref_read(s);
    EXPECT_FALSE(r.refused) << s;
    return r.value;
}

// ---------------------------------------------------------------------------------------------
// Checking one value in all forms.

struct form_checker {
    std::size_t checked = 0;
    std::size_t failures = 0;

    void check(long double v, char16_t sep = u'.') {
        ++checked;
        const std::u16string e = ref_form(v, reference::form::exponent7, sep);
        const std::u16string f3 = ref_form(v, reference::form::fixed3, sep);
        const std::u16string f0 = ref_form(v, reference::form::fixed0, sep);
        const bool ok = text_test::format_exponent7(v, sep) == e &&
                        text_test::format_fixed3(v, sep) == f3 &&
                        text_test::format_fixed0(v, sep) == f0;
        if (!ok && ++failures <= 20) {
            ADD_FAILURE() << "value " << hex(v) << ": got "
                          << u8(text_test::format_exponent7(v, sep)) << " | "
                          << u8(text_test::format_fixed3(v, sep)) << " | "
                          << u8(text_test::format_fixed0(v, sep)) << "; reference " << u8(e)
                          << " | " << u8(f3) << " | " << u8(f0);
        }
        // The bytes form (an ASCII separator) has the same characters.
        if (sep < 0x80) {
            char bytes[text::exponent7_bytes];
            const std::size_t n =
                text_test::write_exponent7_ascii(bytes, v, static_cast<char>(sep));
            if (std::u16string(bytes, bytes + n) != e && ++failures <= 20)
                ADD_FAILURE() << "value " << hex(v) << ": bytes " << std::string(bytes, n)
                              << "; reference " << u8(e);
        }
        // Fast path and fallback agree with the reference wherever they apply.
        if (std::fabs(v) >= std::numeric_limits<long double>::min() && std::isfinite(v)) {
            const rounded_18 want = ref_round18(v);
            rounded_18 fast;
            const bool has_fast = text_test::round18_fast(v, fast);
            if ((has_fast && fast != want) || text_test::round18(v) != want) {
                if (++failures <= 20) {
                    ADD_FAILURE() << "round18 of " << hex(v) << ": fast " << fast.digits << "e"
                                  << fast.exponent << ", reference " << want.digits << "e"
                                  << want.exponent;
                }
            }
        }
    }
    void check_neighbours(long double v, int ulps) {
        long double up = v;
        long double down = v;
        check(v);
        for (int i = 0; i < ulps; ++i) {
            up = std::nextafter(up, std::numeric_limits<long double>::infinity());
            down = std::nextafter(down, -std::numeric_limits<long double>::infinity());
            check(up);
            check(down);
        }
    }
};

std::string random_digits(std::mt19937_64& rng, std::size_t n, bool nonzero_first) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        char c = static_cast<char>('0' + rng() % 10);
        if (i == 0 && nonzero_first && c == '0')
            c = '1' + static_cast<char>(rng() % 9);
        s += c;
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(reference_sweep, random_values_across_the_whole_range) {
    std::mt19937_64 rng(seed());
    form_checker c;
    const std::size_t n = count(8000, 1000000);
    for (std::size_t i = 0; i < n; ++i)
        c.check(random_normal(rng, -16382, 16383));
    for (std::size_t i = 0; i < n; ++i)
        c.check(random_normal(rng, -45, 70));  // fast path
    for (std::size_t i = 0; i < n / 10; ++i) {
        c.check(random_normal(rng, -45, 70), (i & 1) ? u',' : u'\u066B');
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

// Short decimals (few significant digits) hit cut positions holding exactly 5 often.
TEST(reference_sweep, short_decimals) {
    std::mt19937_64 rng(seed() + 1);
    form_checker c;
    const std::size_t n = count(8000, 1000000);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t len = 1 + rng() % 8;
        const long exp10 = static_cast<long>(rng() % 36) - 14;
        const std::string s = std::string((rng() & 1) ? "-" : "") + random_digits(rng, len, true) +
                              "e" + std::to_string(exp10);
        c.check(nearest(s));
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

// Values whose 18-digit rounding has exactly "5" then zeros at the cut position of a form.
TEST(reference_sweep, five_at_the_cut_position) {
    std::mt19937_64 rng(seed() + 2);
    form_checker c;
    const std::size_t n = count(1200, 200000);
    for (std::size_t i = 0; i < n; ++i) {
        for (char form : {'e', '3', '0'}) {
            long e;
            long p;
            if (form == 'e') {
                e = static_cast<long>(rng() % 9860) - 4929;
                p = 7;
            } else if (form == '3') {
                e = static_cast<long>(rng() % 18) - 3;  // p = e + 3 in 0..17
                p = e + 3;
            } else {
                e = static_cast<long>(rng() % 18);  // p = e in 0..17
                p = e;
            }
            // 0.d1...dp 5 x 10^e
            const std::string digits = random_digits(rng, static_cast<std::size_t>(p), true) + '5';
            const std::string s = ((rng() & 1) ? "-0." : "0.") + digits + "e" + std::to_string(e);
            c.check_neighbours(nearest(s), 1);
        }
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

// Exact ties at 18 digits (19 significant digits ending in 5, exactly representable), and the
// nearest values to the non-representable halfway points of random 18-digit decimals.
TEST(reference_sweep, eighteen_digit_ties) {
    std::mt19937_64 rng(seed() + 3);
    form_checker c;
    const std::size_t n = count(800, 200000);
    std::uint64_t pow5[27];
    pow5[0] = 1;
    for (int j = 1; j < 27; ++j)
        pow5[j] = pow5[j - 1] * 5;
    for (std::size_t i = 0; i < n; ++i) {
        // (2D + 1) / 2 x 10^-j with 5^j | 2D + 1: the value q / 2^(j+1), q = (2D + 1) / 5^j odd.
        const int j = static_cast<int>(rng() % 27);
        const std::uint64_t lo = (200000000000000001ULL + pow5[j] - 1) / pow5[j];
        const std::uint64_t hi = 1999999999999999999ULL / pow5[j];
        if (lo <= hi) {
            std::uint64_t q = lo + rng() % (hi - lo + 1);
            if ((q & 1) == 0)
                q = q + 1 <= hi ? q + 1 : q - 1;
            if (q >= lo)
                c.check_neighbours(std::ldexp(static_cast<long double>(q), -(j + 1)), 2);
        }
        // (2D + 1) x 5^k x 2^(k-1), k = 1, 2: 20 and 21 integer digits.
        const int k = 1 + static_cast<int>(rng() % 2);
        const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / pow5[k];
        std::uint64_t odd = 200000000000000001ULL + 2 * (rng() % 900000000000000000ULL);
        if (odd <= limit) {
            c.check_neighbours(std::ldexp(static_cast<long double>(odd * pow5[k]), k - 1), 2);
        }
        // Nearest to a halfway point anywhere in the range.
        const long e = static_cast<long>(rng() % 9860) - 4929;
        const std::string s = "0." + random_digits(rng, 18, true) + "5e" + std::to_string(e);
        c.check_neighbours(nearest(s), 2);
        // Halfway to the next power of ten: the carry out of the first digit.
        c.check_neighbours(nearest("0.9999999999999999995e" + std::to_string(e)), 2);
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

TEST(reference_sweep, powers_of_ten_and_two) {
    form_checker c;
    for (long k = -4931; k <= 4932; k += slow_mode() ? 1 : 7) {
        c.check_neighbours(nearest("1e" + std::to_string(k)), 2);
    }
    for (int x = -16382; x <= 16383; x += slow_mode() ? 1 : 17) {
        c.check_neighbours(std::ldexp(1.0L, x), 1);
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

TEST(reference, special_values) {
    form_checker c;
    const long double max = std::numeric_limits<long double>::max();
    const long double min = std::numeric_limits<long double>::min();
    for (long double v : {0.0L, -0.0L, max, -max, min, -min, std::nextafter(min, 0.0L),
                          std::numeric_limits<long double>::denorm_min(),
                          std::numeric_limits<long double>::infinity(),
                          -std::numeric_limits<long double>::infinity(),
                          std::numeric_limits<long double>::quiet_NaN(), 1e18L, 1e-3L, 0.5L, 2.5L,
                          0.0625L, -0.0004L, 999999999999999999.5L}) {
        c.check(v);
    }
    EXPECT_EQ(c.failures, 0u);
}

// ---------------------------------------------------------------------------------------------
// Fast path and fallback

TEST(reference_sweep, fast_path_agrees_with_fallback) {
    std::mt19937_64 rng(seed() + 4);
    const std::size_t n = count(50000, 2000000);
    std::size_t fast_count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double v = random_normal(rng, -40, 65);
        rounded_18 fast;
        const bool has_fast = text_test::round18_fast(v, fast);
        const long double mag = std::fabs(v);
        if (mag >= 1e-3L && mag < 1e18L) {
            ASSERT_TRUE(has_fast) << hex(v) << " is in the range the fast path must cover";
        }
        if (has_fast) {
            ++fast_count;
            const rounded_18 slow = text_test::round18_fallback(v);
            ASSERT_EQ(fast.digits, slow.digits) << hex(v);
            ASSERT_EQ(fast.exponent, slow.exponent) << hex(v);
        }
    }
    EXPECT_GT(fast_count, n / 2);
}

TEST(reference, fast_path_boundaries) {
    std::vector<long double> values;
    for (int k = -14; k <= 20; ++k) {
        const long double p = nearest("1e" + std::to_string(k));
        values.push_back(p);
        values.push_back(nearest("0.9999999999999999995e" + std::to_string(k)));  // carry
        values.push_back(nearest("0.9999999999999999985e" + std::to_string(k)));
    }
    for (int x = -45; x <= 70; ++x)
        values.push_back(std::ldexp(1.0L, x));
    std::size_t fast_count = 0;
    std::size_t fallback_count = 0;
    for (long double centre : values) {
        long double up = centre;
        long double down = centre;
        for (int i = 0; i < 6; ++i) {
            for (long double v : {up, down}) {
                rounded_18 fast;
                const rounded_18 slow = text_test::round18_fallback(v);
                EXPECT_EQ(slow, ref_round18(v)) << hex(v);
                if (text_test::round18_fast(v, fast)) {
                    ++fast_count;
                    EXPECT_EQ(fast, slow) << hex(v);
                } else {
                    ++fallback_count;
                }
            }
            up = std::nextafter(up, std::numeric_limits<long double>::infinity());
            down = std::nextafter(down, 0.0L);
        }
    }
    // Both sides of both ends of the fast range were visited.
    EXPECT_GT(fast_count, 100u);
    EXPECT_GT(fallback_count, 100u);
    rounded_18 r;
    EXPECT_TRUE(text_test::round18_fast(999999999999999999.0L, r));
    EXPECT_EQ(r, (rounded_18{999999999999999999ULL, 18}));
    EXPECT_TRUE(text_test::round18_fast(std::nextafter(1e18L, 0.0L), r));  // 1e18 - 1/16
    EXPECT_EQ(r, (rounded_18{100000000000000000ULL, 19}));
    EXPECT_TRUE(text_test::round18_fast(999999999999999999.5L, r));
    EXPECT_EQ(r, (rounded_18{100000000000000000ULL, 19}));
    EXPECT_TRUE(text_test::round18_fast(1e-3L, r));
    EXPECT_EQ(r, (rounded_18{100000000000000000ULL, -2}));
    EXPECT_FALSE(text_test::round18_fast(1e18L, r));
    EXPECT_FALSE(text_test::round18_fast(1e-11L, r));
    EXPECT_FALSE(text_test::round18_fast(0.0L, r));
    EXPECT_FALSE(text_test::round18_fast(std::numeric_limits<long double>::denorm_min(), r));
    EXPECT_EQ(text_test::round18_fallback(1000000000000000005.0L),
              (rounded_18{100000000000000000ULL, 19}));
    EXPECT_EQ(text_test::round18_fallback(0.004L), (rounded_18{400000000000000000ULL, -2}));
    EXPECT_TRUE(text_test::round18_fast(243.48L, r));
    EXPECT_EQ(r, (rounded_18{243480000000000000ULL, 3}));
}

// glibc's printf follows the rounding mode; the fallback must not.
TEST(reference, fallback_ignores_the_rounding_mode) {
    const long double tie = 1000000000000000005.0L;       // 18-digit tie, even digit 0
    const long double tie_up = 1000000000000000015.0L;    // 18-digit tie, even digit 2
    const long double small = std::ldexp(0.75L, -20000);  // fallback range
    const rounded_18 a = text_test::round18_fallback(tie);
    const rounded_18 b = text_test::round18_fallback(tie_up);
    const rounded_18 s = text_test::round18_fallback(small);
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        const rounded_18 a2 = text_test::round18_fallback(tie);
        const rounded_18 b2 = text_test::round18_fallback(tie_up);
        const rounded_18 s2 = text_test::round18_fallback(small);
        const int after = std::fegetround();
        std::fesetround(saved);
        EXPECT_EQ(after, mode);
        EXPECT_EQ(a2, a);
        EXPECT_EQ(b2, b);
        EXPECT_EQ(s2, s);
    }
    EXPECT_EQ(a, (rounded_18{100000000000000000ULL, 19}));
    EXPECT_EQ(b, (rounded_18{100000000000000002ULL, 19}));
    EXPECT_EQ(s, ref_round18(small));
}

// ---------------------------------------------------------------------------------------------
// Reading

// The reading of `text` against the reference value of the number it spells.
::testing::AssertionResult reads_as(const std::u16string& text, char16_t sep,
                                    const reference_reading& want) {
    bool refused = false;
    long double got = 0;
    try {
        got = text_test::read_float(text, sep);
    } catch (const arith::EConvertError&) {
        refused = true;
    }
    if (refused != want.refused || (!refused && !same_bits(got, want.value))) {
        std::string shown = u8(text);
        if (shown.size() > 200)
            shown = shown.substr(0, 100) + "..." + shown.substr(shown.size() - 100);
        return ::testing::AssertionFailure()
               << "'" << shown << "': got " << (refused ? "refusal" : hex(got)) << ", want "
               << (want.refused ? "refusal" : hex(want.value));
    }
    return ::testing::AssertionSuccess();
}

TEST(reference_sweep, random_decimal_texts) {
    std::mt19937_64 rng(seed() + 5);
    const std::size_t n = count(20000, 500000);
    std::size_t accepted = 0;
    std::size_t failures = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t sep = (i % 4 == 0) ? u',' : (i % 4 == 1) ? u'\u066B' : u'.';
        std::u16string text(rng() % 3, u' ');
        std::string number;  // MPFR syntax
        const int sign = static_cast<int>(rng() % 3);
        if (sign == 1)
            text += u'+';
        if (sign == 2) {
            text += u'-';
            number += '-';
        }
        auto length = [&] {
            const auto r = rng() % 100;
            return static_cast<std::size_t>(r < 70   ? rng() % 12
                                            : r < 95 ? rng() % 30
                                                     : rng() % 300);
        };
        const std::string int_digits = random_digits(rng, length(), false);
        const bool has_sep = rng() % 4 != 0;
        const std::string frac_digits = has_sep ? random_digits(rng, length(), false) : "";
        text += u16(int_digits);
        if (has_sep)
            text += sep + u16(frac_digits);
        const bool valid_mantissa = !int_digits.empty() || has_sep;
        long exponent = 0;
        bool valid_exponent = true;
        if (rng() % 3 != 0) {
            text += (rng() & 1) ? u'e' : u'E';
            const int esign = static_cast<int>(rng() % 3);
            if (esign == 1)
                text += u'+';
            if (esign == 2)
                text += u'-';
            // 0..2 leading zeros, then up to 4 digits; digits are taken while below 500.
            std::string edigits = std::string(rng() % 3, '0');
            const auto r = rng() % 10;
            if (r < 8)
                edigits += std::to_string(rng() % (r < 4 ? 60 : 5000));
            if (r == 8)
                edigits += std::to_string(4900 + rng() % 200);
            for (char ch : edigits) {
                if (exponent >= 500)
                    valid_exponent = false;
                exponent = exponent * 10 + (ch - '0');
            }
            if (esign == 2)
                exponent = -exponent;
            text += u16(edigits);
        }
        text += std::u16string(rng() % 3, u' ');
        number += (int_digits + frac_digits).empty() ? "0" : int_digits + frac_digits;
        number += 'e';
        number += std::to_string(exponent - static_cast<long>(frac_digits.size()));
        reference_reading want{true, 0};
        if (valid_mantissa && valid_exponent)
            want = ref_read(number);
        if (!want.refused)
            ++accepted;
        if (!reads_as(text, sep, want) && ++failures <= 20) {
            ADD_FAILURE() << reads_as(text, sep, want).message();
        }
    }
    EXPECT_EQ(failures, 0u);
    EXPECT_GT(accepted, n / 4);
}

// The exact decimal text of n x 10^k, within the exponent the reading accepts.
std::u16string decimal_text(const std::string& n, long k) {
    if (k >= -4999 && k <= 4999)
        return u16(n + "E" + std::to_string(k));
    const auto size = static_cast<long>(n.size());
    if (k > 0)
        return u16(n + std::string(static_cast<std::size_t>(k), '0'));
    if (-k >= size)
        return u16("0." + std::string(static_cast<std::size_t>(-k - size), '0') + n);
    return u16(n.substr(0, static_cast<std::size_t>(size + k)) + "." +
               n.substr(static_cast<std::size_t>(size + k)));
}

std::string mpz_string(const mpz_t z) {
    std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, z);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// Midpoint between m x 2^e2 and (m + 1) x 2^e2 as exact decimal digits n and exponent k
// (value n x 10^k).
void midpoint_decimal(std::uint64_t m, int e2, std::string& n, long& k) {
    mpz_t z;
    mpz_init(z);
    mpz_set_ui(z, static_cast<unsigned long>(m));
    mpz_mul_2exp(z, z, 1);
    mpz_add_ui(z, z, 1);  // 2m + 1, times 2^(e2 - 1)
    const long k2 = e2 - 1L;
    if (k2 >= 0) {
        mpz_mul_2exp(z, z, static_cast<mp_bitcnt_t>(k2));
        k = 0;
    } else {
        mpz_t p;
        mpz_init(p);
        mpz_ui_pow_ui(p, 5, static_cast<unsigned long>(-k2));
        mpz_mul(z, z, p);
        mpz_clear(p);
        k = k2;
    }
    n = mpz_string(z);
    mpz_clear(z);
}

// Reads the midpoint, and the midpoint plus and minus a tiny amount written `tail` digits
// further, against both the known neighbours and the MPFR reference.
void check_midpoint(std::uint64_t m, int e2, std::size_t tail) {
    const long double low = std::ldexp(static_cast<long double>(m), e2);
    const long double high = std::ldexp(static_cast<long double>(m) + 1.0L, e2);
    const long double even = (m & 1) ? high : low;
    std::string n;
    long k;
    midpoint_decimal(m, e2, n, k);
    auto want = [](long double v) { return reference_reading{std::isinf(v), v}; };
    const std::string tie = n + "e" + std::to_string(k);
    SCOPED_TRACE("m=" + std::to_string(m) + " e2=" + std::to_string(e2) +
                 " digits=" + std::to_string(n.size()));
    EXPECT_TRUE(reads_as(decimal_text(n, k), u'.', want(even)));
    EXPECT_TRUE(reads_as(decimal_text(n, k), u'.', ref_read(tie)));
    // + 10^(k - tail)
    const std::string above = n + std::string(tail - 1, '0') + "1";
    EXPECT_TRUE(reads_as(decimal_text(above, k - static_cast<long>(tail)), u'.', want(high)));
    // - 10^(k - tail)
    std::string below = n;
    std::size_t i = below.size();
    while (below[--i] == '0')
        below[i] = '9';
    --below[i];
    if (below[0] == '0')
        below.erase(0, 1);
    below += std::string(tail, '9');
    EXPECT_TRUE(reads_as(decimal_text(below, k - static_cast<long>(tail)), u'.', want(low)));
    if (n.size() + tail < 3000) {  // MPFR agrees on the neighbours too
        EXPECT_TRUE(reads_as(decimal_text(above, k - static_cast<long>(tail)), u'.',
                             ref_read(above + "e" + std::to_string(k - static_cast<long>(tail)))));
    }
}

TEST(reference_sweep, midpoints_between_neighbours) {
    std::mt19937_64 rng(seed() + 6);
    const std::size_t n = count(300, 20000);
    for (std::size_t i = 0; i < n; ++i) {
        const int x = (i % 3 == 0) ? std::uniform_int_distribution<int>(-16382, 16383)(rng)
                                   : std::uniform_int_distribution<int>(-300, 300)(rng);
        const std::uint64_t m = rng() | (1ULL << 63);
        check_midpoint(m, x - 63, 1 + rng() % 30);
    }
    // Subnormal neighbours.
    for (std::size_t i = 0; i < n / 10; ++i)
        check_midpoint(rng() >> (1 + rng() % 63), -16445, 5);
}

TEST(reference, extreme_midpoints_and_the_digit_bound) {
    // The tie with the most significant digits: just below 2^-16381, in the lowest normal binade.
    std::string n;
    long k;
    midpoint_decimal(~0ULL, -16445, n, k);
    EXPECT_LT(n.size(), text::detail::read_significant_digits);
    EXPECT_EQ(n.size(), 11515u);
    // Ties decided exactly, then ties beyond the digit bound decided by the sticky digit.
    for (std::size_t tail : {1u, 100u, 13000u, 30000u}) {
        check_midpoint(~0ULL, -16445, tail);             // to 2^-16381 (even)
        check_midpoint(0, -16445, tail);                 // between 0 and the least subnormal
        check_midpoint(1, -16445, tail);                 // 1.5 least subnormals
        check_midpoint((1ULL << 63) - 1, -16445, tail);  // largest subnormal and least normal
        check_midpoint(~0ULL, 16384 - 64, tail);         // largest value and overflow
        check_midpoint((1ULL << 63) + 12345, 0, tail);
    }
    // The midpoint written with its digits beyond the bound followed by many zeros.
    const std::u16string zeros(50000, u'0');
    EXPECT_TRUE(reads_as(decimal_text(n + std::string(20000, '0'), k - 20000), u'.',
                         reference_reading{false, std::ldexp(1.0L, -16381)}));
    EXPECT_TRUE(reads_as(u"0." + zeros + u"1E4999", u'.', reference_reading{false, 0.0L}));
}

TEST(reference_sweep, round_trip_of_written_forms) {
    std::mt19937_64 rng(seed() + 7);
    const std::size_t n = count(10000, 500000);
    std::size_t failures = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long double v =
            (i & 1) ? random_normal(rng, -16382, 16383) : random_normal(rng, -20, 64);
        const char16_t sep = (i % 3 == 0) ? u'\u066B' : u'.';
        for (const std::u16string& s :
             {text_test::format_exponent7(v, sep), text_test::format_fixed3(v, sep),
              text_test::format_fixed0(v, sep)}) {
            std::string ascii = u8(s);
            const std::string arabic = "\xD9\xAB";
            if (const auto at = ascii.find(arabic); at != std::string::npos)
                ascii.replace(at, 2, 1, '.');
            const reference_reading want = ref_read(ascii);
            if (!reads_as(s, sep, want) && ++failures <= 20) {
                ADD_FAILURE() << reads_as(s, sep, want).message();
            }
        }
        // The exponent form keeps 7 digits: the value read back is within half a unit of them.
        const long double back = text_test::read_float(text_test::format_exponent7(v, sep), sep);
        if (std::fabs(v) >= 1e-4900L && std::fabs(v) <= 1e4900L) {
            EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5.0000001e-7L) << hex(v);
        }
    }
    EXPECT_EQ(failures, 0u);
}

}  // namespace
