// The exact decimal conversions (exact_decimal.h) against two independent references (their
// header's examples: exact_decimal_test.cpp):
//   MPFR: mpfr_get_str (18 digits, MPFR_RNDN) for the writing; mpfr_strtofr at 64-bit precision
//         in the 80-bit exponent range with mpfr_subnormalize for the reading;
//   the x87 hardware (x86-64 only): glibc's snprintf("%.17Le") and strtold_l on the 80-bit
//         long double, in the "C" locale, rounding to nearest.
// Every value is compared bit for bit. The edge cases are built exactly (GMP writes the decimal
// digits of ties between neighbours); the sweeps take random values over the whole range. The
// tests whose names contain "sweep" take ten times more values when PMM_SLOW_TESTS is set.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exact_decimal.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define PMM_X87_REFERENCE 1
#include <locale.h>  // newlocale, uselocale (POSIX 2008)
#include <stdlib.h>  // strtold_l (GNU)

#include <cstdio>
#endif

namespace {

using arith::xf_parts;
using text::detail::nearest_parts;
using text::detail::round18_exact;
using text::detail::rounded_18;

bool slow_mode() {
    const char* e = std::getenv("PMM_SLOW_TESTS");
    return e != nullptr && *e != '\0' && std::strcmp(e, "0") != 0;
}
std::size_t count(std::size_t quick) {
    return slow_mode() ? 10 * quick : quick;
}
std::uint64_t seed() {
    const char* e = std::getenv("PMM_TEST_SEED");
    return e ? std::strtoull(e, nullptr, 0) : 20261217;
}

std::string show(const std::optional<xf_parts>& p) {
    if (!p)
        return "beyond the range";
    char b[64];
    std::snprintf(b, sizeof b, "{%s%04X %016llX}", p->negative ? "-" : "", p->biased_exponent,
                  static_cast<unsigned long long>(p->significand));
    return b;
}
bool same(const std::optional<xf_parts>& a, const std::optional<xf_parts>& b) {
    if (!a || !b)
        return !a && !b;
    return a->negative == b->negative && a->biased_exponent == b->biased_exponent &&
           a->significand == b->significand;
}
std::string show(const rounded_18& r) {
    return std::to_string(r.digits) + "e" + std::to_string(r.exponent);
}
std::string shorten(const std::string& s) {
    return s.size() <= 80 ? s : s.substr(0, 40) + "...(" + std::to_string(s.size()) + ")";
}

// ---------------------------------------------------------------------------------------------
// MPFR and GMP

struct mpfr_number {
    explicit mpfr_number(mpfr_prec_t precision) { mpfr_init2(v, precision); }
    ~mpfr_number() { mpfr_clear(v); }
    mpfr_number(const mpfr_number&) = delete;
    mpfr_number& operator=(const mpfr_number&) = delete;
    mpfr_t v;
};
struct mpz_number {
    mpz_number() { mpz_init(v); }
    ~mpz_number() { mpz_clear(v); }
    mpz_number(const mpz_number&) = delete;
    mpz_number& operator=(const mpz_number&) = delete;
    mpz_t v;
};

void set_u64(mpz_t z, std::uint64_t v) {
    mpz_set_ui(z, static_cast<unsigned long>(v >> 32));
    mpz_mul_2exp(z, z, 32);
    mpz_add_ui(z, z, static_cast<unsigned long>(v & 0xFFFFFFFFu));
}

std::string mpz_decimal(const mpz_t z) {
    std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
    mpz_get_str(s.data(), 10, z);
    s.resize(std::strlen(s.c_str()));
    return s;
}

rounded_18 mpfr_round18(std::uint64_t m, int x) {
    mpz_number z;
    set_u64(z.v, m);
    mpfr_number v(64);
    mpfr_set_z_2exp(v.v, z.v, x - 63, MPFR_RNDN);  // exact
    char buf[32];
    mpfr_exp_t e10 = 0;
    mpfr_get_str(buf, &e10, 10, 18, v.v, MPFR_RNDN);
    return {std::strtoull(buf, nullptr, 10), static_cast<int>(e10)};
}

// The 80-bit parts of the 64-bit MPFR number r, subnormalized in the 80-bit range.
std::optional<xf_parts> parts_of(const mpfr_t r) {
    if (mpfr_inf_p(r))
        return std::nullopt;
    if (mpfr_zero_p(r))
        return xf_parts{mpfr_signbit(r) != 0, 0, 0};
    mpz_number z;
    const mpfr_exp_t e2 = mpfr_get_z_2exp(z.v, r);  // r = z x 2^e2, |z| in [2^63, 2^64)
    const bool negative = mpz_sgn(z.v) < 0;
    mpz_abs(z.v, z.v);
    const long top = static_cast<long>(e2) + 63;
    if (top < -16382)  // subnormal: the significand counts units of 2^-16445
        mpz_tdiv_q_2exp(z.v, z.v, static_cast<mp_bitcnt_t>(-16445 - static_cast<long>(e2)));
    std::uint64_t sig = 0;
    mpz_export(&sig, nullptr, -1, sizeof sig, 0, 0, z.v);
    const auto biased = static_cast<std::uint16_t>(top < -16382 ? 0 : top + 16383);
    return xf_parts{negative, biased, sig};
}

std::optional<xf_parts> mpfr_nearest(const std::string& digits, std::int64_t point) {
    const std::string s = "0." + digits + "e" + std::to_string(point);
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
    EXPECT_EQ(*end, '\0');
    return parts_of(r.v);
}

// ---------------------------------------------------------------------------------------------
// The x87 hardware through the C library

#ifdef PMM_X87_REFERENCE
locale_t c_locale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

long double from_parts(std::uint64_t significand, std::uint16_t sign_exponent) {
    long double v = 0;
    unsigned char raw[sizeof v] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &sign_exponent, 2);
    std::memcpy(&v, raw, sizeof v);
    return v;
}

rounded_18 hardware_round18(std::uint64_t m, int x) {
    const long double v = from_parts(m, static_cast<std::uint16_t>(x + 16383));
    char buffer[64];
    const locale_t old = uselocale(c_locale());
    std::snprintf(buffer, sizeof buffer, "%.17Le", v);  // "d.ddddddddddddddddde+x"
    uselocale(old);
    std::string s(buffer);
    const std::size_t e = s.find('e');
    s.erase(1, 1);
    return {std::strtoull(s.substr(0, 18).c_str(), nullptr, 10),
            std::atoi(s.c_str() + e) + 1};  // the erased point shifted 'e' one place left
}

std::optional<xf_parts> hardware_nearest(const std::string& digits, std::int64_t point) {
    const std::string s =
        digits + "e" + std::to_string(point - static_cast<std::int64_t>(digits.size()));
    const long double v = strtold_l(s.c_str(), nullptr, c_locale());
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof raw);
    std::uint64_t sig;
    std::uint16_t se;
    std::memcpy(&sig, raw, 8);
    std::memcpy(&se, raw + 8, 2);
    if ((se & 0x7FFF) == 0x7FFF)
        return std::nullopt;
    return xf_parts{(se & 0x8000) != 0, static_cast<std::uint16_t>(se & 0x7FFF), sig};
}
#endif

// ---------------------------------------------------------------------------------------------
// Checkers: one value against every reference; failures counted, the first few shown.

struct checker {
    std::size_t checked = 0;
    std::size_t failures = 0;

    void fail(const std::string& what) {
        if (++failures <= 20)
            ADD_FAILURE() << what;
    }

    void round18(std::uint64_t m, int x, bool with_mpfr = true) {
        ++checked;
        const rounded_18 got = round18_exact(m, x);
        auto where = [&] {
            return "round18_exact(0x" + hex(m) + ", " + std::to_string(x) + ") = " + show(got);
        };
        if (with_mpfr) {
            const rounded_18 want = mpfr_round18(m, x);
            if (got != want)
                fail(where() + ", MPFR " + show(want));
        }
#ifdef PMM_X87_REFERENCE
        const rounded_18 hw = hardware_round18(m, x);
        if (got != hw)
            fail(where() + ", hardware " + show(hw));
#endif
    }

    void nearest(const std::string& digits, std::int64_t point, bool with_mpfr = true) {
        ++checked;
        const std::optional<xf_parts> got = nearest_parts(digits, point);
        auto where = [&] {
            return "nearest_parts(\"" + shorten(digits) + "\", " + std::to_string(point) +
                   ") = " + show(got);
        };
        if (with_mpfr) {
            const std::optional<xf_parts> want = mpfr_nearest(digits, point);
            if (!same(got, want))
                fail(where() + ", MPFR " + show(want));
        }
#ifdef PMM_X87_REFERENCE
        const std::optional<xf_parts> hw = hardware_nearest(digits, point);
        if (!same(got, hw))
            fail(where() + ", hardware " + show(hw));
#endif
    }
    // The exact decimal n x 10^k as digits without leading or trailing zeros and a point.
    void nearest_decimal(std::string n, long k, bool with_mpfr = true) {
        while (n.size() > 1 && n.back() == '0') {
            n.pop_back();
            ++k;
        }
        nearest(n, k + static_cast<long>(n.size()), with_mpfr);
    }

    static std::string hex(std::uint64_t v) {
        char b[24];
        std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(v));
        return b;
    }
};

// (2a + 1) x 2^(e - 1): the midpoint of a x 2^e and (a + 1) x 2^e, as exact decimal digits n and
// exponent k (value n x 10^k).
void midpoint_decimal(std::uint64_t a, int e, std::string& n, long& k) {
    mpz_number z;
    set_u64(z.v, a);
    mpz_mul_2exp(z.v, z.v, 1);
    mpz_add_ui(z.v, z.v, 1);
    const long e2 = e - 1L;
    if (e2 >= 0) {
        mpz_mul_2exp(z.v, z.v, static_cast<mp_bitcnt_t>(e2));
        k = 0;
    } else {
        mpz_number p;
        mpz_ui_pow_ui(p.v, 5, static_cast<unsigned long>(-e2));
        mpz_mul(z.v, z.v, p.v);
        k = e2;
    }
    n = mpz_decimal(z.v);
}

// The same with one unit added or taken `tail` digits after the last one (tail 0: exact).
void check_around_midpoint(checker& c, std::uint64_t a, int e, std::size_t tail,
                           bool with_mpfr = true) {
    std::string n;
    long k;
    midpoint_decimal(a, e, n, k);
    c.nearest_decimal(n, k, with_mpfr);
    if (tail == 0)
        return;
    const long kt = k - static_cast<long>(tail);
    c.nearest_decimal(n + std::string(tail - 1, '0') + "1", kt, with_mpfr);
    std::string below = n;
    std::size_t i = below.size();
    while (below[--i] == '0')
        below[i] = '9';
    --below[i];
    if (below[0] == '0')
        below.erase(0, 1);
    c.nearest_decimal(below + std::string(tail, '9'), kt, with_mpfr);
}

std::string random_digits(std::mt19937_64& rng, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>('0' + rng() % 10);
    if (!s.empty() && s[0] == '0')
        s[0] = static_cast<char>('1' + rng() % 9);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Writing: 18 digits

TEST(exact_decimal, round18_edge_cases) {
    checker c;
    // The ends of the range, each binade's ends, and powers of ten's neighbours everywhere.
    for (const int x : {-16382, -16381, -16000, -1000, -64, -37, -36, -1,   0,     59,   60,
                        61,     62,     63,     64,    65,  66,  67,  1000, 16382, 16383}) {
        for (const std::uint64_t m : {0x8000000000000000ULL, 0x8000000000000001ULL,
                                      0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFEULL}) {
            c.round18(m, x);
        }
    }
    // Exact 18-digit ties D.5 x 10^(E - 18), D of 18 digits, and their neighbours, for every E
    // where 80-bit values hold them (from 20 down; ties need 5^(18 - E) to divide 2D + 1 below).
    std::mt19937_64 rng(seed());
    for (int i = 0; i < 3000; ++i) {
        const int e10 = 20 - i % 29;
        std::uint64_t m;  // the tie is m x 2^b
        int b;
        if (e10 >= 18) {
            const int n = e10 - 18;  // (2D + 1) x 5^n x 2^(n - 1)
            const std::uint64_t f = n == 0 ? 1 : n == 1 ? 5 : 25;
            const std::uint64_t hi = std::min(1999999999999999999ULL, ~0ULL / f);
            m = (200000000000000001ULL + rng() % (hi - 200000000000000001ULL)) | 1;
            m *= f;
            b = n - 1;
        } else {
            const int n = 18 - e10;  // q / 2^(n + 1) with 2D + 1 = q x 5^n
            std::uint64_t f = 1;
            for (int j = 0; j < n; ++j)
                f *= 5;
            const std::uint64_t lo = (200000000000000000ULL + f - 1) / f;
            const std::uint64_t hi = 1999999999999999999ULL / f;
            if (hi <= lo)
                continue;
            m = (lo + rng() % (hi - lo)) | 1;
            b = -(n + 1);
        }
        const int z = __builtin_clzll(m);  // normalise: bit 63 set
        m <<= z;
        const int x = b + 63 - z;
        c.round18(m, x);
        c.round18(m + 1, x);
        if (m - 1 >= (1ULL << 63))
            c.round18(m - 1, x);
    }
    // The carry out of the first digit: the values nearest 0.99999999999999999995 x 10^E.
    for (const long e : {-4931L, -4000L, -10L, 19L, 20L, 25L, 100L, 4000L, 4932L}) {
        const std::optional<xf_parts> p = mpfr_nearest("99999999999999999995", e);
        ASSERT_TRUE(p);
        if (p->biased_exponent == 0)
            continue;
        const int x = p->biased_exponent - 16383;
        for (const std::uint64_t m : {p->significand - 1, p->significand, p->significand + 1})
            c.round18(m, x);
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

// Random significands in random binades of the whole range, against the hardware; a tenth of
// them against MPFR as well.
TEST(exact_decimal_sweep, round18_random_values) {
    std::mt19937_64 rng(seed() + 1);
    checker c;
    const std::size_t n = count(1000000);
    for (std::size_t i = 0; i < n; ++i) {
        const int x = (i % 4 == 0) ? std::uniform_int_distribution<int>(-200, 200)(rng)
                                   : std::uniform_int_distribution<int>(-16382, 16383)(rng);
        c.round18(rng() | (1ULL << 63), x, i % 10 == 0);
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

// ---------------------------------------------------------------------------------------------
// Reading: the nearest 80-bit value

TEST(exact_decimal, nearest_edge_cases) {
    checker c;
    const std::uint64_t top = 1ULL << 63;
    const std::uint64_t all = ~0ULL;
    // Exactly representable values at the ends: the least subnormal, the largest subnormal, the
    // least normal and the largest finite value.
    for (const auto& [a, e] : std::vector<std::pair<std::uint64_t, int>>{
             {1, -16445}, {top - 1, -16445}, {top, -16445}, {all, 16384 - 64}, {top, 0}}) {
        mpz_number z;
        set_u64(z.v, a);
        std::string n;
        long k = 0;
        if (e >= 0) {
            mpz_mul_2exp(z.v, z.v, static_cast<mp_bitcnt_t>(e));
        } else {
            mpz_number p;
            mpz_ui_pow_ui(p.v, 5, static_cast<unsigned long>(-e));
            mpz_mul(z.v, z.v, p.v);
            k = e;
        }
        c.nearest_decimal(mpz_decimal(z.v), k);
    }
    // Ties and their neighbours one unit further down the digits (1, 30 and 200 digits on, and
    // past the 12000 digits the reading keeps, where only the sticky digit tells).
    for (const std::size_t tail :
         {std::size_t{0}, std::size_t{1}, std::size_t{30}, std::size_t{200}, std::size_t{13000}}) {
        SCOPED_TRACE("tail " + std::to_string(tail));
        const bool mpfr = tail < 3000;  // MPFR takes long over the longest strings
        check_around_midpoint(c, 0, -16445, tail, mpfr);        // half the least subnormal -> 0
        check_around_midpoint(c, 1, -16445, tail, mpfr);        // 1.5 least subnormals -> 2
        check_around_midpoint(c, 2, -16445, tail, mpfr);        // 2.5 -> 2
        check_around_midpoint(c, top - 1, -16445, tail, mpfr);  // to the least normal
        check_around_midpoint(c, top, -16445, tail, mpfr);      // least normal and next
        check_around_midpoint(c, all, -16445, tail, mpfr);      // the most digits: 11515
        check_around_midpoint(c, all, 16384 - 64, tail, mpfr);  // largest and overflow
        check_around_midpoint(c, all - 1, 16384 - 64, tail, mpfr);
        check_around_midpoint(c, top, 0, tail, mpfr);        // 2^63 + 0.5
        check_around_midpoint(c, all, 0, tail, mpfr);        // 2^64 - 0.5
        check_around_midpoint(c, top - 1, 0, tail, mpfr);    // 2^63 - 0.5 (64 bits: exact)
        check_around_midpoint(c, all, -64, tail, mpfr);      // 1 - 2^-65
        check_around_midpoint(c, top, -63, tail, mpfr);      // 1 + 2^-64
        check_around_midpoint(c, top + 1, -63, tail, mpfr);  // 1 + 3 x 2^-64
    }
    // Around 10^-4951 (the least subnormal is about 3.6e-4951, half of it 1.8e-4951) and the
    // largest value (about 1.18973149535723176502e4932).
    for (std::int64_t point = -4953; point <= -4946; ++point) {
        for (const char* d : {"1", "18225997659412373012", "18225997659412373013",
                              "36451995318824746", "5467799297823711952", "9999999999999999999999"})
            c.nearest(d, point);
    }
    for (const char* d : {"118973149535723176502", "118973149535723176503", "1189731495357231765",
                          "11897314953572317651", "11897314953572317653", "119", "2", "9"}) {
        c.nearest(d, 4933);
        c.nearest(d, 4932);
    }
    for (const std::int64_t point : {4934, 4935, 4940, 4941, 5000, -4960, -4961, -5000})
        c.nearest("1", point, false);
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
    // Far beyond the range either way.
    EXPECT_FALSE(nearest_parts("1", 1000000));
    EXPECT_EQ(show(nearest_parts("9", -1000000)), show(xf_parts{false, 0, 0}));
}

// Strings longer than the digits the reading keeps are cut to them and a sticky digit.
TEST(exact_decimal, nearest_cuts_long_strings) {
    std::string n;
    long k;
    midpoint_decimal(~0ULL, -16445, n, k);  // 11515 digits
    const std::int64_t point = k + static_cast<long>(n.size());
    const std::optional<xf_parts> tie = nearest_parts(n, point);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->biased_exponent, 2);  // 2^-16381, the even neighbour
    EXPECT_EQ(tie->significand, 1ULL << 63);
    EXPECT_TRUE(same(nearest_parts(n + std::string(30000, '0'), point), tie));
    const std::optional<xf_parts> above = nearest_parts(n + std::string(30000, '0') + "1", point);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->biased_exponent, 2);
    EXPECT_EQ(above->significand, 1ULL << 63);  // 2^-16381 as well
    std::string below = n;
    below.back() = static_cast<char>(below.back() - 1);
    const std::optional<xf_parts> under = nearest_parts(below + std::string(30000, '9'), point);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->biased_exponent, 1);
    EXPECT_EQ(under->significand, ~0ULL);
}

// Random decimals: short ones over the whole exponent range, ones near the midpoints of random
// neighbours (17 to 40 significant digits of the midpoint, so that the reading has to decide
// close to a tie), and a few long ones. Against the hardware, a tenth against MPFR as well.
TEST(exact_decimal_sweep, nearest_random_decimals) {
    std::mt19937_64 rng(seed() + 2);
    checker c;
    const std::size_t n = count(1000000);
    for (std::size_t i = 0; i < n; ++i) {
        const bool mpfr = i % 10 == 0;
        const auto kind = i % 50;
        if (kind < 25) {
            const std::size_t len = 1 + rng() % (rng() % 4 == 0 ? 40 : 20);
            const std::int64_t point = std::uniform_int_distribution<int>(-4960, 4940)(rng);
            c.nearest(random_digits(rng, len), point, mpfr);
        } else if (kind < 49) {
            // The midpoint of m x 2^e and its successor, its digits cut, and one added to the last.
            mpfr_number mid(66);
            const int e = (kind & 1) ? std::uniform_int_distribution<int>(-16445, 16320)(rng)
                                     : std::uniform_int_distribution<int>(-300, 300)(rng);
            mpz_number z;
            set_u64(z.v, rng() | ((kind & 2) ? 0 : (1ULL << 63)));
            mpz_mul_2exp(z.v, z.v, 1);
            mpz_add_ui(z.v, z.v, 1);
            mpfr_set_z_2exp(mid.v, z.v, e - 1, MPFR_RNDN);  // exact: 65 bits
            const std::size_t len = 17 + rng() % 24;
            std::vector<char> buf(len + 2);
            mpfr_exp_t e10 = 0;
            mpfr_get_str(buf.data(), &e10, 10, len, mid.v, MPFR_RNDZ);
            std::string digits(buf.data());
            c.nearest(digits, e10, mpfr);
            digits.back() = digits.back() == '9' ? '9' : static_cast<char>(digits.back() + 1);
            c.nearest(digits + "1", e10, mpfr);
        } else {
            const std::size_t len = 100 + rng() % 3000;
            const std::int64_t point = std::uniform_int_distribution<int>(-4955, 4935)(rng);
            c.nearest(random_digits(rng, len), point, i % 500 == 49);
        }
    }
    EXPECT_EQ(c.failures, 0u) << "of " << c.checked;
}

}  // namespace
