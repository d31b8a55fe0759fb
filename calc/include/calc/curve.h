// The P-M interaction curve of a rectangular section with equal bars on two faces, by the
// rectangular stress block.
//
// Units: lengths mm, areas mm^2, strengths MPa (N/mm^2), forces N, moments N*mm.
// Every formula is evaluated in the order written, left to right, with 80-bit intermediates;
// each named quantity is rounded to a double when it is formed and later formulas start from
// that double. Failures are raised where they happen (arith/extended.h, arith/errors.h):
//   EZeroDivide, EInvalidOp, EOverflow (a result too large for the double it is stored in).
//
// The functions are the steps of one calculation, in the order the window performs them, so
// that a failure leaves exactly the results of the steps before it:
//   h0 (right after as1 is read) -> rebar_ratio -> N_b, N0 -> step 0, 1, ..., n.
//
// Worked example: B 500, H 600, as1 35, As 5024, fcu 14.3, Fy 300, n 30
//   form_h0(600, 35)                    -> 565
//   form_rebar_ratio(5024, 500, 600)    -> 3.3493333333333335
//   form_capacities(...)                -> N_b = nextafter(2221862.5, inf), N0 = 7304400
//   compute_step(setup, 0, 30)          -> N 0,       M 798816000
//   compute_step(setup, 30, 30)         -> N 7304400, M 953044.10...
#pragma once

#include <cstdint>
#include <optional>

#include "arith/extended.h"

namespace calc {
inline namespace PMM_ARITH_TAG {  // built once for each arithmetic (arith/extended.h)

inline constexpr double alpha1 = 1.0;  // stress of the block as a multiple of fcu
inline constexpr double beta1 = 0.8;   // depth of the block as a multiple of the neutral axis depth
inline constexpr double xi_b = 0.55;   // limiting (balanced) relative compression depth

// The section data as read from the window.
struct section {
    double fcu = 0;  // concrete strength, MPa
    double B = 0;    // width, mm
    double H = 0;    // height, mm
    double as1 = 0;  // face to bar centroid, mm
    double As = 0;   // bar area of one face, mm^2
    double Fy = 0;   // steel strength, MPa
    friend bool operator==(const section&, const section&) = default;
};

// h0 = H - as1, the effective depth.
double form_h0(double H, double as1);

// rebar_ratio = ((As * 2) / (B * H)) * 100, in %. B * H = 0 fails with EZeroDivide (As != 0) or
// EInvalidOp (As = 0).
double form_rebar_ratio(double As, double B, double H);

struct capacities {
    double N_b = 0;  // balanced axial force: (((alpha1 fcu) B) xi_b) h0
    double N0 = 0;   // axial capacity: (((alpha1 fcu) B) H) + ((2 As) Fy)
    friend bool operator==(const capacities&, const capacities&) = default;
};
capacities form_capacities(const section& s, double h0);

// Everything one step reads.
struct setup {
    section s;
    double h0 = 0;
    capacities c;
    friend bool operator==(const setup&, const setup&) = default;
};

struct point {
    double N = 0;  // axial force, N
    double M = 0;  // moment about mid-depth, N*mm
    friend bool operator==(const point&, const point&) = default;
};

// The setup of a section: h0 and then the capacities, as a calculation forms them.
setup form_setup(const section& s);

// Step i of n (0 <= i <= n): N_i = (i / n) N0, then the moment of the large (N_i <= N_b) or the
// small eccentricity formula. A step whose N_i exceeds N0 is skipped: nullopt. n = 0 fails with
// EInvalidOp (0 / 0); fcu = 0 fails at the first large-eccentricity step; a zero denominator of
// xi at the first small-eccentricity step.
std::optional<point> compute_step(const setup& su, std::int32_t i, std::int32_t n);

// The moment capacity at an axial force, M_u(N): the moment the steps' formulas give with N in
// place of a step's force, the large-eccentricity formula when N <= N_b and the small one
// otherwise, with the same order of evaluation, 80-bit intermediates and stored quantities. The
// steps take their moments from here, so M_u(N_i) is M_i of every listed step, bit for bit.
// What depends on the section only is formed once; the coefficients of xi at the first force
// above N_b, where a zero D fails (EZeroDivide, or EInvalidOp for 0 / 0).
//   moment_capacity m(form_setup({14.3, 500, 600, 35, 5024, 300}));
//   m.at(0)        -> 798816000          (M0)
//   m.at(2434800)  -> 1084936031.25...   (step 10 of 30)
// fcu = 0 fails at any force at or below N_b (EInvalidOp at N = 0, EZeroDivide otherwise).
class moment_capacity {
  public:
    explicit moment_capacity(const setup& su);
    double at(double N);
    const setup& section_setup() const { return su_; }
    // The coefficients of xi = slope N + offset of the small-eccentricity formula, each a
    // stored double (formed here if they were not yet); throws as at() does above N_b.
    double xi_slope();
    double xi_offset();
    // The small-eccentricity formula's 80-bit intermediates: (((alpha1 fcu) B) h0) h0 and
    // (H / 2) - as1.
    arith::xf block_h0_h0() const { return block_h0_h0_; }
    arith::xf lever() const { return lever_; }

  private:
    double large_eccentricity_moment(double N) const;
    double small_eccentricity_moment(double N);
    void form_xi_coefficients();

    setup su_;
    // 80-bit intermediates of the formulas that depend on the section only.
    arith::xf large_divisor_;  // ((2 alpha1) fcu) B
    arith::xf bars_couple_;    // (Fy As) (h0 - as1)
    arith::xf block_h0_h0_;    // (((alpha1 fcu) B) h0) h0
    arith::xf lever_;          // (H / 2) - as1
    bool xi_formed_ = false;
    double xi_slope_ = 0;
    double xi_offset_ = 0;
};

// The steps of one calculation of n steps: step(i) gives exactly compute_step(su, i, n), bit
// for bit and failure for failure, with what does not change from step to step formed once.
class stepper {
  public:
    stepper(const setup& su, std::int32_t n);
    std::optional<point> step(std::int32_t i);

  private:
    moment_capacity capacity_;
    std::int32_t n_;
};

// step_count + 1 with the 32-bit wrap of the result store's length: INT32_MAX + 1 -> INT32_MIN.
constexpr std::int32_t store_length(std::int32_t step_count) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(step_count) + 1u);
}

}  // namespace PMM_ARITH_TAG
}  // namespace calc
