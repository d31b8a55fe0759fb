#include "picture/report.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "calc/calculation.h"
#include "picture/diagram_picture.h"
#include "picture/utf16.h"
#include "plot/diagram.h"
#include "text/number_forms.h"

namespace picture {

namespace {

// The diagram's canvas as vector graphics on any painter, in the bitmap's pixel coordinates
// (the painter's transform places and scales them). Lines are drawn end pixel included: at
// the report's scale a pixel is a fraction of a point, so the rule leaves no visible trace.
class vector_canvas final : public plot::canvas {
  public:
    vector_canvas(QPainter& p, const QFont& font) : p_(p), font_(font), metrics_(font) {
        p_.setFont(font_);
    }
    void set_pen_color(plot::rgb c) override { pen_ = QColor(c.r, c.g, c.b); }
    void set_brush_color(plot::rgb c) override {
        brush_ = QColor(c.r, c.g, c.b);
        clear_ = false;
    }
    void set_brush_clear() override { clear_ = true; }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        if (x2 <= x1 || y2 <= y1)
            return;
        if (!clear_)
            p_.fillRect(QRectF(x1, y1, x2 - x1, y2 - y1), brush_);
        p_.setPen(QPen(pen_, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1.0, y2 - y1 - 1.0));
    }
    void move_to(std::int32_t x, std::int32_t y) override { pos_ = QPointF(x, y); }
    void line_to(std::int32_t x, std::int32_t y) override {
        const QPointF to(x, y);
        p_.setPen(QPen(pen_, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p_.drawLine(pos_ + QPointF(0.5, 0.5), to + QPointF(0.5, 0.5));
        pos_ = to;
    }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        p_.setPen(QColor(Qt::black));
        p_.drawText(QPointF(x, y + metrics_.ascent()), to_qstring(s));
    }
    std::int32_t text_width(std::u16string_view s) override {
        return std::int32_t(std::lround(metrics_.horizontalAdvance(to_qstring(s))));
    }
    std::int32_t text_height(std::u16string_view) override {
        return std::int32_t(std::lround(metrics_.height()));
    }

  private:
    QPainter& p_;
    QFont font_;
    QFontMetricsF metrics_;
    QColor pen_{Qt::black}, brush_{Qt::white};
    bool clear_ = false;
    QPointF pos_;
};

const char* const input_names[7] = {
    "Section B(mm)",     "Section H(mm)",       "Cover as1(mm)",   "Rebar Area As(mm2)",
    "Concrete fcu(MPa)", "Steel Grade Fy(MPa)", "Axial Force Step"};

// A text typed into a box, as the report can show it on one line.
QString shown_input(const QString& typed) {
    constexpr qsizetype longest = 60;
    QString s = typed.size() <= longest ? typed : typed.left(longest) + QChar(0x2026);
    s = QLatin1Char('"') + s + QLatin1Char('"');
    if (typed.size() > longest)
        s += QStringLiteral("  (%1 characters)").arg(typed.size());
    return s;
}

QString kilonewton_text(double N, char16_t separator) {
    return to_qstring(text::format_exponent7(calc::kilonewtons(N), separator));
}

// Page geometry in points (1/72 inch) on A4.
constexpr double page_w = 595.0, page_h = 842.0, margin = 56.0;
constexpr double row_h = 12.0;

}  // namespace

void paint_report(QPagedPaintDevice& device, const report_data& d) {
    // The rows of the table: every listed step, or the first and last half of the limit.
    std::vector<std::int32_t> steps = d.listed_steps;
    if (steps.empty() && d.step_count >= 0) {
        steps.resize(std::size_t(d.step_count) + 1);
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i] = std::int32_t(i);
    }
    const std::size_t listed = steps.size();
    std::size_t left_out = 0;
    if (steps.size() > max_table_rows) {
        left_out = steps.size() - max_table_rows;
        steps.erase(steps.begin() + std::ptrdiff_t(max_table_rows / 2),
                    steps.end() - std::ptrdiff_t(max_table_rows / 2));
    }

    // Page 1: title; inputs and results on the left, the diagram on the right; then the table.
    const double title_h = 52.0;
    const double column_top = margin + title_h;
    const double diagram_x = margin + 200.0;
    const double diagram_scale = (page_w - margin - diagram_x) / d.image_width;
    const double diagram_h = d.image_height * diagram_scale;
    const double left_column_h = 2 * (row_h + 3) + 12 * (row_h + 1) + 8;
    const double first_table_top = column_top + std::max(diagram_h, left_column_h) + 14.0;
    const double table_bottom = page_h - margin - 4.0;
    const auto rows_from = [&](double top) {
        return int((table_bottom - top - 2 * row_h) / row_h);
    };
    const std::size_t lines = steps.size() + (left_out > 0 ? 1 : 0);
    const std::size_t first_rows = std::size_t(std::max(rows_from(first_table_top), 0));
    const std::size_t later_rows = std::size_t(rows_from(margin));
    const int pages =
        lines <= first_rows ? 1 : 1 + int((lines - first_rows + later_rows - 1) / later_rows);

    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double to_points = device.logicalDpiX() / 72.0;
    p.scale(to_points, to_points);

    // Fonts in points of the page: the painter's scale to points applies to text too.
    const auto font = [&](const char* family, double points, bool is_bold = false) {
        QFont f(QString::fromLatin1(family));
        f.setPointSizeF(points / to_points);
        f.setBold(is_bold);
        return f;
    };
    const QFont body = font("DejaVu Sans", 9);
    const QFont bold = font("DejaVu Sans", 9, true);
    const QFont title = font("DejaVu Sans", 15, true);
    const QFont mono = font("DejaVu Sans Mono", 8.5);

    int page = 1;
    const auto footer = [&] {
        p.setFont(body);
        p.setPen(QPen(QColor(110, 110, 110), 0.5));
        p.drawLine(QPointF(margin, page_h - margin + 6),
                   QPointF(page_w - margin, page_h - margin + 6));
        const QRectF line(margin, page_h - margin + 9, page_w - 2 * margin, 14);
        p.drawText(line, Qt::AlignLeft,
                   QStringLiteral("pmmcurve %1  \u00b7  %2")
                       .arg(d.version, d.made.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        p.drawText(line, Qt::AlignRight, QStringLiteral("page %1 of %2").arg(page).arg(pages));
        p.setPen(Qt::black);
    };

    p.setFont(title);
    p.drawText(QPointF(margin, margin + 15), QStringLiteral("Rect Section PMM Curve"));
    p.setFont(body);
    p.setPen(QColor(70, 70, 70));
    p.drawText(QPointF(margin, margin + 32),
               QStringLiteral("Axial force / bending moment interaction curve of a rectangular "
                              "reinforced-concrete section"));
    p.setPen(QPen(QColor(110, 110, 110), 0.5));
    p.drawLine(QPointF(margin, margin + 40), QPointF(page_w - margin, margin + 40));
    p.setPen(Qt::black);

    double y = column_top;
    const auto heading = [&](const QString& text) {
        p.setFont(bold);
        p.drawText(QPointF(margin, y + 10), text);
        y += row_h + 3;
    };
    const auto pair_row = [&](const QString& name, const QString& value) {
        p.setFont(body);
        p.drawText(QPointF(margin, y + 10), name);
        p.setFont(mono);
        p.drawText(QPointF(margin + 112, y + 10), value);
        y += row_h + 1;
    };
    heading(QStringLiteral("Inputs, as typed"));
    for (std::size_t i = 0; i < 7; ++i)
        pair_row(QString::fromLatin1(input_names[i]), shown_input(d.inputs[i]));
    pair_row(QStringLiteral("Decimal separator"),
             QLatin1Char('"') + QString(QChar(d.separator)) + QLatin1Char('"'));
    y += 8;
    heading(QStringLiteral("Results"));
    pair_row(QStringLiteral("Rebar Ratio(%)"), d.rebar_ratio);
    pair_row(QStringLiteral("N_b (kN), balanced"), kilonewton_text(d.capacities.N_b, d.separator));
    pair_row(QStringLiteral("N0 (kN), axial capacity"),
             kilonewton_text(d.capacities.N0, d.separator));
    pair_row(QStringLiteral("Points"), QString::number(listed));

    // The diagram, in its bitmap's coordinates scaled to the right column.
    p.save();
    p.translate(diagram_x, column_top);
    p.scale(diagram_scale, diagram_scale);
    p.setClipRect(QRectF(0, 0, d.image_width, d.image_height));
    vector_canvas canvas(p, canvas_font(96));
    try {
        plot::draw_diagram(canvas, d.image_width, d.image_height, d.moments, d.axial_forces,
                           d.step_count, d.separator);
    } catch (...) {
        p.restore();
        p.end();
        throw;
    }
    p.restore();

    // The point list: each row the step and its line exactly as the list shows it.
    std::size_t next = 0;
    bool gap_written = left_out == 0;
    y = first_table_top;
    std::size_t rows_here = first_rows;
    for (;;) {
        p.setFont(bold);
        p.drawText(QPointF(margin, y + 10),
                   page == 1 ? QStringLiteral("PMM Data") : QStringLiteral("PMM Data (continued)"));
        y += row_h + 2;
        p.setFont(body);
        p.setPen(QColor(70, 70, 70));
        p.drawText(QRectF(margin, y, 40, row_h), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Step"));
        p.drawText(QRectF(margin + 56, y, 300, row_h), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("N (kN), M (kN\u00b7m)"));
        p.setPen(Qt::black);
        y += row_h;
        p.setFont(mono);
        for (std::size_t r = 0; r < rows_here; ++r) {
            if (!gap_written && next == max_table_rows / 2) {
                p.setFont(body);
                p.setPen(QColor(140, 0, 0));
                p.drawText(QRectF(margin + 56, y, page_w - 2 * margin, row_h),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("\u2026 %1 points left out here; the CSV file of the "
                                          "list (Save List As CSV...) has them all.")
                               .arg(left_out));
                p.setPen(Qt::black);
                p.setFont(mono);
                gap_written = true;
                y += row_h;
                continue;
            }
            if (next >= steps.size())
                break;
            const std::int32_t i = steps[next++];
            if (r % 2 == 0)
                p.fillRect(QRectF(margin, y, 250, row_h), QColor(238, 242, 248));
            std::u16string line;
            calc::append_line(line, {d.axial_forces[std::size_t(i)], d.moments[std::size_t(i)]},
                              d.separator);
            p.drawText(QRectF(margin, y, 40, row_h), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(i));
            p.drawText(QRectF(margin + 56, y, 200, row_h), Qt::AlignLeft | Qt::AlignVCenter,
                       to_qstring(line));
            y += row_h;
        }
        footer();
        if (next >= steps.size() && gap_written)
            break;
        device.newPage();
        ++page;
        y = margin;
        rows_here = later_rows;
    }
    p.end();
}

QByteArray report_pdf(const report_data& data) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("P-M interaction curve"));
    writer.setCreator(QStringLiteral("pmmcurve ") + data.version);
    paint_report(writer, data);
    return bytes;
}

}  // namespace picture
