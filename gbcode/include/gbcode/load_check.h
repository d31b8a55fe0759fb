// The check of one load by the code method, GB 50010-2010 (2015 revision): accidental
// eccentricity (clause 6.2.5), the second-order effect of the member (clauses 6.2.3, 6.2.4), the
// section's capacity at the load's axial force (gbcode/section.h) and, for a section with
// unequal faces under a large compression, the reverse-failure check (formula 6.2.17-5).
//
// A load gives N in kN (compression positive) and M in kN*m: M is M2, the end moment of the
// larger magnitude; positive puts the bottom face (As) in tension. Optionally M1, the other
// end's moment (kN*m, of M's sign when the member bends in single curvature), with the
// calculation length lc (mm); or a magnifier eta that the calculation states in place of
// Cm eta_ns (as the 2002 edition's eta, it multiplies e_i).
//
// In this order, each quantity stored as a double when formed (docs/gbcode.md gives every
// operation's order):
//   N = N_kN 1000 (N), M2 = M_kNm 1000000, M1 = M1_kNm 1000000 (N*mm)
//   e_a = the section's e_a when N > 0, else 0 (no accidental eccentricity in tension)
//   second-order effect, when M1 and lc are given and N > 0:
//     r = M1 / M2; it is considered unless r <= 0.9, N / ((fc B) H) <= 0.9 and
//     (lc / i)^2 = ((12 lc) lc) / (H H) <= (34 - 12 r)^2                        (6.2.3)
//     Cm = 0.7 + 0.3 r, at least 0.7; zeta_c = (((0.5 fc) B) H) / N, at most 1;
//     eta_ns = 1 + (((lc / H)^2) zeta_c) / ((1300 ((|M2| / N) + e_a)) / h0)      (6.2.4)
//     with h0 of the side that M2 puts in tension; Cm eta_ns, at least 1;
//     M = (Cm eta_ns) M2; without it M = M2
//   e0 = M / |N| (mm, none at N = 0); e_i = e0 + e_a, e_a taking M's sign        (6.2.17-4)
//   M_design = M + N e_a (with e_a of M's sign) = N e_i; with a stated eta,
//     M_design = eta (M + N e_a) = N eta e_i
//   the side: M's sign (negative: the faces swap); M = 0 gives the positive side, but under
//     N > 0 with unequal faces e_a is taken either way and the worse side is reported
//   M_u = the moment capacity along the closed curve at N on that side (capacity::at, as a
//     magnitude); none when N lies beyond the curve's range
//   utilisation = |M_design| / M_u when M_u > 0
//   reverse_ratio, for unequal faces and N > (fc B) H:
//     N e' / (((fc B) H) (h0' - H / 2) + (fy' At) (h0' - at)), e' = (H / 2 - ac) - (|e0| - e_a),
//     h0' = H - ac (near face ac, far face At at at of the side)                  (6.2.17-5)
// Verdict: beyond_compression (N above the side's top), beyond_tension (N below pure tension),
// exceeds_M_u (|M_design| > M_u), reverse_failure (reverse_ratio > 1), else ok.
//
// Worked examples (each a test, gbcode/tests/load_check_test.cpp):
//   300 x 500, as 35, fc 11.9, fy 300, As = As2 = 694, e_a 20; N 960, M 172.8, eta 1.03
//     -> e0 180, e_i 200 mm, M_design 197.76 kN*m, M_u 197.34 kN*m, utilisation 1.002
//   300 x 400, as 35, fc 11.9, fy 300, As = As2 = 1210, e_a 0; N 305, M 167.75 (eta e_i 550 mm)
//     -> x 85.4 mm, utilisation 1.000
//   300 x 400, as 40, C30, HRB400 (any bars); N 396, M 218, M1 0.92 M, lc 2400
//     -> Cm 0.976, eta_ns 1.017, Cm eta_ns 1.0, e_i 570.5 mm
// Throws input_error (gbcode/input_error.h) naming the field:
//   N, M, M1: not finite;  lc: not above zero, or given without M1 ("lc: given without M1");
//   M1: given without lc ("M1: needs lc"), with M = 0 ("M1: M1 / M2 needs M != 0"), or larger
//   in magnitude than M; eta: not above zero, or given with M1.
// and the arithmetic's faults where they happen.
#pragma once

#include <optional>
#include <string_view>

#include "arith/extended.h"
#include "gbcode/section.h"

namespace gbcode {
inline namespace PMM_ARITH_TAG {

struct load {
    double N = 0;               // kN, compression positive
    double M = 0;               // kN*m, M2
    std::optional<double> M1;   // kN*m
    std::optional<double> lc;   // mm
    std::optional<double> eta;  // a stated magnifier of e_i
    friend bool operator==(const load&, const load&) = default;
};

enum class verdict { ok, exceeds_M_u, reverse_failure, beyond_compression, beyond_tension };

// "ok", "exceeds M_u", "reverse failure", "beyond the compression capacity",
// "beyond the tension capacity"
std::string_view verdict_name(verdict v) noexcept;

struct load_result {
    double N = 0;                  // N
    double M2 = 0;                 // N*mm, as given
    std::optional<double> M1;      // N*mm
    bool second_order = false;     // Cm eta_ns considered (6.2.3)
    std::optional<double> Cm;      // with second_order
    std::optional<double> eta_ns;  // with second_order, or the stated eta
    double M = 0;                  // N*mm, M2 after the second-order effect
    std::optional<double> e0;      // mm, M / |N|
    double ea = 0;                 // mm, as a magnitude
    std::optional<double> ei;      // mm, e0 + e_a (signed as M)
    double M_design = 0;           // N*mm, signed
    gbcode::side side = side::positive;
    std::optional<state> at;  // the section at N on that side: branch, x, sigma_s, M_u
    std::optional<double> utilisation;
    std::optional<double> reverse_ratio;
    gbcode::verdict verdict = verdict::ok;
    // M_u, N*mm: the moment capacity along the closed curve at N on the load's side.
    std::optional<double> M_u() const { return at ? std::optional<double>(at->M) : std::nullopt; }
    bool ok() const { return verdict == verdict::ok; }
    friend bool operator==(const load_result&, const load_result&) = default;
};

load_result check_load(const capacity& c, const load& ld);

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
