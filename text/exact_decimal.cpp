#include "exact_decimal.h"

#include <array>
#include <cstddef>

namespace text::detail {

namespace {

__extension__ typedef unsigned __int128 uint128;

constexpr std::uint64_t pow10_17 = 100000000000000000ULL;
constexpr std::uint64_t pow10_18 = 1000000000000000000ULL;
constexpr std::uint64_t pow5_27 = 7450580596923828125ULL;  // the largest power of 5 below 2^63

// 10^0 .. 10^19 and 5^0 .. 5^27.
constexpr std::array<std::uint64_t, 20> pow10 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();
constexpr std::array<std::uint64_t, 28> pow5 = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// The 80-bit format.
constexpr int least_exponent = -16382;           // of a normal value
constexpr int least_unit = least_exponent - 63;  // 2^-16445, the least subnormal
constexpr int greatest_biased = 0x7FFE;          // of a finite value
constexpr int bias = 16383;

// ---------------------------------------------------------------------------------------------
// Unsigned big integers of fixed capacity, little-endian 64-bit limbs. The capacity holds the
// largest number either conversion builds: 10^12001 (< 2^39870) shifted by a few dozen bits in
// the reading, m x 2^11405 in the writing. Only [0, size) is ever read; size 0 is zero.

class big {
  public:
    static constexpr std::size_t capacity = 640;

    big() noexcept = default;
    explicit big(std::uint64_t v) noexcept { set(v); }

    void set(std::uint64_t v) noexcept {
        limb_[0] = v;
        size_ = v != 0 ? 1 : 0;
    }
    bool is_zero() const noexcept { return size_ == 0; }

    std::size_t bit_length() const noexcept {
        if (size_ == 0)
            return 0;
        return 64 * size_ - static_cast<std::size_t>(__builtin_clzll(limb_[size_ - 1]));
    }
    bool bit(std::size_t i) const noexcept {
        const std::size_t k = i / 64;
        return k < size_ && ((limb_[k] >> (i % 64)) & 1) != 0;
    }
    // Bits [lo, lo + 64), zeros past the top.
    std::uint64_t bits64(std::size_t lo) const noexcept {
        const std::size_t k = lo / 64;
        const unsigned r = static_cast<unsigned>(lo % 64);
        const std::uint64_t low = k < size_ ? limb_[k] : 0;
        if (r == 0)
            return low;
        const std::uint64_t high = k + 1 < size_ ? limb_[k + 1] : 0;
        return (low >> r) | (high << (64 - r));
    }
    // Whether any bit below position `n` is set.
    bool any_below(std::size_t n) const noexcept {
        const std::size_t k = n / 64;
        for (std::size_t i = 0; i < k && i < size_; ++i) {
            if (limb_[i] != 0)
                return true;
        }
        const unsigned r = static_cast<unsigned>(n % 64);
        return r != 0 && k < size_ && (limb_[k] & ((std::uint64_t{1} << r) - 1)) != 0;
    }

    // *this = *this x f + add.
    // (The loops copy size_ into a local: a limb store could otherwise change it for the
    // compiler, and it would be read again at every step.)
    void mul_add(std::uint64_t f, std::uint64_t add) noexcept {
        std::uint64_t carry = add;
        std::uint64_t* const l = limb_.data();
        const std::size_t n = size_;
        for (std::size_t i = 0; i < n; ++i) {
            const uint128 p = static_cast<uint128>(l[i]) * f + carry;
            l[i] = static_cast<std::uint64_t>(p);
            carry = static_cast<std::uint64_t>(p >> 64);
        }
        if (carry != 0)
            l[size_++] = carry;
        trim();
    }
    void mul_pow5(std::uint64_t e) noexcept {
        for (; e >= 27; e -= 27)
            mul_add(pow5_27, 0);
        if (e > 0)
            mul_add(pow5[std::size_t(e)], 0);
    }
    // *this = 5^e (see pow5_table).
    void set_pow5(std::uint64_t e) noexcept;
    // out = a x b, out neither a nor b.
    friend void multiply(const big& a, const big& b, big& out) noexcept {
        const std::size_t na = a.size_;
        const std::size_t nb = b.size_;
        if (na == 0 || nb == 0) {
            out.size_ = 0;
            return;
        }
        std::uint64_t* const o = out.limb_.data();
        for (std::size_t i = 0; i < na + nb; ++i)
            o[i] = 0;
        for (std::size_t i = 0; i < na; ++i) {
            std::uint64_t carry = 0;
            const std::uint64_t ai = a.limb_[i];
            for (std::size_t j = 0; j < nb; ++j) {
                const uint128 p = static_cast<uint128>(ai) * b.limb_[j] + o[i + j] + carry;
                o[i + j] = static_cast<std::uint64_t>(p);
                carry = static_cast<std::uint64_t>(p >> 64);
            }
            o[i + nb] = carry;
        }
        out.size_ = na + nb;
        out.trim();
    }
    void assign(const std::uint64_t* limbs, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i)
            limb_[i] = limbs[i];
        size_ = n;
    }
    const std::uint64_t* data() const noexcept { return limb_.data(); }
    std::size_t size() const noexcept { return size_; }
    void shift_left(std::size_t n) noexcept {
        if (size_ == 0 || n == 0)
            return;
        const std::size_t k = n / 64;
        const unsigned r = static_cast<unsigned>(n % 64);
        if (r == 0) {
            for (std::size_t i = size_; i-- > 0;)
                limb_[i + k] = limb_[i];
        } else {
            limb_[size_ + k] = limb_[size_ - 1] >> (64 - r);
            for (std::size_t i = size_ - 1; i > 0; --i)
                limb_[i + k] = (limb_[i] << r) | (limb_[i - 1] >> (64 - r));
            limb_[k] = limb_[0] << r;
            ++size_;
        }
        for (std::size_t i = 0; i < k; ++i)
            limb_[i] = 0;
        size_ += k;
        trim();
    }
    // *this = floor(*this / d), d > 0; returns the remainder.
    std::uint64_t divide_small(std::uint64_t d) noexcept {
        uint128 r = 0;
        for (std::size_t i = size_; i-- > 0;) {
            const uint128 cur = (r << 64) | limb_[i];
            limb_[i] = static_cast<std::uint64_t>(cur / d);
            r = cur % d;
        }
        trim();
        return static_cast<std::uint64_t>(r);
    }
    // By less than 64 bits.
    void shift_right_small(unsigned r) noexcept {
        if (r == 0 || size_ == 0)
            return;
        for (std::size_t i = 0; i + 1 < size_; ++i)
            limb_[i] = (limb_[i] >> r) | (limb_[i + 1] << (64 - r));
        limb_[size_ - 1] >>= r;
        trim();
    }
    // *this -= b, for b <= *this.
    void subtract(const big& b) noexcept {
        std::uint64_t borrow = 0;
        const std::size_t n = size_;
        const std::size_t nb = b.size_;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t bi = i < nb ? b.limb_[i] : 0;
            const std::uint64_t d = limb_[i] - bi;
            const std::uint64_t out = d - borrow;
            borrow = (limb_[i] < bi || d < borrow) ? 1 : 0;
            limb_[i] = out;
            if (borrow == 0 && i + 1 >= nb)
                break;
        }
        trim();
    }
    // *this -= b x q, for b x q <= *this.
    void subtract_product(const big& b, std::uint64_t q) noexcept {
        std::uint64_t carry = 0;
        std::uint64_t borrow = 0;
        const std::size_t n = size_;
        const std::size_t nb = b.size_;
        for (std::size_t i = 0; i < n; ++i) {
            const uint128 p = static_cast<uint128>(i < nb ? b.limb_[i] : 0) * q + carry;
            const auto pl = static_cast<std::uint64_t>(p);
            carry = static_cast<std::uint64_t>(p >> 64);
            const std::uint64_t d = limb_[i] - pl;
            const std::uint64_t out = d - borrow;
            borrow = (limb_[i] < pl || d < borrow) ? 1 : 0;
            limb_[i] = out;
        }
        trim();
    }
    friend int compare(const big& a, const big& b) noexcept {
        if (a.size_ != b.size_)
            return a.size_ < b.size_ ? -1 : 1;
        for (std::size_t i = a.size_; i-- > 0;) {
            if (a.limb_[i] != b.limb_[i])
                return a.limb_[i] < b.limb_[i] ? -1 : 1;
        }
        return 0;
    }

  private:
    void trim() noexcept {
        while (size_ > 0 && limb_[size_ - 1] == 0)
            --size_;
    }
    std::array<std::uint64_t, capacity> limb_;
    std::size_t size_ = 0;
};

// 5^(216 i) for i = 0 .. 24, computed once: from them any power of 5 up to 5^5184 (beyond every
// power the writing takes, and the reading's for texts of up to 200 digits) takes at most eight
// passes over its limbs instead of up to 192.
class pow5_table {
  public:
    static constexpr std::uint64_t step = 216;  // 5^216 = (5^27)^8
    static constexpr std::size_t count = 25;

    pow5_table() noexcept {
        big p(1);
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            offset_[i] = at;
            for (std::size_t j = 0; j < p.size(); ++j)
                limbs_[at++] = p.data()[j];
            p.mul_pow5(step);
        }
        offset_[count] = at;
    }
    // 5^(step x i).
    void load(std::size_t i, big& out) const noexcept {
        out.assign(limbs_.data() + offset_[i], offset_[i + 1] - offset_[i]);
    }

  private:
    // 5^(216 x 24) has 12037 bits (189 limbs); all of them together 2375 limbs.
    std::array<std::uint64_t, 2400> limbs_{};
    std::array<std::size_t, count + 1> offset_{};
};

void big::set_pow5(std::uint64_t e) noexcept {
    static const pow5_table table;
    const std::uint64_t i =
        e / pow5_table::step < pow5_table::count ? e / pow5_table::step : pow5_table::count - 1;
    table.load(static_cast<std::size_t>(i), *this);
    mul_pow5(e - i * pow5_table::step);
}

// floor(a / b) for a quotient below 2^64; `a` becomes the remainder. The quotient is first
// bounded from below by the top 128 bits of `a` over the top 64 bits of `b` plus one (at most
// three short of it), then corrected on the exact remainder.
std::uint64_t divide(big& a, const big& b) noexcept {
    const std::size_t lb = b.bit_length();
    const std::size_t low = lb > 64 ? lb - 64 : 0;
    const std::uint64_t b_top = b.bits64(low);  // b = b_top x 2^low + (less than 2^low)
    const uint128 a_top = (static_cast<uint128>(a.bits64(low + 64)) << 64) | a.bits64(low);
    // When b has at most 64 bits, b_top is b and the quotient exact.
    std::uint64_t q = static_cast<std::uint64_t>(
        low == 0 ? a_top / b_top : a_top / (static_cast<uint128>(b_top) + 1));
    a.subtract_product(b, q);
    while (compare(a, b) >= 0) {
        a.subtract(b);
        ++q;
    }
    return q;
}

// floor(x log10(2)) for |x| < 2^20 (checked exact over the 80-bit exponents).
constexpr int floor_log10_pow2(int x) noexcept {
    return static_cast<int>((static_cast<std::int64_t>(x) * 1292913986) >> 32);
}

}  // namespace

rounded_18 round18_exact(std::uint64_t mantissa, int exponent) noexcept {
    if ((mantissa >> 63) == 0 || exponent < least_exponent || exponent > 16383)
        return {};
    // value = m x 2^(x - 63) lies in [2^x, 2^(x+1)): its decimal exponent E (value in
    // [10^(E-1), 10^E)) is e10 = floor(x log10 2) + 1 or one more. value x 10^(18 - e10) has
    // 18 digits before the point, or 19 when E is e10 + 1.
    const int e10 = floor_log10_pow2(exponent) + 1;
    const int s = 18 - e10;           // the power of ten
    const int t = s + exponent - 63;  // and the power of two with it
    big num;
    big den;
    if (s > 0) {
        num.set_pow5(static_cast<std::uint64_t>(s));
        num.mul_add(mantissa, 0);
        den.set(1);
    } else {
        num.set(mantissa);
        den.set_pow5(static_cast<std::uint64_t>(-s));
    }
    if (t > 0)
        num.shift_left(static_cast<std::size_t>(t));
    else
        den.shift_left(static_cast<std::size_t>(-t));
    std::uint64_t digits = divide(num, den);  // num is now the remainder
    if (digits < pow10_18) {
        num.shift_left(1);  // against half the divisor
        const int c = compare(num, den);
        if (c > 0 || (c == 0 && (digits & 1) != 0))
            ++digits;
        if (digits == pow10_18)
            return {pow10_17, e10 + 1};
        return {digits, e10};
    }
    // 19 digits: the last one and the remainder decide.
    const std::uint64_t last = digits % 10;
    digits /= 10;
    if (last > 5 || (last == 5 && (!num.is_zero() || (digits & 1) != 0)))
        ++digits;
    if (digits == pow10_18)
        return {pow10_17, e10 + 2};
    return {digits, e10 + 1};
}

std::optional<arith::xf_parts> nearest_parts(std::string_view digits, std::int64_t point) noexcept {
    constexpr arith::xf_parts zero{false, 0, 0};
    // Past the bound, one sticky digit stands for the rest (see read_significant_digits).
    bool sticky_tail = false;
    if (digits.size() > read_significant_digits + 1) {
        for (std::size_t i = read_significant_digits; i < digits.size() && !sticky_tail; ++i)
            sticky_tail = digits[i] != '0';
        digits = digits.substr(0, read_significant_digits);
    }
    if (digits.empty())
        return zero;
    // 0.1 x 10^4941 is beyond the largest value (about 1.19e4932); 10^-4960 far below half the
    // least subnormal (about 1.8e-4951).
    if (point > 4940)
        return std::nullopt;
    if (point < -4960)
        return zero;

    // value = d x 10^k with d the integer of the digits.
    big d;
    d.set(0);
    std::size_t i = 0;
    while (i < digits.size()) {
        const std::size_t n = digits.size() - i < 19 ? digits.size() - i : 19;
        std::uint64_t chunk = 0;
        for (std::size_t j = 0; j < n; ++j)
            chunk = chunk * 10 + static_cast<std::uint64_t>(digits[i + j] - '0');
        d.mul_add(pow10[n], chunk);
        i += n;
    }
    if (sticky_tail)
        d.mul_add(10, 1);
    if (d.is_zero())
        return zero;
    const std::int64_t k = point - static_cast<std::int64_t>(digits.size()) - (sticky_tail ? 1 : 0);

    // The value is q x 2^u rounded up by one unit when `up`: 2^u is its unit in the last place
    // (the least subnormal's at least).
    std::uint64_t q = 0;
    bool up = false;
    int u = 0;
    if (k >= 0) {
        // An integer: d x 5^k x 2^k, cut to 64 bits.
        if (k > 0) {
            big p;
            p.set_pow5(static_cast<std::uint64_t>(k));
            big product;
            multiply(d, p, product);
            d.assign(product.data(), product.size());
        }
        const auto length = static_cast<int>(d.bit_length());
        u = static_cast<int>(k) + (length > 64 ? length - 64 : 0);
        if (length <= 64) {
            q = d.bits64(0);
            // Normal, and no greater than 2^64 x 2^4940: the shift leaves it in 64 bits.
            const int shift = 64 - length;
            q <<= shift;
            u -= shift;
        } else {
            const auto cut = static_cast<std::size_t>(length - 64);
            q = d.bits64(cut);
            up = d.bit(cut - 1) && (d.any_below(cut - 1) || (q & 1) != 0);
        }
    } else {
        // d / 5^f x 2^-f: the quotient of d x 2^j by 5^f with 64 bits, and its remainder.
        const auto f = static_cast<std::uint64_t>(-k);
        big divisor;
        divisor.set_pow5(f);
        const std::int64_t j = 63 + static_cast<std::int64_t>(divisor.bit_length()) -
                               static_cast<std::int64_t>(d.bit_length());
        if (j >= 0)
            d.shift_left(static_cast<std::size_t>(j));
        else
            divisor.shift_left(static_cast<std::size_t>(-j));
        std::uint64_t w = divide(d, divisor);  // in [2^62, 2^64); d is the remainder
        auto s = static_cast<int>(k - j);      // value = (w + d / divisor) x 2^s
        if ((w >> 63) == 0) {                  // one bit more
            d.shift_left(1);
            w <<= 1;
            if (compare(d, divisor) >= 0) {
                d.subtract(divisor);
                w |= 1;
            }
            --s;
        }
        // w has 64 bits: a normal result keeps them all (unit 2^s), a subnormal one fewer.
        u = s > least_unit ? s : least_unit;
        const int cut = u - s;
        if (cut == 0) {
            q = w;
            d.shift_left(1);  // the remainder against half the divisor
            const int c = compare(d, divisor);
            up = c > 0 || (c == 0 && (q & 1) != 0);
        } else {
            q = cut < 64 ? w >> cut : 0;
            const bool half = cut <= 64 && ((w >> (cut - 1)) & 1) != 0;
            const std::uint64_t below = cut <= 64 ? w & ((std::uint64_t{1} << (cut - 1)) - 1) : w;
            up = half && (below != 0 || !d.is_zero() || (q & 1) != 0);
        }
    }
    if (up && ++q == 0) {  // 2^64: one binade up
        q = std::uint64_t{1} << 63;
        ++u;
    }
    if (q == 0)
        return zero;
    if ((q >> 63) == 0)
        return arith::xf_parts{false, 0, q};  // subnormal
    const int biased = u + 63 + bias;
    if (biased > greatest_biased)
        return std::nullopt;
    return arith::xf_parts{false, static_cast<std::uint16_t>(biased), q};
}

decimal_digits all_digits(std::uint64_t mantissa, int exponent) {
    decimal_digits out;
    if (mantissa == 0 || exponent < -1100 || exponent > 1100)
        return out;
    // m x 2^x = m x 5^-x x 10^x for a negative x.
    big n(mantissa);
    if (exponent >= 0) {
        n.shift_left(static_cast<std::size_t>(exponent));
    } else {
        n.mul_pow5(static_cast<std::uint64_t>(-exponent));
        out.last = exponent;
    }
    // The digits from the last, eighteen at a time.
    std::string reversed;
    while (!n.is_zero()) {
        std::uint64_t chunk = n.divide_small(pow10_18);
        for (int i = 0; i < 18 && (chunk != 0 || !n.is_zero()); ++i) {
            reversed += static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    std::size_t zeros = 0;
    while (zeros < reversed.size() && reversed[zeros] == '0')
        ++zeros;
    out.last += static_cast<int>(zeros);
    out.digits.assign(reversed.rbegin(), reversed.rend() - static_cast<std::ptrdiff_t>(zeros));
    return out;
}

}  // namespace text::detail
