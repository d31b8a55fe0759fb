/*
 * Turns a worksheet's texts into one result. compute gathers the texts, runs the calculation into
 * the result's own store, then derives the step list, control points, load checks, summary and
 * warnings from that run. A failed run doesn't cut this short: the loads still go through the
 * check, while the step list and warnings stay empty.
 */
#include "worksheet/worksheet.h"

#include <algorithm>

#include "text/number_forms.h"
#include "utf/utf.h"

namespace worksheet {

namespace {

// A sink that keeps nothing: the calculation alone.
class quiet_sink final : public calc::calculation_sink {
  public:
    void rebar_ratio(double, std::u16string_view) override {}
    void list_emptied() override {}
    bool point(std::int32_t, const calc::point&, std::u16string_view) override { return true; }
};

}  // namespace

// texts runs parallel to calc::inputs: entry k of the table names the member that receives
// texts[k].
calc::input_texts worksheet::input_texts() const {
    calc::input_texts t;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        t.*(calc::inputs[k].text) = texts[k];
    return t;
}

// The pointer leads into this worksheet's own array, so writing through it changes the input; an
// unknown name gives null.
std::u16string* worksheet::text(std::string_view name) {
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        if (calc::inputs[k].name == name)
            return &texts[k];
    }
    return nullptr;
}

const std::u16string* worksheet::text(std::string_view name) const {
    // The other overload only searches, so nothing is written through the cast.
    return const_cast<worksheet*>(this)->text(name);
}

std::array<std::u16string, calc::inputs.size()> worksheet::initial_texts(char16_t separator) {
    std::array<std::u16string, calc::inputs.size()> t;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        t[k] = calc::inputs[k].initial;
        std::replace(t[k].begin(), t[k].end(), u'.', separator);
    }
    return t;
}

// Lists the steps whose axial force is at or below a negative N0. With N0 = -5 and forces -6, -5,
// -4 it gives 0 and 1.
std::vector<std::int32_t> listed_steps(const calc::capacities& c,
                                       std::span<const double> axial_forces, std::int32_t n) {
    std::vector<std::int32_t> listed;
    // Written as a negation so that a NaN also returns the empty list.
    if (!(c.N0 < 0))
        return listed;
    // Steps 0 to n make n + 1 entries, capped by the forces at hand. Widening n before adding
    // keeps its largest value from overflowing.
    const std::size_t entries = n < 0 ? 0 : std::min(axial_forces.size(), std::size_t(n) + 1);
    for (std::size_t i = 0; i < entries; ++i) {
        if (axial_forces[i] <= c.N0)
            listed.push_back(std::int32_t(i));
    }
    return listed;
}

std::u16string rebar_ratio_text(const calc::outcome& run, char16_t separator) {
    if (!run.rebar_ratio)
        return {};
    return text::format_fixed3(*run.rebar_ratio, separator);
}

std::u16string load_name(const load& l, std::size_t position) {
    if (!l.name.empty())
        return l.name;
    std::u16string name;
    utf::assign_utf16(name, std::to_string(position));
    return name;
}

result compute(const worksheet& w, calc::calculation_sink& sink) {
    result r;
    const calc::input_texts texts = w.input_texts();
    r.run = calc::run_calculation(texts, w.separator, r.store.view(), sink);
    r.rebar_ratio = rebar_ratio_text(r.run, w.separator);
    if (r.finished() && r.run.capacities)
        r.listed_steps =
            listed_steps(*r.run.capacities, r.store.axial_forces.values(), r.store.step_count);
    // Needs the outcome of the run, so it comes after it, and takes the same texts.
    r.check.emplace(r.run, texts, w.separator);
    r.section = r.check->section_setup();
    if (r.section)
        r.control_points = calc::find_control_points(*r.section);
    r.loads.reserve(w.loads.size());
    // One entry per load, in order, so r.loads[i] belongs to w.loads[i]; the labels below rely on
    // that.
    for (const load& l : w.loads)
        r.loads.push_back(r.check->check(l.texts(), w.separator));
    r.summary = calc::summarize_loads(r.loads);
    if (r.finished() && r.section && !r.check->section_failure()) {
        r.warnings = calc::section_warnings(*r.section, w.separator);
        // Section warnings are already in place, so those of the loads follow them. Names count
        // from 1, hence i + 1.
        for (std::size_t i = 0; i < r.loads.size(); ++i) {
            std::string label = "load ";
            utf::append_utf8(label, load_name(w.loads[i], i + 1));
            if (std::optional<calc::warning> lw =
                    calc::load_warning(*r.section, r.loads[i], label, w.separator))
                r.warnings.push_back(std::move(*lw));
        }
    }
    return r;
}

result compute(const worksheet& w) {
    quiet_sink sink;
    return compute(w, sink);
}

}  // namespace worksheet
