/*
 * Computes the expected results of a curve run, one branch's moment or one load check, for
 * comparison with the core. Input doubles are copied into a model of 64-bit values whose operators
 * round at each step, and named quantities pass through store() before they are used again. A
 * failure travels as a thrown fault, which run_oracle and check_load_oracle turn into a recorded
 * class and oracle_moment lets escape. Those two also clear the shared flag left_range first and
 * copy it out last, so calls must not overlap between threads.
 */
#include "mpfr_oracle.h"

#include <mpfr.h>

#include <cmath>
#include <limits>

namespace calc_test {
namespace {

constexpr mpfr_prec_t extended_bits = 64;
// Normal 80-bit numbers are [2^-16382, 2^16384); MPFR writes x = m * 2^e with m in [0.5, 1).
constexpr mpfr_exp_t extended_min_exp = -16381;
// Both bounds are inclusive: 2^-16382 is 0.5 * 2^-16381, and the values just below 2^16384 have m
// just under 1 with e = 16384.
constexpr mpfr_exp_t extended_max_exp = 16384;

bool left_range = false;  // set by any operation whose result leaves the normal 80-bit range

struct fault {
    const char* class_name;
    const char16_t* message;
};
const fault zero_divide{"EZeroDivide", u"Floating point division by zero"};
const fault invalid_op{"EInvalidOp", u"Invalid floating point operation"};
const fault overflow{"EOverflow", u"Floating point overflow"};

// One value at a 64-bit significand.
class num {
  public:
    num() { mpfr_init2(v_, extended_bits); }
    num(double d) {  // NOLINT: implicit, so formulas read naturally; exact
        mpfr_init2(v_, extended_bits);
        mpfr_set_d(v_, d, MPFR_RNDN);
    }
    num(const num& o) {
        mpfr_init2(v_, extended_bits);
        mpfr_set(v_, o.v_, MPFR_RNDN);
    }
    num& operator=(const num& o) {
        mpfr_set(v_, o.v_, MPFR_RNDN);
        return *this;
    }
    ~num() { mpfr_clear(v_); }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }

  private:
    mpfr_t v_;
};

// The value passes through unchanged; only the flag records the departure. Zeros, infinities and
// NaN have no exponent to test, hence the regular check first.
num checked(num r) {
    if (mpfr_regular_p(r.get())) {
        const mpfr_exp_t e = mpfr_get_exp(r.get());
        if (e < extended_min_exp || e > extended_max_exp)
            left_range = true;
    }
    return r;
}

num operator+(const num& a, const num& b) {
    num r;
    mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN);
    return checked(r);
}
num operator-(const num& a, const num& b) {
    num r;
    mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN);
    return checked(r);
}
num operator*(const num& a, const num& b) {
    num r;
    mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
    return checked(r);
}
// MPFR would return an infinity or NaN here, so zero divisors are caught beforehand: 0/0 is
// invalid_op, 5/0 is zero_divide.
num operator/(const num& a, const num& b) {
    if (mpfr_zero_p(b.get()))
        throw mpfr_zero_p(a.get()) ? invalid_op : zero_divide;
    num r;
    mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN);
    return checked(r);
}
num operator-(const num& a) {
    num r;
    mpfr_neg(r.get(), a.get(), MPFR_RNDN);
    return r;
}

// The second rounding: to a double, as a store does; beyond the double range is overflow.
double store(const num& x) {
    const double d = mpfr_get_d(x.get(), MPFR_RNDN);
    if (std::isinf(d))
        throw overflow;
    return d;
}

num from_int(long i) {
    num r;
    mpfr_set_si(r.get(), i, MPFR_RNDN);
    return r;
}

// The doubles nearest the decimal constants, read by MPFR rather than by the compiler.
double nearest_double(const char* decimal) {
    mpfr_t t;
    // At a double's own precision the decimal is rounded once and mpfr_get_d is then exact;
    // parsing at 64 bits would round twice.
    mpfr_init2(t, std::numeric_limits<double>::digits);
    mpfr_set_str(t, decimal, 10, MPFR_RNDN);
    const double d = mpfr_get_d(t, MPFR_RNDN);
    mpfr_clear(t);
    return d;
}

struct constants {
    num alpha1 = 1.0;
    num beta1 = nearest_double("0.8");
    num xi_b = nearest_double("0.55");
};
const constants& k() {
    static const constants c;
    return c;
}

// make_model leaves h0, N_b and N0 as NaN, so h0 must be set before large(), small() or d() is
// called.
struct model {
    num fcu, B, H, as1, As, Fy, h0, N_b, N0;

    num t3() const { return (Fy * As) * (h0 - as1); }

    // The brackets fix the order of the roundings; regrouping the terms can change the last bit.
    // Only the final sum is stored.
    double large(const num& N) const {
        const num t1 = ((-N) * N) / (((num(2.0) * k().alpha1) * fcu) * B);
        const num t2 = (N * H) / num(2.0);
        return store((t1 + t2) + t3());
    }

    num d() const { return ((((k().alpha1 * fcu) * B) * h0) * (k().beta1 - k().xi_b)) + (Fy * As); }

    double small(const num& N, double* xi_out) const {
        // Slope and offset are rounded to doubles before use, while xi stays at 64 bits. In exact
        // arithmetic N = N_b gives xi = xi_b = 0.55, and then xi_factor = 0.55 - 0.5 * 0.55 * 0.55
        // = 0.39875. If d() is zero the division throws.
        const num xi_slope = store((k().beta1 - k().xi_b) / d());
        const num xi_offset = store(((k().xi_b * Fy) * As) / d());
        const num xi = (xi_slope * N) + xi_offset;
        if (xi_out)
            *xi_out = mpfr_get_d(xi.get(), MPFR_RNDN);
        const num xi_factor = store(xi - ((xi * num(0.5)) * xi));
        const num t1 = ((((k().alpha1 * fcu) * B) * h0) * h0) * xi_factor;
        const num t2 = ((H / num(2.0)) - as1) * N;
        return store((t1 - t2) + t3());
    }
};

model make_model(const calc::section& s) {
    model m;
    m.fcu = s.fcu;
    m.B = s.B;
    m.H = s.H;
    m.as1 = s.as1;
    m.As = s.As;
    m.Fy = s.Fy;
    return m;
}

}  // namespace

oracle_run run_oracle(const calc::section& s, std::int32_t n) {
    left_range = false;
    oracle_run out;
    curve_run& r = out.run;
    stage where = stage::h0;
    std::int32_t i = -1;
    model m = make_model(s);
    try {
        r.h0 = store(m.H - m.as1);
        // Later formulas must see the rounded h0, not the 64-bit difference.
        m.h0 = *r.h0;
        where = stage::rebar_ratio;
        r.rebar_ratio = store(((m.As * num(2.0)) / (m.B * m.H)) * num(100.0));
        where = stage::capacities;
        calc::capacities c;
        c.N_b = store((((k().alpha1 * m.fcu) * m.B) * k().xi_b) * m.h0);
        c.N0 = store((((k().alpha1 * m.fcu) * m.B) * m.H) + ((num(2.0) * m.As) * m.Fy));
        // Published only once both are formed, so a fault in N0 leaves the run without capacities.
        r.capacities = c;
        m.N_b = c.N_b;
        m.N0 = c.N0;
        where = stage::step;
        // A negative n runs no step; n = 0 divides 0 by 0 and fails at step 0. With n = 4, step 1
        // takes a quarter of N0.
        for (i = 0; n >= 0 && i <= n; ++i) {
            const double N = store((from_int(i) / from_int(n)) * m.N0);
            double xi = std::numeric_limits<double>::quiet_NaN();
            if (N > c.N0) {
                // An empty entry keeps indices aligned with steps. With N0 = -100 and n = 4 the
                // forces are 0, -25, -50, -75 and -100, so the first four are skipped.
                r.steps.push_back(std::nullopt);
            } else if (N <= c.N_b) {
                r.steps.push_back(calc::point{N, m.large(N)});
            } else {
                const double M = m.small(N, &xi);
                r.steps.push_back(calc::point{N, M});
            }
            out.xi.push_back(xi);
        }
    } catch (const fault& f) {
        // Results stored before the fault stay in the run; the index is -1 unless a step failed.
        r.failed = failure{f.class_name, f.message, where, where == stage::step ? i : -1};
    }
    out.left_extended_range = left_range;
    return out;
}

double oracle_moment(const calc::setup& su, double N, branch b) {
    model m = make_model(su.s);
    m.h0 = su.h0;
    m.N_b = su.c.N_b;
    m.N0 = su.c.N0;
    return b == branch::large ? m.large(N) : m.small(N, nullptr);
}

oracle_load check_load_oracle(const calc::setup& su, double N_kN, double M_kNm) {
    left_range = false;
    oracle_load out;
    model m = make_model(su.s);
    m.h0 = su.h0;
    m.N_b = su.c.N_b;
    m.N0 = su.c.N0;
    try {
        out.N = store(num(N_kN) * num(1000.0));
        out.M = store(num(std::fabs(M_kNm)) * num(1000000.0));
        out.in_range = out.N >= 0 && out.N <= su.c.N0;
        if (out.in_range) {
            out.M_u = out.N <= su.c.N_b ? m.large(out.N) : m.small(out.N, nullptr);
            // A zero or negative M_u leaves utilisation at 0.
            if (out.M_u > 0)
                out.utilisation = store(num(out.M) / num(out.M_u));
        }
    } catch (const fault& f) {
        out.failure_class = f.class_name;
    }
    out.left_extended_range = left_range;
    return out;
}

}  // namespace calc_test
