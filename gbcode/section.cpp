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
    s.As2 = in.As2.value_or(in.As);
    s.as2 = in.as2.value_or(in.as1);
    detail::require_not_negative("As2", s.As2);
    detail::require_not_negative("as2", s.as2);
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

capacity::capacity(const section& s)
    : s_(s),
      block_((xf(s.m.alpha1) * s.m.fc) * s.B),
      large_divisor_(((xf(2) * s.m.alpha1) * s.m.fc) * s.B),
      beta_gap_(xf(s.m.beta1) - s.m.xi_b),
      N_min_(store(-((xf(s.m.fy) * s.As) + (xf(s.m.fy) * s.As2)))),
      pos_(orient(side::positive)),
      neg_(orient(side::negative)) {}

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
    o.lever_far = (xf(s_.H) / 2) - o.at;
    o.xi_denominator = ((block_ * o.h0) * beta_gap_) + o.far_force;
    o.N_t = store(-o.far_force);
    o.N_b = store(((block_ * m.xi_b) * o.h0) + o.net_steel);
    // Formula 6.2.8-3 reaches -fy' at xi_cy = beta1 + (fy' (beta1 - xi_b)) / fy.
    const xf xi_cy = xf(m.beta1) + ((xf(m.fy_c) * beta_gap_) / m.fy);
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
    return o;
}

capacity::piece_state capacity::evaluate(const oriented& o, double N) const {
    const materials& m = s_.m;
    state r;
    r.N = N;
    // Moments about the near face's bars (6.2.14, 6.2.23-2): the far face at sigma.
    const auto about_near_bars = [&](const xf& sigma) {
        return store(((sigma * o.At) * o.d) + (xf(N) * o.lever_near));
    };
    if (less_equal(N, o.N_t)) {
        r.branch = branch::tension_small;
        r.sigma_s = m.fy;
        r.M = about_near_bars(m.fy);
        return {r, 0};
    }
    // x and sigma_s enter the moment at 80 bits and are stored only to be shown.
    xf x;
    xf sigma;
    int piece;       // how x and sigma_s were formed: 1 large, 2 small, 3 far face at -fy'
    xf large_force;  // the block's force N - (fy' Ac - fy At) on the large branch
    if (less_equal(N, o.N_b)) {
        piece = 1;
        large_force = xf(N) - o.net_steel;
        x = large_force / block_;
        sigma = m.fy;
    } else if (!o.N_cy || less_equal(N, *o.N_cy)) {
        piece = 2;
        const xf xi =
            (((xf(N) - o.near_force) * beta_gap_) + (o.far_force * m.beta1)) / o.xi_denominator;
        x = xi * o.h0;
        sigma = (xf(m.fy) * (xi - m.beta1)) / (xf(m.xi_b) - m.beta1);
        if (sigma < xf(-m.fy_c))
            sigma = -m.fy_c;
        if (sigma > xf(m.fy))
            sigma = m.fy;
    } else {
        piece = 3;
        sigma = -m.fy_c;
        x = ((xf(N) - o.near_force) - (xf(m.fy_c) * o.At)) / block_;
    }
    if (x > xf(s_.H))
        x = s_.H;
    r.sigma_s = store(sigma);
    const double x_stored = store(x);
    if (x_stored >= 0)
        r.x = x_stored;
    if (x < xf(2) * o.ac) {
        r.branch = branch::below_2as;
        r.M = about_near_bars(sigma);
        return {r, piece};
    }
    if (piece == 1) {
        // In the hand method's order (calc/curve.h) when the faces' forces are equal, the last
        // term then being zero.
        const xf t1 = ((-large_force) * large_force) / large_divisor_;
        const xf t2 = (large_force * s_.H) / 2;
        r.M = store(((t1 + t2) + (o.far_force * o.d)) + (o.net_steel * o.lever_near));
        r.branch = N < 0 ? branch::tension_large : branch::compression_large;
        return {r, piece + 10};
    }
    const xf t1 = (block_ * x) * ((xf(s_.H) - x) / 2);
    const xf t2 = o.near_force * o.lever_near;
    const xf t3 = (sigma * o.At) * o.lever_far;
    r.M = store((t1 + t2) + t3);
    r.branch = branch::compression_small;
    return {r, piece + 10};
}

std::optional<state> capacity::at(double N, side sd) const {
    const oriented& o = face(sd);
    if (std::isnan(N))
        arith::throw_invalid_op();
    if (N < N_min_ || N > o.N_top)
        return std::nullopt;
    return evaluate(o, N).st;
}

std::vector<boundary> capacity::boundaries(side sd) const {
    const oriented& o = face(sd);
    const materials& m = s_.m;
    std::vector<double> candidates{o.N_t, o.N_b};
    if (o.N_cy)
        candidates.push_back(*o.N_cy);
    // Where x reaches 2 ac, on whichever formula of x holds there.
    const xf x2 = xf(2) * o.ac;
    if (x2 < xf(s_.H)) {
        const xf xi2 = x2 / o.h0;
        if (xi2 <= xf(m.xi_b)) {
            candidates.push_back(store((block_ * x2) + o.net_steel));
        } else {
            const xf sigma = (xf(m.fy) * (xi2 - m.beta1)) / (xf(m.xi_b) - m.beta1);
            const xf far = sigma < xf(-m.fy_c) ? xf(-m.fy_c) : sigma;
            candidates.push_back(store(((block_ * x2) + o.near_force) - (far * o.At)));
        }
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<boundary> out;
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double candidate : candidates) {
        if (!(candidate >= N_min_ && candidate < o.N_top))
            continue;
        // The formula changes at a stored force, or where the x < 2 ac test turns, which x
        // (formed from N) can put a few units in the last place from the force formed above:
        // the change is looked for within 64 units either side.
        double N = candidate;
        for (int k = 0; k < 64 && N > N_min_; ++k)
            N = std::nextafter(N, -inf);
        for (int k = 0; k < 128 && N < o.N_top; ++k) {
            const double next = std::nextafter(N, inf);
            const piece_state a = evaluate(o, N);
            const piece_state b = evaluate(o, next);
            if (a.piece != b.piece) {
                if (out.empty() || out.back().N < N)
                    out.push_back({N, a.st.branch, b.st.branch});
                break;
            }
            N = next;
        }
    }
    return out;
}

std::vector<curve_point> closed_curve(const capacity& c, std::int32_t steps) {
    if (steps < 1) {
        throw_input_error("steps",
                          u"must be at least 1 (" + detail::number_text(double(steps)) + u")");
    }
    std::vector<curve_point> out;
    out.reserve(2 * (static_cast<std::size_t>(steps) + 1) + 8);
    const double N_min = c.N_min();
    const auto force = [&](side sd, std::int32_t i) {
        if (i == 0)
            return N_min;
        if (i == steps)
            return c.N_top(sd);
        return store(xf(N_min) + ((xf(i) / xf(steps)) * (xf(c.N_top(sd)) - N_min)));
    };
    const auto add = [&](side sd, double N) {
        const state st = *c.at(N, sd);
        out.push_back({N, sd == side::positive ? st.M : -st.M, st.branch, sd});
    };
    {
        const std::vector<boundary> bs = c.boundaries(side::positive);
        std::size_t k = 0;
        double previous = -std::numeric_limits<double>::infinity();
        for (std::int32_t i = 0; i <= steps; ++i) {
            const double N = force(side::positive, i);
            for (; k < bs.size() && bs[k].N <= N; ++k) {
                if (bs[k].N > previous && bs[k].N < N)
                    add(side::positive, bs[k].N);
            }
            add(side::positive, N);
            previous = N;
        }
    }
    {
        const std::vector<boundary> bs = c.boundaries(side::negative);
        std::size_t k = bs.size();
        double previous = std::numeric_limits<double>::infinity();
        for (std::int32_t i = steps; i >= 0; --i) {
            const double N = force(side::negative, i);
            for (; k > 0 && bs[k - 1].N >= N; --k) {
                if (bs[k - 1].N < previous && bs[k - 1].N > N)
                    add(side::negative, bs[k - 1].N);
            }
            if (i == 0)
                out.push_back(out.front());
            else
                add(side::negative, N);
            previous = N;
        }
    }
    return out;
}

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
