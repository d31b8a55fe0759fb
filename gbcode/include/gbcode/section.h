// The section of the code method and its closed interaction curve, GB 50010-2010 (2015
// revision): a rectangle B x H with bars on two faces, the rectangular stress block (clause
// 6.2.6), the stress of the far face's bars by formula 6.2.8-3, the rule for x < 2 as'
// (clauses 6.2.14 and 6.2.23) and eccentric tension (clause 6.2.23).
//
// Units: lengths mm, areas mm^2, stresses MPa, forces N (compression positive), moments N*mm.
// Every formula is evaluated in the order written in docs/gbcode.md with 80-bit intermediates
// (arith/extended.h); each named quantity (M, the boundary forces) is stored as a double when
// formed and later formulas start from that double; x and sigma_s enter the moment at 80 bits
// and are stored to be shown. A fault of the arithmetic is raised where it happens
// (EZeroDivide, EInvalidOp, EOverflow).
//
// Faces and signs. The bottom face holds As at as1 (its centroid's distance from the bottom
// edge), the top face As2 (As') at as2 (as'). A positive moment puts the bottom face in tension:
// on the positive side of the curve the bottom face is the far face (area At at at, h0 = H - at)
// and the top face the near one (Ac at ac); on the negative side the faces swap, and the moment
// is reported with its sign (negative).
//
// One side's curve, as a function of N from pure tension N_min to its top N_top, by branch:
//   tension_small      N <= -fy At: the force lies between the faces (clause 6.2.23-2):
//                      M = ((sigma_s At) (h0 - ac)) + (N ((H / 2) - ac)), sigma_s = fy
//   otherwise the block depth x from N = alpha1 fc B x + fy' Ac - sigma_s At with
//     sigma_s = fy                                       (N <= N_b, large eccentricity)
//     sigma_s = fy (xi - beta1) / (xi_b - beta1)         (above, 6.2.8-3; xi = x / h0)
//     sigma_s = -fy'                                     (above N_cy, where 6.2.8-3 passes -fy')
//   and x at most H (the top of the curve, N_top, has x = H); then
//   below_2as          x < 2 ac, that is N below N_2a, the force where x = 2 ac: moments
//                      about the near face's bars (6.2.14), the formula of tension_small with
//                      this sigma_s
//   tension_large      N < 0:  M = alpha1 fc B x (H/2 - x/2) + fy' Ac (H/2 - ac)
//                                  + sigma_s At (H/2 - at)
//   compression_large  0 <= N <= N_b, the same formula
//   compression_small  N > N_b, the same formula
// The branches meet without a jump: at each boundary the two formulas are equal but for
// rounding (tested to 1e-12 of the side's moment scale).
//
// With equal faces, fy' = fy and N_b computed like the hand method's, the large-eccentricity
// moment is evaluated in the hand method's order (calc/curve.h): for 0 <= N <= N_b and
// x >= 2 as' it gives the hand method's M_u(N) bit for bit when alpha1 = 1, beta1 = 0.8 and
// xi_b = 0.55 (C50 or lower, fy 300, Es 200000).
//
// Worked example (300 x 500, as1 = as2 = 35, fc 11.9, fy 300, As = As2 = 694):
//   capacity(s).at(960000, side::positive) -> compression_small, x 264.5 mm, sigma_s 277.4 MPa,
//                                             M 197.34 kN*m (to the printed digits)
//   capacity(s).at(305000, ...) of 300 x 400, as 35, As = As2 = 1210 -> x 85.4 mm,
//                                             compression_large, M 167.76 kN*m
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "arith/extended.h"
#include "gbcode/materials.h"

namespace gbcode {
inline namespace PMM_ARITH_TAG {

// What the user states of a section. Values are mm, mm^2.
struct section_input {
    double B = 0;
    double H = 0;
    double As = 0;              // bottom face
    double as1 = 0;             // bottom face's bar centroid from the bottom edge
    std::optional<double> As2;  // top face, As when not given
    std::optional<double> as2;  // as1 when not given
    material_input materials;
    std::optional<double> ea;  // accidental eccentricity; max(20, H / 30) when not given
    friend bool operator==(const section_input&, const section_input&) = default;
};

// A section as the method uses it: every value stored.
struct section {
    double B = 0, H = 0;
    double As = 0, as1 = 0;
    double As2 = 0, as2 = 0;
    gbcode::materials m;
    double ea = 0;  // mm (clause 6.2.5: max(20, H / 30) unless given)
    friend bool operator==(const section&, const section&) = default;
};

// Checks and forms the section. Throws input_error naming the field:
//   B, H: not a finite number above zero;  As, As2, as1, as2, ea: negative or not finite;
//   as2: as1 + as2 not below H ("as2: as1 + as2 must be less than H (500 + 0 >= 500)");
//   and the materials' failures (gbcode/materials.h).
section form_section(const section_input& in);

enum class side { positive, negative };

enum class branch : std::uint8_t {
    tension_small,
    tension_large,
    below_2as,
    compression_large,
    compression_small
};

// "tension, small eccentricity", "tension, large eccentricity", "x < 2as'",
// "compression, large eccentricity", "compression, small eccentricity"
std::string_view branch_name(branch b) noexcept;
// "tension_small", "tension_large", "below_2as", "compression_large", "compression_small"
std::string_view branch_key(branch b) noexcept;

// The state of the section at capacity under an axial force on one side of the curve.
struct state {
    double N = 0;  // N
    double M = 0;  // N*mm, the moment capacity on that side, as a magnitude (it can be negative
                   // near the ends of a section with unequal faces)
    gbcode::branch branch = branch::compression_large;
    std::optional<double> x;  // mm, the block depth; none in tension_small or where negative
    double sigma_s = 0;       // MPa, the far face's bars, tension positive
    friend bool operator==(const state&, const state&) = default;
};

// A branch boundary of one side: the force where `below` ends and `above` begins (the force
// itself belongs to `below`).
struct boundary {
    double N = 0;
    gbcode::branch below = branch::tension_small;
    gbcode::branch above = branch::tension_small;
    friend bool operator==(const boundary&, const boundary&) = default;
};

struct curve;

// The capacity of one section on both sides: what depends on the section only is formed once.
class capacity {
  public:
    explicit capacity(const section& s);
    const section& section_data() const { return s_; }

    // The state at N on side `sd`; nullopt when N lies outside [N_min, N_top(sd)].
    std::optional<state> at(double N, side sd) const;

    // Pure tension: -((fy As) + (fy As2)), the same on both sides.
    double N_min() const { return N_min_; }
    // The top of a side's curve, x = H.
    double N_top(side sd) const { return face(sd).N_top; }
    // The balanced force of a side: alpha1 fc B xi_b h0 + fy' Ac - fy At.
    double N_b(side sd) const { return face(sd).N_b; }
    // The side's boundaries in increasing N (N = 0 between tension_large and compression_large
    // or inside below_2as is not a boundary of formulas and is not listed).
    std::vector<boundary> boundaries(side sd) const;

  private:
    // One side's quantities, formed once (docs/gbcode.md, "Orientation").
    struct oriented {
        double At, at, Ac, ac;  // far and near faces
        double h0;              // H - at
        double N_t;             // -(fy At)
        double N_2a;            // where x = 2 ac (infinity when 2 ac >= H)
        double N_b;
        std::optional<double> N_cy;  // where sigma_s reaches -fy', when below the top
        double N_top;
        double sigma_top;       // sigma_s at the top
        arith::xf near_force;   // fy' Ac
        arith::xf far_force;    // fy At
        arith::xf net_steel;    // fy' Ac - fy At
        arith::xf d;            // h0 - ac
        arith::xf lever_near;   // (H / 2) - ac
        arith::xf bars_couple;  // far_force d
        arith::xf net_moment;   // net_steel lever_near
        arith::xf far_d;        // At d
        arith::xf xi_slope;     // xi = (xi_slope N) + xi_offset
        arith::xf xi_offset;
        arith::xf c2, c1, c0;        // small eccentricity: M = (((c2 xi) + c1) xi) + c0
        arith::xf x_clipped_offset;  // fy' Ac + fy' At: x = (N - that) / block above N_cy
        arith::xf clipped_moment;    // near moment - fy' far arm
    };
    oriented orient(side sd) const;
    const oriented& face(side sd) const { return sd == side::positive ? pos_ : neg_; }
    // The state and the formulas that gave it (a change of them is a boundary).
    struct piece_state {
        state st;
        int piece;
    };
    // With Shown, x and sigma_s are stored into the state; the curve needs only M and the
    // branch.
    template <bool Shown>
    piece_state evaluate(const oriented& o, double N) const;
    friend curve closed_curve(const capacity& c, std::int32_t steps);

    section s_;
    arith::xf block_;          // (alpha1 fc) B
    arith::xf large_divisor_;  // ((2 alpha1) fc) B
    arith::xf beta_gap_;       // beta1 - xi_b
    arith::xf sigma_slope_;    // fy / (xi_b - beta1): sigma_s = (xi - beta1) sigma_slope
    double N_min_ = 0;
    oriented pos_, neg_;
};

// The closed curve as the diagram takes it: the forces and the signed moments in two arrays
// (negative moments on the negative side), each point's branch in a third; the first
// `positive_count` points are the positive side's.
struct curve {
    std::vector<double> N;  // N
    std::vector<double> M;  // N*mm
    std::vector<gbcode::branch> branch;
    std::size_t positive_count = 0;
    std::size_t size() const { return N.size(); }
    gbcode::side side(std::size_t i) const {
        return i < positive_count ? side::positive : side::negative;
    }
    friend bool operator==(const curve&, const curve&) = default;
};

// The closed curve of `steps` equal steps a side: the positive side from N_min up to its top,
// N_i = N_min + ((i / steps) (N_top - N_min)) for i = 0 .. steps (i = steps exactly N_top), with
// each boundary's force inserted where it falls; then the negative side from its top down to
// N_min in the same way. The last point repeats the first (pure tension, with the positive
// side's moment); the segment between the two tops closes the curve at x = H.
// steps >= 1, else input_error ("steps: must be at least 1 (0)").
gbcode::curve closed_curve(const capacity& c, std::int32_t steps);

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
