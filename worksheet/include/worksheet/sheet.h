// The calculation sheet's content: what the sheet of one finished section says, as data, with
// no Qt and no fonts. The front ends fill a sheet_source (the section's texts as typed, its
// result store, the listed steps, the loads with their checks, the title block, the version and
// the time made); make_sheet turns it into a sheet_content, every text and number as the sheet
// writes it. How it is laid out (fonts, measuring, wrapping, cutting a long text with "...",
// page breaks) is the layout's: the PDF of picture/report.h lays this content out.
//
// Its fixed words (headings, column labels, the diagram's key, "page %1 of %2") are
// sheet_content::labels (sheet_labels): every layout writes them from there.
//
// The sheet, in order (picture/report.h shows where each part goes):
//   - the title block (formats/title_block.h; an empty date is the date of `made`), and the
//     line that heads every page after the first: "Project: Depot   Member: C1   Revision: A";
//   - the summary box: the section, the governing load with its N, M, M_u and utilisation (and,
//     when it exceeds N0, the worst load within N0 by the same rule: "Worst load within N0:
//     ..."), the loads counted by verdict, the overall verdict (calc::summarize_loads), the
//     warnings (calc::section_warnings, calc::load_warning), "No design loads were given: nothing
//     is checked." without loads;
//   - the seven inputs as typed, each with its name and unit (calc::inputs), and the value read
//     beside a text written in another form ("5E2" with "= 500", "0x1E" with "= 30"); the
//     results: the reinforcement ratio as the ratio box shows it, N0, N_b, M_b, M0, M_max, N at
//     M_max and M_u at N0, each as the point list writes numbers (text::format_exponent7 of kN
//     or kN*m), "-" for a moment whose formula fails;
//   - the diagram (plot/sheet_diagram.h; a mark for each checked load alone) and the section
//     sketch with the stress block at the load of the M_u formula below, as the data their
//     drawing takes;
//   - the method's paragraphs with the constants calc::alpha1, calc::beta1 and calc::xi_b;
//   - every control point and the governing load's M_u (the worst load's within N0 when the
//     governing one exceeds N0) as formulas with the values substituted (sheet_formulas);
//   - the loads' rows (sheet_load_rows), the governing line and the overall line;
//   - the point table's rows with their marks (point_table_rows) and the words about them.
//
// A text the user typed (an input, a load's name or texts, the ratio, a title-block field, the
// version) is kept whole here; the layout cuts it to its place. Where such a text stands inside
// a sentence, the sentence is a `phrase` whose parts say which of them the layout may cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/curve.h"
#include "calc/loads.h"
#include "formats/title_block.h"
#include "plot/sheet_diagram.h"

namespace worksheet {

// A design load as the sheet shows it.
struct sheet_load {
    std::u16string name;  // as the front end names it (its position "1", "2", ... when unnamed)
    std::u16string N;     // kN, as typed
    std::u16string M;     // kN*m, as typed
    calc::load_result result;
    friend bool operator==(const sheet_load&, const sheet_load&) = default;
};

// The one input of a sheet: a finished calculation of one section, its loads and title block.
struct sheet_source {
    // B, H, as1, As, fcu, Fy and the step count as typed, in the order of calc::inputs.
    std::array<std::u16string, 7> inputs;
    char16_t separator = u'.';
    std::u16string rebar_ratio;  // as the ratio box shows it
    calc::capacities capacities;
    // The result store (entries 0..step_count), and the steps that were listed (all of
    // 0..step_count when empty).
    std::span<const double> axial_forces;  // N
    std::span<const double> moments;       // N*mm
    std::int32_t step_count = 0;
    std::vector<std::int32_t> listed_steps;
    std::vector<sheet_load> loads;
    formats::title_block title;
    std::u16string version;
    std::int64_t made = 0;  // seconds since 1970-01-01 00:00:00 UTC, shown in UTC
};

// The time a sheet is made, seconds since 1970 UTC: SOURCE_DATE_EPOCH (digits only, at most 12)
// when it is set, else the clock.
std::int64_t sheet_time();

// `made` as the sheet writes it, in UTC: "2026-12-16" and "2026-12-16 09:30:00".
std::u16string date_text(std::int64_t made);
std::u16string date_time_text(std::int64_t made);

// Points shown in the table: every one up to max_all_rows, else table_rows evenly spaced and
// the marked ones.
inline constexpr std::size_t max_all_rows = 210;
inline constexpr std::size_t table_rows = 200;

// A row of the point table: its step and the control points it stands for ("N = 0", "< N_b",
// "N_b", "> N_b", "< N at M_max", "N at M_max", "> N at M_max", "N0"; several joined by ", "),
// empty for a plain row. "< N_b" is the step just below N_b, "> N_b" the one just above.
struct table_row {
    std::int32_t step = 0;
    std::u16string mark;
    friend bool operator==(const table_row&, const table_row&) = default;
};

// The rows of the point table, in the list's order. Of T listed points: every one when
// T <= max_all_rows; else those at the positions k (T - 1) / (table_rows - 1) of the list,
// rounded half up, k = 0 .. table_rows - 1 (the first and the last included), with every marked
// row added. A step is marked by the listed forces: the one equal to 0 and the one equal to N0;
// for N_b and (when formed) N_max, the one equal to it, else the one with the largest force
// below it and the one with the smallest force above it (the first of equals).
//   the worked example of calc/calculation.h (30 steps): 31 rows; step 0 "N = 0", step 8
//   "< N at M_max", step 9 "< N_b, > N at M_max", step 10 "> N_b", step 30 "N0"
std::vector<table_row> point_table_rows(const sheet_source& source,
                                        const calc::control_points& points);

// The loads the table shows, by index into sheet_source::loads: every one up to max_all_loads;
// beyond, those not ok or not checked (the first max_all_loads of them) and the governing one,
// in order. The note above the table counts the two kinds as the overall line does.
inline constexpr std::size_t max_all_loads = 200;
std::vector<std::size_t> sheet_load_rows(const sheet_source& source);

// A figure of the sheet as its formula, with the values substituted, so that a checker
// reproduces it by hand. `values` is an expression of numbers alone (each the shortest decimal
// that reads back as the double the calculation holds; operators " + ", " - ", " × ", " / ",
// parentheses and "²"), whose value is `value` up to the rounding of its terms; `shown` is the
// figure as the results write it.
//   N0 = alpha1 fcu B H + 2 As Fy
//      = 1 × 14.3 × 500 × 600 + 2 × 5024 × 300    -> value 7304400 (N), shown "7.304400E+003 kN"
struct formula_line {
    std::u16string name;     // "N0", "M_b", "M_u at load 2", "x at load 2", ...
    std::u16string symbols;  // the formula in the quantities' names
    std::u16string values;   // the same with the values substituted
    double value = 0;
    std::u16string unit;   // of value: "N", "mm", "N·mm", "" (a ratio)
    std::u16string shown;  // "7.304400E+003 kN", empty for an intermediate
};
// The formulas of h0, N0, N_b, M0, M_b, M at N0, N at M_max and M_max, then of M_u at the
// governing load's N, or, when that load exceeds N0, at the worst load's within N0 (its branch: x
// and the three terms up to N_b, D, xi's coefficients, xi and the three terms above). Empty when
// the section does not read.
std::vector<formula_line> sheet_formulas(const sheet_source& source);

// A double as the shortest decimal that reads back as it, with the separator, without an
// exponent from 1e-4 up to 1e16: 500, 14.3, 200000, 2221862.5000000005, 9.931916710946462e-08
// (text::format_shortest).
std::u16string shortest(double v, char16_t separator);

// The value a number's text reads as when written in another form than a plain decimal ("5E2"
// -> "= 500", "0x1E" as an integer -> "= 30"); empty for a plain decimal (blanks, an optional
// "-", digits and at most one separator), a text that does not read, or one over 100 characters.
std::u16string value_read(std::u16string_view text, char16_t separator, bool integer = false);

// A part of a sentence; `cut` says which text the layout may shorten to its place, and to what
// room: a typed input, the ratio, a load's N or M, a load's name, the version, or whatever the
// line leaves (shared out among several such parts: a part that fits in an equal share keeps
// its length, the others share the rest equally).
enum class cut : std::uint8_t { none, input, ratio, load_text, name, version, rest_of_line };
struct part {
    std::u16string text;
    ::worksheet::cut cut = cut::none;
    friend bool operator==(const part&, const part&) = default;
};
using phrase = std::vector<part>;
// The parts joined, uncut.
std::u16string joined(const phrase& p);

// A line of the summary box, wrapped by the layout: its phrase, its weight and its colour.
struct summary_line {
    enum class style : std::uint8_t { heading, body, bold } weight = style::body;
    enum class tone : std::uint8_t { plain, ok, not_ok } colour = tone::plain;
    ::worksheet::phrase text;
};

struct title_entry {
    std::string_view label;  // "Project", ... (formats::title_fields)
    std::u16string text;     // as given; the date of `made` for an empty date
};

struct input_row {
    std::string_view name, unit;  // calc::inputs (UTF-8; the unit "mm²" for "mm2")
    std::u16string text;          // as typed
    std::u16string read;          // "= 500", or empty (value_read)
};

struct result_row {
    std::u16string name;   // "N0, axial capacity (kN)"
    std::u16string value;  // "7.304400E+003", "-"
};

struct load_row {
    std::size_t index = 0;  // into sheet_source::loads
    std::u16string number;  // "1", "2", ...
    std::u16string name, N, M;
    std::u16string N_read, M_read;  // value_read of N and M
    std::u16string M_u, utilisation, verdict;
    bool governing = false;
};

struct point_row {
    std::u16string step, N, M;  // N in kN, M in kN*m, as the list writes them
    std::u16string mark;
};

// The section sketch's data (plot::draw_section_sketch).
struct section_sketch {
    double B = 0, H = 0, as1 = 0;
    double block_depth = -1;  // mm; none when negative
    plot::sketch_texts texts;
};

// The sheet's fixed words: headings, column labels and the diagram's key, as every layout of
// the sheet (the PDF, the page's printed sheet) writes them. A "%1 ... %2" pattern takes the
// page's number and the count of pages.
struct sheet_labels {
    std::u16string_view title =
        u"P-M interaction curve of a rectangular reinforced-concrete section";
    std::u16string_view kind = u"Calculation sheet";
    std::u16string_view inputs = u"Inputs, as typed";
    std::u16string_view separator = u"Decimal separator";
    std::u16string_view results = u"Results";
    std::u16string_view method = u"Method, assumptions and limits";
    std::u16string_view diagram = u"Interaction diagram and section";
    // The key under the diagram: the curve's line, a step's point, a control point, a design
    // load ok and one not ok, each beside its mark as the diagram draws it.
    std::array<std::u16string_view, 5> key = {u"M_u(N)", u"a step's point", u"a control point",
                                              u"a design load, ok", u"a design load, not ok"};
    std::u16string_view formulas = u"Formulas with the values substituted";
    std::u16string_view loads = u"Design loads";
    std::u16string_view loads_continued = u"Design loads (continued)";
    std::u16string_view no_loads = u"No design loads were given.";
    // number, name, N and M as typed, M_u, utilisation, verdict
    std::array<std::u16string_view, 7> load_columns = {
        u"#", u"Load", u"N (kN)", u"M (kN\u00b7m)", u"M_u (kN\u00b7m)", u"M / M_u", u"Verdict"};
    std::u16string_view points = u"Points of the curve";
    std::u16string_view points_continued = u"Points of the curve (continued)";
    // step, N, M (the marks' column has no label)
    std::array<std::u16string_view, 3> point_columns = {u"step", u"N (kN)", u"M (kN\u00b7m)"};
    std::u16string_view page_of = u"page %1 of %2";
    std::u16string_view document_title = u"P-M interaction curve: calculation sheet";
};

struct sheet_content {
    sheet_labels labels;
    std::array<title_entry, 6> title;
    std::u16string page_header;  // heads every page after the first
    // The same line as parts: each field a part of its own that the layout may cut (cut::
    // rest_of_line, the fields sharing what the labels leave), so every field keeps a place.
    ::worksheet::phrase header;
    ::worksheet::phrase footer;  // ends every page, before "page i of n"
    std::u16string made;         // "2026-12-16 09:30:00"

    std::vector<summary_line> summary;
    std::vector<input_row> inputs;
    char16_t separator = u'.';      // of every number written
    std::u16string separator_text;  // "\".\"", beside the inputs
    std::vector<result_row> results;

    // The diagram's data: diagram() gives it with its spans into the vectors below.
    std::vector<double> curve_N, curve_M;  // M_u(N) sampled, N and N*mm
    std::vector<double> step_N, step_M;    // the listed steps
    std::vector<plot::named_point> controls;
    std::vector<plot::load_point> load_marks;  // the checked loads

    std::optional<section_sketch> sketch;  // when the section reads
    // The words under the diagram: diagram_note, then unlabelled_note(n) when the layout left n
    // load marks without a number, then diagram_note_end.
    std::u16string diagram_note, diagram_note_end;
    plot::sheet_diagram_data diagram() const;

    std::vector<std::u16string> method;  // paragraphs
    std::u16string formulas_note;        // empty with no formulas
    std::vector<formula_line> formulas;
    std::vector<std::u16string> formula_texts;  // each as one line: "N0 = ... = 7304400 N = ..."

    bool no_loads = false;      // "No design loads were given."
    std::u16string loads_note;  // beyond max_all_loads loads, else empty
    std::vector<load_row> load_rows;
    std::optional<phrase> governing;  // "Governing load: NAME (utilisation 0.983, ok)"
    std::u16string overall;           // "Overall: ok (all 2 loads ok)."

    std::u16string points_note;
    std::vector<point_row> points;
    std::u16string widest_step;  // the largest step number shown
};

// A call of the diagram's or the sketch's drawing on its canvas, kept as data for a layout to
// replay on its own canvas (plot/canvas.h): set_pen_color, set_brush_color (colour),
// set_brush_clear, rectangle (x1 y1 x2 y2 in a b c d), move_to and line_to (x y in a b),
// text_out (x y in a b, text) and circle (x y r in a b c).
struct canvas_call {
    enum class kind : std::uint8_t {
        pen_color,
        brush_color,
        brush_clear,
        rectangle,
        move_to,
        line_to,
        text_out,
        circle
    } op = kind::move_to;
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    plot::rgb colour;
    std::u16string text;
    friend bool operator==(const canvas_call&, const canvas_call&) = default;
};
void replay(std::span<const canvas_call> calls, plot::canvas& on);

// The diagram (plot::draw_sheet_diagram in 0..width x 0..height) and the section sketch
// (plot::draw_section_sketch in 0..sketch_width x 0..height; none when the section does not
// read) of `content` as canvas calls. Where labels go depends on the texts' sizes, so the
// texts are measured on `measure` (text_width and text_height alone are called): the
// layout's canvas in its font.
struct drawn_diagram {
    std::vector<canvas_call> diagram, sketch;
    plot::sheet_diagram_layout layout;
};
drawn_diagram draw_diagram(const sheet_content& content, plot::canvas& measure, std::int32_t width,
                           std::int32_t height, std::int32_t sketch_width);

// " 3 load marks carry no number: no free place beside them."
std::u16string unlabelled_note(std::size_t n);

// What the sheet of `source` says. Throws the drawing's failures (arith::Exception) as the
// window's drawing of the same store would (plot::draw_diagram at the sheet's diagram size).
sheet_content make_sheet(const sheet_source& source);

}  // namespace worksheet
