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

namespace {

// The rows of the point table: every listed step, or the first and the last half of
// max_table_rows with a line between them saying how many were left out.
struct table_rows {
    std::vector<std::int32_t> steps;
    std::size_t listed = 0;    // the points the list holds
    std::size_t left_out = 0;  // of them, not in the table
    std::size_t lines() const { return steps.size() + (left_out > 0 ? 1 : 0); }
};

table_rows rows_of(const report_data& d) {
    table_rows t;
    t.steps = d.listed_steps;
    if (t.steps.empty() && d.step_count >= 0) {
        t.steps.resize(std::size_t(d.step_count) + 1);
        for (std::size_t i = 0; i < t.steps.size(); ++i)
            t.steps[i] = std::int32_t(i);
    }
    t.listed = t.steps.size();
    if (t.steps.size() > max_table_rows) {
        t.left_out = t.steps.size() - max_table_rows;
        t.steps.erase(t.steps.begin() + std::ptrdiff_t(max_table_rows / 2),
                      t.steps.end() - std::ptrdiff_t(max_table_rows / 2));
    }
    return t;
}

// Where the parts of the report go, in points: page 1 holds the title, the inputs and results
// on the left, the diagram on the right, then the table; later pages continue the table.
struct page_layout {
    double column_top = 0;       // the top of the two columns under the title
    double diagram_x = 0;        // the diagram's left edge
    double diagram_scale = 0;    // points per pixel of the diagram's bitmap
    double first_table_top = 0;  // where the table begins on page 1
    std::size_t first_rows = 0;  // table lines on page 1
    std::size_t later_rows = 0;  // table lines on each later page
    int pages = 1;
};

page_layout layout_of(const report_data& d, std::size_t table_lines) {
    page_layout l;
    const double title_h = 52.0;
    l.column_top = margin + title_h;
    l.diagram_x = margin + 200.0;
    l.diagram_scale = (page_w - margin - l.diagram_x) / d.image_width;
    const double diagram_h = d.image_height * l.diagram_scale;
    const double left_column_h = 2 * (row_h + 3) + 12 * (row_h + 1) + 8;
    l.first_table_top = l.column_top + std::max(diagram_h, left_column_h) + 14.0;
    const double table_bottom = page_h - margin - 4.0;
    const auto rows_from = [&](double top) {
        return int((table_bottom - top - 2 * row_h) / row_h);
    };
    l.first_rows = std::size_t(std::max(rows_from(l.first_table_top), 0));
    l.later_rows = std::size_t(rows_from(margin));
    l.pages = table_lines <= l.first_rows
                  ? 1
                  : 1 + int((table_lines - l.first_rows + l.later_rows - 1) / l.later_rows);
    return l;
}

// The report's painter on its device, scaled to points, with the report's fonts.
class report_painter {
  public:
    report_painter(QPagedPaintDevice& device, const report_data& d, const page_layout& l)
        : device_(device), d_(d), l_(l), p_(&device) {
        p_.setRenderHint(QPainter::Antialiasing, true);
        p_.setRenderHint(QPainter::TextAntialiasing, true);
        to_points_ = device.logicalDpiX() / 72.0;
        p_.scale(to_points_, to_points_);
        body_ = font("DejaVu Sans", 9);
        bold_ = font("DejaVu Sans", 9, true);
        title_ = font("DejaVu Sans", 15, true);
        mono_ = font("DejaVu Sans Mono", 8.5);
    }

    void title();
    void inputs_and_results(std::size_t listed);
    // Throws the drawing's failure, with the painting ended.
    void diagram();
    void table(const table_rows& rows);
    void end() { p_.end(); }

  private:
    // Fonts in points of the page: the painter's scale to points applies to text too.
    QFont font(const char* family, double points, bool is_bold = false) const {
        QFont f(QString::fromLatin1(family));
        f.setPointSizeF(points / to_points_);
        f.setBold(is_bold);
        return f;
    }
    void footer();

    QPagedPaintDevice& device_;
    const report_data& d_;
    const page_layout& l_;
    QPainter p_;
    double to_points_ = 1;
    QFont body_, bold_, title_, mono_;
    int page_ = 1;
};

void report_painter::footer() {
    p_.setFont(body_);
    p_.setPen(QPen(QColor(110, 110, 110), 0.5));
    p_.drawLine(QPointF(margin, page_h - margin + 6),
                QPointF(page_w - margin, page_h - margin + 6));
    const QRectF line(margin, page_h - margin + 9, page_w - 2 * margin, 14);
    p_.drawText(line, Qt::AlignLeft,
                QStringLiteral("pmmcurve %1  \u00b7  %2")
                    .arg(d_.version, d_.made.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    p_.drawText(line, Qt::AlignRight, QStringLiteral("page %1 of %2").arg(page_).arg(l_.pages));
    p_.setPen(Qt::black);
}

void report_painter::title() {
    p_.setFont(title_);
    p_.drawText(QPointF(margin, margin + 15), QStringLiteral("Rect Section PMM Curve"));
    p_.setFont(body_);
    p_.setPen(QColor(70, 70, 70));
    p_.drawText(QPointF(margin, margin + 32),
                QStringLiteral("Axial force / bending moment interaction curve of a rectangular "
                               "reinforced-concrete section"));
    p_.setPen(QPen(QColor(110, 110, 110), 0.5));
    p_.drawLine(QPointF(margin, margin + 40), QPointF(page_w - margin, margin + 40));
    p_.setPen(Qt::black);
}

void report_painter::inputs_and_results(std::size_t listed) {
    double y = l_.column_top;
    const auto heading = [&](const QString& text) {
        p_.setFont(bold_);
        p_.drawText(QPointF(margin, y + 10), text);
        y += row_h + 3;
    };
    const auto pair_row = [&](const QString& name, const QString& value) {
        p_.setFont(body_);
        p_.drawText(QPointF(margin, y + 10), name);
        p_.setFont(mono_);
        p_.drawText(QPointF(margin + 112, y + 10), value);
        y += row_h + 1;
    };
    heading(QStringLiteral("Inputs, as typed"));
    for (std::size_t i = 0; i < calc::inputs.size(); ++i)
        pair_row(QString::fromLatin1(calc::inputs[i].label), shown_input(d_.inputs[i]));
    pair_row(QStringLiteral("Decimal separator"),
             QLatin1Char('"') + QString(QChar(d_.separator)) + QLatin1Char('"'));
    y += 8;
    heading(QStringLiteral("Results"));
    pair_row(QStringLiteral("Rebar Ratio(%)"), d_.rebar_ratio);
    pair_row(QStringLiteral("N_b (kN), balanced"),
             kilonewton_text(d_.capacities.N_b, d_.separator));
    pair_row(QStringLiteral("N0 (kN), axial capacity"),
             kilonewton_text(d_.capacities.N0, d_.separator));
    pair_row(QStringLiteral("Points"), QString::number(listed));
}

void report_painter::diagram() {
    // In its bitmap's coordinates, scaled to the right column.
    p_.save();
    p_.translate(l_.diagram_x, l_.column_top);
    p_.scale(l_.diagram_scale, l_.diagram_scale);
    p_.setClipRect(QRectF(0, 0, d_.image_width, d_.image_height));
    vector_canvas canvas(p_, canvas_font(96));
    try {
        plot::draw_diagram(canvas, d_.image_width, d_.image_height, d_.moments, d_.axial_forces,
                           d_.step_count, d_.separator);
    } catch (...) {
        p_.restore();
        p_.end();
        throw;
    }
    p_.restore();
}

void report_painter::table(const table_rows& rows) {
    // Each row the step and its line exactly as the list shows it.
    std::size_t next = 0;
    bool gap_written = rows.left_out == 0;
    double y = l_.first_table_top;
    std::size_t rows_here = l_.first_rows;
    for (;;) {
        p_.setFont(bold_);
        p_.drawText(QPointF(margin, y + 10), page_ == 1 ? QStringLiteral("PMM Data")
                                                        : QStringLiteral("PMM Data (continued)"));
        y += row_h + 2;
        p_.setFont(body_);
        p_.setPen(QColor(70, 70, 70));
        p_.drawText(QRectF(margin, y, 40, row_h), Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("Step"));
        p_.drawText(QRectF(margin + 56, y, 300, row_h), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("N (kN), M (kN\u00b7m)"));
        p_.setPen(Qt::black);
        y += row_h;
        p_.setFont(mono_);
        for (std::size_t r = 0; r < rows_here; ++r) {
            if (!gap_written && next == max_table_rows / 2) {
                p_.setFont(body_);
                p_.setPen(QColor(140, 0, 0));
                p_.drawText(QRectF(margin + 56, y, page_w - 2 * margin, row_h),
                            Qt::AlignLeft | Qt::AlignVCenter,
                            QStringLiteral("\u2026 %1 points left out here; the CSV file of the "
                                           "list (Save List As CSV...) has them all.")
                                .arg(rows.left_out));
                p_.setPen(Qt::black);
                p_.setFont(mono_);
                gap_written = true;
                y += row_h;
                continue;
            }
            if (next >= rows.steps.size())
                break;
            const std::int32_t i = rows.steps[next++];
            if (r % 2 == 0)
                p_.fillRect(QRectF(margin, y, 250, row_h), QColor(238, 242, 248));
            std::u16string line;
            calc::append_line(line, {d_.axial_forces[std::size_t(i)], d_.moments[std::size_t(i)]},
                              d_.separator);
            p_.drawText(QRectF(margin, y, 40, row_h), Qt::AlignRight | Qt::AlignVCenter,
                        QString::number(i));
            p_.drawText(QRectF(margin + 56, y, 200, row_h), Qt::AlignLeft | Qt::AlignVCenter,
                        to_qstring(line));
            y += row_h;
        }
        footer();
        if (next >= rows.steps.size() && gap_written)
            break;
        device_.newPage();
        ++page_;
        y = margin;
        rows_here = l_.later_rows;
    }
}

}  // namespace

void paint_report(QPagedPaintDevice& device, const report_data& d) {
    const table_rows rows = rows_of(d);
    const page_layout layout = layout_of(d, rows.lines());
    report_painter p(device, d, layout);
    p.title();
    p.inputs_and_results(rows.listed);
    p.diagram();
    p.table(rows);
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
