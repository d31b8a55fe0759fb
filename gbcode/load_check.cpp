/*
 * Compares one load with a section's capacity and reports a verdict with the quantities behind it.
 * check_load validates the load, brings it to N and N*mm, and raises the moment for second-order
 * effects where end moments call for it. check_side then adds the accidental eccentricity, asks
 * capacity::at for the state at that force and sets the verdict. A compressive load without a
 * moment runs through check_side once per face when the faces differ, and the worse result is
 * returned.
 */
#include "gbcode/load_check.h"

#include <cmath>

#include "arith/extended.h"
#include "detail.h"
#include "gbcode/input_error.h"

namespace gbcode {
inline namespace PMM_ARITH_TAG {

using arith::store;
using arith::xf;

std::string_view verdict_name(verdict v) noexcept {
    switch (v) {
        case verdict::ok:
            return "ok";
        case verdict::exceeds_M_u:
            return "exceeds M_u";
        case verdict::reverse_failure:
            return "reverse failure";
        case verdict::beyond_compression:
            return "beyond the compression capacity";
        case verdict::beyond_tension:
            return "beyond the tension capacity";
    }
    return "";
}

namespace {

void check_input(const load& ld) {
    // Shortcut for the plain load: with N and M finite and no optional value there is nothing left
    // to refuse.
    if (std::isfinite(ld.N) && std::isfinite(ld.M) && !ld.M1 && !ld.lc && !ld.eta)
        return;
    detail::require_finite("N", ld.N);
    detail::require_finite("M", ld.M);
    if (ld.M1)
        detail::require_finite("M1", *ld.M1);
    if (ld.lc) {
        detail::require_above_zero("lc", *ld.lc);
        if (!ld.M1)
            throw_input_error("lc", u"given without M1");
    }
    if (ld.M1 && !ld.lc)
        throw_input_error("M1", u"needs lc");
    if (ld.eta) {
        detail::require_above_zero("eta", *ld.eta);
        if (ld.M1)
            throw_input_error("eta", u"given with M1 and lc: state one of the two");
    }
}

// How bad a result is, for choosing the worse side of a load without a moment.
int severity(const load_result& r) {
    // All failing verdicts rank alike, so between two failures the utilisation decides.
    return r.verdict == verdict::ok ? 0 : 1;
}

// The side-dependent part of the check: from M_design on.
void check_side(const capacity& c, load_result& r, side sd, double signed_ea,
                const std::optional<double>& eta) {
    const section& s = c.section_data();
    r.side = sd;
    const xf moment = xf(r.M) + (xf(r.N) * signed_ea);
    // A stated eta multiplies the whole moment, the accidental part included: M 100 kN*m, N 960 kN
    // and ea 20 mm give 119.2 kN*m before eta.
    r.M_design = eta ? store(xf(*eta) * moment) : store(moment);
    if (r.e0)
        r.ei = store(xf(*r.e0) + signed_ea);
    r.at = c.at(r.N, sd);
    // r may be a copy of the other side's result, so its ratios must be cleared before the early
    // return below.
    r.utilisation.reset();
    r.reverse_ratio.reset();
    if (!r.at) {
        // N_min is never positive, so a positive force without a state can only lie above the top.
        r.verdict = r.N > 0 ? verdict::beyond_compression : verdict::beyond_tension;
        return;
    }
    const double demand = std::fabs(r.M_design);
    const double M_u = r.at->M;
    // M_u can be zero or negative with unequal faces; the utilisation then stays empty.
    if (M_u > 0)
        r.utilisation = store(xf(demand) / M_u);
    r.verdict = arith::less_equal(demand, M_u) ? verdict::ok : verdict::exceeds_M_u;

    const bool unequal = s.As != s.As2 || s.as1 != s.as2;
    if (!unequal)
        return;
    // Crushing from the far face is looked at only for unequal faces and N above fc B H.
    const double squash = store((xf(s.m.fc) * s.B) * s.H);
    if (r.N > squash) {
        const bool pos = sd == side::positive;
        const double At = pos ? s.As : s.As2;
        const double at = pos ? s.as1 : s.as2;
        const double ac = pos ? s.as2 : s.as1;
        const double h0_near = store(xf(s.H) - ac);
        const double e0 = r.e0 ? std::fabs(*r.e0) : 0.0;
        // Arm of N about the near face's bars, with ea taken off e0: H 500, ac 35, e0 50 and ea 20
        // give 215 - 30 = 185 mm.
        const double e_near = store(((xf(s.H) / 2) - ac) - (xf(e0) - r.ea));
        const xf resistance = ((xf(squash) * (xf(h0_near) - (xf(s.H) / 2))) +
                               ((xf(s.m.fy_c) * At) * (xf(h0_near) - at)));
        r.reverse_ratio = store((xf(r.N) * e_near) / resistance);
        // Only an ok verdict is replaced; exceeds_M_u stands, with the ratio still reported beside
        // it.
        if (r.verdict == verdict::ok && *r.reverse_ratio > 1)
            r.verdict = verdict::reverse_failure;
    }
}

}  // namespace

load_result check_load(const capacity& c, const load& ld) {
    check_input(ld);
    const section& s = c.section_data();
    load_result r;
    r.N = store(xf(ld.N) * 1000);
    r.M2 = store(xf(ld.M) * 1000000);
    if (ld.M1) {
        r.M1 = store(xf(*ld.M1) * 1000000);
        if (r.M2 == 0)
            throw_input_error("M1", u"M1 / M2 needs M != 0");
        // Together with the test for zero this keeps M1 / M2 within -1 to 1, which the slenderness
        // limit below relies on.
        if (std::fabs(*r.M1) > std::fabs(r.M2)) {
            throw_input_error("M1", u"larger in magnitude than M (" + detail::number_text(*ld.M1) +
                                        u" against " + detail::number_text(ld.M) + u")");
        }
    }
    r.ea = r.N > 0 ? s.ea : 0.0;
    r.M = r.M2;
    if (r.M1 && r.N > 0) {
        const double ratio = store(xf(*r.M1) / r.M2);
        const double axial = store(xf(r.N) / ((xf(s.m.fc) * s.B) * s.H));
        // Square of lc / i, with i = H / sqrt(12) for a rectangle. The limit lies between 22 and
        // 46, so comparing squares is valid and needs no root: lc 4000 and H 500 give 768, under
        // 28 squared = 784 for a ratio of 0.5.
        const double slender = store(((xf(12) * *ld.lc) * *ld.lc) / (xf(s.H) * s.H));
        const xf limit = xf(34) - (xf(12) * ratio);
        r.second_order = ratio > 0.9 || axial > 0.9 || xf(slender) > limit * limit;
        if (r.second_order) {
            const double Cm = store(xf(0.7) + (xf(0.3) * ratio));
            r.Cm = Cm < 0.7 ? 0.7 : Cm;
            const double zeta = store(((xf(0.5) * s.m.fc) * s.B * s.H) / r.N);
            const double zeta_c = zeta > 1 ? 1.0 : zeta;
            const double h0 = store(xf(s.H) - (r.M2 < 0 ? s.as2 : s.as1));
            const xf slenderness = xf(*ld.lc) / s.H;
            // Above zero, since M2 is nonzero and N positive here. With M2 / N 100, ea 20, h0 465,
            // lc / H 8 and zeta_c 1 it is 335.5, and eta_ns is 1 + 64 / 335.5 = 1.19.
            const xf spread = (xf(1300) * ((xf(std::fabs(r.M2)) / r.N) + r.ea)) / h0;
            r.eta_ns = store(xf(1) + (((slenderness * slenderness) * zeta_c) / spread));
            // A product below 1 counts as 1, so the end moment is never reduced.
            const double factor = store(xf(*r.Cm) * *r.eta_ns);
            r.M = store(xf(factor < 1 ? 1.0 : factor) * r.M2);
        }
    }
    // Recorded here but applied in check_side; it cannot overwrite a computed value, because
    // check_input refuses eta together with M1.
    if (ld.eta)
        r.eta_ns = *ld.eta;
    if (r.N != 0)
        r.e0 = store(xf(r.M) / std::fabs(r.N));
    if (r.M != 0 || r.N <= 0) {
        const side sd = r.M < 0 ? side::negative : side::positive;
        // ea takes the sign of the moment, so it always adds to its magnitude.
        check_side(c, r, sd, sd == side::positive ? r.ea : -r.ea, ld.eta);
        return r;
    }
    // No moment under compression: e_a either way; with unequal faces the worse side governs.
    check_side(c, r, side::positive, r.ea, ld.eta);
    if (s.As != s.As2 || s.as1 != s.as2) {
        load_result other = r;
        check_side(c, other, side::negative, -r.ea, ld.eta);
        const auto worse = [](const load_result& a, const load_result& b) {
            if (severity(a) != severity(b))
                return severity(a) > severity(b);
            return a.utilisation.value_or(0) > b.utilisation.value_or(0);
        };
        // On a tie the positive side's result is kept.
        if (worse(other, r))
            r = other;
    }
    return r;
}

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
