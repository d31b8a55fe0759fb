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
// A load is checked only against a section whose quantities were all formed without a fault:
// N_b, N0 and every control point (M_b, M0, M_u(N0), the largest moment). The section of the
// check is either a calculation's (its outcome), or read from the six section texts as the
// calculation reads them (fcu, B, H, as1, h0, As, Fy, the rebar ratio, then N_b and N0; the
// step count plays no part). When the calculation failed anywhere, or the section does not read, or
// one of its control points cannot be formed, the section cannot be computed: every load whose
// texts read carries that failure (verdict failed, section_failed) and is not checked.
//
// Tension loads and failed loads are not checked. The governing load is the worst checked one:
// exceeds N0 first (of several, the largest N / N0), then exceeds M_u without a utilisation
// (M_u <= 0), then the highest utilisation (summarize_loads).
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
    std::string_view field;             // "N" or "M" when that text of the load did not read
    std::u16string failed_text;         // and that text, as typed
    char16_t separator = u'.';          // and the decimal separator it was read with
    bool section_failed = false;        // the failure is the section's: the load is not checked
    std::optional<double> N;            // N_load, N (once formed)
    std::optional<double> M;            // M_load, N*mm (once formed)
    std::optional<double> M_u;          // N*mm, for a load within 0 <= N <= N0
    std::optional<double> utilisation;  // M_load / M_u, when M_u > 0
    bool ok() const { return v == verdict::ok; }
    // ok, exceeds M_u or exceeds N0: the load was compared with the section's capacity.
    bool checked() const {
        return v == verdict::ok || v == verdict::exceeds_M_u || v == verdict::exceeds_N0;
    }
    friend bool operator==(const load_result&, const load_result&) = default;
};

// What stands in place of a verdict for a load that did not read or is not checked, in words:
//   N text "abc" did not read      -> "N: 'abc' is not a number"
//   M text "1e99999" did not read  -> "M: 1e99999 is too large"  (a number's shape, its
//                                      magnitude beyond the range; "too small" below it)
//   the section cannot be computed -> "not checked: the section cannot be computed
//                                      (EZeroDivide: Floating point division by zero.)"
//   tension                        -> "not checked: tension"
//   a failure of the load's own M_u or utilisation -> "EOverflow: Floating point overflow."
//   any other verdict              -> its verdict_name
// A text is quoted whole up to 200 characters, else cut after them with "…" and its length
// (utf::shortened): "N: 1111…(200 ones)… (5000 characters) is too large".
std::u16string problem_text(const load_result& r);

// The loads of a check, counted by verdict, with the governing load and the overall verdict.
struct load_summary {
    std::size_t total = 0, ok = 0, exceeds_M_u = 0, exceeds_N0 = 0, tension = 0, failed = 0;
    // The worst checked load (see the top of this file); the first of equals; nullopt when no
    // load was checked.
    std::optional<std::size_t> governing;
    // ok: every load checked and ok (also for no loads); not_ok: a checked load exceeds the
    // section's capacity; not_verified: none does, but a load is not checked.
    enum class overall { ok, not_ok, not_verified };
    overall verdict = overall::ok;
    // "ok", "not ok", "not verified"
    std::string_view overall_text() const noexcept;
    // The non-zero counts in this order, "" for no loads:
    //   "2 ok, 1 exceeds M_u, 1 exceeds N0, 1 not checked: tension, 1 not checked: failed"
    std::string counts_text() const;
    friend bool operator==(const load_summary&, const load_summary&) = default;
};
load_summary summarize_loads(const std::vector<load_result>& results);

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
// these forces fails (fcu = 0: M_u(0) is 0 / 0). `failed` is the first failure of a moment.
struct control_points {
    double N_b = 0;
    double N0 = 0;
    std::optional<double> M_b, M0, M_N0;
    std::optional<double> N_max, M_max;
    std::optional<failure> failed;
    friend bool operator==(const control_points&, const control_points&) = default;
};
control_points find_control_points(const setup& su);

// Of results, the index of the governing load: summarize_loads(results).governing.
std::optional<std::size_t> governing_load(const std::vector<load_result>& results);

// A remark on a section or a load that changes no computed value: where the method is used
// outside its reach.
struct warning {
    std::string code;  // "rebar_ratio", "as1_beyond_mid_depth", "xi_b", "bars_not_yielded"
    std::string text;  // one sentence, UTF-8
    friend bool operator==(const warning&, const warning&) = default;
};
// The plausible range of the reinforcement ratio 2 As / (B H), in %.
inline constexpr double plausible_ratio_min = 0.2;
inline constexpr double plausible_ratio_max = 8.0;
// Es and the ultimate concrete strain that give xi_b = beta1 / (1 + Fy / (Es eps_cu)).
inline constexpr double steel_modulus = 200000.0;  // MPa
inline constexpr double ultimate_strain = 0.0033;
// The section's warnings, in this order:
//   rebar_ratio           the ratio outside [plausible_ratio_min, plausible_ratio_max]
//   as1_beyond_mid_depth  as1 >= H / 2: the bars' centroids at or beyond mid-depth
//   xi_b                  the code's xi_b at Fy differs from xi_b = 0.55 in its third decimal:
//                         N_b is overstated (or understated) by 0.55 / xi_b(Fy) - 1
// Numbers have three decimals without trailing zeros. The default section has none; with
// Fy 360: "xi_b = 0.55 belongs to Fy = 300 MPa; at Fy = 360 MPa it is 0.518, so N_b is
// overstated by 6.25 %."
// Numbers are written with `separator`.
std::vector<warning> section_warnings(const setup& su, char16_t separator);
// For a checked load with 0 <= N <= N_b: the depth of the compression zone x = N / (alpha1
// fcu B) below 2 as1 means the compression bars have not yielded and M_u is overstated.
// `label` names the load ("load 3" or its name).
//   "load 1: the compression zone x = 34.056 mm is less than 2 as1 = 70 mm: the compression
//   bars have not yielded, so M_u is overstated."
std::optional<warning> load_warning(const setup& su, const load_result& r, std::string_view label,
                                    char16_t separator);

}  // namespace calc
