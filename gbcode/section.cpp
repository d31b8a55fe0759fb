/*
 * Checks a section's dimensions, works out its moment capacity under a given axial force, and
 * samples that capacity into a closed curve. The capacity constructor forms the coefficients and
 * limiting forces of both sides once, through orient. After that evaluate only compares N with
 * those limits and applies the formula that holds there. capacity::at puts a range check in front
 * of evaluate, boundaries probes it on both sides of each limiting force, and closed_curve merges
 * those forces with evenly spaced ones.
 */
#include "gbcode/section.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "arith/extended.h"
#include "detail.h"
#include "gbcode/input_error.h"

namespace gbcode {
inline namespace PMM_ARITH_TAG {

using arith::less_equal;
using arith::store;
using arith::xf;

section form_section(const section_input& in) {
    section s;
    detail::require_above_zero("B", in.B);
    detail::require_above_zero("H", in.H);
    detail::require_not_negative("As", in.As);
    detail::require_not_negative("as1", in.as1);
    s.B = in.B;
    s.H = in.H;
    s.As = in.As;
    s.as1 = in.as1;
    // The top face's values are checked after the defaults are filled in, so a failure under As2
    // or as2 comes from a value given for that face.
    s.As2 = in.As2.value_or(in.As);
    s.as2 = in.as2.value_or(in.as1);
    detail::require_not_negative("As2", s.As2);
    detail::require_not_negative("as2", s.as2);
    // Keeps h0 and the distance between the two bar layers above zero on both sides; orient
    // divides by h0.
    if (!(s.as1 + s.as2 < s.H)) {
        throw_input_error("as2", u"as1 + as2 must be less than H (" + detail::number_text(s.as1) +
                                     u" + " + detail::number_text(s.as2) + u" >= " +
                                     detail::number_text(s.H) + u")");
    }
    s.m = form_materials(in.materials);
    if (in.ea) {
        detail::require_not_negative("ea", *in.ea);
        s.ea = *in.ea;
    } else {
        // Clause 6.2.5: the larger of 20 mm and a thirtieth of the depth.
        const double third = store(xf(s.H) / 30);
        // H 500 gives 16.7 and so 20 mm; H 900 gives 30 mm.
        s.ea = third > 20 ? third : 20.0;
    }
    return s;
}

std::string_view branch_name(branch b) noexcept {
    switch (b) {
        case branch::tension_small:
            return "tension, small eccentricity";
        case branch::tension_large:
            return "tension, large eccentricity";
        case branch::below_2as:
            return "x < 2as'";
        case branch::compression_large:
            return "compression, large eccentricity";
        case branch::compression_small:
            return "compression, small eccentricity";
    }
    return "";
}

std::string_view branch_key(branch b) noexcept {
    switch (b) {
        case branch::tension_small:
            return "tension_small";
        case branch::tension_large:
            return "tension_large";
        case branch::below_2as:
            return "below_2as";
        case branch::compression_large:
            return "compression_large";
        case branch::compression_small:
            return "compression_small";
    }
    return "";
}

// Members are initialised in the order of their declaration, and orient reads s_, block_,
// beta_gap_ and sigma_slope_, so these must stay declared before pos_ and neg_. sigma_slope_ is
// negative: a deeper block means less tension in the far bars.
capacity::capacity(const section& s)
    : s_(s),
      block_((xf(s.m.alpha1) * s.m.fc) * s.B),
      large_divisor_(((xf(2) * s.m.alpha1) * s.m.fc) * s.B),
      beta_gap_(xf(s.m.beta1) - s.m.xi_b),
      sigma_slope_(xf(s.m.fy) / (xf(s.m.xi_b) - s.m.beta1)),
      N_min_(store(-((xf(s.m.fy) * s.As) + (xf(s.m.fy) * s.As2)))),
      pos_(orient(side::positive)),
      neg_(orient(side::negative)) {}

// Forms one side's coefficients and limiting forces. The sums stay at 80 bits for evaluate, while
// the forces that N is compared with are stored as doubles.
capacity::oriented capacity::orient(side sd) const {
    const materials& m = s_.m;
    oriented o{};
    const bool pos = sd == side::positive;
    o.At = pos ? s_.As : s_.As2;
    o.at = pos ? s_.as1 : s_.as2;
    o.Ac = pos ? s_.As2 : s_.As;
    o.ac = pos ? s_.as2 : s_.as1;
    o.h0 = store(xf(s_.H) - o.at);
    o.near_force = xf(m.fy_c) * o.Ac;
    o.far_force = xf(m.fy) * o.At;
    o.net_steel = o.near_force - o.far_force;
    o.d = xf(o.h0) - o.ac;
    o.lever_near = (xf(s_.H) / 2) - o.ac;
    const xf lever_far = (xf(s_.H) / 2) - o.at;
    o.bars_couple = o.far_force * o.d;
    o.net_moment = o.net_steel * o.lever_near;
    o.far_d = xf(o.At) * o.d;
    // Putting sigma_s = (xi - beta1) sigma_slope into the force balance and multiplying by
    // beta_gap leaves an equation linear in N and xi, so no iteration is needed: xi = (beta_gap N
    // + far_force beta1 - near_force beta_gap) / xi_denominator.
    const xf xi_denominator = ((block_ * o.h0) * beta_gap_) + o.far_force;
    o.xi_slope = beta_gap_ / xi_denominator;
    o.xi_offset = ((o.far_force * m.beta1) - (o.near_force * beta_gap_)) / xi_denominator;
    const xf near_moment = o.near_force * o.lever_near;
    const xf far_arm = xf(o.At) * lever_far;
    const xf block_h0 = block_ * o.h0;
    // The moment about mid-depth with x = xi h0 and the linear sigma_s put in, gathered by powers
    // of xi: c2 and the first part of c1 come from the block, the terms with far_arm from the far
    // bars, near_moment from the near ones.
    o.c2 = -((block_h0 * o.h0) * 0.5);
    o.c1 = ((block_h0 * s_.H) * 0.5) + (sigma_slope_ * far_arm);
    o.c0 = near_moment - ((xf(m.beta1) * sigma_slope_) * far_arm);
    o.x_clipped_offset = o.near_force + (xf(m.fy_c) * o.At);
    o.clipped_moment = near_moment - (xf(m.fy_c) * far_arm);
    o.N_t = store(-o.far_force);
    o.N_b = store(((block_ * m.xi_b) * o.h0) + o.net_steel);
    // Formula 6.2.8-3 reaches -fy' at xi_cy = beta1 + (fy' (beta1 - xi_b)) / fy.
    const xf xi_cy = xf(m.beta1) + ((xf(m.fy_c) * beta_gap_) / m.fy);
    // C30 with HRB400 and h0 465: xi_cy is 0.8 + 0.2824 = 1.0824 and x_cy 503 mm. With H 500 the
    // far bars do not reach -fy' before the top, N_cy stays empty and sigma_top is about -351 MPa.
    const xf x_cy = xi_cy * o.h0;
    const xf all_compressed = xf(m.fy_c) * o.At;
    if (x_cy < xf(s_.H)) {
        o.N_cy = store(((block_ * x_cy) + o.near_force) + all_compressed);
        o.sigma_top = -m.fy_c;
        o.N_top = store(((block_ * s_.H) + o.near_force) + all_compressed);
    } else {
        o.sigma_top = store((xf(m.fy) * ((xf(s_.H) / o.h0) - m.beta1)) / (xf(m.xi_b) - m.beta1));
        o.N_top = store(((block_ * s_.H) + o.near_force) - (xf(o.sigma_top) * o.At));
    }
    // Where x reaches 2 ac, on whichever formula of x holds there.
    const xf x2 = xf(2) * o.ac;
    if (!(x2 < xf(s_.H))) {
        // Infinity makes the test N < N_2a in evaluate true for each finite force, so the
        // below_2as rule holds up to the top.
        o.N_2a = std::numeric_limits<double>::infinity();
    } else if (x2 <= xf(m.xi_b) * o.h0) {
        // Equal faces with fy' = fy, ac 35, fc 11.9, alpha1 1 and B 300: x2 is 70 mm and N_2a 3570
        // x 70 = 249900 N.
        o.N_2a = store((block_ * x2) + o.net_steel);
    } else if (!(x2 < x_cy)) {
        o.N_2a = store((block_ * x2) + o.x_clipped_offset);
    } else {
        const xf sigma = ((x2 / o.h0) - m.beta1) * sigma_slope_;
        o.N_2a = store(((block_ * x2) + o.near_force) - (sigma * o.At));
    }
    return o;
}

// Picks the formula by comparing N with the side's limiting forces from low to high; N must
// already lie within the curve. The piece number names the formula, not the branch: 1, 2 and 3 are
// the below_2as forms of 11, 12 and 13. So tension_large and compression_large share 11, while a
// change of sigma_s inside below_2as still counts as a new piece.
template <bool Shown>
capacity::piece_state capacity::evaluate(const oriented& o, double N) const {
    const materials& m = s_.m;
    state r;
    r.N = N;
    // Moments about the near face's bars (6.2.14, 6.2.23-2), the far face at fy.
    if (less_equal(N, o.N_t)) {
        // Must come before the x < 2 ac test, which such forces would usually pass as well, and
        // which would label them below_2as.
        r.branch = branch::tension_small;
        r.sigma_s = m.fy;
        r.M = store(o.bars_couple + (xf(N) * o.lever_near));
        return {r, 0};
    }
    // x < 2 ac: moments about the near face's bars with the far face at sigma_s.
    const bool rule = N < o.N_2a;
    if (rule)
        r.branch = branch::below_2as;
    const auto shown = [&](const xf& x, const xf& sigma) {
        if constexpr (Shown) {
            r.sigma_s = store(sigma);
            // x is capped at H, since rounding near the top can carry it slightly past. A negative
            // x leaves r.x empty.
            const double x_stored = store(x > xf(s_.H) ? xf(s_.H) : x);
            if (x_stored >= 0)
                r.x = x_stored;
        }
    };
    if (less_equal(N, o.N_b)) {
        const xf force = xf(N) - o.net_steel;  // of the block
        shown(force / block_, m.fy);
        if (rule) {
            r.M = store(o.bars_couple + (xf(N) * o.lever_near));
            return {r, 1};
        }
        // In the hand method's order (calc/curve.h) when the faces' forces are equal, the last
        // term then being zero.
        const xf t1 = ((-force) * force) / large_divisor_;
        const xf t2 = (force * s_.H) / 2;
        // 300 x 400, as 35, As = As2 = 1210, fc 11.9, fy 300, N 305000: t1 -13.03, t2 61.00 and
        // bars_couple 119.79 kN*m add up to 167.76. bars_couple + net_moment equals both faces'
        // moments about mid-depth.
        r.M = store(((t1 + t2) + o.bars_couple) + o.net_moment);
        r.branch = N < 0 ? branch::tension_large : branch::compression_large;
        return {r, 11};
    }
    if (!o.N_cy || less_equal(N, *o.N_cy)) {
        const xf xi = (o.xi_slope * N) + o.xi_offset;
        xf sigma = (xi - m.beta1) * sigma_slope_;
        // Rounding next to N_b or N_cy can push sigma slightly past the yield stresses. The limits
        // act on the shown stress and on the below_2as moment; the polynomial in xi does not use
        // sigma.
        if (sigma < xf(-m.fy_c))
            sigma = -m.fy_c;
        if (sigma > xf(m.fy))
            sigma = m.fy;
        shown(xi * o.h0, sigma);
        if (rule) {
            r.M = store((sigma * o.far_d) + (xf(N) * o.lever_near));
            return {r, 2};
        }
        r.M = store((((o.c2 * xi) + o.c1) * xi) + o.c0);
        r.branch = branch::compression_small;
        return {r, 12};
    }
    // Beyond N_cy both faces sit at fy', so the block carries the rest of N and x follows
    // directly.
    const xf x = (xf(N) - o.x_clipped_offset) / block_;
    shown(x, -m.fy_c);
    if (rule) {
        r.M = store((xf(-m.fy_c) * o.far_d) + (xf(N) * o.lever_near));
        return {r, 3};
    }
    // At x = H the block's arm is zero, so the moment at the top is clipped_moment alone.
    r.M = store(((block_ * x) * ((xf(s_.H) - x) * 0.5)) + o.clipped_moment);
    r.branch = branch::compression_small;
    return {r, 13};
}

std::optional<state> capacity::at(double N, side sd) const {
    const oriented& o = face(sd);
    // Comparisons with NaN are false, so it would slip through the range test below.
    if (std::isnan(N))
        arith::throw_invalid_op();
    if (N < N_min_ || N > o.N_top)
        return std::nullopt;
    return evaluate<true>(o, N).st;
}

std::vector<boundary> capacity::boundaries(side sd) const {
    const oriented& o = face(sd);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The last force of each lower branch: x < 2 ac holds below N_2a, the others up to and
    // including their force.
    std::vector<double> candidates{o.N_t, std::nextafter(o.N_2a, -inf), o.N_b};
    if (o.N_cy)
        candidates.push_back(*o.N_cy);
    std::sort(candidates.begin(), candidates.end());
    std::vector<boundary> out;
    for (const double N : candidates) {
        if (!(N >= N_min_ && N < o.N_top))
            continue;
        const double next = std::nextafter(N, inf);
        // Evaluates at the candidate and at the next double up, and keeps it only if the formula
        // changes. This discards limits that have no effect, such as N_2a when it lies below N_t;
        // the comparison with out.back() discards equal candidates.
        const piece_state a = evaluate<false>(o, N);
        const piece_state b = evaluate<false>(o, next);
        if (a.piece != b.piece && (out.empty() || out.back().N < N))
            out.push_back({N, a.st.branch, b.st.branch});
    }
    return out;
}

curve closed_curve(const capacity& c, std::int32_t steps) {
    if (steps < 1) {
        throw_input_error("steps",
                          u"must be at least 1 (" + detail::number_text(double(steps)) + u")");
    }
    curve out;
    // Room for steps + 1 points a side and up to four boundaries on each, so the arrays do not
    // grow while being filled.
    const std::size_t room = 2 * (static_cast<std::size_t>(steps) + 1) + 8;
    out.N.reserve(room);
    out.M.reserve(room);
    out.branch.reserve(room);
    const double N_min = c.N_min();
    const auto force = [&](side sd, std::int32_t i) {
        // Both ends are returned as stored, because interpolation could round past N_top or miss
        // N_min.
        if (i == 0)
            return N_min;
        if (i == steps)
            return c.N_top(sd);
        return store(xf(N_min) + ((xf(i) / xf(steps)) * (xf(c.N_top(sd)) - N_min)));
    };
    const auto add = [&](side sd, double N) {
        // Calls evaluate without the range check of at, since each force passed in lies between
        // N_min and the side's top.
        const capacity::piece_state p = c.evaluate<false>(c.face(sd), N);
        out.N.push_back(N);
        out.M.push_back(sd == side::positive ? p.st.M : -p.st.M);
        out.branch.push_back(p.st.branch);
    };
    {
        const std::vector<boundary> bs = c.boundaries(side::positive);
        std::size_t k = 0;
        double previous = -std::numeric_limits<double>::infinity();
        for (std::int32_t i = 0; i <= steps; ++i) {
            const double N = force(side::positive, i);
            // A boundary equal to a step's force is passed over without being added, so that force
            // appears once, from the step itself.
            for (; k < bs.size() && bs[k].N <= N; ++k) {
                if (bs[k].N > previous && bs[k].N < N)
                    add(side::positive, bs[k].N);
            }
            add(side::positive, N);
            previous = N;
        }
    }
    out.positive_count = out.N.size();
    {
        const std::vector<boundary> bs = c.boundaries(side::negative);
        std::size_t k = bs.size();
        double previous = std::numeric_limits<double>::infinity();
        // Walks down and stops at i = 1; the point at N_min is left to the closing copy.
        for (std::int32_t i = steps; i >= 1; --i) {
            const double N = force(side::negative, i);
            for (; k > 0 && bs[k - 1].N >= N; --k) {
                if (bs[k - 1].N < previous && bs[k - 1].N > N)
                    add(side::negative, bs[k - 1].N);
            }
            add(side::negative, N);
            previous = N;
        }
        // Boundaries between the lowest step and N_min have no later step to bring them in, so
        // they are added here.
        for (; k > 0; --k) {
            if (bs[k - 1].N < previous && bs[k - 1].N > N_min)
                add(side::negative, bs[k - 1].N);
        }
    }
    // Copying the first point makes the ends meet exactly; the negative side's own moment at N_min
    // equals it only up to rounding.
    out.N.push_back(out.N.front());
    out.M.push_back(out.M.front());
    out.branch.push_back(out.branch.front());
    return out;
}

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
