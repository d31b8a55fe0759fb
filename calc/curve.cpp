#include "calc/curve.h"

#include "text/extended.h"

namespace calc {

using text::store;
using text::xf;

double form_h0(double H, double as1) { return store(xf(H) - as1); }

double form_rebar_ratio(double As, double B, double H) {
    return store(((xf(As) * 2) / (xf(B) * H)) * 100);
}

capacities form_capacities(const section& s, double h0) {
    capacities c;
    c.N_b = store(((xf(alpha1) * s.fcu) * s.B * xi_b) * h0);
    c.N0 = store(((xf(alpha1) * s.fcu) * s.B * s.H) + ((xf(2) * s.As) * s.Fy));
    return c;
}

namespace {

double large_eccentricity_moment(const setup& su, double N) {
    const section& s = su.s;
    const xf t1 = ((-xf(N)) * N) / (((xf(2) * alpha1) * s.fcu) * s.B);
    const xf t2 = (xf(N) * s.H) / 2;
    const xf t3 = (xf(s.Fy) * s.As) * (xf(su.h0) - s.as1);
    return store((t1 + t2) + t3);
}

// D of the relative compression depth, formed afresh for each coefficient.
xf xi_denominator(const setup& su) {
    const section& s = su.s;
    return ((((xf(alpha1) * s.fcu) * s.B) * su.h0) * (xf(beta1) - xi_b)) + (xf(s.Fy) * s.As);
}

double small_eccentricity_moment(const setup& su, double N) {
    const section& s = su.s;
    const double xi_slope = store((xf(beta1) - xi_b) / xi_denominator(su));
    const double xi_offset = store(((xf(xi_b) * s.Fy) * s.As) / xi_denominator(su));
    // xi is an intermediate, formed anew wherever it is used and never stored.
    const auto xi = [&] { return (xf(xi_slope) * N) + xi_offset; };
    const double xi_factor = store(xi() - ((xi() * 0.5) * xi()));
    const xf t1 = ((((xf(alpha1) * s.fcu) * s.B) * su.h0) * su.h0) * xi_factor;
    const xf t2 = ((xf(s.H) / 2) - s.as1) * N;
    const xf t3 = (xf(s.Fy) * s.As) * (xf(su.h0) - s.as1);
    return store((t1 - t2) + t3);
}

}  // namespace

std::optional<point> compute_step(const setup& su, std::int32_t i, std::int32_t n) {
    const double N = store((xf(i) / xf(n)) * su.c.N0);
    if (text::greater(N, su.c.N0)) return std::nullopt;
    const double M = text::less_equal(N, su.c.N_b) ? large_eccentricity_moment(su, N)
                                                   : small_eccentricity_moment(su, N);
    return point{N, M};
}

}  // namespace calc
