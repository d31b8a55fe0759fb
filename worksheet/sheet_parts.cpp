// The parts of the calculation sheet's content (sheet_detail.h), each filling its members of
// sheet_content from the source and the facts.
#include <algorithm>
#include <cmath>
#include <string>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "formats/output.h"
#include "plot/canvas.h"
#include "plot/diagram.h"
#include "sheet_detail.h"
#include "text/number_forms.h"

namespace worksheet::detail {

namespace {

// The window's drawing of the store is run at this size for its failures: the sheet fails where
// the window would.
constexpr std::int32_t check_w = 1022, check_h = 540;

}  // namespace

// Works out once what the parts below share, in an order set by what each step needs: control
// points need the setup, the summary needs the results, the block load needs the results and the
// governing index, and the formulas need the block load. When setup_of gives nothing, the control
// points, formulas, block depth and warnings are left unset, while the point rows, the load
// results and the counts are still filled.
sheet_facts facts_of(const sheet_source& d) {
    const char16_t sep = d.separator;
    sheet_facts f;
    f.su = setup_of(d);
    if (f.su)
        f.cp = calc::find_control_points(*f.su);
    // The point table does not depend on a setup: without control points it is built from an empty
    // set of them, so a source with no setup still gets its rows.
    f.rows = f.cp ? point_table_rows(d, *f.cp) : point_table_rows(d, calc::control_points{});
    f.results = results_of(d);
    f.summary = calc::summarize_loads(f.results);
    // The two counts keep failed checks apart from loads that were not checked at all: tension and
    // failed loads are not reported as "not ok". With 2 over M_u, 1 over N0 and 1 in tension,
    // not_ok_count is 3, unchecked_count 1 and listed_count 4.
    f.not_ok_count = f.summary.exceeds_M_u + f.summary.exceeds_N0;
    f.unchecked_count = f.summary.tension + f.summary.failed;
    f.listed_count = f.not_ok_count + f.unchecked_count;
    f.load_rows = sheet_load_rows(d);
    // Has to come before formulas_of, which takes this block load, and after the summary, whose
    // governing index it starts from.
    f.block = block_load_of(f.results, f.summary.governing);
    if (f.su) {
        // The lines are moved out of the pair's own copy, so they must not be read again after the
        // next statement.
        auto [lines, depth] = formulas_of(d, *f.su, f.block);
        f.formulas = std::move(lines);
        f.block_depth = depth;
        f.section_warnings = calc::section_warnings(*f.su, sep);
        for (std::size_t i = 0; i < f.results.size(); ++i) {
            // The label counts from 1, as the loads' table does: results[0] is warned about as
            // "load 1". Loads without a warning add nothing, so a position in load_warnings is not
            // a load's index.
            const std::string label = "load " + std::to_string(i + 1);
            if (std::optional<calc::warning> w =
                    calc::load_warning(*f.su, f.results[i], label, sep))
                f.load_warnings.push_back(std::move(*w));
        }
    }
    return f;
}

// The curve: 600 forces evenly over 0 .. N0, N_b and the force just above it, each moment from
// the load check's own function; the listed steps; then the window's drawing of the same store,
// for its failures.
void add_curve(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    // Needs the setup for the curve alone. The listed steps and the trial drawing below run
    // without one, and curve_N and curve_M then get nothing.
    const char16_t sep = d.separator;
    const auto& su = facts.su;
    const auto& cp = facts.cp;
    if (su) {
        // Two levels of failure are told apart. If the capacity cannot be set up, the outer catch
        // leaves no curve at all; if it fails at a single force, the inner catch costs just that
        // point.
        try {
            calc::moment_capacity capacity(*su);
            // Orders the ends of the range whatever the sign of N0, so that lo <= hi holds for the
            // steps and for the N_b test. A NaN N0 is passed over by fmin and fmax, which
            // collapses the range to 0.
            const double lo = std::fmin(0.0, su->c.N0), hi = std::fmax(0.0, su->c.N0);
            std::vector<double> forces;
            constexpr int samples = 600;
            // k runs to 600 inclusive, so 600 equal intervals give 601 forces. The last is hi
            // itself and not the computed product, whose rounding could miss the end by a little.
            // With lo = 0 and hi = 6000000, k = 1 gives 10000 and k = 600 gives 6000000.
            for (int k = 0; k <= samples; ++k)
                forces.push_back(k == samples ? hi : lo + (hi - lo) * k / samples);
            // The moment formula changes just above N_b, so the curve takes a point on each side
            // of the change: N_b and the next double above it. A difference between the two
            // formulas then shows as an upright step instead of a slope across one sampling
            // interval. An N_b at or outside an end of the range is not added.
            if (su->c.N_b > lo && su->c.N_b < hi) {
                forces.push_back(su->c.N_b);
                forces.push_back(std::nextafter(su->c.N_b, hi));
            }
            // Puts the largest moment's own force among the samples, so that the curve passes
            // through the peak that add_diagram marks. It would otherwise fall between two of the
            // even forces.
            if (cp && cp->N_max)
                forces.push_back(*cp->N_max);
            // The special forces were appended at the end. Sorting puts them in their places,
            // since the curve is read from point to point; equal forces may occur and end up side
            // by side.
            std::sort(forces.begin(), forces.end());
            for (const double N : forces) {
                // N is stored before the moment is asked for, and either outcome then adds one
                // moment. This keeps curve_N and curve_M the same length, which is what pairs them
                // by index.
                c.curve_N.push_back(N);
                try {
                    c.curve_M.push_back(capacity.at(N));
                } catch (const arith::Exception&) {
                    c.curve_M.push_back(std::nan(""));  // a gap in the curve
                }
            }
        } catch (const arith::Exception&) {
            c.curve_N.clear();
            c.curve_M.clear();
        }
    }
    for (const std::int32_t i : listed_of(d)) {
        // A negative step becomes a very large unsigned number here, so the one comparison with
        // each vector's size turns away steps below 0 as well as steps past the end.
        const std::size_t k = std::size_t(i);
        if (k < d.axial_forces.size() && k < d.moments.size()) {
            c.step_N.push_back(d.axial_forces[k]);
            c.step_M.push_back(d.moments[k]);
        }
    }
    // The window's drawing of the same store, for its failures.
    {
        // Nothing drawn here is kept: the null canvas is there so that the drawing code runs. The
        // call stands outside the try blocks above, so an exception it throws leaves add_curve and
        // reaches the caller.
        plot::null_canvas none;
        plot::draw_diagram(none, check_w, check_h, d.moments, d.axial_forces, d.step_count, sep);
    }
}

// Writes the title fields, then the header twice: page_header as one string and header as parts
// whose values carry a cut kind. The two hold the same words, so a change to a label or to the
// blanks between fields has to be made in both.
void add_title(sheet_content& c, const sheet_source& d) {
    // The title block, the page's header and footer.
    for (std::size_t k = 0; k < formats::title_fields.size(); ++k) {
        // The field table gives a label, a key and a pointer to the member of d.title that holds
        // the text. c.title is filled at the same index, so it needs room for as many entries as
        // title_fields has.
        const formats::title_field& f = formats::title_fields[k];
        c.title[k].label = f.label;
        c.title[k].text = d.title.*f.text;
        // An empty date falls back to the day the sheet was made. Just the sheet's copy is
        // changed; d.title keeps its empty text. Other empty fields stay empty in the block, while
        // the header shows "-" for them.
        if (f.key == "date" && c.title[k].text.empty())
            c.title[k].text = date_text(d.made);
    }
    const auto field = [](std::u16string_view label, const std::u16string& v) {
        return std::u16string(label) + (v.empty() ? u"-" : v);
    };
    c.page_header = field(u"Project: ", d.title.project) + u"   " +
                    field(u"Member: ", d.title.member) + u"   " +
                    field(u"Revision: ", d.title.revision);
    const auto field_part = [](const std::u16string& v) {
        return part{v.empty() ? u"-" : v, cut::rest_of_line};
    };
    c.header = {{u"Project: "},     field_part(d.title.project),
                {u"   Member: "},   field_part(d.title.member),
                {u"   Revision: "}, field_part(d.title.revision)};
    // Set before the footer, which builds its last part from c.made.
    c.made = date_time_text(d.made);
    c.footer = {{u"pmmcurve "},
                {d.version, cut::version},
                {u"  \u00b7  P-M interaction curve  \u00b7  made " + c.made + u" UTC"}};
}

// Appends the summary box from top to bottom: heading, section, then the load lines. add_warnings
// appends to the same list, so the order in which the two are called is the order of the lines.
void add_summary(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& summary = facts.summary;
    const auto& block = facts.block;
    // The summary box.
    using line = summary_line;
    c.summary.push_back({line::style::heading, line::tone::plain, {{u"Summary"}}});
    // Takes an input by its position, which is the order of calc::inputs: 0 to 3 are B, H, as1 and
    // As, 4 is fcu and 5 is Fy. Reordering that table would put values beside the wrong labels
    // here without a compile error.
    const auto input = [&](std::size_t k) { return part{d.inputs[k], cut::input}; };
    c.summary.push_back({line::style::body,
                         line::tone::plain,
                         {{u"Section: B "},
                          input(0),
                          {u" mm, H "},
                          input(1),
                          {u" mm, as1 "},
                          input(2),
                          {u" mm, As "},
                          input(3),
                          {u" mm\u00b2 on each face, fcu "},
                          input(4),
                          {u" MPa, Fy "},
                          input(5),
                          {u" MPa; reinforcement ratio "},
                          {d.rebar_ratio, cut::ratio},
                          {u" %."}}});
    if (d.loads.empty()) {
        c.summary.push_back({line::style::body,
                             line::tone::plain,
                             {{u"No design loads were given: nothing is checked."}}});
    } else {
        // "Governing load: 2 (NAME): N 2191.32 kN, M 1200 kN·m, M_u ..., utilisation 1.071:
        // exceeds M_u"
        const auto load_line = [&](std::u16string_view heading, std::size_t gi) {
            // gi counts from 0 and the text from 1. A name is added in brackets when it says more
            // than the number: index 1 named "2" reads "2", and named "C1" it reads "2 (C1)". The
            // name and the two load texts are separate parts because they carry cut kinds of their
            // own.
            const sheet_load& g = d.loads[gi];
            const calc::load_result& r = g.result;
            phrase about{{std::u16string(heading) + number(gi + 1)}};
            if (g.name != number(gi + 1))
                about.insert(about.end(), {{u" ("}, {g.name, cut::name}, {u")"}});
            about.insert(about.end(), {{u": N "},
                                       {g.N, cut::load_text},
                                       {u" kN, M "},
                                       {g.M, cut::load_text},
                                       {u" kN\u00b7m"}});
            // The results are joined as they exist: a load without a capacity or a utilisation
            // goes straight from its moment to the verdict. For a load above N0 the limit itself
            // is added, as that is the number it failed against.
            std::u16string rest;
            if (r.M_u)
                rest += u", M_u " + kilonewton_metre_text(r.M_u, sep) + u" kN\u00b7m";
            if (r.utilisation)
                rest += u", utilisation " + text::format_fixed3(*r.utilisation, sep);
            rest += u": " + verdict_of(r);
            if (r.v == calc::verdict::exceeds_N0)
                rest += u" (N0 = " + kilonewton_text(d.capacities.N0, sep) + u" kN)";
            about.push_back({rest});
            return about;
        };
        // governing is an optional index, tested by itself because loads may be present with none
        // of them checked; index 0 is a valid answer. When the governing load lies above N0 no
        // stress block belongs to it, so block then points to another load, which gets a second
        // line.
        if (summary.governing) {
            c.summary.push_back({line::style::bold, line::tone::plain,
                                 load_line(u"Governing load: ", *summary.governing)});
            if (block && block->beside_governing)
                c.summary.push_back({line::style::body, line::tone::plain,
                                     load_line(u"Worst load within N0: ", block->index)});
        } else {
            c.summary.push_back({line::style::bold,
                                 line::tone::plain,
                                 {{u"Governing load: none, no load is checked."}}});
        }
        c.summary.push_back({line::style::body,
                             line::tone::plain,
                             {{u"Loads: " + number(summary.total) + u" (" +
                               from_utf8(summary.counts_text()) + u")."}}});
        // Two tones serve three outcomes: just an overall ok is shown as ok, so a sheet whose
        // loads are not verified takes the same tone as one with failing loads.
        c.summary.push_back({line::style::heading,
                             summary.verdict == calc::load_summary::overall::ok
                                 ? line::tone::ok
                                 : line::tone::not_ok,
                             {{u"Overall verdict: " + u16(summary.overall_text()) + u"."}}});
    }
}

// Section warnings are all written out; load warnings are cut to four lines and a closing count,
// so that a long list of loads cannot fill the box. The number in the heading covers the ones left
// out too.
void add_warnings(sheet_content& c, const sheet_facts& facts) {
    const auto& section_warnings = facts.section_warnings;
    const auto& load_warnings = facts.load_warnings;
    using line = summary_line;
    const std::size_t warnings = section_warnings.size() + load_warnings.size();
    c.summary.push_back({line::style::bold,
                         line::tone::plain,
                         {{warnings == 0 ? std::u16string(u"Warnings: none.")
                                         : u"Warnings: " + number(warnings) + u"."}}});
    for (const calc::warning& w : section_warnings)
        c.summary.push_back(
            {line::style::body, line::tone::plain, {{u"\u2013 " + from_utf8(w.text)}}});
    constexpr std::size_t load_lines = 4;
    for (std::size_t i = 0; i < load_warnings.size() && i < load_lines; ++i)
        c.summary.push_back({line::style::body,
                             line::tone::plain,
                             {{u"\u2013 " + from_utf8(load_warnings[i].text)}}});
    // Written when at least one warning was left out. Seven load warnings give four lines and "and
    // 3 more loads"; exactly four give no closing line.
    if (load_warnings.size() > load_lines)
        c.summary.push_back(
            {line::style::body,
             line::tone::plain,
             {{u"\u2013 and " + number(load_warnings.size() - load_lines) +
               u" more loads whose block depth x is less than 2 as1 (the json output lists "
               u"every warning)."}}});
}

// Sets each input's text beside the value read from it, then lists the results. Inputs pair
// calc::inputs with d.inputs by index, so both have to keep the same order.
void add_inputs_and_results(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& cp = facts.cp;
    // The inputs and the results.
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        const calc::input_rule& in = calc::inputs[k];
        // The sheet writes "mm²" everywhere, the inputs' unit too (the boxes' labels say "mm2").
        const std::string_view unit = in.unit == "mm2" ? std::string_view("mm\u00b2") : in.unit;
        // The last argument is true for the final input alone, the one that value_read has to
        // treat differently. An input added after it in calc::inputs would take over that
        // treatment.
        c.inputs.push_back({in.name, unit, d.inputs[k],
                            value_read(d.inputs[k], sep, k + 1 == calc::inputs.size())});
    }
    c.separator = sep;
    // The quotes make a separator such as a blank visible on the page.
    c.separator_text = std::u16string(u"\"") + sep + u"\"";
    const auto force = [&](double N) { return kilonewton_text(N, sep); };
    const auto moment = [&](const std::optional<double>& M) {
        return kilonewton_metre_text(M, sep);
    };
    c.results.push_back({u"Reinforcement ratio 2 As / (B H) (%)", d.rebar_ratio});
    // N0 and N_b come from the source's own capacities, so they are listed even when there are no
    // control points; the moments below need those.
    c.results.push_back({u"N0, axial capacity (kN)", force(d.capacities.N0)});
    c.results.push_back({u"N_b, balanced axial force (kN)", force(d.capacities.N_b)});
    if (cp) {
        c.results.push_back({u"M_b, moment at N_b (kN\u00b7m)", moment(cp->M_b)});
        c.results.push_back({u"M0, moment at N = 0 (kN\u00b7m)", moment(cp->M0)});
        c.results.push_back({u"M_max, largest moment (kN\u00b7m)", moment(cp->M_max)});
        c.results.push_back(
            {u"N at M_max, its axial force (kN)", cp->N_max ? force(*cp->N_max) : u"-"});
        c.results.push_back({u"M_u at N0 (kN\u00b7m)", moment(cp->M_N0)});
    }
}

// Fills the marks on the diagram and the section sketch. It has to run before add_diagram_note,
// which looks at c.sketch to decide what the words under the drawing say.
void add_diagram(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& su = facts.su;
    const auto& cp = facts.cp;
    const auto& load_rows = facts.load_rows;
    const auto& block_depth = facts.block_depth;
    const auto& block = facts.block;
    // The diagram and the section sketch.
    if (cp) {
        // Each control point is marked if its own moment was found, so one missing value does not
        // take the others away. The largest moment needs both its force and its moment, as neither
        // places a mark alone.
        if (cp->M0)
            c.controls.push_back({0.0, *cp->M0, u"M0"});
        if (cp->M_b)
            c.controls.push_back({cp->N_b, *cp->M_b, u"M_b"});
        if (cp->N_max && cp->M_max)
            c.controls.push_back({*cp->N_max, *cp->M_max, u"M_max"});
        if (cp->M_N0)
            c.controls.push_back({cp->N0, *cp->M_N0, u"N0"});
    }
    // Turns the list of table rows into a flag for each load, so that the loop below asks once per
    // load instead of searching the list. The indices in load_rows have to lie within d.loads.
    std::vector<bool> numbered(d.loads.size(), false);
    for (const std::size_t i : load_rows)
        numbered[i] = true;
    // Only checked loads are marked, as in the window: a load that is not checked has no
    // capacity to stand against, and a third kind of mark would read as a verdict.
    c.load_marks.reserve(d.loads.size());
    for (std::size_t i = 0; i < d.loads.size(); ++i) {
        const calc::load_result& r = d.loads[i].result;
        // N and M are optional because a load's text may not have given a number; they are tested
        // before they are read. A checked load outside the table is still drawn, with an empty
        // number. Index 4 in the table is marked "5".
        if (r.N && r.M && r.checked())
            c.load_marks.push_back(
                {*r.N, *r.M, r.ok(), numbered[i] ? number(i + 1) : std::u16string()});
    }
    if (su) {
        section_sketch s;
        s.B = su->s.B;
        s.H = su->s.H;
        s.as1 = su->s.as1;
        s.texts.B = u"B " + shortest(s.B, sep);
        s.texts.H = u"H " + shortest(s.H, sep);
        s.texts.as1 = u"as1 " + shortest(s.as1, sep);
        s.texts.As = u"As " + shortest(su->s.As, sep) + u" mm\u00b2";
        // The depth is stored whenever it exists, zero and negative included. The drawing and the
        // note each decide for themselves that such a block is not shaded.
        if (block_depth && block) {
            s.block_depth = *block_depth;
            s.texts.block = u"x " + one_decimal(*block_depth, sep) + u" (load " +
                            number(block->index + 1) + u")";
        }
        c.sketch = std::move(s);
    }
}

// The words under the diagram.
void add_diagram_note(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    // Reads c.sketch, so add_diagram has to come first. Without a sketch the note would say that a
    // block has no depth, or that none is shown, even where one is drawn.
    const auto& unchecked_count = facts.unchecked_count;
    const auto& load_rows = facts.load_rows;
    const auto& block_depth = facts.block_depth;
    const auto& block = facts.block;
    // Left without its full stop, since each of the four branches below finishes the sentence.
    c.diagram_note =
        u"Curve: M_u(N) from 0 to N0, the function the loads are checked with; the red squares "
        u"are the listed steps. Loads are numbered as in the loads' table. The sketch is to "
        u"scale, in mm";
    // The sketch shades a block of positive depth alone (plot::draw_section_sketch).
    const bool shaded =
        c.sketch && block && block_depth && *block_depth > 0 && std::isfinite(*block_depth);
    // The cases go from most to least specific: a shaded block at the governing load, a shaded
    // block at another load because the governing one exceeds N0, a block that exists without a
    // depth to shade, and no block. The third test would also be true for the first two, so it has
    // to stay after them.
    if (shaded && !block->beside_governing)
        c.diagram_note += u", its shaded part the stress block at the governing load.";
    else if (shaded)
        c.diagram_note += u", its shaded part the stress block at load " +
                          number(block->index + 1) +
                          u", the worst within N0 (the governing load exceeds N0).";
    else if (block_depth && block)
        c.diagram_note += u"; the stress block at load " + number(block->index + 1) +
                          u" has no depth, so nothing is shaded.";
    else
        c.diagram_note += u"; no checked load within 0 to N0 governs, so no stress block is shown.";
    // This assigns and the next statement appends, so the remark on numbering has to stay first.
    // Both are kept apart from diagram_note, in diagram_note_end.
    if (d.loads.size() > load_rows.size())
        c.diagram_note_end = u" Only the loads the table lists are numbered.";
    if (unchecked_count > 0)
        c.diagram_note_end +=
            u" Loads that are not checked (" + number(unchecked_count) + u") are not drawn.";
}

// Two fixed paragraphs with the constants written in from calc, so the text follows a change of
// alpha1, beta1 or xi_b. The words around them describe the formulas and have to be edited by hand
// when those change.
void add_method(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& cp = facts.cp;
    // The method.
    const std::u16string strain = decimal(u"0.0033", sep);
    c.method.push_back(
        u"Rectangular stress block of stress alpha1 fcu and depth x = beta1 x_n, x_n the depth of "
        u"the neutral axis (x is the block's depth throughout: formulas, warnings, sketch), with "
        u"alpha1 = " +
        constant_text(calc::alpha1, sep) + u" and beta1 = " + constant_text(calc::beta1, sep) +
        u"; relative depth xi = x / h0, balanced at xi_b = " + constant_text(calc::xi_b, sep) +
        u", so that N_b = alpha1 fcu B xi_b h0 with h0 = H - as1. Equal bars As on both faces, "
        u"both at Fy. N0 = fcu B H + 2 As Fy: the bars' area is not deducted from the concrete, "
        u"and no reduction factors are applied. Step i of n takes N = (i / n) N0 and the moment "
        u"capacity M_u at it: the large-eccentricity formula up to N_b, the small-eccentricity "
        u"one above. Compression only: there is no tension branch. Signs and units: N "
        u"compression positive, in kN; M about mid-depth, in kN\u00b7m. fcu and Fy are used as "
        u"typed: whether they are characteristic or design values is the user's decision.");
    // The figures 0.518 and 0.482 are literals, worked out from the formula in the text with beta1
    // = 0.8 and Es times the strain = 660 MPa: 0.8 / (1 + 360 / 660) = 0.518 and 0.8 / (1 + 435 /
    // 660) = 0.482. They do not follow calc::beta1, so a new value there means working them out
    // again.
    c.method.push_back(
        u"Limits. The curve does not close at N0: M_u(N0) = " +
        (cp ? kilonewton_metre_text(cp->M_N0, sep) : u"-") +
        u" kN\u00b7m, not 0, so a load at N0 with a small moment is \"ok\". xi_b = " +
        constant_text(calc::xi_b, sep) +
        u" belongs to Fy = 300 MPa: with Es = 2\u00b710^5 MPa and a concrete strain of " + strain +
        u", xi_b = beta1 / (1 + Fy / (Es " + strain + u")) is " + decimal(u"0.518", sep) +
        u" at 360 MPa and " + decimal(u"0.482", sep) +
        u" at 435 MPa, so for a higher Fy N_b is overstated. Where the block's depth x is less "
        u"than 2 as1 the "
        u"compression bars have not yielded and the formula overstates M_u. Bars at or beyond "
        u"mid-depth (as1 >= H / 2) and unusual reinforcement ratios lie outside the method. A "
        u"load in tension (N < 0) is not checked.");
}

// Turns each formula line into one text and also keeps the lines themselves. formula_texts[i]
// belongs to formulas[i], so a line must not be skipped in the loop.
void add_formulas(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& formulas = facts.formulas;
    // The formulas.
    if (!formulas.empty())
        c.formulas_note =
            u"In N, mm and N\u00b7mm. Each value is the shortest decimal that reads back as the "
            u"number the calculation holds (so the last digit of a sum may differ); each result "
            u"also in the list's digits. alpha1 = " +
            constant_text(calc::alpha1, sep) + u", beta1 = " + constant_text(calc::beta1, sep) +
            u", xi_b = " + constant_text(calc::xi_b, sep) + u".";
    for (const formula_line& f : formulas) {
        const std::u16string value = shortest(f.value, sep);
        // Builds name = symbols = values, then the result, its unit and the rounded form. The
        // result is left out when the values already are that number: "600 - 35" is followed by "=
        // 565", while "565" is not repeated.
        std::u16string s = f.name + u" = " + f.symbols + u" = " + f.values;
        if (f.values != value)
            s += u" = " + value;
        if (!f.unit.empty())
            s += u" " + f.unit;
        if (!f.shown.empty())
            s += u" = " + f.shown;
        c.formula_texts.push_back(std::move(s));
    }
    c.formulas = formulas;
}

// The note is written just when the table leaves loads out; a table with all of them needs no
// explanation. The rows follow the order of load_rows, and each keeps its place in d.loads.
void add_loads(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& summary = facts.summary;
    const auto& not_ok_count = facts.not_ok_count;
    const auto& unchecked_count = facts.unchecked_count;
    const auto& listed_count = facts.listed_count;
    const auto& load_rows = facts.load_rows;
    // The loads.
    c.no_loads = d.loads.empty();
    if (!d.loads.empty() && load_rows.size() < d.loads.size()) {
        c.loads_note = number(d.loads.size()) + u" loads. The table lists the " +
                       number(not_ok_count) + u" loads that are not ok";
        if (unchecked_count > 0)
            c.loads_note += u", the " + number(unchecked_count) + u" not checked";
        // When the table's limit cuts the list, the note says how many there were. The total is
        // spelled out ("these 320") if unchecked loads are among them, because it is then a sum
        // not given yet; otherwise "them" refers back to the count of loads that are not ok.
        if (listed_count > max_all_loads)
            c.loads_note += u" (the first " + number(max_all_loads) + u" of " +
                            (unchecked_count > 0 ? u"these " + number(listed_count) : u"them") +
                            u")";
        c.loads_note +=
            u" and the governing one; the csv and json outputs (pmmcurve-cli "
            u"--format csv, --format json) hold every load.";
    }
    for (const std::size_t i : load_rows) {
        const sheet_load& l = d.loads[i];
        const calc::load_result& r = l.result;
        load_row row;
        // The index counts from 0 for looking up the load, the number from 1 for the reader.
        row.index = i;
        row.number = number(i + 1);
        row.name = l.name;
        row.N = l.N;
        row.M = l.M;
        // The values as read stand beside the typed texts, so that a reader can see how a text was
        // understood under the chosen separator.
        row.N_read = value_read(l.N, sep);
        row.M_read = value_read(l.M, sep);
        row.M_u = kilonewton_metre_text(r.M_u, sep);
        row.utilisation = r.utilisation ? text::format_fixed3(*r.utilisation, sep) : u"-";
        row.verdict = verdict_of(r);
        // governing is optional. An empty one equals no index, so no row is marked when no load
        // was checked.
        row.governing = summary.governing == i;
        c.load_rows.push_back(std::move(row));
    }
}

// The governing line and the overall line under the loads' table.
void add_verdicts(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    // With no loads at all, both lines stay unset.
    const char16_t sep = d.separator;
    const auto& summary = facts.summary;
    if (!d.loads.empty()) {
        if (summary.governing) {
            const std::size_t gi = *summary.governing;
            const sheet_load& g = d.loads[gi];
            // Built from the end forwards: the verdict first, then the utilisation and the load's
            // number put in front of it. A second load named C1 reads "Governing load: C1 (load 2,
            // utilisation 1.071, exceeds M_u)".
            std::u16string about = verdict_of(g.result);
            if (g.result.utilisation)
                about = u"utilisation " + text::format_fixed3(*g.result.utilisation, sep) + u", " +
                        about;
            // Named as the front end names it; its number in the table when that differs.
            if (number(gi + 1) != g.name)
                about = u"load " + number(gi + 1) + u", " + about;
            c.governing =
                phrase{{u"Governing load: "}, {g.name, cut::rest_of_line}, {u" (" + about + u")"}};
        }
        const std::size_t n = summary.total;
        const std::u16string loads_word = n == 1 ? u"load" : u"loads";
        // The same sums as not_ok_count and unchecked_count in facts_of; a new kind of verdict has
        // to be added in both places.
        const std::size_t not_ok = summary.exceeds_M_u + summary.exceeds_N0,
                          unchecked = summary.tension + summary.failed;
        // A failing load outweighs unchecked ones: 5 loads with 2 not ok and 1 unchecked read "not
        // ok (2 of 5 loads not ok, 1 not checked)". "Not verified" is left for the case where
        // nothing failed but the check is incomplete.
        if (summary.verdict == calc::load_summary::overall::ok)
            c.overall = u"Overall: ok (all " + number(n) + u" " + loads_word + u" ok).";
        else if (summary.verdict == calc::load_summary::overall::not_ok)
            c.overall =
                u"Overall: not ok (" + number(not_ok) + u" of " + number(n) + u" " + loads_word +
                u" not ok" +
                (unchecked > 0 ? u", " + number(unchecked) + u" not checked" : std::u16string()) +
                u").";
        else
            c.overall = u"Overall: not verified (" + number(unchecked) + u" of " + number(n) +
                        u" " + loads_word + u" not checked).";
    }
}

// First says how many points there are and how many are shown, then writes the rows. rows may be a
// selection, so the counts come from the source and not from the table.
void add_points(sheet_content& c, const sheet_source& d, const sheet_facts& facts) {
    const char16_t sep = d.separator;
    const auto& rows = facts.rows;
    // The point table.
    const std::size_t listed = d.listed_steps.empty() && d.step_count >= 0
                                   ? std::size_t(d.step_count) + 1
                                   : d.listed_steps.size();
    c.points_note = listed == std::size_t(d.step_count) + 1
                        ? number(listed) + u" points: steps 0 to " + number(d.step_count) + u"."
                        : number(listed) + u" of the steps 0 to " + number(d.step_count) +
                              u" listed (the others are skipped).";
    if (rows.size() < listed)
        c.points_note += u" Shown: " + number(rows.size()) +
                         u" of them, evenly spaced over the steps, with every marked row. The "
                         u"CSV file holds every one (the window's Save List As CSV..., or "
                         u"pmmcurve-cli --format csv).";
    else
        c.points_note += u" Shown: every one (also in the CSV file).";
    c.points_note +=
        u" Marked: the rows at N = 0 and at N0, and for N_b and N at M_max the step on it, or "
        u"the steps just below (<) and above (>) it.";
    // Keeps the largest step shown. A larger step never has fewer digits, so its text is as long
    // as the longest in the step column.
    std::int32_t widest = 0;
    for (const table_row& t : rows) {
        widest = std::max(widest, t.step);
        // The step is used as an index without a test, unlike in add_curve, so rows may hold just
        // steps that both vectors have.
        const std::size_t i = std::size_t(t.step);
        c.points.push_back({number(t.step), kilonewton_text(d.axial_forces[i], sep),
                            kilonewton_metre_text(d.moments[i], sep), t.mark});
    }
    c.widest_step = number(widest);
}

}  // namespace worksheet::detail
