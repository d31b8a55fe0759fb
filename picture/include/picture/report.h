// The calculation sheet: one section's inputs, method, results, diagram, design-load check and
// point table as an A4 PDF with its fonts embedded, for a checking engineer. The window's "Save
// Report As PDF..." and pmmcurve-cli --report both make it here, so the same data give the same
// bytes.
//
// Page 1, the summary:
//   - a heading and the title block (formats/title_block.h: project, member, calculated by,
//     checked by, revision, date; an empty date is the date of `made`);
//   - the seven inputs as typed, each with its name and unit (calc::inputs), and the decimal
//     separator; beside them the results: the reinforcement ratio as the ratio box shows it, N0,
//     N_b, M_b, M0, the largest moment and its N, and M_u at N0 (calc::find_control_points of the
//     section read from the texts), each written as the point list writes numbers
//     (text::format_exponent7 of kN or kN*m), "-" for a moment whose formula fails;
//   - the method and its assumptions in words, its constants taken from calc::alpha1,
//     calc::beta1 and calc::xi_b;
//   - the diagram (the window's drawing, plot::draw_diagram, at a size of its own) with its
//     axis titles carrying their units, the control points circled and labelled, the design
//     loads as their marks (plot/load_marks.h) and a key;
//   - the design loads: name, N and M as typed, M_u, utilisation and verdict for each, the
//     governing load (calc::governing_load) and the overall verdict; "No design loads were
//     given." without loads. A long list of loads continues on the next pages.
// Then the point table on pages of its own: step, N (kN) and M (kN*m) in columns of their own,
// the digits of the list's line, two column groups a page. Up to max_all_rows points every one is
// shown; beyond that about table_rows of them, evenly spaced (point_table_rows), and a line says
// how many points there are and that the CSV file holds every one. Rows of control points are
// marked: the steps at N = 0 and N0, and for N_b and N_max the step on it or the two steps next
// to it.
//
// Every text is in fixed point sizes (7 points and more) on the page, measured on the PDF
// itself: nothing depends on the screen or its resolution. A text too long for its place (a
// typed input, a load's name, a title-block field) is cut with "..." and its full length in
// characters is written after it ("... (1000000 characters)", "(210 chars)" in a narrow place).
// Every page ends with the program's version, the date and time of `made` (UTC) and "page i of n".
//
// The file is reproducible: the PDF's creation date is `made`, and nothing else in it changes
// from run to run (report_pdf), so the same data and `made` give the same bytes. report_time()
// gives `made` from SOURCE_DATE_EPOCH when it is set.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "calc/curve.h"
#include "calc/loads.h"
#include "formats/title_block.h"

class QPagedPaintDevice;

namespace picture {

// A design load as the sheet shows it.
struct report_load {
    QString name;  // as the front end names it (its position "1", "2", ... when unnamed)
    QString N;     // kN, as typed
    QString M;     // kN*m, as typed
    calc::load_result result;
    friend bool operator==(const report_load&, const report_load&) = default;
};

struct report_data {
    // B, H, as1, As, fcu, Fy and the step count, as typed.
    std::array<QString, 7> inputs;
    char16_t separator = u'.';
    QString rebar_ratio;  // as the ratio box shows it
    calc::capacities capacities;
    // The result store, and the steps that were listed (all of 0..step_count when empty).
    std::span<const double> axial_forces;  // N
    std::span<const double> moments;       // N*mm
    std::int32_t step_count = 0;
    std::vector<std::int32_t> listed_steps;
    std::vector<report_load> loads;
    formats::title_block title;
    QString version;
    QDateTime made;  // shown and written in UTC, to the second
};

// Points shown in the table: every one up to max_all_rows, else table_rows evenly spaced and
// the marked ones.
inline constexpr std::size_t max_all_rows = 210;
inline constexpr std::size_t table_rows = 200;

// A row of the point table: its step and the control points it stands for ("N = 0", "< N_b",
// "N_b", "> N_b", "< N_max", "N_max", "> N_max", "N0"; several joined by ", "), empty for a
// plain row. "< N_b" is the step just below N_b, "> N_b" the one just above.
struct table_row {
    std::int32_t step = 0;
    QString mark;
    friend bool operator==(const table_row&, const table_row&) = default;
};

// The rows of the point table, in the list's order. Of T listed points: every one when
// T <= max_all_rows; else those at the positions k (T - 1) / (table_rows - 1) of the list,
// rounded half up, k = 0 .. table_rows - 1 (the first and the last included), with every marked
// row added. A step is marked by the listed forces: the one equal to 0 and the one equal to N0;
// for N_b and (when formed) N_max, the one equal to it, else the one with the largest force
// below it and the one with the smallest force above it (the first of equals).
//   the worked example of calc/calculation.h (30 steps): 31 rows; step 0 "N = 0", step 8
//   "< N_max", step 9 "< N_b, > N_max", step 10 "> N_b", step 30 "N0"
std::vector<table_row> point_table_rows(const report_data& data,
                                        const calc::control_points& points);

// The time a report is made: SOURCE_DATE_EPOCH (seconds since 1970 UTC, digits only) when it is
// set, else the clock; in UTC, whole seconds.
QDateTime report_time();

// Paints the report onto `device` (a QPdfWriter, or any paged device whose page is A4 without
// margins). Throws the drawing's failures (arith::Exception) as the window's drawing would,
// before anything is painted.
void paint_report(QPagedPaintDevice& device, const report_data& data);

// Writes the report as a PDF file's bytes (A4, fonts embedded), the creation date set to `made`.
QByteArray report_pdf(const report_data& data);

}  // namespace picture
