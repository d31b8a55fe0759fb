#include "picture/report.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QHashSeed>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "calc/calculation.h"
#include "formats/output.h"
#include "picture/utf16.h"
#include "plot/diagram.h"
#include "plot/load_marks.h"
#include "text/number_forms.h"

namespace picture {

namespace {

// Page geometry in points (1/72 inch) on A4.
constexpr double page_w = 595.0, page_h = 842.0;
constexpr double left = 42.0, right = page_w - 42.0, top = 40.0;
constexpr double bottom = page_h - 58.0;  // the last text line ends above it; the footer below
constexpr double width = right - left;

// The diagram: drawn in units of half a point, so that the drawing's whole-unit coordinates
// place its points to half a point.
constexpr double diagram_unit = 0.5;
constexpr std::int32_t diagram_w = 1022, diagram_h = 540;  // 511 x 270 points
constexpr std::int32_t mark_size = 7;                      // a load mark's half-size, units

// Text sizes in points.
constexpr double body_pt = 8.5, small_pt = 7.5, heading_pt = 10.0, title_pt = 13.0;
constexpr double mono_pt = 8.0, diagram_pt = 7.5, table_pt = 7.5, mark_pt = 7.0;

const QColor grey(90, 90, 90);
const QColor rule_grey(150, 150, 150);
const QColor band(238, 242, 248);
const QColor control_point_color(0, 0, 0);

QString qs(std::u16string_view s) {
    return to_qstring(s);
}

QString latin(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString kilonewton_text(double N, char16_t sep) {
    return qs(text::format_exponent7(calc::kilonewtons(N), sep));
}

QString kilonewton_metre_text(const std::optional<double>& M, char16_t sep) {
    return M ? qs(text::format_exponent7(calc::kilonewton_metres(*M), sep)) : QStringLiteral("-");
}

// A constant of the method as the sheet writes it: its shortest decimal form, at least one
// decimal ("1.0", "0.8", "0.55").
QString constant_text(double v, char16_t sep) {
    QString s = QString::number(v, 'g', 15);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    s.replace(QLatin1Char('.'), QChar(sep));
    return s;
}

// A text given by the user, as one line the sheet can draw: control characters (line breaks
// and tabs included) become U+FFFD, so the text never leaves its line.
QString one_line(QString s) {
    for (QChar& c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(0xFFFD);
    }
    return s;
}

// The fonts of the sheet, their sizes in points on the page, measured on the device that
// draws them.
struct fonts {
    explicit fonts(QPaintDevice& device, double to_points) : device_(device), scale_(to_points) {
        body = make("DejaVu Sans", body_pt);
        bold = make("DejaVu Sans", body_pt, true);
        small = make("DejaVu Sans", small_pt);
        mark = make("DejaVu Sans", mark_pt);
        mark.setItalic(true);
        table = make("DejaVu Sans Mono", table_pt);
        heading = make("DejaVu Sans", heading_pt, true);
        title = make("DejaVu Sans", title_pt, true);
        mono = make("DejaVu Sans Mono", mono_pt);
        mono_bold = make("DejaVu Sans Mono", mono_pt, true);
    }
    // A font of `points` on the page for a painter scaled by `extra` beyond points.
    QFont make(const char* family, double points, bool is_bold = false, double extra = 1) const {
        QFont f(QString::fromLatin1(family));
        // The painter is scaled to points: the font's size is given before that scale.
        f.setPointSizeF(points / (scale_ * extra));
        f.setBold(is_bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        // No shaping for Latin text: no ligatures, so a reader's search finds "file" and the
        // text copied out of the PDF is the text written.
        f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
        f.setKerning(false);
        return f;
    }
    // Width of `s` in points on the page (the font's device pixels are points under the
    // painter's scale).
    double width_of(const QFont& f, const QString& s) const {
        return QFontMetricsF(f, &device_).horizontalAdvance(s);
    }

    QPaintDevice& device_;
    double scale_;
    QFont body, bold, small, mark, heading, title, mono, mono_bold, table;
};

// `s` shortened to `room` points in `f`: cut with "..." and followed by its full length in
// characters when it does not fit.
QString fitted(const fonts& F, const QFont& f, const QString& given, double room) {
    // Only a start of the text can show; a text of millions of characters is never measured whole.
    const QString s = one_line(given.left(400));
    if (given.size() <= 400 && F.width_of(f, s) <= room)
        return s;
    // In a narrow place the length takes less room.
    const QString tail = (room < 160 ? QStringLiteral("\u2026 (%1 chars)")
                                     : QStringLiteral("\u2026 (%1 characters)"))
                             .arg(given.size());
    const double left_room = room - F.width_of(f, tail);
    qsizetype n = s.size();
    while (n > 0 && F.width_of(f, s.left(n)) > left_room)
        n = n > 40 && F.width_of(f, s.left(n / 2)) > left_room ? n / 2 : n - 1;
    // A surrogate pair is never split.
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n) + tail;
}

// The words of `s` as lines of at most `room` points in `f`.
QStringList wrapped(const fonts& F, const QFont& f, const QString& s, double room) {
    QStringList lines;
    QString line;
    for (const QString& word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && F.width_of(f, candidate) > room) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The diagram's canvas as vector graphics on the sheet, in diagram units (the painter's
// transform places and scales them). The drawing's two titles gain their quantities and
// units; lines are half a point wide.
class vector_canvas final : public plot::canvas {
  public:
    vector_canvas(QPainter* p, QPaintDevice& device, const QFont& font)
        : p_(p), font_(font), metrics_(font, &device) {
        if (p_ != nullptr)
            p_->setFont(font_);
    }
    void set_pen_color(plot::rgb c) override { pen_ = QColor(c.r, c.g, c.b); }
    void set_brush_color(plot::rgb c) override {
        brush_ = QColor(c.r, c.g, c.b);
        clear_ = false;
    }
    void set_brush_clear() override { clear_ = true; }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        if (p_ == nullptr || x2 <= x1 || y2 <= y1)
            return;
        const QRectF r(double(x1), double(y1), double(x2) - x1, double(y2) - y1);
        if (!clear_)
            p_->fillRect(r, brush_);
        p_->setPen(QPen(pen_, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p_->setBrush(Qt::NoBrush);
        p_->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    void move_to(std::int32_t x, std::int32_t y) override { pos_ = QPointF(x, y); }
    void line_to(std::int32_t x, std::int32_t y) override {
        const QPointF to(x, y);
        if (p_ != nullptr) {
            p_->setPen(QPen(pen_, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p_->drawLine(pos_, to);
        }
        pos_ = to;
    }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        if (p_ == nullptr)
            return;
        const QString t = shown(s);
        texts_.emplace_back(x, y, metrics_.horizontalAdvance(t), metrics_.height());
        p_->setFont(font_);
        p_->setPen(QColor(Qt::black));
        p_->drawText(QPointF(x, y + metrics_.ascent()), t);
    }
    // The cells of the texts drawn, in diagram units.
    const std::vector<QRectF>& texts() const { return texts_; }
    std::int32_t text_width(std::u16string_view s) override {
        return std::int32_t(std::lround(metrics_.horizontalAdvance(shown(s))));
    }
    std::int32_t text_height(std::u16string_view) override {
        return std::int32_t(std::lround(metrics_.height()));
    }

  private:
    static QString shown(std::u16string_view s) {
        if (s == u"Axial")
            return QStringLiteral("Axial force N (kN)");
        if (s == u"Moment")
            return QStringLiteral("Moment M (kN\u00b7m)");
        return to_qstring(s);
    }
    QPainter* p_;
    QFont font_;
    QFontMetricsF metrics_;
    QColor pen_{Qt::black}, brush_{Qt::white};
    bool clear_ = false;
    QPointF pos_;
    std::vector<QRectF> texts_;
};

// The control points of the section behind the sheet, read from its texts as the load check
// reads them.
std::optional<calc::control_points> control_points_of(const report_data& d) {
    std::array<std::u16string_view, 7> views;
    for (std::size_t k = 0; k < 7; ++k)
        views[k] = utf16_of(d.inputs[k]);
    calc::input_texts texts;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        texts.*calc::inputs[k].text = views[k];
    const calc::load_check check(texts, d.separator);
    if (const std::optional<calc::setup> su = check.section_setup())
        return calc::find_control_points(*su);
    return std::nullopt;
}

std::vector<std::int32_t> listed_of(const report_data& d) {
    if (!d.listed_steps.empty())
        return d.listed_steps;
    std::vector<std::int32_t> all;
    if (d.step_count >= 0) {
        all.resize(std::size_t(d.step_count) + 1);
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = std::int32_t(i);
    }
    return all;
}

}  // namespace

std::vector<table_row> point_table_rows(const report_data& d, const calc::control_points& cp) {
    const std::vector<std::int32_t> listed = listed_of(d);
    const std::size_t T = listed.size();
    std::map<std::size_t, QStringList> marks;  // by position in the list
    const auto force = [&](std::size_t k) { return d.axial_forces[std::size_t(listed[k])]; };
    const auto mark_equal = [&](double N, const QString& name) {
        for (std::size_t k = 0; k < T; ++k) {
            if (force(k) == N) {
                marks[k] << name;
                return true;
            }
        }
        return false;
    };
    const auto mark_around = [&](double N, const QString& name) {
        if (mark_equal(N, name))
            return;
        std::optional<std::size_t> below, above;
        for (std::size_t k = 0; k < T; ++k) {
            const double f = force(k);
            if (f < N && (!below || f > force(*below)))
                below = k;
            if (f > N && (!above || f < force(*above)))
                above = k;
        }
        if (below)
            marks[*below] << QStringLiteral("< ") + name;
        if (above)
            marks[*above] << QStringLiteral("> ") + name;
    };
    mark_equal(0.0, QStringLiteral("N = 0"));
    mark_around(cp.N_b, QStringLiteral("N_b"));
    if (cp.N_max)
        mark_around(*cp.N_max, QStringLiteral("N_max"));
    mark_equal(cp.N0, QStringLiteral("N0"));

    // The positions shown, in order: every one, or the evenly spaced ones and the marked ones.
    std::vector<std::size_t> shown;
    if (T <= max_all_rows) {
        shown.resize(T);
        for (std::size_t k = 0; k < T; ++k)
            shown[k] = k;
    } else {
        const std::uint64_t K1 = table_rows - 1, T1 = T - 1;
        for (std::uint64_t k = 0; k <= K1; ++k)
            shown.push_back(std::size_t((2 * k * T1 + K1) / (2 * K1)));
        for (const auto& [k, names] : marks)
            shown.push_back(k);
        std::sort(shown.begin(), shown.end());
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    }
    std::vector<table_row> rows;
    rows.reserve(shown.size());
    for (const std::size_t k : shown) {
        const auto m = marks.find(k);
        rows.push_back({listed[k], m == marks.end() ? QString() : m->second.join(u", ")});
    }
    return rows;
}

QDateTime report_time() {
    const QByteArray epoch = qgetenv("SOURCE_DATE_EPOCH");
    bool ok = !epoch.isEmpty() && epoch.size() <= 12;
    for (const char c : epoch)
        ok = ok && c >= '0' && c <= '9';
    if (ok)
        return QDateTime::fromSecsSinceEpoch(epoch.toLongLong(), Qt::UTC);
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

namespace {

// Lays the sheet out and, with a painter, paints it: the same decisions (where a line goes,
// where a page ends) in a first pass that only counts the pages and a second that paints them.
class sheet {
  public:
    sheet(QPagedPaintDevice& device, QPainter* painter, const report_data& d,
          const std::optional<calc::control_points>& cp, const std::vector<table_row>& rows,
          double to_points, int pages)
        : device_(device),
          p_(painter),
          d_(d),
          cp_(cp),
          rows_(rows),
          F(device, to_points),
          pages_(pages) {}

    // Every part, in order; returns the number of pages.
    int run() {
        heading();
        title_block();
        inputs_and_results();
        method();
        diagram();
        loads();
        new_page();
        point_table();
        footer();
        return page_;
    }

  private:
    // A text with its baseline at y.
    void text(double x, double y, const QFont& f, const QString& s, const QColor& c = Qt::black) {
        if (p_ == nullptr)
            return;
        p_->setFont(f);
        p_->setPen(c);
        p_->drawText(QPointF(x, y), s);
    }
    void text_right(double x_right, double y, const QFont& f, const QString& s,
                    const QColor& c = Qt::black) {
        text(x_right - F.width_of(f, s), y, f, s, c);
    }
    void rule(double x1, double y1, double x2, double y2, double pen = 0.5,
              const QColor& c = rule_grey) {
        if (p_ == nullptr)
            return;
        p_->setPen(QPen(c, pen, Qt::SolidLine, Qt::FlatCap));
        p_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void fill(const QRectF& r, const QColor& c) {
        if (p_ != nullptr)
            p_->fillRect(r, c);
    }
    // Room for `h` points more on this page, else the next page.
    void need(double h) {
        if (y_ + h > bottom)
            new_page();
    }
    void new_page() {
        footer();
        if (p_ != nullptr)
            device_.newPage();
        ++page_;
        y_ = top;
    }
    void footer() {
        const double y = page_h - 40.0;
        rule(left, y - 10, right, y - 10);
        text(left, y, F.small,
             QStringLiteral("pmmcurve %1  \u00b7  P-M interaction curve  \u00b7  made %2 UTC")
                 .arg(fitted(F, F.small, d_.version, 80),
                      d_.made.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
             grey);
        text_right(right, y, F.small, QStringLiteral("page %1 of %2").arg(page_).arg(pages_), grey);
    }
    void section_heading(const QString& s) {
        need(30);
        y_ += 6;
        text(left, y_ + 10, F.heading, s);
        y_ += 15;
    }

    void heading();
    void title_block();
    void inputs_and_results();
    void method();
    void diagram();
    void paint_diagram(double x0, double y0);
    void control_point_marks(const plot::marker_placement& place, std::vector<QRectF> taken);
    void key(double y);
    void loads();
    void point_table();

    QPagedPaintDevice& device_;
    QPainter* p_;
    const report_data& d_;
    const std::optional<calc::control_points>& cp_;
    const std::vector<table_row>& rows_;
    fonts F;
    int pages_;
    int page_ = 1;
    double y_ = top;
};

void sheet::heading() {
    text(left, y_ + 13, F.title,
         QStringLiteral("P-M interaction curve of a rectangular reinforced-concrete section"));
    y_ += 18;
    text(left, y_ + 9, F.body, QStringLiteral("Calculation sheet"), grey);
    y_ += 16;
}

void sheet::title_block() {
    // Three rows of two fields, each its label above its text, in a ruled box.
    constexpr double row_h = 22.0, half = width / 2;
    const double y0 = y_;
    for (std::size_t k = 0; k < formats::title_fields.size(); ++k) {
        const formats::title_field& f = formats::title_fields[k];
        const double x = left + (k % 2 == 0 ? 0 : half) + 4;
        const double y = y0 + row_h * double(k / 2);
        QString value = qs(d_.title.*f.text);
        if (f.key == "date" && value.isEmpty())
            value = d_.made.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
        text(x, y + 8, F.small, latin(f.label), grey);
        text(x, y + 18.5, F.body, fitted(F, F.body, value, half - 10));
    }
    const double y1 = y0 + 3 * row_h + 2;
    rule(left, y0 - 2, right, y0 - 2, 0.8, Qt::black);
    rule(left, y1, right, y1, 0.8, Qt::black);
    for (int r = 1; r < 3; ++r)
        rule(left, y0 + row_h * r, right, y0 + row_h * r);
    rule(left + half, y0 - 2, left + half, y1);
    y_ = y1 + 6;
}

void sheet::inputs_and_results() {
    const double y0 = y_;
    constexpr double row = 11.5;
    const char16_t sep = d_.separator;
    // The inputs, left: name, text as typed, unit.
    const double name_x = left, text_x = left + 40, col_w = width / 2 - 12;
    text(name_x, y0 + 10, F.heading, QStringLiteral("Inputs, as typed"));
    double y = y0 + 15;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        const calc::input_rule& in = calc::inputs[k];
        const QString unit = latin(in.unit);
        const double unit_w = F.width_of(F.body, QStringLiteral("MPa")) + 6;
        y += row;
        text(name_x, y, F.body, latin(in.name));
        text(text_x, y, F.mono, fitted(F, F.mono, d_.inputs[k], col_w - 40 - unit_w));
        text(left + col_w - unit_w + 6, y, F.body, unit, grey);
    }
    y += row;
    text(name_x, y, F.body, QStringLiteral("Decimal separator"));
    text(text_x + 60, y, F.mono, QLatin1Char('"') + QString(QChar(sep)) + QLatin1Char('"'));
    const double left_end = y;

    // The results, right: the ratio, N0, N_b and the control points.
    const double rx = left + width / 2 + 4, value_right = right;
    text(rx, y0 + 10, F.heading, QStringLiteral("Results"));
    y = y0 + 15;
    const auto result_row = [&](const QString& name, const QString& value) {
        y += row;
        text(rx, y, F.body, name);
        text_right(value_right, y, F.mono, value);
    };
    const auto force = [&](double N) { return kilonewton_text(N, sep); };
    const auto moment = [&](const std::optional<double>& M) {
        return kilonewton_metre_text(M, sep);
    };
    result_row(QStringLiteral("Reinforcement ratio 2 As / (B H) (%)"), d_.rebar_ratio);
    result_row(QStringLiteral("N0, axial capacity (kN)"), force(d_.capacities.N0));
    result_row(QStringLiteral("N_b, balanced axial force (kN)"), force(d_.capacities.N_b));
    if (cp_) {
        result_row(QStringLiteral("M_b, moment at N_b (kN\u00b7m)"), moment(cp_->M_b));
        result_row(QStringLiteral("M0, moment at N = 0 (kN\u00b7m)"), moment(cp_->M0));
        result_row(QStringLiteral("M_max, largest moment (kN\u00b7m)"), moment(cp_->M_max));
        result_row(QStringLiteral("N_max, its axial force (kN)"),
                   cp_->N_max ? force(*cp_->N_max) : QStringLiteral("-"));
        result_row(QStringLiteral("M_u at N0 (kN\u00b7m)"), moment(cp_->M_N0));
    }
    rule(left + width / 2, y0 + 2, left + width / 2, std::max(y, left_end) + 3);
    y_ = std::max(y, left_end) + 6;
}

void sheet::method() {
    section_heading(QStringLiteral("Method and assumptions"));
    const char16_t sep = d_.separator;
    const QString s =
        QStringLiteral(
            "Rectangular stress block of stress alpha1 fcu and depth beta1 x, with alpha1 = %1 "
            "and beta1 = %2; relative balanced depth xi_b = %3, so that N_b = alpha1 fcu B xi_b "
            "h0 with h0 = H - as1. Equal bars As on both faces, both at Fy. N0 = fcu B H + 2 As "
            "Fy: the bars' area is not deducted from the concrete, and no reduction factors are "
            "applied. Step i of n takes N = (i / n) N0 and the moment capacity M_u at it: the "
            "large-eccentricity formula up to N_b, the small-eccentricity one above. Compression "
            "only: there is no tension branch. Signs and units: N compression positive, in kN; "
            "M about mid-depth, in kN\u00b7m. fcu and Fy are used as typed: whether they are "
            "characteristic or design values is the user's decision.")
            .arg(constant_text(calc::alpha1, sep), constant_text(calc::beta1, sep),
                 constant_text(calc::xi_b, sep));
    for (const QString& line : wrapped(F, F.body, s, width)) {
        y_ += 10.5;
        text(left, y_, F.body, line);
    }
    y_ += 4;
}

void sheet::diagram() {
    section_heading(QStringLiteral("Interaction diagram"));
    const double h = diagram_h * diagram_unit;
    need(h + 14);
    const double x0 = left, y0 = y_;
    paint_diagram(x0, y0);
    y_ = y0 + h + 4;
    key(y_ + 8);
    y_ += 16;
}

void sheet::paint_diagram(double x0, double y0) {
    // In diagram units; the fonts of the diagram are sized for that scale.
    if (p_ != nullptr) {
        p_->save();
        p_->translate(x0, y0);
        p_->scale(diagram_unit, diagram_unit);
        p_->setClipRect(QRectF(0, 0, diagram_w, diagram_h));
        p_->setRenderHint(QPainter::Antialiasing, true);
    }
    struct restore_after {
        QPainter* p;
        ~restore_after() {
            if (p != nullptr)
                p->restore();
        }
    } restore{p_};
    vector_canvas canvas(p_, device_, F.make("DejaVu Sans", diagram_pt, false, diagram_unit));
    plot::draw_diagram(canvas, diagram_w, diagram_h, d_.moments, d_.axial_forces, d_.step_count,
                       d_.separator);
    std::vector<plot::load_mark> marks;
    for (const report_load& l : d_.loads) {
        if (l.result.N && l.result.M)
            marks.push_back({*l.result.N, *l.result.M, l.result.ok()});
    }
    plot::draw_load_marks(canvas, diagram_w, diagram_h, d_.moments, d_.axial_forces, d_.step_count,
                          marks, mark_size);
    if (p_ != nullptr && cp_ && d_.step_count >= 0) {
        // The drawing succeeded, so its placement does.
        const plot::marker_placement place(diagram_w, diagram_h, d_.moments, d_.axial_forces,
                                           std::size_t(d_.step_count) + 1);
        std::vector<QRectF> taken = canvas.texts();
        for (const plot::load_mark& m : marks) {
            try {
                taken.emplace_back(place.x(m.M) - mark_size, place.y(m.N) - mark_size,
                                   2 * mark_size + 1, 2 * mark_size + 1);
            } catch (...) {
                // not drawn either
            }
        }
        control_point_marks(place, taken);
    }
}

void sheet::control_point_marks(const plot::marker_placement& place, std::vector<QRectF> taken) {
    struct named {
        double N;
        std::optional<double> M;
        const char* name;
    };
    const named points[] = {
        {0.0, cp_->M0, "M0"},
        {cp_->N_b, cp_->M_b, "N_b"},
        {cp_->N_max.value_or(0.0), cp_->N_max ? cp_->M_max : std::nullopt, "M_max"},
        {cp_->N0, cp_->M_N0, "N0"}};
    const QFont f = F.make("DejaVu Sans", diagram_pt, true, diagram_unit);
    const QFontMetricsF m(f, &device_);
    constexpr double r = 9;  // the circle's radius, units
    for (const named& c : points) {
        if (!c.M)
            continue;
        double x = 0, y = 0;
        try {
            x = place.x(*c.M);
            y = place.y(c.N);
        } catch (...) {
            continue;  // beyond any page: not marked
        }
        p_->setPen(QPen(control_point_color, 2.0));
        p_->setBrush(Qt::NoBrush);
        p_->drawEllipse(QPointF(x, y), r, r);
        // The label beside the circle, where it covers no text, load mark or label drawn
        // before and stays on the diagram: right and up, left and up, right and down, left and
        // down, then further out; else the first place on the diagram.
        const QString s = QString::fromLatin1(c.name);
        const double w = m.horizontalAdvance(s), h = m.height();
        const QRectF places[] = {{x + r + 2, y - r - h, w, h},     {x - r - 2 - w, y - r - h, w, h},
                                 {x + r + 2, y + r, w, h},         {x - r - 2 - w, y + r, w, h},
                                 {x + r + 2, y - h / 2, w, h},     {x - r - 2 - w, y - h / 2, w, h},
                                 {x - w / 2, y - r - 2 - h, w, h}, {x - w / 2, y + r + 2, w, h}};
        const QRectF area(0, 0, diagram_w, diagram_h);
        std::optional<QRectF> at;
        for (const QRectF& candidate : places) {
            const bool free = std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) {
                return t.intersects(candidate);
            });
            if (area.contains(candidate) && (free || !at))
                at = candidate;
            if (area.contains(candidate) && free)
                break;
        }
        if (!at)
            at = places[0];
        taken.push_back(*at);
        p_->setFont(f);
        p_->setPen(Qt::black);
        p_->drawText(QPointF(at->left(), at->top() + m.ascent()), s);
    }
}

void sheet::key(double y) {
    // The marks as the diagram draws them, each followed by its words.
    double x = left;
    const auto words = [&](const QString& s) {
        text(x, y + 3, F.small, s);
        x += F.width_of(F.small, s) + 14;
    };
    if (p_ != nullptr) {
        p_->setPen(QPen(QColor(255, 0, 0), 0.5));
        p_->setBrush(QColor(255, 0, 0));
        p_->drawRect(QRectF(x, y - 1, 2, 2));
    }
    x += 5;
    words(QStringLiteral("a step's point"));
    if (p_ != nullptr) {
        p_->setPen(QPen(control_point_color, 1.0));
        p_->setBrush(Qt::NoBrush);
        p_->drawEllipse(QPointF(x + 3, y), 4.5, 4.5);
    }
    x += 11;
    words(QStringLiteral("a control point"));
    const double r = mark_size * diagram_unit;
    if (p_ != nullptr) {
        const plot::rgb ok = plot::ok_mark_color, no = plot::not_ok_mark_color;
        p_->setPen(QPen(QColor(ok.r, ok.g, ok.b), 0.5));
        QPolygonF diamond;
        diamond << QPointF(x + r, y - r) << QPointF(x + 2 * r, y) << QPointF(x + r, y + r)
                << QPointF(x, y) << QPointF(x + r, y - r);
        p_->drawPolyline(diamond);
        x += 2 * r + 4;
        words(QStringLiteral("a design load, ok"));
        p_->setPen(QPen(QColor(no.r, no.g, no.b), 1.5));
        p_->drawLine(QPointF(x, y - r), QPointF(x + 2 * r, y + r));
        p_->drawLine(QPointF(x + 2 * r, y - r), QPointF(x, y + r));
        x += 2 * r + 4;
        words(QStringLiteral("a design load, not ok"));
    }
}

void sheet::loads() {
    section_heading(QStringLiteral("Design loads"));
    const char16_t sep = d_.separator;
    if (d_.loads.empty()) {
        y_ += 10.5;
        text(left, y_, F.body, QStringLiteral("No design loads were given."));
        return;
    }
    std::vector<calc::load_result> results;
    results.reserve(d_.loads.size());
    for (const report_load& l : d_.loads)
        results.push_back(l.result);
    const std::optional<std::size_t> governing = calc::governing_load(results);

    // Columns: name, N, M as typed; M_u, utilisation, verdict.
    constexpr double row = 11.0;
    const double x_name = left, x_N = left + 110, x_M = left + 190, x_Mu_right = left + 335,
                 x_u_right = left + 395, x_verdict = left + 405;
    const auto header = [&] {
        need(2 * row);
        y_ += row;
        text(x_name, y_, F.small, QStringLiteral("Load"), grey);
        text(x_N, y_, F.small, QStringLiteral("N (kN)"), grey);
        text(x_M, y_, F.small, QStringLiteral("M (kN\u00b7m)"), grey);
        text_right(x_Mu_right, y_, F.small, QStringLiteral("M_u (kN\u00b7m)"), grey);
        text_right(x_u_right, y_, F.small, QStringLiteral("M / M_u"), grey);
        text(x_verdict, y_, F.small, QStringLiteral("Verdict"), grey);
        rule(left, y_ + 3, right, y_ + 3);
    };
    header();
    for (std::size_t i = 0; i < d_.loads.size(); ++i) {
        if (y_ + row > bottom) {
            new_page();
            section_heading(QStringLiteral("Design loads (continued)"));
            header();
        }
        const report_load& l = d_.loads[i];
        const calc::load_result& r = l.result;
        y_ += row;
        if (governing == i)
            fill(QRectF(left, y_ - 8.5, width, row), band);
        const QFont& f = governing == i ? F.mono_bold : F.mono;
        text(x_name, y_, f, fitted(F, f, l.name, x_N - x_name - 6));
        text(x_N, y_, f, fitted(F, f, l.N, x_M - x_N - 6));
        text(x_M, y_, f, fitted(F, f, l.M, x_Mu_right - 70 - x_M));
        text_right(x_Mu_right, y_, f, kilonewton_metre_text(r.M_u, sep));
        text_right(
            x_u_right, y_, f,
            r.utilisation ? qs(text::format_fixed3(*r.utilisation, sep)) : QStringLiteral("-"));
        text(x_verdict, y_, governing == i ? F.bold : F.body,
             fitted(F, F.body, qs(formats::verdict_text(r)), right - x_verdict));
    }
    std::size_t not_ok = 0;
    for (const calc::load_result& r : results)
        not_ok += r.ok() ? 0u : 1u;
    need(2 * row + 4);
    y_ += 4;
    if (governing) {
        const report_load& g = d_.loads[*governing];
        y_ += row;
        QString about = qs(formats::verdict_text(g.result));
        if (g.result.utilisation)
            about = QStringLiteral("utilisation %1, %2")
                        .arg(qs(text::format_fixed3(*g.result.utilisation, sep)), about);
        const QString start = QStringLiteral("Governing load: ");
        const QString end = QStringLiteral(" (%1)").arg(about);
        text(left, y_, F.bold,
             start +
                 fitted(F, F.bold, g.name,
                        width - F.width_of(F.bold, start) - F.width_of(F.bold, end)) +
                 end);
    }
    y_ += row;
    const std::size_t n = d_.loads.size();
    const QString loads_word = n == 1 ? QStringLiteral("load") : QStringLiteral("loads");
    text(left, y_, F.bold,
         not_ok == 0 ? QStringLiteral("Overall: ok (all %1 %2 ok).").arg(n).arg(loads_word)
                     : QStringLiteral("Overall: not ok (%1 of %2 %3 not ok).")
                           .arg(not_ok)
                           .arg(n)
                           .arg(loads_word));
}

void sheet::point_table() {
    text(left, y_ + 11, F.heading, QStringLiteral("Points of the curve"));
    y_ += 16;
    const std::size_t listed = d_.listed_steps.empty() && d_.step_count >= 0
                                   ? std::size_t(d_.step_count) + 1
                                   : d_.listed_steps.size();
    QString about = listed == std::size_t(d_.step_count) + 1
                        ? QStringLiteral("%1 points: steps 0 to %2.").arg(listed).arg(d_.step_count)
                        : QStringLiteral("%1 of the steps 0 to %2 listed (the others are skipped).")
                              .arg(listed)
                              .arg(d_.step_count);
    if (rows_.size() < listed)
        about += QStringLiteral(
                     " Shown: %1 of them, evenly spaced over the steps, with every marked row. "
                     "The CSV file holds every one (the window's Save List As CSV..., or "
                     "pmmcurve-cli --format csv).")
                     .arg(rows_.size());
    else
        about += QStringLiteral(" Shown: every one (also in the CSV file).");
    about += QStringLiteral(
        " Marked: the rows at N = 0 and at N0, and for N_b and N_max the step "
        "on it, or the steps just below (<) and above (>) it.");
    for (const QString& line : wrapped(F, F.body, about, width)) {
        y_ += 10.5;
        text(left, y_, F.body, line);
    }
    y_ += 6;

    // Two groups of columns a page, each filled top to bottom: step, N, M, mark.
    constexpr double row = 9.6, gap = 10, group_w = (width - gap) / 2;
    // The columns measured: the widest step of the table, then two numbers of the list's form.
    const std::int32_t widest =
        rows_.empty()
            ? 0
            : std::max_element(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) {
                  return a.step < b.step;
              })->step;
    const double number_w = F.width_of(F.table, QStringLiteral("-0.000000E+000"));
    const double step_right = std::max(F.width_of(F.table, QString::number(widest)),
                                       F.width_of(F.small, QStringLiteral("step")));
    const double N_right = step_right + 8 + number_w, M_right = N_right + 8 + number_w;
    const double mark_x = M_right + 8;
    const auto group_x = [&](int g) { return left + g * (group_w + gap); };
    std::size_t next = 0;
    while (next < rows_.size()) {
        const double y_top = y_;
        const std::size_t per_group = std::size_t((bottom - y_top - row - 4) / row);
        for (int g = 0; g < 2 && next < rows_.size(); ++g) {
            const double x = group_x(g);
            double y = y_top + row;
            text_right(x + step_right, y, F.small, QStringLiteral("step"), grey);
            text_right(x + N_right, y, F.small, QStringLiteral("N (kN)"), grey);
            text_right(x + M_right, y, F.small, QStringLiteral("M (kN\u00b7m)"), grey);
            rule(x, y + 3, x + group_w, y + 3);
            y += 4;
            for (std::size_t r = 0; r < per_group && next < rows_.size(); ++r, ++next) {
                const table_row& t = rows_[next];
                y += row;
                if (!t.mark.isEmpty())
                    fill(QRectF(x, y - 7.3, group_w, row), band);
                const std::size_t i = std::size_t(t.step);
                text_right(x + step_right, y, F.table, QString::number(t.step));
                text_right(x + N_right, y, F.table,
                           kilonewton_text(d_.axial_forces[i], d_.separator));
                text_right(x + M_right, y, F.table,
                           kilonewton_metre_text(d_.moments[i], d_.separator));
                if (!t.mark.isEmpty())
                    text(x + mark_x, y, F.mark, fitted(F, F.mark, t.mark, group_w - mark_x));
            }
        }
        if (next < rows_.size()) {
            new_page();
            text(left, y_ + 11, F.heading, QStringLiteral("Points of the curve (continued)"));
            y_ += 16;
        }
    }
}

}  // namespace

void paint_report(QPagedPaintDevice& device, const report_data& d) {
    const std::optional<calc::control_points> cp = control_points_of(d);
    const std::vector<table_row> rows =
        cp ? point_table_rows(d, *cp) : point_table_rows(d, calc::control_points{});
    const double to_points = device.logicalDpiX() / 72.0;
    // The first pass counts the pages and meets any failure of the drawing before anything is
    // painted.
    const int pages = sheet(device, nullptr, d, cp, rows, to_points, 0).run();
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(to_points, to_points);
    sheet(device, &p, d, cp, rows, to_points, pages).run();
    p.end();
}

namespace {

// The PDF's creation date, "D:YYYYMMDDHHmmSSZ" in UTC as the writer writes it, set to `made`:
// the writer takes the clock's time, which would make every file differ. The text keeps its
// length, so no offset of the file changes.
void set_creation_date(QByteArray& pdf, const QDateTime& made) {
    const QByteArray key = "/CreationDate (D:";
    const qsizetype at = pdf.indexOf(key);
    if (at < 0)
        return;
    const qsizetype digits = at + key.size();
    const QByteArray stamp =
        made.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();  // 14 digits
    if (stamp.size() != 14 || digits + 15 > pdf.size() || pdf.at(digits + 14) != 'Z')
        return;
    pdf.replace(digits, 14, stamp);
}

}  // namespace

QByteArray report_pdf(const report_data& data) {
    // The writer keeps the fonts in a hash and writes them in its order: under the process's
    // random hash seed two runs would order them differently. The seed is fixed while the
    // writer lives (a hash takes the seed when it first allocates) and given back after.
    struct fixed_hash_seed {
        bool was_random = QHashSeed::globalSeed() != 0;
        fixed_hash_seed() { QHashSeed::setDeterministicGlobalSeed(); }
        ~fixed_hash_seed() {
            if (was_random)
                QHashSeed::resetRandomGlobalSeed();
        }
    } seed;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setTitle(QStringLiteral("P-M interaction curve: calculation sheet"));
        writer.setCreator(QStringLiteral("pmmcurve ") + data.version);
        paint_report(writer, data);
    }
    buffer.close();
    set_creation_date(bytes, data.made);
    return bytes;
}

}  // namespace picture
