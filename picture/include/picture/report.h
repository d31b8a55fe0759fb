// The calculation sheet: one section's inputs, method, results, diagram, design-load check and
// point table as an A4 PDF with its fonts embedded, for a checking engineer. The window's "Save
// Report As PDF..." and pmmcurve-cli --report both make it here, so the same data give the same
// bytes. What the sheet says is worksheet/sheet.h's (worksheet::make_sheet, no Qt); this lays
// that content out on the page (fonts, measuring, wrapping, cutting, page breaks) and writes
// the PDF.
//
// Page 1:
//   - a heading and the title block (formats/title_block.h: project, member, calculated by,
//     checked by, revision, date; an empty date is the date of `made`); a field too long for
//     one line wraps to at most three;
//   - the summary box, whatever the number of loads: the section, the governing load with its
//     N, M, M_u and utilisation, the loads counted by verdict, the overall verdict
//     (calc::summarize_loads) and the warnings (calc::section_warnings, calc::load_warning),
//     "No design loads were given." without loads;
//   - the seven inputs as typed, each with its name and unit (calc::inputs), and the value read
//     beside a text written in another form ("5E2  = 500", "0x1E  = 30"); beside them the
//     results: the reinforcement ratio as the ratio box shows it, N0, N_b, M_b, M0, the largest
//     moment and its N ("N at M_max"), and M_u at N0, each written as the point list writes
//     numbers (text::format_exponent7 of kN or kN*m), "-" for a moment whose formula fails;
//   - the diagram (plot/sheet_diagram.h): the curve M_u(N) sampled from calc::moment_capacity,
//     the listed steps as points, the control points circled and labelled, every checked design
//     load as a mark numbered as the loads' table numbers it, on axes from 0 to round values
//     that hold every load; beside it the section sketched to scale with the stress block's
//     depth at the governing load (at the worst load within N0 when the governing one exceeds
//     N0).
// Then the method and its limits in words, its constants from calc::alpha1, calc::beta1 and
// calc::xi_b; every control point and that load's M_u as formulas with the values
// substituted (sheet_formulas); the loads' table: number, name, N and M as typed, M_u,
// utilisation and verdict (a load that is not checked says why: calc::problem_text); beyond
// max_all_loads loads only the ones not ok (at most max_all_loads of them) and the governing
// one, with a line saying that the csv and json outputs hold every load (sheet_load_rows).
// Then the point table: step, N (kN) and M (kN*m) in columns of their own, the digits of the
// list's line, two column groups a page. Up to max_all_rows points every one is shown; beyond
// that about table_rows of them, evenly spaced (point_table_rows), and a line says how many
// points there are and that the CSV file holds every one. Rows of control points are marked:
// the steps at N = 0 and N0, and for N_b and N at M_max the step on it or the two steps next to
// it.
//
// Every text is in fixed point sizes (7 points and more) on the page, measured on the PDF
// itself: nothing depends on the screen or its resolution. A text too long for its place (a
// typed input, a load's name, a title-block field) is cut with "..." and its full length in
// characters is written after it ("... (1000000 characters)", "(210 chars)" in a narrow place).
// Every page but the first starts with the title block's project, member and revision (each
// cut on its own, with its own length); every
// page ends with the program's version, the date and time of `made` (UTC) and "page i of n".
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
#include "worksheet/sheet.h"

class QPagedPaintDevice;

namespace picture {

// Paints the report of `source` onto `device` (a QPdfWriter, or any paged device whose page is
// A4 without margins). Throws the drawing's failures (arith::Exception) as the window's drawing
// would (worksheet::make_sheet), before anything is painted.
void paint_report(QPagedPaintDevice& device, const worksheet::sheet_source& source);

// The report as a PDF file's bytes (A4, fonts embedded), the creation date set to `made`, in
// memory: no file is written (saving the bytes, and its failures, are the caller's).
// Failures:
//   - the drawing's (arith::Exception, as paint_report throws them: EZeroDivide for a curve
//     whose moments are all equal, ...) are thrown from a first pass, before anything is
//     painted, and no bytes are returned;
//   - std::bad_alloc is thrown when memory runs out;
//   - the bytes are empty when Qt's PDF writer wrote nothing (a painter that could not begin
//     on it); callers take an empty result as a failure ("cannot make the report as PDF").
// A creation date the writer did not write as "/CreationDate (D:YYYYMMDDHHmmSSZ" is left as it
// is (the file then holds the clock's time and is not reproducible); Qt 6 writes it so.
QByteArray report_pdf(const worksheet::sheet_source& source);

// A typed text as the sheet writes it in a place of `room` points of its body font: whole, or
// cut with "..." and its full length ("... (120 characters)"). A right-to-left text that is cut
// keeps the "..." at its logical end, the two isolated between U+2068 and U+2069, so that it
// shows at the end the text is read to, and the length after it.
QString sheet_fitted(const QString& text, double room);

// The time a report is made (worksheet::sheet_time): SOURCE_DATE_EPOCH (seconds since 1970
// UTC, digits only) when it is set, else the clock; in UTC, whole seconds.
QDateTime report_time();

}  // namespace picture
