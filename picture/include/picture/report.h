// The calculation report: one section's inputs, results, diagram and point list as an A4 PDF
// with its fonts embedded, ready to hand to a reviewer.
//
// Page 1 holds the title, the seven inputs as typed, the decimal separator, the reinforcement
// ratio as the ratio box shows it, N_b and N0 in kN (in the list's "%0.7e" form), the diagram as
// vector graphics (the same drawing as the window's, at the bitmap's size in pixels scaled to
// the page), then the point list as a table that continues over as many pages as it needs.
// Beyond max_table_rows points the table holds the first and the last max_table_rows / 2 rows
// and a line saying how many were left out and that the CSV file has them all. Every page ends
// with the program's version, the date and "page i of n".
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "calc/curve.h"

class QPagedPaintDevice;

namespace picture {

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
    // The diagram's bitmap size in pixels, its font and the font's colour.
    int image_width = 624;
    int image_height = 523;
    QString version;
    QDateTime made;
};

inline constexpr std::size_t max_table_rows = 4000;

// Paints the report onto `device` (a QPdfWriter, or any paged device). Throws the drawing's
// failures (arith::Exception) as the window's drawing would; nothing is painted after one.
void paint_report(QPagedPaintDevice& device, const report_data& data);

// Writes the report as a PDF file's bytes (A4, 300 dpi, fonts embedded).
QByteArray report_pdf(const report_data& data);

}  // namespace picture
