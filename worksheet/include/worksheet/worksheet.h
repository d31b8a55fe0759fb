// The worksheet: what a user states about one section, as one value, and the one function from
// it to its result. The window, pmmcurve-cli and the worksheet's file (worksheet/file.h) hold
// this; every rule of what a calculation yields (which steps are listed, the rebar ratio's
// text, the section of the loads' check, the control points, the warnings) is applied here.
//
//   worksheet w;                      // the window's initial texts, separator ".", no loads
//   w.loads.push_back({u"", u"2434.8", u"1084.936031"});
//   const result r = compute(w);
//   r.run.stopped == calc::stage::finished; r.rebar_ratio == u"3.349";
//   r.store.step_count == 30; r.listed_steps.empty() (every step); r.loads[0].ok();
//   r.summary.overall_text() == "ok"
//
// The window (today ui/Unit1.cpp, ui/window_exports.cpp) and the calculation sheet
// (picture/report.cpp) still apply the rule of the listed steps themselves; they are to take it
// from here. pmmcurve-cli computes one section with compute() (cli::run_worksheet); a table's
// rows, which reuse one store and write their loads as they read them, run the calculation
// with the same sink and take listed_steps from here.
//
// compute() does not draw the diagram: drawing is the front end's (the window's Image1, the
// tool's pictures), after a finished calculation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "calc/growable_array.h"
#include "calc/loads.h"
#include "formats/title_block.h"

namespace worksheet {

// One design load as typed: its name ("" for none: it is then named by its position, "1",
// "2", ...) and its two texts, N in kN and M in kN*m.
struct load {
    std::u16string name, N, M;
    calc::load_texts texts() const { return {N, M}; }
    friend bool operator==(const load&, const load&) = default;
};

// What a user states about one section. A default-made worksheet is the window's at start-up:
// its initial texts, "." as the decimal separator, no loads, an empty title block.
struct worksheet {
    // The seven input texts as typed (UTF-16, blanks included), in the order of calc::inputs:
    // B, H, as1, As, fcu, Fy, steps.
    std::array<std::u16string, calc::inputs.size()> texts = initial_texts();
    char16_t separator = u'.';
    std::vector<load> loads;
    formats::title_block title;

    // The texts as the calculation reads them (views into this worksheet).
    calc::input_texts input_texts() const;
    // The text of the input named `name` ("B", ... "steps"), or nullptr for another name.
    std::u16string* text(std::string_view name);
    const std::u16string* text(std::string_view name) const;

    // The window's initial texts, their decimal points written as `separator`:
    //   initial_texts(u',')[4] -> u"14,3"
    static std::array<std::u16string, calc::inputs.size()> initial_texts(char16_t separator = u'.');

    friend bool operator==(const worksheet&, const worksheet&) = default;
};

// The result store of one calculation. A fresh store (or one after reset()) is what a window
// holds after start-up: no entries, step_count 0. Entries of steps that a section does not list
// (a negative N0 lists only the last step) stay 0 in it, so every section is computed as a fresh
// window computes it, whatever was computed before.
struct section_store {
    calc::growable_array axial_forces;
    calc::growable_array moments;
    std::int32_t step_count = 0;
    calc::result_store view() { return {axial_forces, moments, step_count}; }
    // The arrays keep their memory for the next calculation (a big one's is given back by its
    // end).
    void reset() noexcept {
        axial_forces.clear();
        moments.clear();
        step_count = 0;
    }
};

// The steps a finished calculation listed, read from its store (fresh or reset before it):
// every step when N0 is not negative (empty: every one); else the steps whose force is at most
// N0. A step whose force (i / n) N0 exceeds N0 is skipped and its entry stays 0, above a
// negative N0. The one rule of the list, the point table of the sheet and the diagram's points.
//   N0 7304400               -> {} (every step)
//   N0 -5, forces {0, 0, -5} -> {2}
std::vector<std::int32_t> listed_steps(const calc::capacities& c,
                                       std::span<const double> axial_forces, std::int32_t n);

// The rebar ratio's text as the ratio box shows it ("%0.3f" with the separator: "3.349"), or ""
// when the run did not get as far as forming it.
std::u16string rebar_ratio_text(const calc::outcome& run, char16_t separator);

// The name a load is shown by: its own, else its position from 1 ("3").
std::u16string load_name(const load& l, std::size_t position);

// What a worksheet yields.
struct result {
    // The calculation (calc::run_calculation): where it stopped, its failure, what it read and
    // formed. The section is read once, here; the loads' check takes it from this.
    calc::outcome run;
    // The store it wrote: forces in N and moments in N*mm, step i in entry i, and the step
    // count.
    section_store store;
    // The listed steps (listed_steps above; empty: every step or not finished).
    std::vector<std::int32_t> listed_steps;
    // The rebar ratio's text ("" when not formed).
    std::u16string rebar_ratio;
    // The section of the loads' check, from the run (calc::load_check(run, texts, separator)).
    std::optional<calc::load_check> check;
    // The section as read and formed, and its control points: nullopt when it does not read or
    // its quantities cannot be formed (then `check` holds the failure).
    std::optional<calc::setup> section;
    std::optional<calc::control_points> control_points;
    // One check per worksheet load, in its order, and their summary.
    std::vector<calc::load_result> loads;
    calc::load_summary summary;
    // The section's warnings, then each checked load's ("load NAME: ..."), when the section
    // was formed.
    std::vector<calc::warning> warnings;

    bool finished() const { return run.stopped == calc::stage::finished && !run.failed; }
};

// Computes a worksheet: the calculation with `sink` told everything as it runs
// (calc::calculation_sink: the tool's output streams from it), then the listed steps, the
// section of the check and its control points, each load's check and the warnings. A failing
// calculation is a result (run.failed), not an exception; anything `sink` throws passes
// through.
result compute(const worksheet& w, calc::calculation_sink& sink);
// The same with a sink that keeps nothing.
result compute(const worksheet& w);

}  // namespace worksheet
