// The software 80-bit arithmetic against the x87 unit, for the tests, the differential program
// and the fuzz target: one operation on both types from the same fields, and the outcome of each
// (the result's fields, or the class of the failure) compared bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "arith/extended.h"

#if !defined(PMM_HARDWARE_EXTENDED)
#error "comparing with the x87 unit needs x86-64"
#endif

namespace arith::check {

enum class operation : std::uint8_t {
    add,
    sub,
    mul,
    div,
    neg,
    store,
    round,
    scale,
    compare,
    unchecked_div
};
inline constexpr int operation_count = 10;
inline const char* name(operation op) noexcept {
    constexpr const char* names[] = {"add",   "sub",   "mul",   "div",     "neg",
                                     "store", "round", "scale", "compare", "unchecked_div"};
    return names[static_cast<int>(op)];
}

// What an operation gave: the class of its failure ("" when none; the failure's class_name(), a
// literal, so that no string is made a pair), and its result: the fields of an 80-bit result, or
// the bits of a double, an int64 or an ordering in `bits`.
struct outcome {
    const char* failure = "";
    xf_parts parts{};
    std::uint64_t bits = 0;
    friend bool operator==(const outcome& a, const outcome& b) noexcept {
        return std::strcmp(a.failure, b.failure) == 0 && a.parts == b.parts && a.bits == b.bits;
    }
};

inline std::string describe(const xf_parts& p) {
    char s[64];
    std::snprintf(s, sizeof s, "%c%04x:%016llx", p.negative ? '-' : '+', p.biased_exponent,
                  static_cast<unsigned long long>(p.significand));
    return s;
}
inline std::string describe(const outcome& o) {
    if (*o.failure)
        return o.failure;
    char s[32];
    std::snprintf(s, sizeof s, " bits %016llx", static_cast<unsigned long long>(o.bits));
    return describe(o.parts) + s;
}

template <class T>
outcome run(operation op, const T& a, const T& b, int power) {
    outcome o;
    try {
        switch (op) {
            case operation::add:
                o.parts = parts(a + b);
                break;
            case operation::sub:
                o.parts = parts(a - b);
                break;
            case operation::mul:
                o.parts = parts(a * b);
                break;
            case operation::div:
                o.parts = parts(a / b);
                break;
            case operation::neg:
                o.parts = parts(-a);
                break;
            case operation::store: {
                const double d = store(a);
                std::memcpy(&o.bits, &d, sizeof d);
                break;
            }
            case operation::round:
                o.bits = static_cast<std::uint64_t>(round_to_int64(a));
                break;
            case operation::scale:
                o.parts = parts(scaled(a, power));
                break;
            case operation::unchecked_div:
                o.parts = parts(unchecked_divide(a, b));
                break;
            case operation::compare: {
                const auto c = a <=> b;
                o.bits = c == 0 ? 0 : c < 0 ? 1 : c > 0 ? 2 : 3;
                o.bits |= (a == b ? 4u : 0u);
                break;
            }
        }
    } catch (const Exception& e) {
        o.failure = e.class_name();
    }
    return o;
}

// The processor's view of the fields: the software type's canonical form of them (an encoding
// the processor refuses as an operand is NaN there too), so that both start from one value.
inline hard_xf hard_of(const soft_xf& s) noexcept {
    return hard_from_parts(parts(s));
}

struct mismatch {
    bool found = false;
    outcome soft, hard;
};

inline mismatch compare(operation op, const xf_parts& a, const xf_parts& b, int power) {
    const soft_xf sa = soft_from_parts(a), sb = soft_from_parts(b);
    mismatch m;
    m.soft = run(op, sa, sb, power);
    m.hard = run(op, hard_of(sa), hard_of(sb), power);
    m.found = !(m.soft == m.hard);
    return m;
}

// Conversions into the format: from a double, an int64, a uint64 (given as bits).
enum class conversion : std::uint8_t { from_double, from_int64, from_uint64 };
inline bool same_conversion(conversion c, std::uint64_t bits) {
    switch (c) {
        case conversion::from_double: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return parts(soft_xf(d)) == parts(hard_xf(d));
        }
        case conversion::from_int64: {
            const auto v = static_cast<std::int64_t>(bits);
            return parts(soft_xf(v)) == parts(hard_xf(v));
        }
        case conversion::from_uint64:
            return parts(soft_xf(bits)) == parts(hard_xf(bits));
    }
    return false;
}

// The fuzz target's reading of arbitrary bytes (fuzz/arith_fuzz.cpp): one byte choosing the
// operation (the operations above, then the conversions from a double, an int64 and a uint64),
// then two 10-byte 80-bit patterns (the significand's 8 bytes, then sign and exponent field,
// little-endian) and a 2-byte power of two for scaling; a conversion takes the first 8 bytes.
// Missing bytes are zero. Returns "" when both types agree, else what differs.
inline std::string difference_on_bytes(const std::uint8_t* data, std::size_t size) {
    std::uint8_t b[23] = {};
    std::memcpy(b, data, size < sizeof b ? size : sizeof b);
    const int choice = b[0] % (operation_count + 3);
    if (choice >= operation_count) {
        std::uint64_t bits;
        std::memcpy(&bits, b + 1, 8);
        const auto c = static_cast<conversion>(choice - operation_count);
        if (same_conversion(c, bits))
            return "";
        char s[64];
        std::snprintf(s, sizeof s, "conversion %d of %016llx", static_cast<int>(c),
                      static_cast<unsigned long long>(bits));
        return s;
    }
    const auto parts_at = [&](const std::uint8_t* p) {
        xf_parts r;
        std::memcpy(&r.significand, p, 8);
        const auto se = static_cast<std::uint16_t>(p[8] | (p[9] << 8));
        r.negative = (se & 0x8000) != 0;
        r.biased_exponent = static_cast<std::uint16_t>(se & 0x7FFF);
        return r;
    };
    const auto op = static_cast<operation>(choice);
    const xf_parts x = parts_at(b + 1), y = parts_at(b + 11);
    const auto power = static_cast<std::int16_t>(b[21] | (b[22] << 8));
    const mismatch m = compare(op, x, y, power);
    if (!m.found)
        return "";
    return std::string(name(op)) + " " + describe(x) + " " + describe(y) + " power " +
           std::to_string(power) + ": soft " + describe(m.soft) + ", hard " + describe(m.hard);
}

// xoshiro256** (seeded through splitmix64): random 64-bit words at a few cycles each, a fifth of
// what std::mt19937_64 costs, for the differential program's long runs.
class fast_bits {
  public:
    using result_type = std::uint64_t;
    explicit fast_bits(std::uint64_t seed) noexcept {
        for (std::uint64_t& word : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    static constexpr result_type min() noexcept { return 0; }
    static constexpr result_type max() noexcept { return ~result_type{0}; }
    result_type operator()() noexcept {
        const std::uint64_t result = std::rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = std::rotl(s_[3], 45);
        return result;
    }

  private:
    std::uint64_t s_[4];
};

// Operands that reach the interesting places: any exponent; exponents close to each other
// (cancellation, rounding of sums); the edges of the range (subnormals, overflow); significands
// with long runs of ones or zeros (ties, carries); and the special values. The tests draw from
// std::mt19937_64 (operand_source), the differential program from fast_bits.
template <class Engine>
class basic_operand_source {
  public:
    explicit basic_operand_source(std::uint64_t seed) : rng_(seed) {}

    std::uint64_t bits() { return rng_(); }

    std::uint64_t significand() {
        switch (rng_() % 6) {
            case 0:
                return rng_() | (std::uint64_t{1} << 63);
            case 1: {  // a run of ones, then a random tail or zeros
                const unsigned ones = static_cast<unsigned>(rng_() % 64);
                const std::uint64_t run = ones == 0 ? 0 : ~std::uint64_t{0} << (64 - ones);
                return run | (std::uint64_t{1} << 63) | ((rng_() % 2) ? (rng_() >> ones) : 0);
            }
            case 2: {  // few bits set: ties and exact results
                std::uint64_t m = std::uint64_t{1} << 63;
                for (unsigned k = static_cast<unsigned>(rng_() % 4); k > 0; --k)
                    m |= std::uint64_t{1} << (rng_() % 64);
                return m;
            }
            case 3:
                return ~std::uint64_t{0} << (rng_() % 64);
            case 4:
                return (std::uint64_t{1} << 63) | (rng_() % 8);
            default:
                return (rng_() | (std::uint64_t{1} << 63)) &
                       ~((std::uint64_t{1} << (rng_() % 64)) - 1);
        }
    }

    int field_near(int centre) {
        const int f = centre + static_cast<int>(rng_() % 141) - 70;
        return f < 1 ? 1 : (f > 32766 ? 32766 : f);
    }

    xf_parts operand(int centre) {
        xf_parts p;
        p.negative = (rng_() & 1) != 0;
        const unsigned kind = static_cast<unsigned>(rng_() % 32);
        if (kind == 0) {  // zero, subnormal, infinity, NaN
            switch (rng_() % 4) {
                case 0:
                    p.significand = 0;
                    break;
                case 1:
                    p.significand = significand() >> (1 + rng_() % 63);
                    break;
                case 2:
                    p.biased_exponent = 32767, p.significand = std::uint64_t{1} << 63;
                    break;
                default:
                    p.biased_exponent = 32767,
                    p.significand = (std::uint64_t{3} << 62) | (rng_() >> 2);
            }
            return p;
        }
        p.significand = significand();
        if (kind < 8)
            p.biased_exponent = static_cast<std::uint16_t>(1 + rng_() % 32766);
        else if (kind < 12)
            p.biased_exponent =
                static_cast<std::uint16_t>(field_near(1 + static_cast<int>(rng_() % 80)));
        else if (kind < 14)
            p.biased_exponent =
                static_cast<std::uint16_t>(field_near(32766 - static_cast<int>(rng_() % 80)));
        else
            p.biased_exponent = static_cast<std::uint16_t>(field_near(centre));
        return p;
    }

    // A pair: the second operand's exponent near the first's, or where a product or quotient of
    // the two lands near an edge of the range.
    void pair(operation op, xf_parts& a, xf_parts& b) {
        const int centre = 16383 + static_cast<int>(rng_() % 201) - 100;
        a = operand(centre);
        const int fa = a.biased_exponent;
        int target = fa;
        const bool quotient = op == operation::div || op == operation::unchecked_div;
        const int deep = static_cast<int>(rng_() % 64);  // how far into the subnormals
        switch (rng_() % 4) {
            case 0:
                target = fa;
                break;
            case 1:  // the result near the overflow limit
                target = quotient ? fa + 16383 - 32766 : 32766 + 16383 - fa;
                break;
            case 2:  // the result near or among the subnormals
                target = quotient ? fa + 16383 - 1 + deep : 1 + 16383 - fa - deep;
                break;
            default:
                target = static_cast<int>(1 + rng_() % 32766);
        }
        b = operand(target < 1 ? 1 : (target > 32766 ? 32766 : target));
    }

    int power() {
        const int p = static_cast<int>(rng_() % 70000) - 35000;
        return rng_() % 2 ? p : p / 500;
    }

  private:
    Engine rng_;
};
using operand_source = basic_operand_source<std::mt19937_64>;

}  // namespace arith::check
