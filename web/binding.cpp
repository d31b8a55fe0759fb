// The page's entry into the program: a worksheet's file text in, everything the page shows of
// it out, as JSON. The section runs exactly as pmmcurve-cli runs one section of a worksheet
// (cli::run_worksheet with formats::section_writer, the worksheet's loads written after the
// drawing), so the point list, the failure and the loads' lines are the tool's bytes; what the
// window shows besides (the Check Loads table, the diagram's description, the marks, the
// readout) comes from the functions the window calls for it.
//
//   pmm_compute(file_text, options) -> JSON
//   pmm_readout(x, y)               -> JSON
//   pmm_check_loads(file_text)      -> JSON
//   pmm_describe()                  -> JSON
//   pmm_paste(text, separator)      -> JSON
//   pmm_import_loads(text, separator) -> JSON
//   pmm_file_size_error(bytes)      -> JSON
// Each text in is its bytes' address and length (two arguments); strings out are UTF-8 and
// NUL-terminated; every answer is the caller's to free with pmm_free.
//
// pmm_compute's options, JSON (every member may be left out; the flags are false unless set):
//   {"format": "list" | "csv" | "json",                       the output's form, "list"
//    "svg": {"width": 624, "height": 523,                     the diagram as SVG at this size
//            "font": {"family": "'Carlito', sans-serif",      the SVG's font and the
//                     "pixel_size": 11, "ascent": 10,          metrics of the canvas font
//                     "height": 13, "default_advance": 6,      (plot/svg_canvas.h): a text's
//                     "advances": {"-": 4}}},                  width is the sum of its units'
//    "marks": true,          with "svg": after the diagram, the loads with a result whose N and
//                            M were formed drawn as the window draws them on Image1
//                            (plot::draw_load_marks_on, r = plot::load_mark_size, those off the
//                            diagram at its edge with an arrow); no such load, no call: the SVG
//                            is the one without "marks" (pmmcurve-cli --svg's)
//    "keep": true,           keep this run's store (moments, axial forces, step count), its
//                            separator and the diagram's size (the SVG's, else 624 x 523) for
//                            pmm_readout, in place of what an earlier run kept; a run that does
//                            not draw its diagram (a file that does not read, a failure of the
//                            calculation or of the drawing) keeps nothing
//    "file_text": true,      answer "file_text": worksheet::to_file_text of the worksheet read
//                            (pmmcurve-cli --worksheet F --save-worksheet G writes it)
//    "worksheet": true,      answer "worksheet": the worksheet read, {"inputs": {"B", "H",
//                            "as1", "As", "fcu", "Fy", "steps"}, "separator": ".", "loads":
//                            [{"name", "N", "M"}], "title": {"project", "member",
//                            "calculated_by", "checked_by", "revision", "date"}}, texts as read
//    "load_table": true,     answer "load_table" (below)
//    "description": true,    answer "description": the diagram's description as the window
//                            gives it to assistive technologies, for the diagram's size
//    "points_only": true,    with format "list": "output" holds the point lines alone (the
//                            window's list), not the loads' lines after them
//    "output_apart": true,   "output" is null; its bytes are kept apart until the next call,
//                            pmm_output_data() and pmm_output_size() give them (a page takes
//                            a million lines faster as bytes than as a JSON string)
//    "progress": true,       the module's onProgress(lines, entries) is called as the lines
//                            are written (every 64 kB of output, each 5 % at most once), where
//                            entries is the store's length the calculation asked for
//    "sheet": true,          answer "sheet" (below), its drawings' texts measured in
//    "sheet_svg": {"font": {...as in "svg"...}},  this font (in the drawing's units: half a
//                            point; the PDF's is 7.5 pt, "pixel_size": 15)
//    "sheet_made": 1700000000}  the sheet's time, seconds since 1970 UTC (else the clock, or
//                            SOURCE_DATE_EPOCH)
//   Without "svg" the diagram is drawn onto a canvas that keeps nothing, at Image1's size, as
//   the tool draws it without --svg (a drawing failure is the section's in both).
//
// The answer:
//   {"error": null | "line 3, column 12: ...",        the file did not read, or its separator
//                                                     is one the tool refuses (nothing else set)
//    "unknown_keys": [...],
//    "unknown_keys_warning": "" | "unknown keys left out: colour, loads[2].unit",
//    "file_text", "worksheet",                        when asked for
//    "output": "...",                                 standard output of pmmcurve-cli
//    "stderr": "...",                                 its standard error: the warnings, the
//                                                     loads' texts that did not read, the failure
//    "status": 0 | 1 | 3,                             its exit status
//    "failure": null | {"class", "message", "field"}, message as the message box shows it
//    "failure_text": "" | "CLASS: message",           as the window shows a failure
//    "rebar_ratio": "3.349" | null,
//    "list_emptied": true | false,                    the run got as far as emptying the list
//                                                     (before it the window's list is kept)
//    "loads": [{"name", "verdict", "ok"}],            verdict as the outputs write it
//    "warnings": [{"code", "text"}],
//    "svg": null | "<?xml ...",
//    "load_table", "description", "sheet"}           when asked for
//
// "load_table": the Check Loads dialog after this run (ui/loads_model.h, ui/check_loads.cpp),
// as the window shows it after a calculation of these texts: the section is the run's when it
// drew its diagram, else there is none (after a failure of the calculation the first line names
// it, "EZeroDivide: Floating point division by zero."; after a drawing failure it asks for a
// calculation). A blank row (N and M both "") has no result, nor has any row without a section.
//   {"loads": [{"name": "C1" (or its position "3"),
//               "M_u": "1.084936E+003" | "",  "utilisation": "1.000" | "",
//               "verdict": "ok" | "N: 'x' is not a number" | ... | "",  (verdict_form::explained)
//               "ok": true | false,            "checked": the row has a result}],
//    "governing": row index | null,
//    "governing_text": "Governing load: \u2068C2\u2069 (utilisation 1.071, exceeds M_u)" | "",
//                      (the name and verdict cut as the dialog's cells, formats::cell_text)
//    "overall_text": "1 of 2 loads not ok.",  "verdict_text": "Overall: not ok (...)." | "",
//    "warnings": ["Warning: ...", ..., "Warning: 2 more loads as above."]}
// The sentences are formats/shown_texts.h's, which the dialog calls too.
//
// "sheet": null without a drawn diagram; {"failure": {"class", "message"}} when the sheet's own
// drawing fails; else worksheet::make_sheet of the source pmmcurve-cli --report builds
// (cli::report_source), every text as the PDF writes it:
//   {"labels": {"title", "kind", "inputs", "separator", "results", "method", "diagram",
//               "formulas", "loads", "no_loads", "points", "page_of": "page %1 of %2",
//               "key": [5], "load_columns": [7], "point_columns": [3]}  (the headings, column
//               labels and the diagram's key: worksheet::sheet_labels),
//    "title": [{"key", "label", "text"}],  "page_header",  "footer": PHRASE,  "made",
//    "summary": [{"weight": "heading" | "body" | "bold", "tone": "plain" | "ok" | "not_ok",
//                 "text", "phrase": PHRASE}],
//    "inputs": [{"name", "unit", "text", "read"}],  "separator",  "separator_text",
//    "results": [{"name", "value"}],  "method": [...],  "formulas_note",
//    "formulas": [{"name", "symbols", "values", "value", "unit", "shown"}],  "formula_texts",
//    "no_loads",  "loads_note",
//    "load_rows": [{"index", "number", "name", "N", "M", "N_read", "M_read", "M_u",
//                   "utilisation", "verdict", "governing"}],
//    "governing": PHRASE | null,  "overall",  "points_note",
//    "points": [{"step", "N", "M", "mark"}],  "widest_step",
//    "diagram_note", "diagram_note_end", "diagram_notes" (the three joined, with the note of the
//    load numbers the drawing left out),
//    "diagram": "<?xml ...",  "sketch": "<?xml ..." | null}
// PHRASE: {"text": joined, "parts": [{"text", "cut": "none" | "input" | "ratio" | "load_text" |
// "name" | "version" | "rest_of_line"}]} (worksheet::phrase: what a layout may shorten). The
// diagram and the sketch are drawn as the PDF draws them (worksheet::draw_diagram, 720 x 500 and
// 290 x 500 units of half a point) and sized in CSS pixels: 480 x 333.333, 193.333 x 333.333.
//
// pmm_readout(x, y): the point of the kept diagram nearest to pixel (x, y) within 12 pixels
// (plot::nearest_point), as the window's tool tip over Image1 gives it (TForm1::readout_at):
//   {"step": 10, "text": "Step 10\nN = 2.434800E+003 kN\nM = 1.084936E+003 kN·m"}
// with the kept separator; null when nothing is kept, (x, y) is off the diagram or no point is
// within reach.
//
// pmm_check_loads(file_text): the loads of a worksheet's file checked against the section of
// the last run with "keep" that drew its diagram, as the window checks its table against the
// section it holds, without calculating again; the kept run's loads become these. The file's
// inputs and separator must be the kept run's, else (or with nothing kept, or a file that does
// not read) the answer is {"kept": false} and the caller calculates. Otherwise:
//   {"error": null, "kept": true, "failure": null, "rebar_ratio", "list_emptied": false,
//    "svg", "load_table", "description"}
// each as pmm_compute answers it for that file with the kept run's options (its "svg",
// "marks") and "load_table" and "description".
//
// pmm_describe(): what the page shows that the program states, so the page spells none of it:
//   {"inputs": [{"name": "B", "label": "Section B(mm)", "unit": "mm",
//                "initial": {".": "500", ",": "500"}}, ...],     the window's boxes in order
//    "title_block": [{"key": "project", "label": "Project"}, ...],
//    "limits": {"loads": 100000, "file_bytes": 67108864},
//    "diagram": {"width": 624, "height": 523},                  Image1's size
//    "texts": {"no_diagram", "no_loads", "not_checked",         the description and the loads'
//              "nothing_pasted", "cannot_import", "cannot_open"}} first line before a check;
//                                                 the message boxes' openings, "{file}" for the
//                                                 file's name
//
// pmm_paste(text, separator), pmm_import_loads(text, separator): the loads of a pasted text
// (the Check Loads dialog's Paste: formats::read_pasted_loads) or of a CSV file's bytes (its
// Import CSV...: formats::read_loads), into an empty table of at most 100 000 loads:
//   {"rows": [{"name", "N", "M"}], "error": null}
//   {"rows": [], "error": "line 2: 1 field where the header has 2"}
// The texts are kept as given (they are read when checked, with the worksheet's separator:
// `separator` changes nothing here). The window's message boxes put "Nothing was pasted: " and
// "Cannot import \"FILE\": " before the error. A table that already holds loads has room for
// fewer: the page refuses the rows beyond it.
//
// Every answer is {"error": "Out of memory"} when memory runs out, and pmm_compute's
// {"error": "options: ..."} for options that do not read.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arith/errors.h"
#include "calc/memory.h"
#include "cli/batch.h"
#include "cli/options.h"
#include "cli/printable.h"
#include "cli/report.h"
#include "cli/section.h"
#include "formats/output.h"
#include "formats/paste.h"
#include "formats/shown_texts.h"
#include "formats/table.h"
#include "formats/title_block.h"
#include "plot/diagram.h"
#include "plot/load_marks.h"
#include "plot/nearest.h"
#include "plot/svg_canvas.h"
#include "text/number_forms.h"
#include "utf/utf.h"
#include "worksheet/file.h"
#include "worksheet/sheet.h"
#include "worksheet/worksheet.h"

// The 80-bit arithmetic here is the software one: WebAssembly's long double is not the x87 type.
static_assert(std::numeric_limits<long double>::digits != 64,
              "the web build expects the software 80-bit arithmetic");

namespace {

constexpr std::string_view program = "pmmcurve-cli";

struct options {
    formats::output_format format = formats::output_format::list;
    bool svg = false;
    bool marks = false;
    bool keep = false;
    bool file_text = false;
    bool worksheet = false;
    bool load_table = false;
    bool description = false;
    bool sheet = false;
    bool points_only = false;
    bool progress = false;
    bool output_apart = false;
    std::int32_t width = 624, height = 523;
    plot::svg_font font;
    plot::svg_font sheet_font;
    std::optional<std::int64_t> sheet_made;  // the sheet's time, else worksheet::sheet_time()
};

// A canvas font from its JSON (see the top of this file).
plot::svg_font read_font(const nlohmann::json& f) {
    plot::svg_font font;
    font.family = f.value("family", std::string("sans-serif"));
    font.pixel_size = f.value("pixel_size", 11);
    font.ascent = f.value("ascent", 10);
    font.height = f.value("height", 13);
    const std::int32_t fallback = f.value("default_advance", 6);
    std::unordered_map<char16_t, std::int32_t> advances;
    if (const auto a = f.find("advances"); a != f.end() && a->is_object()) {
        for (const auto& [key, value] : a->items()) {
            std::u16string unit;
            utf::assign_utf16(unit, key);
            if (unit.size() == 1)
                advances[unit[0]] = value.get<std::int32_t>();
        }
    }
    font.width = [advances, fallback](std::u16string_view s) {
        std::int32_t w = 0;
        for (const char16_t c : s) {
            const auto it = advances.find(c);
            w += it == advances.end() ? fallback : it->second;
        }
        return w;
    };
    return font;
}

options read_options(std::string_view text) {
    options o;
    if (text.empty())
        return o;
    const nlohmann::json j = nlohmann::json::parse(text);
    const std::string format = j.value("format", std::string("list"));
    o.marks = j.value("marks", false);
    o.keep = j.value("keep", false);
    o.file_text = j.value("file_text", false);
    o.worksheet = j.value("worksheet", false);
    o.load_table = j.value("load_table", false);
    o.description = j.value("description", false);
    o.points_only = j.value("points_only", false);
    o.progress = j.value("progress", false);
    o.output_apart = j.value("output_apart", false);
    o.sheet = j.value("sheet", false);
    if (const auto m = j.find("sheet_made"); m != j.end() && m->is_number_integer())
        o.sheet_made = m->get<std::int64_t>();
    if (format == "csv")
        o.format = formats::output_format::csv;
    else if (format == "json")
        o.format = formats::output_format::json;
    if (const auto s = j.find("svg"); s != j.end() && s->is_object()) {
        o.svg = true;
        o.width = s->value("width", o.width);
        o.height = s->value("height", o.height);
        o.font = read_font(s->value("font", nlohmann::json::object()));
    }
    const nlohmann::json sheet_svg = j.value("sheet_svg", nlohmann::json::object());
    o.sheet_font = read_font(sheet_svg.value("font", nlohmann::json::object()));
    return o;
}

}  // namespace

// The page's worker shows a long calculation's progress (Module.onProgress, when it is set).
EM_JS(void, report_progress, (std::int32_t lines, std::int32_t entries), {
    if (Module["onProgress"])
        Module["onProgress"](lines, entries);
});

namespace {

// The output of the last pmm_compute with "output_apart".
std::string output_kept;

// The memory of a big calculation is asked for before it runs, as the tool asks.
void check_memory(std::int32_t length) {
    if (length > cli::big_row_entries)
        calc::ensure_memory_for_steps(std::uint64_t(length), calc::store_bytes_per_step);
}

// A text as a JSON string (UTF-8; an unpaired surrogate as \uXXXX).
void add_string(std::string& out, std::u16string_view s) {
    formats::append_json_string(out, s);
}

// What a run with "keep" leaves for pmm_readout and pmm_check_loads: its worksheet (whose loads
// each check replaces), its result (the store of its diagram, the section of the loads' check)
// and how its diagram was drawn.
struct kept_run {
    worksheet::worksheet sheet;
    cli::worksheet_section s;
    options o;
};
std::optional<kept_run> kept;

// The most loads the window's table holds (pasted, imported and typed together), as many as a
// worksheet's file holds.
constexpr std::size_t max_loads = worksheet::max_loads;

// A member's name and its colon, after a comma unless it is the object's first.
void add_key(std::string& out, std::string_view key) {
    if (out.back() != '{')
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

// The worksheet as read, for the page's boxes (the file format's own names).
void add_worksheet(std::string& out, const worksheet::worksheet& sheet) {
    out += '{';
    add_key(out, "inputs");
    out += '{';
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        add_key(out, calc::inputs[k].name);
        add_string(out, sheet.texts[k]);
    }
    out += '}';
    add_key(out, "separator");
    add_string(out, std::u16string_view(&sheet.separator, 1));
    add_key(out, "loads");
    out += '[';
    for (std::size_t i = 0; i < sheet.loads.size(); ++i) {
        out += i == 0 ? "{" : ",{";
        add_key(out, "name");
        add_string(out, sheet.loads[i].name);
        add_key(out, "N");
        add_string(out, sheet.loads[i].N);
        add_key(out, "M");
        add_string(out, sheet.loads[i].M);
        out += '}';
    }
    out += ']';
    add_key(out, "title");
    out += '{';
    for (const formats::title_field& f : formats::title_fields) {
        add_key(out, f.key);
        add_string(out, sheet.title.*(f.text));
    }
    out += "}}";
}

// A failure as the window shows it: "EZeroDivide: Floating point division by zero."
std::u16string failure_text(const calc::failure& f) {
    return std::u16string(f.class_name.begin(), f.class_name.end()) + u": " +
           arith::failure_text(f.message);
}

// The loads as the window's Check Loads table holds them after this run: a blank row (N and M
// both empty) has no result, nor has any row without a section (a run that did not draw its
// diagram).
struct load_table {
    bool has_section = false;
    std::u16string unchecked_reason;                // the calculation's failure, "CLASS: message."
    std::vector<const calc::load_result*> results;  // nullptr: none
    calc::load_summary summary;
    std::optional<std::size_t> governing;  // a row
    std::size_t checked = 0, not_ok = 0;
};

load_table table_of(const worksheet::worksheet& sheet, const cli::worksheet_section& s,
                    bool has_section) {
    load_table t;
    t.has_section = has_section;
    const std::optional<calc::failure>& f = s.section.failure;
    if (!has_section && f && s.result.run.failed) {
        t.unchecked_reason = failure_text(*f);
    }
    t.results.assign(sheet.loads.size(), nullptr);
    if (!has_section)
        return t;
    std::vector<calc::load_result> checked;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < sheet.loads.size(); ++i) {
        if (sheet.loads[i].N.empty() && sheet.loads[i].M.empty())
            continue;
        t.results[i] = &s.result.loads[i];
        checked.push_back(s.result.loads[i]);
        rows.push_back(i);
        t.not_ok += !s.result.loads[i].ok();
    }
    t.checked = checked.size();
    t.summary = calc::summarize_loads(checked);
    if (t.summary.governing)
        t.governing = rows[*t.summary.governing];
    return t;
}

std::u16string M_u_text(const calc::load_result* r, char16_t separator) {
    if (r == nullptr || !r->M_u)
        return {};
    return text::format_exponent7(calc::kilonewton_metres(*r->M_u), separator);
}

std::u16string utilisation_text(const calc::load_result* r, char16_t separator) {
    if (r == nullptr || !r->utilisation)
        return {};
    return text::format_fixed3(*r->utilisation, separator);
}

std::u16string verdict_text(const calc::load_result* r) {
    if (r == nullptr)
        return {};
    return formats::verdict_text(*r, formats::verdict_form::explained);
}

// The marks of the loads with a result whose N and M were formed, and their rows.
struct marks_of_loads {
    std::vector<plot::load_mark> marks;
    std::vector<std::size_t> rows;
};
marks_of_loads marks_of(const load_table& t) {
    marks_of_loads m;
    for (std::size_t i = 0; i < t.results.size(); ++i) {
        const calc::load_result* r = t.results[i];
        if (r != nullptr && r->N && r->M) {
            m.marks.push_back({*r->N, *r->M, r->ok()});
            m.rows.push_back(i);
        }
    }
    return m;
}

// The dialog's warnings: the section's, then those of the first three loads compared with the
// section (each named by its name's first 200 units, or as "load 3"), and a line for the rest.
std::vector<std::u16string> table_warnings(const worksheet::worksheet& sheet,
                                           const cli::worksheet_section& s, const load_table& t) {
    if (!t.has_section || !s.result.section || s.result.check->section_failure())
        return {};
    constexpr std::size_t most_loads = 3;
    std::vector<calc::warning> shown = calc::section_warnings(*s.result.section, sheet.separator);
    std::size_t total = shown.size(), load_shown = 0;
    for (std::size_t i = 0; i < t.results.size(); ++i) {
        const calc::load_result* r = t.results[i];
        if (r == nullptr || !r->checked())
            continue;
        const std::string label = formats::table_warning_label(sheet.loads[i].name, i + 1);
        if (std::optional<calc::warning> w =
                calc::load_warning(*s.result.section, *r, label, sheet.separator)) {
            if (load_shown < most_loads) {
                shown.push_back(std::move(*w));
                ++load_shown;
            }
            ++total;
        }
    }
    return formats::load_table_warning_lines(shown, total);
}

void add_load_table(std::string& out, const worksheet::worksheet& sheet,
                    const cli::worksheet_section& s, const load_table& t) {
    const char16_t sep = sheet.separator;
    out += "{\"loads\":[";
    for (std::size_t i = 0; i < sheet.loads.size(); ++i) {
        const calc::load_result* r = t.results[i];
        out += i == 0 ? "{" : ",{";
        add_key(out, "name");
        add_string(out, worksheet::load_name(sheet.loads[i], i + 1));
        add_key(out, "M_u");
        add_string(out, M_u_text(r, sep));
        add_key(out, "utilisation");
        add_string(out, utilisation_text(r, sep));
        add_key(out, "verdict");
        add_string(out, verdict_text(r));
        add_key(out, "ok");
        out += r != nullptr && r->ok() ? "true" : "false";
        add_key(out, "checked");
        out += r != nullptr ? "true}" : "false}";
    }
    out += ']';
    add_key(out, "governing");
    out += t.governing ? std::to_string(*t.governing) : "null";
    add_key(out, "governing_text");
    if (t.governing) {
        const std::size_t g = *t.governing;
        add_string(out, formats::governing_load_text(
                            formats::cell_text(worksheet::load_name(sheet.loads[g], g + 1)),
                            utilisation_text(t.results[g], sep),
                            formats::cell_text(verdict_text(t.results[g]))));
    } else {
        out += "\"\"";
    }
    formats::load_table_state state;
    state.loads = sheet.loads.size();
    state.has_section = t.has_section;
    state.unchecked_reason = t.unchecked_reason;
    state.checked = t.checked;
    state.not_ok = t.not_ok;
    add_key(out, "overall_text");
    add_string(out, formats::load_table_overall_text(state));
    add_key(out, "verdict_text");
    add_string(out, formats::load_table_verdict_text(t.summary, t.has_section));
    add_key(out, "warnings");
    out += '[';
    const std::vector<std::u16string> lines = table_warnings(sheet, s, t);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += ',';
        add_string(out, lines[i]);
    }
    out += "]}";
}

// The diagram's description as the window gives it, for a diagram of width x height.
std::u16string description_of(const worksheet::worksheet& sheet, const cli::worksheet_section& s,
                              const load_table& t, const options& o) {
    if (!t.has_section)
        return std::u16string(formats::no_diagram_description);
    const worksheet::section_store& store = s.result.store;
    const std::u16string ranges = formats::diagram_ranges_text(
        o.width, o.height, store.moments.values(), store.axial_forces.values(), store.step_count,
        sheet.separator);
    std::u16string loads;
    if (s.result.control_points)
        loads = formats::control_points_text(*s.result.control_points, sheet.separator);
    formats::load_check_facts facts;
    facts.checked = t.checked;
    if (facts.checked > 0) {
        facts.counts = t.summary.counts_text();
        if (t.governing)
            facts.governing = worksheet::load_name(sheet.loads[*t.governing], *t.governing + 1);
        const marks_of_loads m = marks_of(t);
        const std::vector<std::size_t> outside = plot::load_marks_outside(
            o.width, o.height, store.moments.values(), store.axial_forces.values(),
            store.step_count, m.marks, plot::load_mark_size);
        facts.outside = outside.size();
        for (std::size_t k = 0; k < outside.size() && k < 20; ++k) {
            const std::size_t row = m.rows[outside[k]];
            facts.outside_names.push_back(worksheet::load_name(sheet.loads[row], row + 1));
        }
        loads += formats::load_check_text(facts);
    }
    return formats::diagram_description(store.step_count, ranges, loads);
}

// --- the calculation sheet ---

// The PDF's diagram and sketch (picture/report.cpp) are drawn 720 x 500 and 290 x 500 units of
// half a point; in CSS pixels (3/4 of a point) 480 x 333.333 and 193.333 x 333.333. They are
// drawn here in the same units, so that every mark and label sits where the PDF puts it, and
// the SVG documents are sized in CSS pixels.
constexpr std::int32_t sheet_diagram_width = 720, sheet_diagram_height = 500,
                       sheet_sketch_width = 290;

// An SVG document of the sheet's drawing units shown at 2/3 of a CSS pixel a unit.
std::string in_css_pixels(std::string document, std::int32_t width, std::int32_t height) {
    const std::string from =
        "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
    const auto css = [](std::int32_t units) {
        const std::int32_t thousandths = units * 2000 / 3;  // rounded down: 333.333
        std::string s = std::to_string(thousandths / 1000);
        if (thousandths % 1000 != 0) {
            std::string frac = std::to_string(1000 + thousandths % 1000).substr(1);
            while (frac.back() == '0')
                frac.pop_back();
            s += '.' + frac;
        }
        return s;
    };
    const std::size_t at = document.find(from);
    if (at != std::string::npos)
        document.replace(at, from.size(),
                         "width=\"" + css(width) + "\" height=\"" + css(height) + "\"");
    return document;
}

std::string_view cut_name(worksheet::cut c) {
    switch (c) {
        case worksheet::cut::none:
            return "none";
        case worksheet::cut::input:
            return "input";
        case worksheet::cut::ratio:
            return "ratio";
        case worksheet::cut::load_text:
            return "load_text";
        case worksheet::cut::name:
            return "name";
        case worksheet::cut::version:
            return "version";
        case worksheet::cut::rest_of_line:
            return "rest_of_line";
    }
    return "none";
}

// `items` as an array of objects under `key` (none: no key), each object's members written by
// `members(item, index)`.
template <typename Items, typename Members>
void add_objects(std::string& out, std::string_view key, const Items& items, Members members) {
    if (!key.empty())
        add_key(out, key);
    out += '[';
    std::size_t i = 0;
    for (const auto& item : items) {
        out += i == 0 ? "{" : ",{";
        members(item, i++);
        out += '}';
    }
    out += ']';
}

void add_member(std::string& out, std::string_view key, std::u16string_view text) {
    add_key(out, key);
    add_string(out, text);
}

void add_member(std::string& out, std::string_view key, std::string_view utf8) {
    add_key(out, key);
    formats::append_json_string(out, utf8);
}

// A phrase: its joined text and its parts, each with the text the layout may cut.
void add_phrase(std::string& out, const worksheet::phrase& p) {
    out += '{';
    add_member(out, "text", worksheet::joined(p));
    add_objects(out, "parts", p, [&](const worksheet::part& part, std::size_t) {
        add_member(out, "text", part.text);
        add_member(out, "cut", cut_name(part.cut));
    });
    out += '}';
}

void add_texts(std::string& out, const std::vector<std::u16string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ',';
        add_string(out, texts[i]);
    }
    out += ']';
}

// The sheet's fixed words (worksheet::sheet_labels), as the PDF writes them.
void add_labels(std::string& out, const worksheet::sheet_labels& l) {
    const auto texts = [&](std::string_view key, std::span<const std::u16string_view> items) {
        add_key(out, key);
        out += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ',';
            add_string(out, items[i]);
        }
        out += ']';
    };
    add_key(out, "labels");
    out += '{';
    add_key(out, "title");
    add_string(out, l.title);
    for (const auto& [key, text] :
         std::initializer_list<std::pair<std::string_view, std::u16string_view>>{
             {"kind", l.kind},
             {"inputs", l.inputs},
             {"separator", l.separator},
             {"results", l.results},
             {"method", l.method},
             {"diagram", l.diagram},
             {"formulas", l.formulas},
             {"loads", l.loads},
             {"no_loads", l.no_loads},
             {"points", l.points},
             {"page_of", l.page_of}})
        add_member(out, key, text);
    texts("key", l.key);
    texts("load_columns", l.load_columns);
    texts("point_columns", l.point_columns);
    out += '}';
}

void add_sheet(std::string& out, const worksheet::sheet_content& c, const options& o) {
    out += '{';
    add_labels(out, c.labels);
    add_objects(out, "title", c.title, [&](const worksheet::title_entry& t, std::size_t i) {
        add_member(out, "key", formats::title_fields[i].key);
        add_member(out, "label", t.label);
        add_member(out, "text", t.text);
    });
    add_member(out, "page_header", c.page_header);
    add_key(out, "footer");
    add_phrase(out, c.footer);
    add_member(out, "made", c.made);

    add_objects(out, "summary", c.summary, [&](const worksheet::summary_line& l, std::size_t) {
        using style = worksheet::summary_line::style;
        using tone = worksheet::summary_line::tone;
        add_member(out, "weight",
                   std::string_view(l.weight == style::heading ? "heading"
                                    : l.weight == style::bold  ? "bold"
                                                               : "body"));
        add_member(out, "tone",
                   std::string_view(l.colour == tone::ok       ? "ok"
                                    : l.colour == tone::not_ok ? "not_ok"
                                                               : "plain"));
        add_member(out, "text", worksheet::joined(l.text));
        add_key(out, "phrase");
        add_phrase(out, l.text);
    });

    add_objects(out, "inputs", c.inputs, [&](const worksheet::input_row& r, std::size_t) {
        add_member(out, "name", r.name);
        add_member(out, "unit", r.unit);
        add_member(out, "text", r.text);
        add_member(out, "read", r.read);
    });
    add_member(out, "separator", std::u16string_view(&c.separator, 1));
    add_member(out, "separator_text", c.separator_text);
    add_objects(out, "results", c.results, [&](const worksheet::result_row& r, std::size_t) {
        add_member(out, "name", r.name);
        add_member(out, "value", r.value);
    });

    add_key(out, "method");
    add_texts(out, c.method);
    add_member(out, "formulas_note", c.formulas_note);
    add_objects(out, "formulas", c.formulas, [&](const worksheet::formula_line& f, std::size_t) {
        add_member(out, "name", f.name);
        add_member(out, "symbols", f.symbols);
        add_member(out, "values", f.values);
        add_member(out, "value", worksheet::shortest(f.value, c.separator));
        add_member(out, "unit", f.unit);
        add_member(out, "shown", f.shown);
    });
    add_key(out, "formula_texts");
    add_texts(out, c.formula_texts);

    add_key(out, "no_loads");
    out += c.no_loads ? "true" : "false";
    add_member(out, "loads_note", c.loads_note);
    add_objects(out, "load_rows", c.load_rows, [&](const worksheet::load_row& r, std::size_t) {
        add_key(out, "index");
        out += std::to_string(r.index);
        add_member(out, "number", r.number);
        add_member(out, "name", r.name);
        add_member(out, "N", r.N);
        add_member(out, "M", r.M);
        add_member(out, "N_read", r.N_read);
        add_member(out, "M_read", r.M_read);
        add_member(out, "M_u", r.M_u);
        add_member(out, "utilisation", r.utilisation);
        add_member(out, "verdict", r.verdict);
        add_key(out, "governing");
        out += r.governing ? "true" : "false";
    });
    add_key(out, "governing");
    if (c.governing)
        add_phrase(out, *c.governing);
    else
        out += "null";
    add_member(out, "overall", c.overall);

    add_member(out, "points_note", c.points_note);
    add_objects(out, "points", c.points, [&](const worksheet::point_row& r, std::size_t) {
        add_member(out, "step", r.step);
        add_member(out, "N", r.N);
        add_member(out, "M", r.M);
        add_member(out, "mark", r.mark);
    });
    add_member(out, "widest_step", c.widest_step);

    // The drawings, their labels measured in the page's font for them.
    plot::svg_canvas measure(sheet_diagram_width, sheet_diagram_height, o.sheet_font);
    const worksheet::drawn_diagram drawn = worksheet::draw_diagram(
        c, measure, sheet_diagram_width, sheet_diagram_height, sheet_sketch_width);
    std::u16string notes = c.diagram_note;
    if (drawn.layout.unlabelled > 0)
        notes += worksheet::unlabelled_note(drawn.layout.unlabelled);
    notes += c.diagram_note_end;
    add_member(out, "diagram_note", c.diagram_note);
    add_member(out, "diagram_note_end", c.diagram_note_end);
    add_member(out, "diagram_notes", notes);
    add_key(out, "diagram");
    plot::svg_canvas diagram(sheet_diagram_width, sheet_diagram_height, o.sheet_font);
    worksheet::replay(drawn.diagram, diagram);
    formats::append_json_string(
        out, in_css_pixels(diagram.document(), sheet_diagram_width, sheet_diagram_height));
    add_key(out, "sketch");
    if (c.sketch) {
        plot::svg_canvas sketch(sheet_sketch_width, sheet_diagram_height, o.sheet_font);
        worksheet::replay(drawn.sketch, sketch);
        formats::append_json_string(
            out, in_css_pixels(sketch.document(), sheet_sketch_width, sheet_diagram_height));
    } else {
        out += "null";
    }
    out += '}';
}

// The sheet of a run that drew its diagram, as pmmcurve-cli --report makes it.
void add_sheet_of(std::string& out, const worksheet::worksheet& sheet,
                  const cli::worksheet_section& s, const options& o) {
    std::vector<worksheet::sheet_load> loads;
    loads.reserve(sheet.loads.size());
    for (std::size_t i = 0; i < sheet.loads.size(); ++i) {
        const worksheet::load& l = sheet.loads[i];
        loads.push_back({worksheet::load_name(l, i + 1), l.N, l.M, s.result.loads[i]});
    }
    const worksheet::section_store& store = s.result.store;
    worksheet::sheet_source source = cli::report_source(
        sheet.input_texts(), sheet.separator, s.result.run, store.moments.values(),
        store.axial_forces.values(), store.step_count, std::move(loads), sheet.title, PMM_VERSION);
    if (o.sheet_made)
        source.made = *o.sheet_made;
    try {
        add_sheet(out, worksheet::make_sheet(source), o);
    } catch (const arith::Exception& e) {
        std::string failed = "{\"failure\":{\"class\":";
        formats::append_json_string(failed, e.class_name());
        failed += ",\"message\":";
        add_string(failed, arith::failure_text(e.message()));
        out += failed + "}}";
    }
}

std::string compute(std::string_view file_text, std::string_view option_text) {
    const options o = read_options(option_text);
    std::string().swap(output_kept);
    if (o.keep)
        kept.reset();
    std::string answer = "{";
    worksheet::read_result read = worksheet::from_file_text(file_text);
    answer += "\"error\":";
    if (!read.error.empty()) {
        formats::append_json_string(answer, read.error);
        return answer + "}";
    }
    answer += "null,\"unknown_keys\":[";
    for (std::size_t i = 0; i < read.unknown_keys.size(); ++i) {
        if (i > 0)
            answer += ',';
        formats::append_json_string(answer, read.unknown_keys[i]);
    }
    answer += "],\"unknown_keys_warning\":";
    formats::append_json_string(answer, read.warning());
    const worksheet::worksheet& sheet = *read.sheet;
    // The tool refuses to run a worksheet whose separator a number's text or the output holds
    // for itself (a number or the output would read two ways): so does the page.
    if (!cli::separator_allowed(sheet.separator)) {
        std::string refusal = "its separator \"";
        refusal += formats::shortened(utf::to_utf8(std::u16string_view(&sheet.separator, 1)));
        refusal += "\" cannot be used: a number or the output would read two ways";
        answer = "{\"error\":";
        formats::append_json_string(answer, refusal);
        return answer + "}";
    }
    if (o.file_text) {
        answer += ",\"file_text\":";
        formats::append_json_string(answer, worksheet::to_file_text(sheet));
    }
    if (o.worksheet) {
        answer += ",\"worksheet\":";
        add_worksheet(answer, sheet);
    }

    std::string out;
    std::string err;
    if (o.format == formats::output_format::csv)
        out = formats::csv_header(false, formats::csv_delimiter(sheet.separator),
                                  !sheet.loads.empty());
    // With progress, the writer hands its bytes over every 64 kB; the lines so far are told.
    std::string written;
    std::int32_t entries = 0;
    std::int64_t lines = 0;
    std::int64_t told = -1;
    std::function<void()> flush;
    if (o.progress) {
        flush = [&] {
            for (const char c : out)
                lines += c == '\n';
            written += out;
            out.clear();
            const std::int64_t percent = entries > 0 ? lines * 20 / entries : 0;
            if (percent != told) {
                told = percent;
                report_progress(std::int32_t(std::min<std::int64_t>(lines, INT32_MAX)), entries);
            }
        };
    }
    formats::section_writer writer(o.format, sheet.separator, out, {}, flush,
                                   [&](std::int32_t length) {
                                       entries = length;
                                       check_memory(length);
                                   });

    std::optional<plot::svg_canvas> canvas;
    cli::picture_maker draw;
    if (o.svg) {
        draw = [&](std::span<const double> m, std::span<const double> f, std::int32_t n) {
            canvas.emplace(o.width, o.height, o.font);
            plot::draw_diagram(*canvas, o.width, o.height, m, f, n, sheet.separator);
        };
    }
    std::function<void(worksheet::result&)> write_loads;
    int not_ok = 0;
    std::optional<std::size_t> points_end;  // where the loads' lines begin in `out`
    if (!sheet.loads.empty()) {
        writer.expect_loads();
        write_loads = [&](worksheet::result& computed) {
            points_end = written.size() + out.size();
            writer.begin_loads(*computed.check);
            for (std::size_t i = 0; i < sheet.loads.size(); ++i) {
                const std::u16string name = worksheet::load_name(sheet.loads[i], i + 1);
                std::string where = "load ";
                where += formats::shortened(utf::to_utf8(name));
                where += ": ";
                err +=
                    cli::write_load(writer, name, sheet.loads[i].texts(), computed.loads[i], where);
                not_ok += !computed.loads[i].ok();
            }
        };
    }
    cli::worksheet_section s = cli::run_worksheet(sheet, writer, draw, write_loads);
    if (!written.empty()) {
        written += out;
        out = std::move(written);
    }
    if (o.points_only && o.format == formats::output_format::list && points_end)
        out.resize(*points_end);
    for (const calc::warning& w : writer.warnings())
        err += std::string(program) + ": warning: " + cli::printable(w.text) + "\n";
    const std::optional<calc::failure>& failure = s.section.failure;
    if (failure) {
        const std::string where =
            s.section.field.empty() ? "" : "--" + std::string(s.section.field) + ": ";
        err += cli::failure_line(where, *failure);
    }
    const int status = failure ? 1 : not_ok > 0 ? 3 : 0;
    // The diagram was drawn: the window shows these results (its loads' section, marks and
    // readout).
    const bool drawn = !failure && s.result.run.stopped == calc::stage::finished;
    const load_table table = table_of(sheet, s, drawn);
    if (canvas && drawn && o.marks) {
        const marks_of_loads m = marks_of(table);
        const worksheet::section_store& store = s.result.store;
        try {
            plot::draw_load_marks_on(*canvas, o.width, o.height, store.moments.values(),
                                     store.axial_forces.values(), store.step_count, m.marks,
                                     plot::load_mark_size);
        } catch (const arith::Exception&) {
            // Marks the window cannot draw leave its diagram as it was drawn (it says why in
            // a message box).
        }
    }

    answer += ",\"output\":";
    if (o.output_apart) {
        answer += "null";
        output_kept = std::move(out);
    } else {
        formats::append_json_string(answer, out);
    }
    answer += ",\"stderr\":";
    formats::append_json_string(answer, err);
    answer += ",\"status\":" + std::to_string(status) + ",\"failure\":";
    if (failure) {
        answer += "{\"class\":";
        formats::append_json_string(answer, failure->class_name);
        answer += ",\"message\":";
        add_string(answer, arith::failure_text(failure->message));
        answer += ",\"field\":";
        if (s.section.field.empty())
            answer += "null";
        else
            formats::append_json_string(answer, s.section.field);
        answer += '}';
    } else {
        answer += "null";
    }
    answer += ",\"failure_text\":";
    add_string(answer, failure ? failure_text(*failure) : std::u16string());
    answer += ",\"rebar_ratio\":";
    if (s.result.rebar_ratio.empty())
        answer += "null";
    else
        add_string(answer, s.result.rebar_ratio);
    answer += s.result.run.stopped >= calc::stage::resize ? ",\"list_emptied\":true"
                                                          : ",\"list_emptied\":false";
    answer += ",\"loads\":[";
    for (std::size_t i = 0; i < s.result.loads.size(); ++i) {
        if (i > 0)
            answer += ',';
        answer += "{\"name\":";
        add_string(answer, worksheet::load_name(sheet.loads[i], i + 1));
        answer += ",\"verdict\":";
        add_string(answer, formats::verdict_text(s.result.loads[i]));
        answer += s.result.loads[i].ok() ? ",\"ok\":true}" : ",\"ok\":false}";
    }
    answer += "],\"warnings\":[";
    bool first = true;
    for (const calc::warning& w : writer.warnings()) {
        answer += first ? "{\"code\":" : ",{\"code\":";
        first = false;
        formats::append_json_string(answer, w.code);
        answer += ",\"text\":";
        formats::append_json_string(answer, w.text);
        answer += '}';
    }
    answer += "],\"svg\":";
    if (canvas)
        formats::append_json_string(answer, canvas->document());
    else
        answer += "null";
    if (o.load_table) {
        answer += ",\"load_table\":";
        add_load_table(answer, sheet, s, table);
    }
    if (o.description) {
        answer += ",\"description\":";
        add_string(answer, description_of(sheet, s, table, o));
    }
    if (o.sheet) {
        answer += ",\"sheet\":";
        if (drawn)
            add_sheet_of(answer, sheet, s, o);
        else
            answer += "null";
    }
    if (o.keep && drawn)
        kept = kept_run{std::move(*read.sheet), std::move(s), o};
    return answer + "}";
}

// The window's readout of the point under (x, y) of the kept diagram, as JSON.
std::string readout(std::int32_t x, std::int32_t y) {
    if (!kept || x < 0 || y < 0 || x >= kept->o.width || y >= kept->o.height)
        return "null";
    const worksheet::section_store& store = kept->s.result.store;
    const std::span<const double> m = store.moments.values(), f = store.axial_forces.values();
    const std::optional<std::int32_t> i =
        plot::nearest_point(kept->o.width, kept->o.height, m, f, store.step_count, x, y, 12);
    if (!i)
        return "null";
    const std::size_t k = std::size_t(*i);
    std::string out = "{\"step\":" + std::to_string(*i) + ",\"text\":";
    add_string(out, formats::readout_text(*i, f[k], m[k], kept->sheet.separator));
    return out + "}";
}

// The loads of a worksheet's file checked against the kept run's section, as the window checks
// its table against the section it holds: nothing is calculated again. {"kept": false} when
// nothing is kept, or the file does not read, or its inputs or separator are not the kept
// run's (the caller calculates then).
std::string check_loads(std::string_view file_text) {
    if (!kept)
        return "{\"kept\":false}";
    worksheet::read_result read = worksheet::from_file_text(file_text);
    if (!read.error.empty() || read.sheet->texts != kept->sheet.texts ||
        read.sheet->separator != kept->sheet.separator)
        return "{\"kept\":false}";
    kept_run& k = *kept;
    k.sheet = std::move(*read.sheet);
    const worksheet::worksheet& sheet = k.sheet;
    worksheet::result& r = k.s.result;
    r.loads.clear();
    r.loads.reserve(sheet.loads.size());
    for (const worksheet::load& l : sheet.loads)
        r.loads.push_back(r.check->check(l.texts(), sheet.separator));
    r.summary = calc::summarize_loads(r.loads);
    const load_table table = table_of(sheet, k.s, true);
    const options& o = k.o;
    std::string answer = "{\"error\":null,\"kept\":true,\"failure\":null,\"rebar_ratio\":";
    add_string(answer, r.rebar_ratio);
    answer += ",\"list_emptied\":false,\"svg\":";
    if (o.svg) {
        // Drawn again as the run drew it, then the marks of these loads.
        const std::span<const double> m = r.store.moments.values(),
                                      f = r.store.axial_forces.values();
        plot::svg_canvas canvas(o.width, o.height, o.font);
        plot::draw_diagram(canvas, o.width, o.height, m, f, r.store.step_count, sheet.separator);
        if (o.marks) {
            try {
                plot::draw_load_marks_on(canvas, o.width, o.height, m, f, r.store.step_count,
                                         marks_of(table).marks, plot::load_mark_size);
            } catch (const arith::Exception&) {
                // As the run: the diagram stays as drawn.
            }
        }
        formats::append_json_string(answer, canvas.document());
    } else {
        answer += "null";
    }
    answer += ",\"load_table\":";
    add_load_table(answer, sheet, k.s, table);
    answer += ",\"description\":";
    add_string(answer, description_of(sheet, k.s, table, o));
    return answer + "}";
}

// What the page shows that the program states (pmm_describe above).
std::string describe() {
    using nlohmann::json;
    const auto utf8 = [](std::u16string_view s) { return utf::to_utf8(s); };
    json inputs = json::array();
    const auto point = worksheet::worksheet::initial_texts(u'.');
    const auto comma = worksheet::worksheet::initial_texts(u',');
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        const calc::input_rule& r = calc::inputs[k];
        inputs.push_back({{"name", r.name},
                          {"label", r.label},
                          {"unit", r.unit},
                          {"initial", {{".", utf8(point[k])}, {",", utf8(comma[k])}}}});
    }
    json title = json::array();
    for (const formats::title_field& f : formats::title_fields)
        title.push_back({{"key", f.key}, {"label", f.label}});
    formats::load_table_state empty;
    formats::load_table_state unchecked;
    unchecked.loads = 1;
    const cli::picture_size size;
    const json answer = {
        {"inputs", inputs},
        {"title_block", title},
        {"limits", {{"loads", max_loads}, {"file_bytes", worksheet::max_file_bytes}}},
        {"diagram", {{"width", size.width}, {"height", size.height}}},
        {"texts",
         {{"no_diagram", utf8(formats::no_diagram_description)},
          {"no_loads", utf8(formats::load_table_overall_text(empty))},
          {"not_checked", utf8(formats::load_table_overall_text(unchecked))},
          // The Check Loads dialog's and the window's message boxes' openings.
          {"nothing_pasted", "Nothing was pasted"},
          {"cannot_import", "Cannot import \"{file}\""},
          {"cannot_open", "Cannot open \"{file}\""}}}};
    return answer.dump();
}

// Rows read from a table of loads, or why none were.
std::string rows_answer(const std::vector<formats::load_row>& rows, std::string_view error) {
    std::string out = "{\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += i == 0 ? "{" : ",{";
        add_key(out, "name");
        formats::append_json_string(out, rows[i].name);
        add_key(out, "N");
        add_string(out, rows[i].N);
        add_key(out, "M");
        add_string(out, rows[i].M);
        out += '}';
    }
    out += "],\"error\":";
    if (error.empty())
        out += "null";
    else
        formats::append_json_string(out, error);
    return out + "}";
}

// The window's Paste rules (formats/paste.h) on an empty table.
std::string paste(std::string_view text) {
    const std::optional<std::u16string> units = utf::utf16_from_utf8(text);
    if (!units)
        return rows_answer({}, "the pasted text is not UTF-8");
    const formats::pasted_loads p = formats::read_pasted_loads(*units, max_loads, max_loads);
    return rows_answer(p.loads, p.refusal);
}

// The window's Import CSV... rules on a file's bytes, into an empty table.
std::string import_loads(std::string_view bytes) {
    formats::string_source in(bytes);
    std::vector<formats::load_row> rows;
    try {
        rows = formats::read_loads(in, max_loads);
    } catch (const formats::table_error& e) {
        return rows_answer({}, "line " + std::to_string(e.line()) + ": " + e.what());
    }
    return rows_answer(rows, {});
}

char* copy_out(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p != nullptr)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// An answer of the functions below, or {"error": "Out of memory"}.
template <class F>
char* answered(F f) {
    try {
        return copy_out(f());
    } catch (const std::bad_alloc&) {
        return copy_out("{\"error\":\"Out of memory\"}");
    }
}

}  // namespace

extern "C" {

// Each text comes as its bytes' address and length in the module's memory (the caller's to
// allocate and free): a worksheet may hold 64 MiB, more than the module's stack, and its bytes
// are read as they are, a NUL or an invalid sequence among them.

// The answer above, or {"error": "..."} for options that do not read or memory that cannot be
// had; nullptr only when not even that can be allocated.
__attribute__((used)) char* pmm_compute(const char* file_text, std::uint32_t file_size,
                                        const char* option_text, std::uint32_t option_size) {
    try {
        return copy_out(compute({file_text, file_size}, {option_text, option_size}));
    } catch (const nlohmann::json::exception& e) {
        std::string a = "{\"error\":";
        formats::append_json_string(a, std::string("options: ") + e.what());
        return copy_out(a + "}");
    } catch (const std::bad_alloc&) {
        return copy_out("{\"error\":\"Out of memory\"}");
    }
}

__attribute__((used)) char* pmm_readout(std::int32_t x, std::int32_t y) {
    return answered([&] { return readout(x, y); });
}

__attribute__((used)) char* pmm_describe() {
    return answered([] { return describe(); });
}

__attribute__((used)) char* pmm_check_loads(const char* file_text, std::uint32_t file_size) {
    return answered([&] { return check_loads({file_text, file_size}); });
}

__attribute__((used)) char* pmm_paste(const char* text, std::uint32_t size, const char*,
                                      std::uint32_t) {
    return answered([&] { return paste({text, size}); });
}

__attribute__((used)) char* pmm_import_loads(const char* bytes, std::uint32_t size, const char*,
                                             std::uint32_t) {
    return answered([&] { return import_loads({bytes, size}); });
}

// Why a worksheet's file of `bytes` bytes is not read, as the tool says it before it reads the
// file ({"error": null} when it is read): {"error": "the file holds 67108865 bytes; ..."}.
__attribute__((used)) char* pmm_file_size_error(double bytes) {
    return answered([&] {
        std::string out = "{\"error\":";
        const std::string e = worksheet::size_error(std::uint64_t(bytes));
        if (e.empty())
            out += "null";
        else
            formats::append_json_string(out, e);
        return out + "}";
    });
}

// The bytes of the last output kept apart ("output_apart"), valid until the next pmm_compute.
__attribute__((used)) const char* pmm_output_data() {
    return output_kept.data();
}

__attribute__((used)) std::uint32_t pmm_output_size() {
    return std::uint32_t(output_kept.size());
}

__attribute__((used)) void pmm_free(char* p) {
    std::free(p);
}

}  // extern "C"
