// Checking design loads against the interaction curve: the moment capacity at each load's axial
// force, the utilisation and a verdict, and the curve's control points.
//
// A load is two texts, N in kN (compression positive) and M in kN*m, read like the boxes' texts
// (text::read_float with the decimal separator, stored as a double). The check forms
//   N_load = N_kN 1000 and M_load = |M_kNm| 1000000 (N, N*mm), 80-bit, each stored as a double;
// the section is symmetric, so the sign of M does not matter. Then, in this order:
//   N_load < 0   -> "tension"     (the curve covers compression only)
//   N_load > N0  -> "exceeds N0"
//   else M_u = moment_capacity::at(N_load) (the steps' own formulas, curve.h), and when M_u > 0
//   utilisation = M_load / M_u (80-bit, stored): "ok" when M_load <= M_u, else "exceeds M_u";
//   when M_u <= 0 there is no utilisation and the verdict is "exceeds M_u".
// A failure (a text that does not read, an overflow, a division by zero in M_u or the
// utilisation) is that load's verdict; it never stops the other loads.
//
// The section of the check is read from the six section texts as the calculation reads them
// (fcu, B, H, as1, h0, As, Fy, then N_b and N0); the step count plays no part. When the section
// does not read, every load whose texts read carries the section's failure.
//
// Worked example (the window's initial section, separator '.'):
//   load "2434.8", "1084.936031" -> M_u 1084936031.25 (1.084936E+003), utilisation 1.000, ok
//   load "2191.32", "-1200"      -> M_u 1.120416E+003, utilisation 1.071, exceeds M_u
//   load "-10", "0"              -> tension;  load "7304.5", "0" -> exceeds N0
//   control points: N_b 2.221863E+003, M_b 1.120153E+003, M0 7.988160E+002,
//     N_max 2.145000E+003, M_max 1.120566E+003, N0 7.304400E+003, M_N0 9.530441E-001
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "calc/curve.h"

namespace calc {

// A load's two texts as typed.
struct load_texts {
    std::u16string_view N;  // kN
    std::u16string_view M;  // kN*m
    friend bool operator==(const load_texts&, const load_texts&) = default;
};

enum class verdict { ok, exceeds_M_u, exceeds_N0, tension, failed };

// "ok", "exceeds M_u", "exceeds N0", "tension"; "" for failed (its text is the failure's).
std::string_view verdict_name(verdict v) noexcept;

struct load_result {
    verdict v = verdict::failed;
    std::optional<failure> failed;      // with verdict::failed
    std::optional<double> N;            // N_load, N (once formed)
    std::optional<double> M;            // M_load, N*mm (once formed)
    std::optional<double> M_u;          // N*mm, for a load within 0 <= N <= N0
    std::optional<double> utilisation;  // M_load / M_u, when M_u > 0
    bool ok() const { return v == verdict::ok; }
    friend bool operator==(const load_result&, const load_result&) = default;
};

// The section of a check: its capacity, or why it did not read.
class load_check {
  public:
    // Reads the six section texts (see the top of this file).
    load_check(const input_texts& texts, char16_t separator);
    // A section already read and formed.
    explicit load_check(const setup& su);
    // The section of a calculation that read the same texts: what it read and formed when it
    // got as far as the capacities (the check would read and form the same), else read here.
    load_check(const outcome& run, const input_texts& texts, char16_t separator);

    // nullopt when the section did not read.
    std::optional<setup> section_setup() const;
    const std::optional<failure>& section_failure() const { return section_failure_; }

    // The verdict of one load.
    load_result check(const load_texts& texts, char16_t separator);
    load_result check(double N_kN, double M_kNm);

  private:
    std::optional<moment_capacity> capacity_;
    std::optional<failure> section_failure_;
};

// The control points of the curve, each N in N and M in N*mm; a moment whose formula fails is
// nullopt. M_b = M_u(N_b), M0 = M_u(0), M_N0 = M_u(N0); N_max, M_max is the largest moment on
// the curve (forces between 0 and N0) and its force: the larger of the moments at the ends of
// the two branches' ranges and at each branch's stationary force where it lies inside its range
// (large eccentricity: N = ((alpha1 fcu) B H) / 2; small: where xi = 1 - lever / (block h0^2
// slope)); the first, in increasing N, of equal moments; nullopt when the moment of one of
// these forces fails (fcu = 0: M_u(0) is 0 / 0).
struct control_points {
    double N_b = 0;
    double N0 = 0;
    std::optional<double> M_b, M0, M_N0;
    std::optional<double> N_max, M_max;
    friend bool operator==(const control_points&, const control_points&) = default;
};
control_points find_control_points(const setup& su);

// Of results, the index of the governing load: the not-ok load with the largest utilisation
// (a load without one, other than ok, counts as larger than any), else the ok load with the
// largest utilisation; the first of equals; nullopt for none.
std::optional<std::size_t> governing_load(const std::vector<load_result>& results);

}  // namespace calc
