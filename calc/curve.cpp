/*
 * Forms the section's constants and the moment capacity for a given axial force. A stepper spreads
 * the forces evenly from 0 to N0, and moment_capacity picks one of two formulas by comparing the
 * force with N_b. Arithmetic runs in xf and is rounded to double where store is called, so moving
 * a store or regrouping a product can change the last digits.
 */
#include "calc/curve.h"

#include "arith/extended.h"

namespace calc {
inline namespace PMM_ARITH_TAG {

using arith::store;
using arith::xf;

double form_h0(double H, double as1) {
    return store(xf(H) - as1);
}

double form_rebar_ratio(double As, double B, double H) {
    return store(((xf(As) * 2) / (xf(B) * H)) * 100);
}

// For the default section N_b = 14.3 * 500 * 0.55 * 565 = 2221862.5 and N0 = 4290000 + 3014400 =
// 7304400.
capacities form_capacities(const section& s, double h0) {
    capacities c;
    c.N_b = store(((xf(alpha1) * s.fcu) * s.B * xi_b) * h0);
    c.N0 = store(((xf(alpha1) * s.fcu) * s.B * s.H) + ((xf(2) * s.As) * s.Fy));
    return c;
}

setup form_setup(const section& s) {
    const double h0 = form_h0(s.H, s.as1);
    return {s, h0, form_capacities(s, h0)};
}

moment_capacity::moment_capacity(const setup& su)
    : su_(su),
      large_divisor_(((xf(2) * alpha1) * su.s.fcu) * su.s.B),
      bars_couple_((xf(su.s.Fy) * su.s.As) * (xf(su.h0) - su.s.as1)),
      block_h0_h0_((((xf(alpha1) * su.s.fcu) * su.s.B) * su.h0) * su.h0),
      lever_(((xf(su.s.H) / 2) - su.s.as1)) {}

// With 30 steps on the default section, steps 0 to 9 take the first branch and 10 to 30 the
// second.
double moment_capacity::at(double N) {
    return arith::less_equal(N, su_.c.N_b) ? large_eccentricity_moment(N)
                                           : small_eccentricity_moment(N);
}

double moment_capacity::large_eccentricity_moment(double N) const {
    const xf t1 = ((-xf(N)) * N) / large_divisor_;
    const xf t2 = (xf(N) * su_.s.H) / 2;
    return store((t1 + t2) + bars_couple_);
}

void moment_capacity::form_xi_coefficients() {
    const section& s = su_.s;
    // D, formed afresh for each coefficient.
    const auto d = [&] {
        return ((((xf(alpha1) * s.fcu) * s.B) * su_.h0) * (xf(beta1) - xi_b)) + (xf(s.Fy) * s.As);
    };
    xi_slope_ = store((xf(beta1) - xi_b) / d());
    xi_offset_ = store(((xf(xi_b) * s.Fy) * s.As) / d());
    // Set last, so that a failure above leaves the coefficients unformed and the next call tries
    // again.
    xi_formed_ = true;
}

double moment_capacity::xi_slope() {
    if (!xi_formed_)
        form_xi_coefficients();
    return xi_slope_;
}

double moment_capacity::xi_offset() {
    if (!xi_formed_)
        form_xi_coefficients();
    return xi_offset_;
}

double moment_capacity::small_eccentricity_moment(double N) {
    if (!xi_formed_)
        form_xi_coefficients();
    // xi is an intermediate, never stored; every use of it forms the same 80-bit value.
    const xf xi = (xf(xi_slope_) * N) + xi_offset_;
    // Unlike xi, this factor is rounded to double before it is used.
    const double xi_factor = store(xi - ((xi * 0.5) * xi));
    const xf t1 = xf(block_h0_h0_) * xi_factor;
    const xf t2 = xf(lever_) * N;
    return store((t1 - t2) + bars_couple_);
}

stepper::stepper(const setup& su, std::int32_t n) : capacity_(su), n_(n) {}

std::optional<point> stepper::step(std::int32_t i) {
    const double N0 = capacity_.section_setup().c.N0;
    const double N = store((xf(i) / xf(n_)) * N0);
    // For a negative N0 the earlier steps lie above it and are dropped: N0 = -300 with n = 3 gives
    // -100 at step 1.
    if (arith::greater(N, N0))
        return std::nullopt;
    return point{N, capacity_.at(N)};
}

std::optional<point> compute_step(const setup& su, std::int32_t i, std::int32_t n) {
    return stepper(su, n).step(i);
}

}  // namespace PMM_ARITH_TAG
}  // namespace calc
