/*
 * Computes one run in 80-bit arithmetic and records where it first went wrong. The helper behind
 * the formulas writes the fault class straight into the result's fault string and still returns a
 * value, so an expression runs to its end before failed() is tested. Stage and step index are set
 * ahead of the work they cover, so an early return already names the place.
 */
#include "core_reference.h"

#include <cmath>
#include <limits>

namespace fuzz {

namespace {

// A long double of another precision would round the intermediates differently, so such a platform
// is refused at compile time.
static_assert(std::numeric_limits<long double>::digits == 64);

using ld = long double;

// The first fault of a run; every operation after it is irrelevant. (Products and sums of
// finite doubles cannot fault in the 80-bit range, so the order in which the arguments of one
// call are evaluated, which C++ leaves open, never decides which fault comes first.)
class arithmetic {
  public:
    explicit arithmetic(std::string& fault) : fault_(fault) {}

    ld add(ld a, ld b) { return result(a + b); }
    ld sub(ld a, ld b) { return result(a - b); }
    ld mul(ld a, ld b) {
        if ((a == 0 && std::isinf(b)) || (b == 0 && std::isinf(a)))
            note("EInvalidOp");
        return result(a * b);
    }
    ld div(ld a, ld b) {
        // Returning 0 lets the rest of the expression go on; whatever it notes later is dropped,
        // since note() keeps the first class.
        if (b == 0) {
            note(a == 0 || std::isnan(a) ? "EInvalidOp" : "EZeroDivide");
            return 0;
        }
        return result(a / b);
    }
    // A double variable receiving an 80-bit value: beyond DBL_MAX plus half its last unit the
    // rounding leaves the double range.
    double store(ld v) {
        if (std::isnan(v)) {
            note("EInvalidOp");
            return 0;
        }
        // DBL_MAX is 2^1024 - 2^971, so the limit is 2^1024 - 2^970, exact in 64 bits. That tie
        // rounds to even, which is out of range, hence >= and not >.
        const ld limit = static_cast<ld>(std::numeric_limits<double>::max()) + 0x1p970L;
        if (std::fabs(v) >= limit) {
            note("EOverflow");
            return 0;
        }
        return static_cast<double>(v);
    }
    bool greater(double a, double b) {
        if (std::isnan(a) || std::isnan(b))
            note("EInvalidOp");
        return a > b;
    }
    bool failed() const { return !fault_.empty(); }

  private:
    ld result(ld r) {
        if (std::isnan(r))
            note("EInvalidOp");
        if (std::isinf(r))
            note("EOverflow");
        return r;
    }
    void note(const char* kind) {
        if (fault_.empty())
            fault_ = kind;
    }
    std::string& fault_;
};

constexpr ld alpha1 = 1.0L;
constexpr ld beta1 = static_cast<ld>(0.8);  // the doubles nearest 0.8 and 0.55
constexpr ld xi_b = static_cast<ld>(0.55);

}  // namespace

reference_run run_reference(const reference_inputs& in, std::int32_t last_step) {
    reference_run r;
    arithmetic x(r.fault);
    const ld fcu = in.fcu, B = in.B, H = in.H, as1 = in.as1, As = in.As, Fy = in.Fy;

    r.stage = reference_stage::h0;
    r.h0 = x.store(x.sub(H, as1));
    if (x.failed())
        return r;
    const ld h0 = r.h0;

    r.stage = reference_stage::rebar_ratio;
    r.rebar_ratio = x.store(x.mul(x.div(x.mul(As, 2), x.mul(B, H)), 100));
    if (x.failed())
        return r;

    r.stage = reference_stage::capacities;
    r.N_b = x.store(x.mul(x.mul(x.mul(x.mul(alpha1, fcu), B), xi_b), h0));
    if (x.failed())
        return r;
    r.N0 = x.store(x.add(x.mul(x.mul(x.mul(alpha1, fcu), B), H), x.mul(x.mul(2, As), Fy)));
    if (x.failed())
        return r;
    const double N0 = r.N0;
    const double N_b = r.N_b;

    r.stage = reference_stage::step;
    // With n = 0 the loop still enters step 0, where 0 / 0 ends the run as EInvalidOp.
    const std::int32_t last = in.n < last_step ? in.n : last_step;
    for (std::int32_t i = 0; i <= last; ++i) {
        r.fault_step = i;
        reference_step s;
        s.N = x.store(x.mul(x.div(i, in.n), N0));
        if (x.failed())
            return r;
        // Takes a negative N0: with N0 = -1000 and n = 4, step 1 has N = -250, which is greater
        // and skipped, while step 4 has -1000 and is computed.
        s.skipped = x.greater(s.N, N0);
        if (x.failed())
            return r;
        if (!s.skipped) {
            const ld N = s.N;
            // The couple of the two faces' bars, formed last in both formulas.
            const auto t3 = [&] { return x.mul(x.mul(Fy, As), x.sub(h0, as1)); };
            const bool large = !x.greater(s.N, N_b);
            if (x.failed())
                return r;
            if (large) {
                // With fcu 10, B 400, H 500, as1 40, As 1000, Fy 300 and N 800000: t1 = -8e7, t2 =
                // 2e8, t3 = 1.26e8, so M = 2.46e8.
                const ld t1 = x.div(x.mul(-N, N), x.mul(x.mul(x.mul(2, alpha1), fcu), B));
                const ld t2 = x.div(x.mul(N, H), 2);
                s.M = x.store(x.add(x.add(t1, t2), t3()));
            } else {
                const auto D = [&] {
                    return x.add(x.mul(x.mul(x.mul(x.mul(alpha1, fcu), B), h0), x.sub(beta1, xi_b)),
                                 x.mul(Fy, As));
                };
                const ld xi_slope = x.store(x.div(x.sub(beta1, xi_b), D()));
                if (x.failed())
                    return r;
                const ld xi_offset = x.store(x.div(x.mul(x.mul(xi_b, Fy), As), D()));
                if (x.failed())
                    return r;
                // At N = N_b this line passes through xi_b, so both formulas for M meet there
                // apart from rounding. With the inputs above, N_b = 1012000 and D = 760000: (0.25
                // * 1012000 + 165000) / 760000 = 0.55.
                const auto xi = [&] { return x.add(x.mul(xi_slope, N), xi_offset); };
                const ld xi_factor = x.store(x.sub(xi(), x.mul(x.mul(xi(), 0.5L), xi())));
                if (x.failed())
                    return r;
                const ld t1 = x.mul(x.mul(x.mul(x.mul(x.mul(alpha1, fcu), B), h0), h0), xi_factor);
                const ld t2 = x.mul(x.sub(x.div(H, 2), as1), N);
                s.M = x.store(x.add(x.sub(t1, t2), t3()));
            }
            if (x.failed())
                return r;
        }
        r.steps.push_back(s);
    }
    // The loop left its last index here; -1 marks a run without a faulting step.
    r.fault_step = -1;
    r.stage = reference_stage::finished;
    return r;
}

}  // namespace fuzz
