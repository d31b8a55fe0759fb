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
#include <optional>

#include "plot/load_marks.h"
#include "plot/sheet_diagram.h"
#include "qtext/utf16.h"
#include "report_text.h"
#include "worksheet/sheet.h"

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
constexpr std::int32_t mark_size = 7;  // a load mark's half-size, units

const QColor grey(90, 90, 90);
const QColor rule_grey(150, 150, 150);
const QColor band(238, 242, 248);
const QColor control_point_color(0, 0, 0);

using detail::fitted;
using detail::fonts;
using detail::isolated;
using detail::latin;
using detail::lines_of;
using detail::one_line;
using detail::qs;
using detail::right_to_left;
using detail::wrapped;
using namespace detail::text_sizes;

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
    void circle(std::int32_t x, std::int32_t y, std::int32_t r) override {
        if (p_ == nullptr)
            return;
        p_->setPen(QPen(pen_, 1.0));
        p_->setBrush(Qt::NoBrush);
        p_->drawEllipse(QPointF(x, y), r, r);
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
        return qtext::to_qstring(s);
    }
    QPainter* p_;
    QFont font_;
    QFontMetricsF metrics_;
    QColor pen_{Qt::black}, brush_{Qt::white};
    bool clear_ = false;
    QPointF pos_;
    std::vector<QRectF> texts_;
};

// Lays the sheet out and, with a painter, paints it: the same decisions (where a line goes,
// where a page ends) in a first pass that only counts the pages and a second that paints them.
class sheet {
  public:
    sheet(QPagedPaintDevice& device, QPainter* painter, const worksheet::sheet_content& c,
          double to_points, int pages)
        : device_(device), p_(painter), c_(c), F(device, to_points), pages_(pages) {}

    // Every part, in order; returns the number of pages.
    int run() {
        heading();
        title_block();
        summary();
        inputs_and_results();
        diagram();
        method();
        formulas();
        loads();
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
        page_header();
    }
    // The title block's project, member and revision on every page after the first.
    void page_header() {
        text(left, y_ + 8, F.small, composed(c_.header, F.small), grey);
        rule(left, y_ + 11, right, y_ + 11);
        y_ += 16;
    }
    void footer() {
        const double y = page_h - 40.0;
        rule(left, y - 10, right, y - 10);
        text(left, y, F.small, composed(c_.footer, F.small), grey);
        text_right(right, y, F.small, qs(c_.labels.page_of).arg(page_).arg(pages_), grey);
    }
    void section_heading(const QString& s) {
        need(30);
        y_ += 6;
        text(left, y_ + 10, F.heading, s);
        y_ += 15;
    }
    // A paragraph in `f`, wrapped to the width from x, continuing on the next page.
    void paragraph(const QString& s, const QFont& f, double x = left, double line = 10.5) {
        for (const QString& l : wrapped(F, f, s, right - x)) {
            need(line);
            y_ += line;
            text(x, y_, f, l);
        }
    }
    static QString isolated_if_rtl(const QString& s) { return right_to_left(s) ? isolated(s) : s; }
    // A phrase in `f` on one line of the width, each typed text in it cut to its room.
    QString composed(const worksheet::phrase& parts, const QFont& f) const {
        QString s;
        for (const worksheet::part& t : parts) {
            const QString given = qs(t.text);
            switch (t.cut) {
                case worksheet::cut::none:
                    s += given;
                    break;
                case worksheet::cut::input:
                    s += fitted(F, f, given, 90);
                    break;
                case worksheet::cut::ratio:
                    s += fitted(F, f, given, 60);
                    break;
                case worksheet::cut::load_text:
                case worksheet::cut::version:
                    s += fitted(F, f, given, 80);
                    break;
                // A name in a sentence is isolated when it reads right to left, so that the
                // sentence's words and numbers around it stay in their order.
                case worksheet::cut::name:
                    s += isolated_if_rtl(fitted(F, f, given, 400));
                    break;
                case worksheet::cut::rest_of_line:
                    s += isolated_if_rtl(fitted(F, f, given, shared_room(parts, &t, f)));
                    break;
            }
        }
        return s;
    }

    // The room of the rest_of_line part `of`: what the line leaves after the other parts, shared
    // among the rest_of_line parts. A part that needs less than an equal share keeps what it
    // needs; the others share the remainder equally.
    double shared_room(const worksheet::phrase& parts, const worksheet::part* of,
                       const QFont& f) const {
        double room = width;
        std::vector<std::pair<double, const worksheet::part*>> shares;
        for (const worksheet::part& p : parts) {
            if (p.cut != worksheet::cut::rest_of_line)
                room -= F.width_of(f, qs(p.text));
            else
                shares.push_back({F.width_of(f, one_line(qs(p.text).left(400))), &p});
        }
        if (shares.size() == 1)
            return room;
        std::stable_sort(shares.begin(), shares.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < shares.size(); ++i) {
            const double equal = room / double(shares.size() - i);
            if (shares[i].second == of)
                return shares[i].first <= equal ? shares[i].first : equal;
            room -= std::min(shares[i].first, equal);
        }
        return room;
    }

    void heading();
    void title_block();
    void summary();
    void inputs_and_results();
    void method();
    void diagram();
    void key(double y);
    void formulas();
    void loads();
    void point_table();

    QPagedPaintDevice& device_;
    QPainter* p_;
    const worksheet::sheet_content& c_;
    fonts F;
    int pages_;
    int page_ = 1;
    double y_ = top;
};

void sheet::heading() {
    text(left, y_ + 13, F.title, qs(c_.labels.title));
    y_ += 18;
    text(left, y_ + 9, F.body, qs(c_.labels.kind), grey);
    y_ += 16;
}

void sheet::title_block() {
    // Three rows of two fields, each its label above its text (up to three lines), ruled.
    constexpr double line = 10.5, half = width / 2;
    const double y0 = y_;
    double y = y0;
    rule(left, y0 - 2, right, y0 - 2, 0.8, Qt::black);
    for (std::size_t row = 0; row < 3; ++row) {
        std::array<QStringList, 2> lines;
        for (std::size_t k = 0; k < 2; ++k) {
            const worksheet::title_entry& f = c_.title[2 * row + k];
            lines[k] = lines_of(F, F.body, qs(f.text), half - 10, 3);
            text(left + double(k) * half + 4, y + 8, F.small, latin(f.label), grey);
            for (qsizetype i = 0; i < lines[k].size(); ++i)
                text(left + double(k) * half + 4, y + 18.5 + double(i) * line, F.body, lines[k][i]);
        }
        const qsizetype most = std::max<qsizetype>({lines[0].size(), lines[1].size(), 1});
        y += 22.0 + double(most - 1) * line;
        if (row < 2)
            rule(left, y, right, y);
    }
    const double y1 = y + 2;
    rule(left, y1, right, y1, 0.8, Qt::black);
    rule(left + half, y0 - 2, left + half, y1);
    y_ = y1 + 6;
}

void sheet::summary() {
    // The box's lines, each with its font and colour, then the box around them.
    struct line {
        QString s;
        const QFont* f;
        QColor c;
    };
    std::vector<line> lines;
    const double room = width - 12;
    for (const worksheet::summary_line& l : c_.summary) {
        using style = worksheet::summary_line::style;
        using tone = worksheet::summary_line::tone;
        const QFont& f = l.weight == style::heading ? F.heading
                         : l.weight == style::bold  ? F.bold
                                                    : F.body;
        const QColor c = l.colour == tone::ok       ? QColor(0, 100, 0)
                         : l.colour == tone::not_ok ? QColor(170, 0, 0)
                                                    : QColor(Qt::black);
        for (const QString& w : wrapped(F, f, composed(l.text, f), room))
            lines.push_back({w, &f, c});
    }

    const double h = 6 + 11.0 * double(lines.size()) + 4;
    need(h + 6);
    const QRectF box(left, y_, width, h);
    fill(box, band);
    if (p_ != nullptr) {
        p_->setPen(QPen(Qt::black, 0.8));
        p_->setBrush(Qt::NoBrush);
        p_->drawRect(box);
    }
    double y = y_ + 4;
    for (const line& l : lines) {
        y += 11.0;
        text(left + 6, y - 2, *l.f, l.s, l.c);
    }
    y_ += h + 8;
}

void sheet::inputs_and_results() {
    const double y0 = y_;
    constexpr double row = 11.5;
    // The inputs, left: name, text as typed (and the value read, when in another form), unit.
    const double name_x = left, text_x = left + 40, col_w = width / 2 - 12;
    text(name_x, y0 + 10, F.heading, qs(c_.labels.inputs));
    double y = y0 + 15;
    for (const worksheet::input_row& in : c_.inputs) {
        const QString unit = QString::fromUtf8(in.unit.data(), qsizetype(in.unit.size()));
        const double unit_w = F.width_of(F.body, QStringLiteral("MPa")) + 6;
        const QString read = qs(in.read);
        const double read_w = read.isEmpty() ? 0 : F.width_of(F.mono, read) + 6;
        y += row;
        text(name_x, y, F.body, latin(in.name));
        const QString shown = fitted(F, F.mono, qs(in.text), col_w - 40 - unit_w - read_w);
        text(text_x, y, F.mono, shown);
        if (!read.isEmpty())
            text(text_x + F.width_of(F.mono, shown) + 6, y, F.mono, read, grey);
        text(left + col_w - unit_w + 6, y, F.body, unit, grey);
    }
    y += row;
    text(name_x, y, F.body, qs(c_.labels.separator));
    text(text_x + 60, y, F.mono, qs(c_.separator_text));
    const double left_end = y;

    // The results, right: the ratio, N0, N_b and the control points.
    const double rx = left + width / 2 + 4, value_right = right;
    text(rx, y0 + 10, F.heading, qs(c_.labels.results));
    y = y0 + 15;
    for (const worksheet::result_row& r : c_.results) {
        y += row;
        text(rx, y, F.body, qs(r.name));
        text_right(value_right, y, F.mono, qs(r.value));
    }
    rule(left + width / 2, y0 + 2, left + width / 2, std::max(y, left_end) + 3);
    y_ = std::max(y, left_end) + 6;
}

void sheet::method() {
    section_heading(qs(c_.labels.method));
    for (const std::u16string& s : c_.method)
        paragraph(qs(s), F.body);
    y_ += 4;
}

void sheet::diagram() {
    section_heading(qs(c_.labels.diagram));
    constexpr std::int32_t dw = 720, dh = 500, sw = 290;  // units of half a point
    const double h = dh * diagram_unit;
    need(h + 14);
    const double y0 = y_;
    // The drawing's calls, its texts measured in the diagram's font on this device.
    const QFont font = F.make("DejaVu Sans", diagram_pt, false, diagram_unit);
    vector_canvas measure(nullptr, device_, font);
    const worksheet::drawn_diagram drawn = worksheet::draw_diagram(c_, measure, dw, dh, sw);
    if (p_ != nullptr) {
        p_->save();
        p_->translate(left, y0);
        p_->scale(diagram_unit, diagram_unit);
        p_->setClipRect(QRectF(0, 0, dw, dh));
        vector_canvas canvas(p_, device_, font);
        worksheet::replay(drawn.diagram, canvas);
        p_->restore();
    }
    if (p_ != nullptr && c_.sketch) {
        p_->save();
        p_->translate(right - sw * diagram_unit, y0);
        p_->scale(diagram_unit, diagram_unit);
        vector_canvas canvas(p_, device_, font);
        worksheet::replay(drawn.sketch, canvas);
        p_->restore();
    }
    const plot::sheet_diagram_layout& layout = drawn.layout;
    y_ = y0 + h + 4;
    key(y_ + 8);
    y_ += 16;
    QString note = qs(c_.diagram_note);
    if (layout.unlabelled > 0)
        note += qs(worksheet::unlabelled_note(layout.unlabelled));
    note += qs(c_.diagram_note_end);
    paragraph(note, F.small, left, 9.5);
    y_ += 2;
}

void sheet::key(double y) {
    // The marks as the diagram draws them, each followed by its words.
    double x = left;
    const auto words = [&](const QString& s) {
        text(x, y + 3, F.small, s);
        x += F.width_of(F.small, s) + 14;
    };
    if (p_ != nullptr) {
        p_->setPen(QPen(QColor(0, 0, 255), 0.5));
        p_->drawLine(QPointF(x, y), QPointF(x + 10, y));
    }
    x += 13;
    words(qs(c_.labels.key[0]));
    if (p_ != nullptr) {
        p_->setPen(QPen(QColor(255, 0, 0), 0.5));
        p_->setBrush(QColor(255, 0, 0));
        p_->drawRect(QRectF(x, y - 1, 2, 2));
    }
    x += 5;
    words(qs(c_.labels.key[1]));
    if (p_ != nullptr) {
        p_->setPen(QPen(control_point_color, 1.0));
        p_->setBrush(Qt::NoBrush);
        p_->drawEllipse(QPointF(x + 3, y), 4.5, 4.5);
    }
    x += 11;
    words(qs(c_.labels.key[2]));
    const double r = mark_size * diagram_unit;
    if (p_ != nullptr) {
        const plot::rgb ok = plot::ok_mark_color, no = plot::not_ok_mark_color;
        p_->setPen(QPen(QColor(ok.r, ok.g, ok.b), 0.5));
        QPolygonF diamond;
        diamond << QPointF(x + r, y - r) << QPointF(x + 2 * r, y) << QPointF(x + r, y + r)
                << QPointF(x, y) << QPointF(x + r, y - r);
        p_->drawPolyline(diamond);
        x += 2 * r + 4;
        words(qs(c_.labels.key[3]));
        p_->setPen(QPen(QColor(no.r, no.g, no.b), 1.5));
        p_->drawLine(QPointF(x, y - r), QPointF(x + 2 * r, y + r));
        p_->drawLine(QPointF(x + 2 * r, y - r), QPointF(x, y + r));
        x += 2 * r + 4;
        words(qs(c_.labels.key[4]));
    }
}

void sheet::formulas() {
    if (c_.formula_texts.empty())
        return;
    section_heading(qs(c_.labels.formulas));
    paragraph(qs(c_.formulas_note), F.small, left, 9.5);
    y_ += 2;
    for (const std::u16string& f : c_.formula_texts) {
        const QStringList lines = wrapped(F, F.body, qs(f), width - 12);
        need(10.0 * double(lines.size()) + 2);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            y_ += 10.0;
            text(left + (i == 0 ? 0 : 12), y_, i == 0 ? F.body : F.body, lines[i]);
        }
        y_ += 2;
    }
}

void sheet::loads() {
    section_heading(qs(c_.labels.loads));
    if (c_.no_loads) {
        y_ += 10.5;
        text(left, y_, F.body, qs(c_.labels.no_loads));
        return;
    }
    if (!c_.loads_note.empty())
        paragraph(qs(c_.loads_note), F.body);

    // Columns: number, name, N and M as typed; M_u, utilisation, verdict.
    constexpr double line = 10.0;
    const double x_no_right = left + 20, x_name = left + 26, x_N = left + 150, x_M = left + 218,
                 x_Mu_right = left + 338, x_u_right = left + 384, x_verdict = left + 392;
    const auto header = [&] {
        need(2 * line + 4);
        y_ += line;
        const auto& column = c_.labels.load_columns;
        text_right(x_no_right, y_, F.small, qs(column[0]), grey);
        text(x_name, y_, F.small, qs(column[1]), grey);
        text(x_N, y_, F.small, qs(column[2]), grey);
        text(x_M, y_, F.small, qs(column[3]), grey);
        text_right(x_Mu_right, y_, F.small, qs(column[4]), grey);
        text_right(x_u_right, y_, F.small, qs(column[5]), grey);
        text(x_verdict, y_, F.small, qs(column[6]), grey);
        rule(left, y_ + 3, right, y_ + 3);
        y_ += 2;
    };
    header();
    for (const worksheet::load_row& l : c_.load_rows) {
        const QFont& f = l.governing ? F.mono_bold : F.mono;
        const QStringList name = lines_of(F, f, qs(l.name), x_N - x_name - 6, 3);
        QStringList N = lines_of(F, f, qs(l.N), x_M - x_N - 6, 1);
        QStringList M = lines_of(F, f, qs(l.M), x_Mu_right - 62 - x_M, 1);
        if (!l.N_read.empty())
            N << fitted(F, f, qs(l.N_read), x_M - x_N - 6);
        if (!l.M_read.empty())
            M << fitted(F, f, qs(l.M_read), x_Mu_right - 62 - x_M);
        const QFont& vf = l.governing ? F.bold : F.body;
        const QStringList verdict = lines_of(F, vf, qs(l.verdict), right - x_verdict, 3);
        const qsizetype n =
            std::max<qsizetype>({name.size(), N.size(), M.size(), verdict.size(), 1});
        const double h = line * double(n) + 1;
        if (y_ + h > bottom) {
            new_page();
            section_heading(qs(c_.labels.loads_continued));
            header();
        }
        if (l.governing)
            fill(QRectF(left, y_ + 1.5, width, h), band);
        const double y = y_ + line;
        text_right(x_no_right, y, f, qs(l.number));
        for (qsizetype k = 0; k < name.size(); ++k)
            text(x_name, y + line * double(k), f, name[k]);
        for (qsizetype k = 0; k < N.size(); ++k)
            text(x_N, y + line * double(k), f, N[k], k == 0 ? Qt::black : grey);
        for (qsizetype k = 0; k < M.size(); ++k)
            text(x_M, y + line * double(k), f, M[k], k == 0 ? Qt::black : grey);
        text_right(x_Mu_right, y, f, qs(l.M_u));
        text_right(x_u_right, y, f, qs(l.utilisation));
        for (qsizetype k = 0; k < verdict.size(); ++k)
            text(x_verdict, y + line * double(k), vf, verdict[k]);
        y_ += h;
    }
    need(2 * 11.0 + 4);
    y_ += 4;
    if (c_.governing) {
        y_ += 11.0;
        text(left, y_, F.bold, composed(*c_.governing, F.bold));
    }
    y_ += 11.0;
    text(left, y_, F.bold, qs(c_.overall));
}

void sheet::point_table() {
    // On this page when a good part of it is left, else on the next.
    if (y_ + 260 > bottom)
        new_page();
    else
        y_ += 10;
    const std::vector<worksheet::point_row>& rows_ = c_.points;
    text(left, y_ + 11, F.heading, qs(c_.labels.points));
    y_ += 16;
    paragraph(qs(c_.points_note), F.body);
    y_ += 6;

    // Two groups of columns a page, each filled top to bottom: step, N, M, mark; one group when
    // a mark would not fit beside the numbers in half the width.
    constexpr double row = 9.6, gap = 10;
    const double number_w = F.width_of(F.table, QStringLiteral("-0.000000E+000"));
    const double step_right = std::max(F.width_of(F.table, qs(c_.widest_step)),
                                       F.width_of(F.small, qs(c_.labels.point_columns[0])));
    const double N_right = step_right + 8 + number_w, M_right = N_right + 8 + number_w;
    const double mark_x = M_right + 8;
    double widest_mark = 0;
    for (const worksheet::point_row& t : rows_)
        widest_mark = std::max(widest_mark, F.width_of(F.mark, qs(t.mark)));
    const int groups = mark_x + widest_mark <= (width - gap) / 2 ? 2 : 1;
    const double group_w = groups == 2 ? (width - gap) / 2 : width;
    const auto group_x = [&](int g) { return left + g * (group_w + gap); };
    std::size_t next = 0;
    while (next < rows_.size()) {
        const double y_top = y_;
        const std::size_t per_group = std::size_t((bottom - y_top - row - 4) / row);
        for (int g = 0; g < groups && next < rows_.size(); ++g) {
            const double x = group_x(g);
            double y = y_top + row;
            const auto& column = c_.labels.point_columns;
            text_right(x + step_right, y, F.small, qs(column[0]), grey);
            text_right(x + N_right, y, F.small, qs(column[1]), grey);
            text_right(x + M_right, y, F.small, qs(column[2]), grey);
            rule(x, y + 3, x + group_w, y + 3);
            y += 4;
            for (std::size_t r = 0; r < per_group && next < rows_.size(); ++r, ++next) {
                const worksheet::point_row& t = rows_[next];
                y += row;
                if (!t.mark.empty())
                    fill(QRectF(x, y - 7.3, group_w, row), band);
                text_right(x + step_right, y, F.table, qs(t.step));
                text_right(x + N_right, y, F.table, qs(t.N));
                text_right(x + M_right, y, F.table, qs(t.M));
                if (!t.mark.empty())
                    text(x + mark_x, y, F.mark, qs(t.mark));
            }
        }
        if (next < rows_.size()) {
            new_page();
            text(left, y_ + 11, F.heading, qs(c_.labels.points_continued));
            y_ += 16;
        }
    }
}

}  // namespace

void paint_report(QPagedPaintDevice& device, const worksheet::sheet_source& source) {
    const worksheet::sheet_content c = worksheet::make_sheet(source);
    const double to_points = device.logicalDpiX() / 72.0;
    // The first pass counts the pages; the content met any failure of the drawing before
    // anything is painted.
    const int pages = sheet(device, nullptr, c, to_points, 0).run();
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(to_points, to_points);
    sheet(device, &p, c, to_points, pages).run();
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

QByteArray report_pdf(const worksheet::sheet_source& source) {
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
        writer.setTitle(qs(worksheet::sheet_labels{}.document_title));
        writer.setCreator(QStringLiteral("pmmcurve ") + qs(source.version));
        paint_report(writer, source);
    }
    buffer.close();
    set_creation_date(bytes, QDateTime::fromSecsSinceEpoch(source.made, Qt::UTC));
    return bytes;
}

QString sheet_fitted(const QString& text, double room) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    const fonts F(writer, writer.logicalDpiX() / 72.0);
    return fitted(F, F.body, text, room);
}

QDateTime report_time() {
    return QDateTime::fromSecsSinceEpoch(worksheet::sheet_time(), Qt::UTC);
}

}  // namespace picture
