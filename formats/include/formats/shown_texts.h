// The sentences the window shows of a load check and of its diagram, formed here once so that
// every front end (the window's Check Loads dialog and Image1's description, the page) says the
// same words. The numbers and verdicts in them come from the rules they always come from
// (force_text, moment_text, calc::load_summary); the callers pass texts as they show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "calc/loads.h"

namespace formats {

// A name inside a sentence: between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL
// ISOLATE, so that a name written right to left, or holding a bidirectional control, is laid
// out on its own and cannot turn the words around it (every sentence below that names a load
// isolates its name):
//   isolated_name(u"C2") -> u"\u2068C2\u2069"
std::u16string isolated_name(std::u16string_view name);

// A cell's text as the Check Loads table shows it (and the governing load's line quotes it):
// the text itself up to shown_cell_length units, else its first shown_cell_length (never half
// a surrogate pair) and "…":
//   cell_text(u"C1") -> u"C1";  cell_text(10^5 times u"x") -> 200 times u"x" + u"\u2026"
inline constexpr std::size_t shown_cell_length = 200;
std::u16string cell_text(std::u16string_view text);

// How the Check Loads dialog's warnings name the load at `position` (from 1), as UTF-8 for
// calc::load_warning: an unnamed load by its position, a named one by its first
// shown_cell_length units (never half a surrogate pair), isolated:
//   table_warning_label(u"", 3) -> "load 3";  table_warning_label(u"C1", 1) -> "\u2068C1\u2069"
std::string table_warning_label(std::u16string_view name, std::size_t position);

// --- the Check Loads dialog ---

// What the dialog's first line tells of: the rows of the table, whether there is a section to
// check against (and the failure that took it away, as shown: "EInvalidOp: Invalid floating
// point operation."), the rows with a result and of them those not ok.
struct load_table_state {
    std::size_t loads = 0;
    bool has_section = false;
    std::u16string_view unchecked_reason;
    std::size_t checked = 0;
    std::size_t not_ok = 0;
};
// The dialog's first line:
//   no rows                     -> "No loads: add, paste or import them."
//   no section, a reason        -> "Not checked: the section's calculation failed (REASON); no
//                                   load is verified."
//   no section                  -> "Not checked: press Calculation to draw the diagram the loads
//                                   are checked against."
//   no row with a result        -> "No load typed yet."
//   none not ok                 -> "All 1 load ok."  "All 3 loads ok."
//   else                        -> "1 of 2 loads not ok."
std::u16string load_table_overall_text(const load_table_state& s);

// The overall verdict and the counts, while there is a section and a load was checked, else "":
//   "Overall: not ok (1 ok, 1 exceeds M_u)."
std::u16string load_table_verdict_text(const calc::load_summary& summary, bool has_section);

// The governing load's line, its name and verdict as shown (cell_text), its utilisation (""
// for none), the name isolated:
//   governing_load_text(u"C2", u"1.071", u"exceeds M_u")
//                      -> "Governing load: \u2068C2\u2069 (utilisation 1.071, exceeds M_u)"
//   governing_load_text(u"5", u"", u"exceeds N0") -> "Governing load: \u20685\u2069 (exceeds N0)"
std::u16string governing_load_text(std::u16string_view name, std::u16string_view utilisation,
                                   std::u16string_view verdict);

// The warning lines under the table: each of `shown` as "Warning: TEXT", then, when `total`
// counts more, "Warning: 4 more loads as above.".
std::vector<std::u16string> load_table_warning_lines(std::span<const calc::warning> shown,
                                                     std::size_t total);

// --- the diagram's description (what assistive technologies read of Image1) ---

// Before a diagram is drawn (or after a calculation took it away):
inline constexpr std::u16string_view no_diagram_description =
    u"No diagram: press Calculation to draw one.";

// The ranges of the diagram of entries 0..n of the store drawn on width x height, as its grid
// labels write them, "" when the placement cannot be formed (the drawing failed there):
//   " Moment M in kN·m across, from 0 to 1 200; axial force N in kN up, from 0 to 8 000."
std::u16string diagram_ranges_text(std::int32_t width, std::int32_t height,
                                   std::span<const double> moments,
                                   std::span<const double> axial_forces, std::int32_t n,
                                   char16_t separator);

// The control points of the section, each force and moment as force_text and moment_text
// write them ("none" for a moment whose formula fails), N_max and M_max only when both are:
//   "Control points: N_b 2.221863E+003 kN, M_b 1.120153E+003 kN·m; M0 7.988160E+002 kN·m;
//    N_max ..., M_max ...; N0 7.304400E+003 kN, M_u(N0) 9.530441E-001 kN·m."
std::u16string control_points_text(const calc::control_points& points, char16_t separator);

// The loads' part after the control points: nothing without checked loads; else their count
// and the counts by verdict (load_summary::counts_text), the governing load's name (its first
// 200 units), then the loads drawn at the diagram's edge, by name (the first 20 named, each
// its first 200 units, "and N more" for the rest), `outside` of them in all; each name
// isolated (isolated_name):
//   " 2 design loads: 1 ok, 1 exceeds M_u; governing load \u2068C2\u2069."
//   " 1 design load: 1 ok. Outside the diagram, drawn at its edge with an arrow: load
//    \u20681\u2069."
struct load_check_facts {
    std::size_t checked = 0;
    std::string counts;                         // load_summary::counts_text()
    std::optional<std::u16string> governing;    // the governing load's shown name
    std::vector<std::u16string> outside_names;  // the first (at most 21 are read) of them
    std::size_t outside = 0;
};
std::u16string load_check_text(const load_check_facts& facts);

// The whole description of a drawn diagram of n + 1 points: "Interaction curve through 31
// points.", the ranges, a blank and the load check's words (control points and loads):
std::u16string diagram_description(std::int32_t n, std::u16string_view ranges,
                                   std::u16string_view load_check);

// After a calculation failed (`failure` as the dialog shows it), what stays on the diagram: the
// diagram of the calculation before it, without marks, its description followed by
//   " The last calculation failed (EZeroDivide: Floating point division by zero.); this is the
//    diagram of the calculation before it, and no load is checked against it."
std::u16string earlier_diagram_text(std::u16string_view failure);
// A diagram whose drawing failed, of which the bitmap holds what came before the failure:
//   "No diagram: its drawing failed (EZeroDivide: Floating point division by zero.); the
//    picture holds only what was drawn before."
std::u16string failed_drawing_description(std::u16string_view failure);

// --- the readout over the diagram ---

// The point `step` of the diagram under the pointer, N and M of the store (N, N*mm):
//   readout_text(10, 2434800.0, 1084936031.0, u'.')
//     -> u"Step 10\nN = 2.434800E+003 kN\nM = 1.084936E+003 kN\u00b7m"
std::u16string readout_text(std::int32_t step, double N, double M, char16_t separator);

}  // namespace formats
