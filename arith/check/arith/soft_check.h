// The software 80-bit arithmetic against the x87 unit, for the tests, the differential program
// and the fuzz target: one operation on both types from the same fields, and the outcome of each
// (the result's fields, or the class of the failure) compared bit for bit.
#pragma once

#include <cstdint>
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

// What an operation gave: the class of its failure ("" when none), and its result: the fields of
// an 80-bit result, or the bits of a double, an int64 or an ordering in `bits`.
struct outcome {
    std::string failure;
    xf_parts parts{};
    std::uint64_t bits = 0;
    friend bool operator==(const outcome&, const outcome&) = default;
};

inline std::string describe(const xf_parts& p) {
    char s[64];
    std::snprintf(s, sizeof s, "%c%04x:%016llx", p.negative ? '-' : '+', p.biased_exponent,
                  static_cast<unsigned long long>(p.significand));
    return s;
}
inline std::string describe(const outcome& o) {
    if (!o.failure.empty())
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

// Operands that reach the interesting places: any exponent; exponents close to each other
// (cancellation, rounding of sums); the edges of the range (subnormals, overflow); significands
// with long runs of ones or zeros (ties, carries); and the special values.
class operand_source {
  public:
    explicit operand_source(std::uint64_t seed) : rng_(seed) {}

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
    std::mt19937_64 rng_;
};

}  // namespace arith::check
