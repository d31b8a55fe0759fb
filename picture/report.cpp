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
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "arith/errors.h"
#include "arith/extended.h"
#include "calc/calculation.h"
#include "formats/output.h"
#include "picture/utf16.h"
#include "plot/diagram.h"
#include "plot/load_marks.h"
#include "plot/sheet_diagram.h"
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

// The lines of `given` in at most `room` points of `f`, broken between words and, for a word
// longer than a line, inside it; at most `most` lines, the last cut with its length stated
// (fitted) when the text goes on.
QStringList lines_of(const fonts& F, const QFont& f, const QString& given, double room, int most) {
    const QString s = one_line(given.left(2000));
    QStringList lines;
    qsizetype at = 0;
    while (at < s.size() && lines.size() < most) {
        while (at < s.size() && s.at(at) == QLatin1Char(' '))
            ++at;
        if (lines.size() == most - 1) {
            const QString rest = s.mid(at);
            const bool whole = given.size() <= 2000 && F.width_of(f, rest) <= room;
            // The length stated is the whole text's; what shows is its start and this line.
            if (whole) {
                lines << rest;
            } else {
                QString cut = fitted(F, f, rest, room);
                const qsizetype open = cut.lastIndexOf(QLatin1Char('('));
                const qsizetype blank = cut.indexOf(QLatin1Char(' '), open);
                if (open >= 0 && blank > open)
                    cut = cut.left(open + 1) + QString::number(given.size()) + cut.mid(blank);
                lines << cut;
            }
            break;
        }
        // The longest start that fits, ending before a blank when there is one.
        qsizetype n = 1;
        while (at + n <= s.size() && F.width_of(f, s.mid(at, n)) <= room)
            ++n;
        --n;
        n = std::max<qsizetype>(n, 1);
        if (at + n < s.size()) {
            const qsizetype blank = s.lastIndexOf(QLatin1Char(' '), at + n);
            if (blank > at)
                n = blank - at;
            else if (s.at(at + n - 1).isHighSurrogate() && n > 1)
                --n;
        }
        lines << s.mid(at, n);
        at += n;
    }
    return lines;
}

// A double as the shortest decimal that reads back as it, with the separator, without an
// exponent from 1e-4 up to 1e16: 500, 14.3, 200000, 2221862.5000000005, 9.931916710946462e-08.
QString shortest(double v, char16_t sep) {
    char buffer[400];
    const double size = std::fabs(v);
    const auto r = size == 0 || (size >= 1e-4 && size < 1e16)
                       ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed)
                       : std::to_chars(buffer, buffer + sizeof buffer, v);
    QString s = QString::fromLatin1(buffer, qsizetype(r.ptr - buffer));
    s.replace(QLatin1Char('.'), QChar(sep));
    return s;
}

// A text written as a plain decimal number: blanks, an optional "-", digits and at most one
// separator. Another form ("5E2", "+5", "0x1E") gets the value read beside it.
bool plain_decimal(const QString& s, char16_t sep) {
    const QString t = s.trimmed();
    bool digit = false, point = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (c == QChar(sep) && !point)
            point = true;
        else if (!(i == 0 && c == QLatin1Char('-')))
            return false;
    }
    return digit;
}

// The value a number's text reads as, when written in another form: "= 500"; empty for a
// plain decimal or a text that does not read.
QString value_read(const QString& text, char16_t sep, bool integer = false) {
    if (text.size() > 100 || plain_decimal(text, sep))
        return {};
    const std::u16string u = text.toStdU16String();
    try {
        if (integer)
            return QStringLiteral("= %1").arg(text::read_int(u));
        return QStringLiteral("= ") + shortest(arith::store(text::read_float(u, sep)), sep);
    } catch (const arith::Exception&) {
        return {};
    }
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

// The section behind the sheet, read from its texts as the load check reads them.
std::optional<calc::setup> setup_of(const report_data& d) {
    std::array<std::u16string_view, 7> views;
    for (std::size_t k = 0; k < 7; ++k)
        views[k] = utf16_of(d.inputs[k]);
    calc::input_texts texts;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        texts.*calc::inputs[k].text = views[k];
    return calc::load_check(texts, d.separator).section_setup();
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
        mark_around(*cp.N_max, QStringLiteral("N at M_max"));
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

std::vector<std::size_t> sheet_load_rows(const report_data& d) {
    std::vector<std::size_t> rows;
    if (d.loads.size() <= max_all_loads) {
        rows.resize(d.loads.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = i;
        return rows;
    }
    std::vector<calc::load_result> results;
    results.reserve(d.loads.size());
    for (const report_load& l : d.loads)
        results.push_back(l.result);
    const std::optional<std::size_t> governing = calc::summarize_loads(results).governing;
    bool governing_in = false;
    for (std::size_t i = 0; i < d.loads.size() && rows.size() < max_all_loads; ++i) {
        if (!d.loads[i].result.ok()) {
            rows.push_back(i);
            governing_in = governing_in || governing == i;
        }
    }
    if (governing && !governing_in) {
        rows.push_back(*governing);
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

namespace {

// The formulas of the sheet, written as curve.h evaluates them.
class formula_writer {
  public:
    formula_writer(const calc::setup& su, char16_t sep) : su_(su), sep_(sep), capacity_(su) {}

    std::vector<formula_line> lines;

    // A number of a formula: its shortest form, a negative one in parentheses.
    QString n(double v) const {
        const QString s = shortest(v, sep_);
        return v < 0 || (v == 0 && std::signbit(v)) ? QLatin1Char('(') + s + QLatin1Char(')') : s;
    }
    QString kN(double N) const { return kilonewton_text(N, sep_) + QStringLiteral(" kN"); }
    QString kNm(double M) const {
        return kilonewton_metre_text(M, sep_) + QStringLiteral(" kN\u00b7m");
    }

    void add(const QString& name, const QString& symbols, const QString& values, double value,
             const QString& unit, const QString& shown = {}) {
        lines.push_back({name, symbols, values, value, unit, shown});
    }

    void capacities() {
        const calc::section& s = su_.s;
        add(QStringLiteral("h0"), QStringLiteral("H - as1"),
            QStringLiteral("%1 - %2").arg(n(s.H), n(s.as1)), su_.h0, QStringLiteral("mm"));
        add(QStringLiteral("N0"), QStringLiteral("alpha1 fcu B H + 2 As Fy"),
            QStringLiteral("%1 × %2 × %3 × %4 + 2 × %5 × %6")
                .arg(n(calc::alpha1), n(s.fcu), n(s.B), n(s.H), n(s.As), n(s.Fy)),
            su_.c.N0, QStringLiteral("N"), kN(su_.c.N0));
        add(QStringLiteral("N_b"), QStringLiteral("alpha1 fcu B xi_b h0"),
            QStringLiteral("%1 × %2 × %3 × %4 × %5")
                .arg(n(calc::alpha1), n(s.fcu), n(s.B), n(calc::xi_b), n(su_.h0)),
            su_.c.N_b, QStringLiteral("N"), kN(su_.c.N_b));
    }

    // M_u at N as `name`, by its branch; with `depth`, the block's depth x first. Returns the
    // depth of the block (mm), or nullopt when the moment's formula fails.
    std::optional<double> moment(const QString& name, const QString& at, double N,
                                 const std::optional<double>& M, bool depth) {
        const calc::section& s = su_.s;
        if (!M)
            return std::nullopt;
        const QString bars =
            QStringLiteral("%1 × %2 × (%3 - %4)").arg(n(s.Fy), n(s.As), n(su_.h0), n(s.as1));
        if (N <= su_.c.N_b) {
            const double x = N / (calc::alpha1 * s.fcu * s.B);
            if (depth)
                add(QStringLiteral("x at ") + at, QStringLiteral("N / (alpha1 fcu B), N up to N_b"),
                    QStringLiteral("%1 / (%2 × %3 × %4)")
                        .arg(n(N), n(calc::alpha1), n(s.fcu), n(s.B)),
                    x, QStringLiteral("mm"));
            add(name,
                QStringLiteral(
                    "-N² / (2 alpha1 fcu B) + N H / 2 + Fy As (h0 - as1) at N = %1 N (N up to N_b)")
                    .arg(n(N)),
                QStringLiteral("-%1² / (2 × %2 × %3 × %4) + %1 × %5 / 2 + %6")
                    .arg(n(N), n(calc::alpha1), n(s.fcu), n(s.B), n(s.H), bars),
                *M, QStringLiteral("N\u00b7mm"), kNm(*M));
            if (depth) {
                const double t1 = -(N * N) / (2 * calc::alpha1 * s.fcu * s.B), t2 = N * s.H / 2,
                             t3 = s.Fy * s.As * (su_.h0 - s.as1);
                add(name + QStringLiteral(", term by term"),
                    QStringLiteral("the block's couple -N² / (2 alpha1 fcu B) + N's couple N H / 2 "
                                   "+ the bars' couple Fy As (h0 - as1)"),
                    QStringLiteral("%1 + %2 + %3").arg(n(t1), n(t2), n(t3)), *M,
                    QStringLiteral("N\u00b7mm"), kNm(*M));
            }
            return x;
        }
        double slope = 0, offset = 0;
        try {
            slope = capacity_.xi_slope();
            offset = capacity_.xi_offset();
        } catch (const arith::Exception&) {
            return std::nullopt;
        }
        if (!xi_written_) {
            const double D =
                calc::alpha1 * s.fcu * s.B * su_.h0 * (calc::beta1 - calc::xi_b) + s.Fy * s.As;
            add(QStringLiteral("D"), QStringLiteral("alpha1 fcu B h0 (beta1 - xi_b) + Fy As"),
                QStringLiteral("%1 × %2 × %3 × %4 × (%5 - %6) + %7 × %8")
                    .arg(n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(calc::beta1),
                         n(calc::xi_b), n(s.Fy), n(s.As)),
                D, QStringLiteral("N"));
            add(QStringLiteral("xi's slope"), QStringLiteral("(beta1 - xi_b) / D"),
                QStringLiteral("(%1 - %2) / %3").arg(n(calc::beta1), n(calc::xi_b), n(D)), slope,
                QStringLiteral("1/N"));
            add(QStringLiteral("xi's offset"), QStringLiteral("xi_b Fy As / D"),
                QStringLiteral("%1 × %2 × %3 / %4").arg(n(calc::xi_b), n(s.Fy), n(s.As), n(D)),
                offset, QString());
            xi_written_ = true;
        }
        const double xi = slope * N + offset;
        add(QStringLiteral("xi at ") + at, QStringLiteral("slope N + offset, N above N_b"),
            QStringLiteral("%1 × %2 + %3").arg(n(slope), n(N), n(offset)), xi, QString());
        if (depth)
            add(QStringLiteral("x at ") + at, QStringLiteral("xi h0"),
                QStringLiteral("%1 × %2").arg(n(xi), n(su_.h0)), xi * su_.h0, QStringLiteral("mm"));
        add(name,
            QStringLiteral(
                "alpha1 fcu B h0² (xi - xi² / 2) - (H / 2 - as1) N + Fy As (h0 - as1) at N = %1 N "
                "(N above N_b)")
                .arg(n(N)),
            QStringLiteral("%1 × %2 × %3 × %4² × (%5 - %5² / 2) - (%6 / 2 - %7) × %8 + %9")
                .arg(n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(xi), n(s.H), n(s.as1), n(N),
                     bars),
            *M, QStringLiteral("N\u00b7mm"), kNm(*M));
        if (depth) {
            const double t1 = calc::alpha1 * s.fcu * s.B * su_.h0 * su_.h0 * (xi - xi * xi / 2),
                         t2 = -(s.H / 2 - s.as1) * N, t3 = s.Fy * s.As * (su_.h0 - s.as1);
            add(name + QStringLiteral(", term by term"),
                QStringLiteral("the block's couple alpha1 fcu B h0² (xi - xi² / 2) + N's couple "
                               "-(H / 2 - as1) N + the bars' couple Fy As (h0 - as1)"),
                QStringLiteral("%1 + %2 + %3").arg(n(t1), n(t2), n(t3)), *M,
                QStringLiteral("N\u00b7mm"), kNm(*M));
        }
        return xi * su_.h0;
    }

    void largest(const calc::control_points& cp) {
        if (!cp.N_max || !cp.M_max)
            return;
        const calc::section& s = su_.s;
        const double N = *cp.N_max;
        const QString name = QStringLiteral("N at M_max");
        const QString why =
            QStringLiteral(" (the largest of the moments at 0, N_b, N0 and where dM_u/dN = 0)");
        double stationary = std::nan("");
        try {
            stationary = arith::store((((arith::xf(calc::alpha1) * s.fcu) * s.B) * s.H) / 2);
        } catch (const arith::Exception&) {
        }
        if (N == stationary && N <= su_.c.N_b) {
            add(name, QStringLiteral("alpha1 fcu B H / 2, where dM_u/dN = 0 up to N_b"),
                QStringLiteral("%1 × %2 × %3 × %4 / 2")
                    .arg(n(calc::alpha1), n(s.fcu), n(s.B), n(s.H)),
                N, QStringLiteral("N"), kN(N));
        } else if (N == 0 || N == su_.c.N0 || N == su_.c.N_b) {
            add(name,
                (N == 0          ? QStringLiteral("0")
                 : N == su_.c.N0 ? QStringLiteral("N0")
                                 : QStringLiteral("N_b")) +
                    why,
                n(N), N, QStringLiteral("N"), kN(N));
        } else {
            double slope = 0, offset = 0;
            try {
                slope = capacity_.xi_slope();
                offset = capacity_.xi_offset();
            } catch (const arith::Exception&) {
                return;
            }
            const double block = calc::alpha1 * s.fcu * s.B * su_.h0 * su_.h0;
            const double xi = 1 - (s.H / 2 - s.as1) / (block * slope);
            add(QStringLiteral("xi at M_max"),
                QStringLiteral(
                    "1 - (H / 2 - as1) / (alpha1 fcu B h0² slope), where dM_u/dN = 0 above N_b"),
                QStringLiteral("1 - (%1 / 2 - %2) / (%3 × %4 × %5 × %6² × %7)")
                    .arg(n(s.H), n(s.as1), n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(slope)),
                xi, QString());
            add(name, QStringLiteral("(xi - offset) / slope"),
                QStringLiteral("(%1 - %2) / %3").arg(n(xi), n(offset), n(slope)), N,
                QStringLiteral("N"), kN(N));
        }
        (void)moment(QStringLiteral("M_max"), QStringLiteral("M_max"), N, cp.M_max, false);
    }

  private:
    const calc::setup& su_;
    char16_t sep_;
    calc::moment_capacity capacity_;
    bool xi_written_ = false;
};

// The loads' results in order.
std::vector<calc::load_result> results_of(const report_data& d) {
    std::vector<calc::load_result> results;
    results.reserve(d.loads.size());
    for (const report_load& l : d.loads)
        results.push_back(l.result);
    return results;
}

// The formulas, and the depth of the stress block at the governing load (mm) when formed.
std::pair<std::vector<formula_line>, std::optional<double>> formulas_of(const report_data& d,
                                                                        const calc::setup& su) {
    std::optional<formula_writer> writer;
    try {
        writer.emplace(su, d.separator);
    } catch (const arith::Exception&) {
        return {};
    }
    formula_writer& w = *writer;
    std::optional<double> depth;
    try {
        w.capacities();
        const calc::control_points cp = calc::find_control_points(su);
        (void)w.moment(QStringLiteral("M0"), QStringLiteral("N = 0"), 0.0, cp.M0, false);
        (void)w.moment(QStringLiteral("M_b"), QStringLiteral("N_b"), cp.N_b, cp.M_b, false);
        (void)w.moment(QStringLiteral("M at N0"), QStringLiteral("N0"), cp.N0, cp.M_N0, false);
        w.largest(cp);
        const std::optional<std::size_t> g = calc::summarize_loads(results_of(d)).governing;
        if (g) {
            const calc::load_result& r = d.loads[*g].result;
            if (r.N && r.M_u) {
                const QString at = QStringLiteral("load %1").arg(*g + 1);
                depth = w.moment(QStringLiteral("M_u at ") + at, at, *r.N, r.M_u, true);
            }
        }
    } catch (const arith::Exception&) {
        // a formula that fails ends the list; the results say "-"
    }
    return {std::move(w.lines), depth};
}

}  // namespace

std::vector<formula_line> sheet_formulas(const report_data& d) {
    const std::optional<calc::setup> su = setup_of(d);
    if (!su)
        return {};
    return formulas_of(d, *su).first;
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

// What the sheet shows beyond the data, formed once for both passes.
struct content {
    std::optional<calc::setup> su;
    std::optional<calc::control_points> cp;
    std::vector<table_row> rows;
    std::vector<formula_line> formulas;
    std::optional<double> block_depth;  // mm, at the governing load
    calc::load_summary summary;
    std::vector<calc::warning> section_warnings, load_warnings;
    std::vector<std::size_t> load_rows;
    std::vector<double> curve_N, curve_M;  // M_u(N) sampled, N and N*mm
    std::vector<double> step_N, step_M;
};

content content_of(const report_data& d) {
    content c;
    c.su = setup_of(d);
    if (c.su)
        c.cp = calc::find_control_points(*c.su);
    c.rows = c.cp ? point_table_rows(d, *c.cp) : point_table_rows(d, calc::control_points{});
    const std::vector<calc::load_result> results = results_of(d);
    c.summary = calc::summarize_loads(results);
    c.load_rows = sheet_load_rows(d);
    if (c.su) {
        auto [lines, depth] = formulas_of(d, *c.su);
        c.formulas = std::move(lines);
        c.block_depth = depth;
        c.section_warnings = calc::section_warnings(*c.su, d.separator);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const std::string label = "load " + std::to_string(i + 1);
            if (std::optional<calc::warning> w =
                    calc::load_warning(*c.su, results[i], label, d.separator))
                c.load_warnings.push_back(std::move(*w));
        }
        // The curve: 600 forces evenly over 0 .. N0, N_b and the force just above it, each
        // moment from the load check's own function.
        try {
            calc::moment_capacity capacity(*c.su);
            const double lo = std::fmin(0.0, c.su->c.N0), hi = std::fmax(0.0, c.su->c.N0);
            std::vector<double> forces;
            constexpr int samples = 600;
            for (int k = 0; k <= samples; ++k)
                forces.push_back(k == samples ? hi : lo + (hi - lo) * k / samples);
            if (c.su->c.N_b > lo && c.su->c.N_b < hi) {
                forces.push_back(c.su->c.N_b);
                forces.push_back(std::nextafter(c.su->c.N_b, hi));
            }
            if (c.cp && c.cp->N_max)
                forces.push_back(*c.cp->N_max);
            std::sort(forces.begin(), forces.end());
            for (const double N : forces) {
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
        const std::size_t k = std::size_t(i);
        if (k < d.axial_forces.size() && k < d.moments.size()) {
            c.step_N.push_back(d.axial_forces[k]);
            c.step_M.push_back(d.moments[k]);
        }
    }
    return c;
}

// Lays the sheet out and, with a painter, paints it: the same decisions (where a line goes,
// where a page ends) in a first pass that only counts the pages and a second that paints them.
class sheet {
  public:
    sheet(QPagedPaintDevice& device, QPainter* painter, const report_data& d, const content& c,
          double to_points, int pages)
        : device_(device), p_(painter), d_(d), c_(c), F(device, to_points), pages_(pages) {}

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
        const auto field = [&](const char* label, const std::u16string& v) {
            return QString::fromLatin1(label) + (v.empty() ? QStringLiteral("-") : qs(v));
        };
        const QString s = field("Project: ", d_.title.project) + QStringLiteral("   ") +
                          field("Member: ", d_.title.member) + QStringLiteral("   ") +
                          field("Revision: ", d_.title.revision);
        text(left, y_ + 8, F.small, fitted(F, F.small, s, width), grey);
        rule(left, y_ + 11, right, y_ + 11);
        y_ += 16;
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
    // A paragraph in `f`, wrapped to the width from x, continuing on the next page.
    void paragraph(const QString& s, const QFont& f, double x = left, double line = 10.5) {
        for (const QString& l : wrapped(F, f, s, right - x)) {
            need(line);
            y_ += line;
            text(x, y_, f, l);
        }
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

    QString verdict_of(const calc::load_result& r) const {
        if (r.v == calc::verdict::tension || r.v == calc::verdict::failed)
            return qs(calc::problem_text(r));
        return qs(formats::verdict_text(r));
    }

    QPagedPaintDevice& device_;
    QPainter* p_;
    const report_data& d_;
    const content& c_;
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
    // Three rows of two fields, each its label above its text (up to three lines), ruled.
    constexpr double line = 10.5, half = width / 2;
    const double y0 = y_;
    double y = y0;
    rule(left, y0 - 2, right, y0 - 2, 0.8, Qt::black);
    for (std::size_t row = 0; row < 3; ++row) {
        std::array<QStringList, 2> lines;
        for (std::size_t k = 0; k < 2; ++k) {
            const formats::title_field& f = formats::title_fields[2 * row + k];
            QString value = qs(d_.title.*f.text);
            if (f.key == "date" && value.isEmpty())
                value = d_.made.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
            lines[k] = lines_of(F, F.body, value, half - 10, 3);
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
    const char16_t sep = d_.separator;
    // The box's lines, each with its font and colour, then the box around them.
    struct line {
        QString s;
        const QFont* f;
        QColor c;
    };
    std::vector<line> lines;
    const double room = width - 12;
    const auto add = [&](const QString& s, const QFont& f, const QColor& c = Qt::black) {
        for (const QString& l : wrapped(F, f, s, room))
            lines.push_back({l, &f, c});
    };
    const auto typed = [&](std::size_t k) { return fitted(F, F.body, d_.inputs[k], 90); };
    add(QStringLiteral("Summary"), F.heading);
    add(QStringLiteral(
            "Section: B %1 mm, H %2 mm, as1 %3 mm, As %4 mm\u00b2 on each face, fcu %5 MPa, "
            "Fy %6 MPa; reinforcement ratio %7 %.")
            .arg(typed(0), typed(1), typed(2), typed(3), typed(4), typed(5),
                 fitted(F, F.body, d_.rebar_ratio, 60)),
        F.body);
    const calc::load_summary& s = c_.summary;
    if (d_.loads.empty()) {
        add(QStringLiteral("No design loads were given: nothing is checked."), F.body);
    } else {
        if (s.governing) {
            const report_load& g = d_.loads[*s.governing];
            const calc::load_result& r = g.result;
            QString about = QStringLiteral("Governing load: %1").arg(*s.governing + 1);
            if (g.name != QString::number(*s.governing + 1))
                about += QStringLiteral(" (") + fitted(F, F.bold, g.name, 400) + QLatin1Char(')');
            about += QStringLiteral(": N %1 kN, M %2 kN\u00b7m")
                         .arg(fitted(F, F.bold, g.N, 80), fitted(F, F.bold, g.M, 80));
            if (r.M_u)
                about +=
                    QStringLiteral(", M_u %1 kN\u00b7m").arg(kilonewton_metre_text(r.M_u, sep));
            if (r.utilisation)
                about += QStringLiteral(", utilisation %1")
                             .arg(qs(text::format_fixed3(*r.utilisation, sep)));
            about += QStringLiteral(": ") + verdict_of(r);
            if (r.v == calc::verdict::exceeds_N0)
                about +=
                    QStringLiteral(" (N0 = %1 kN)").arg(kilonewton_text(d_.capacities.N0, sep));
            add(about, F.bold);
        } else {
            add(QStringLiteral("Governing load: none, no load is checked."), F.bold);
        }
        add(QStringLiteral("Loads: %1 (%2).")
                .arg(s.total)
                .arg(QString::fromStdString(s.counts_text())),
            F.body);
        const QString overall =
            QString::fromLatin1(s.overall_text().data(), qsizetype(s.overall_text().size()));
        add(QStringLiteral("Overall verdict: ") + overall + QLatin1Char('.'), F.heading,
            s.verdict == calc::load_summary::overall::ok ? QColor(0, 100, 0) : QColor(170, 0, 0));
    }
    const std::size_t warnings = c_.section_warnings.size() + c_.load_warnings.size();
    add(warnings == 0 ? QStringLiteral("Warnings: none.")
                      : QStringLiteral("Warnings: %1.").arg(warnings),
        F.bold);
    for (const calc::warning& w : c_.section_warnings)
        add(QStringLiteral("\u2013 ") + QString::fromStdString(w.text), F.body);
    constexpr std::size_t load_lines = 4;
    for (std::size_t i = 0; i < c_.load_warnings.size() && i < load_lines; ++i)
        add(QStringLiteral("\u2013 ") + QString::fromStdString(c_.load_warnings[i].text), F.body);
    if (c_.load_warnings.size() > load_lines)
        add(QStringLiteral(
                "\u2013 and %1 more loads whose block depth x is less than 2 as1 (the json "
                "output lists every warning).")
                .arg(c_.load_warnings.size() - load_lines),
            F.body);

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
    const char16_t sep = d_.separator;
    // The inputs, left: name, text as typed (and the value read, when in another form), unit.
    const double name_x = left, text_x = left + 40, col_w = width / 2 - 12;
    text(name_x, y0 + 10, F.heading, QStringLiteral("Inputs, as typed"));
    double y = y0 + 15;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        const calc::input_rule& in = calc::inputs[k];
        const QString unit = latin(in.unit);
        const double unit_w = F.width_of(F.body, QStringLiteral("MPa")) + 6;
        const QString read = value_read(d_.inputs[k], sep, k + 1 == calc::inputs.size());
        const double read_w = read.isEmpty() ? 0 : F.width_of(F.mono, read) + 6;
        y += row;
        text(name_x, y, F.body, latin(in.name));
        const QString shown = fitted(F, F.mono, d_.inputs[k], col_w - 40 - unit_w - read_w);
        text(text_x, y, F.mono, shown);
        if (!read.isEmpty())
            text(text_x + F.width_of(F.mono, shown) + 6, y, F.mono, read, grey);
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
    if (c_.cp) {
        const calc::control_points& cp = *c_.cp;
        result_row(QStringLiteral("M_b, moment at N_b (kN\u00b7m)"), moment(cp.M_b));
        result_row(QStringLiteral("M0, moment at N = 0 (kN\u00b7m)"), moment(cp.M0));
        result_row(QStringLiteral("M_max, largest moment (kN\u00b7m)"), moment(cp.M_max));
        result_row(QStringLiteral("N at M_max, its axial force (kN)"),
                   cp.N_max ? force(*cp.N_max) : QStringLiteral("-"));
        result_row(QStringLiteral("M_u at N0 (kN\u00b7m)"), moment(cp.M_N0));
    }
    rule(left + width / 2, y0 + 2, left + width / 2, std::max(y, left_end) + 3);
    y_ = std::max(y, left_end) + 6;
}

void sheet::method() {
    section_heading(QStringLiteral("Method, assumptions and limits"));
    const char16_t sep = d_.separator;
    paragraph(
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
                 constant_text(calc::xi_b, sep)),
        F.body);
    const QString M_N0 = c_.cp ? kilonewton_metre_text(c_.cp->M_N0, sep) : QStringLiteral("-");
    paragraph(
        QStringLiteral(
            "Limits. The curve does not close at N0: M_u(N0) = %1 kN\u00b7m, not 0, so a load at "
            "N0 "
            "with a small moment is \"ok\". xi_b = %2 belongs to Fy = 300 MPa: with Es = "
            "2\u00b710^5 "
            "MPa and a concrete strain of 0.0033, xi_b = beta1 / (1 + Fy / (Es 0.0033)) is 0.518 "
            "at "
            "360 MPa and 0.482 at 435 MPa, so for a higher Fy N_b is overstated. Where the block's "
            "depth x is less than 2 as1 the compression bars have not yielded and the formula "
            "overstates M_u. Bars at or beyond mid-depth (as1 >= H / 2) and unusual reinforcement "
            "ratios lie outside the method. A load in tension (N < 0) is not checked.")
            .arg(M_N0, constant_text(calc::xi_b, sep)),
        F.body);
    y_ += 4;
}

void sheet::diagram() {
    section_heading(QStringLiteral("Interaction diagram and section"));
    constexpr std::int32_t dw = 720, dh = 500, sw = 290;  // units of half a point
    const double h = dh * diagram_unit;
    need(h + 14);
    const double y0 = y_;
    if (p_ == nullptr) {
        // The window's drawing of the same store, for its failures: the sheet fails where the
        // window would.
        plot::null_canvas none;
        plot::draw_diagram(none, diagram_w, diagram_h, d_.moments, d_.axial_forces, d_.step_count,
                           d_.separator);
    }
    plot::sheet_diagram_data data;
    data.curve_N = c_.curve_N;
    data.curve_M = c_.curve_M;
    data.step_N = c_.step_N;
    data.step_M = c_.step_M;
    data.separator = d_.separator;
    if (c_.cp) {
        const calc::control_points& cp = *c_.cp;
        if (cp.M0)
            data.controls.push_back({0.0, *cp.M0, u"M0"});
        if (cp.M_b)
            data.controls.push_back({cp.N_b, *cp.M_b, u"M_b"});
        if (cp.N_max && cp.M_max)
            data.controls.push_back({*cp.N_max, *cp.M_max, u"M_max"});
        if (cp.M_N0)
            data.controls.push_back({cp.N0, *cp.M_N0, u"N0"});
    }
    std::vector<bool> numbered(d_.loads.size(), false);
    for (const std::size_t i : c_.load_rows)
        numbered[i] = true;
    data.loads.reserve(d_.loads.size());
    for (std::size_t i = 0; i < d_.loads.size(); ++i) {
        const calc::load_result& r = d_.loads[i].result;
        if (r.N && r.M)
            data.loads.push_back(
                {*r.N, *r.M, r.ok(),
                 numbered[i] ? QString::number(i + 1).toStdU16String() : std::u16string()});
    }
    plot::sheet_diagram_layout layout;
    {
        if (p_ != nullptr) {
            p_->save();
            p_->translate(left, y0);
            p_->scale(diagram_unit, diagram_unit);
            p_->setClipRect(QRectF(0, 0, dw, dh));
        }
        vector_canvas canvas(p_, device_, F.make("DejaVu Sans", diagram_pt, false, diagram_unit));
        layout = plot::draw_sheet_diagram(canvas, dw, dh, data);
        if (p_ != nullptr)
            p_->restore();
    }
    if (c_.su) {
        if (p_ != nullptr) {
            p_->save();
            p_->translate(right - sw * diagram_unit, y0);
            p_->scale(diagram_unit, diagram_unit);
        }
        vector_canvas canvas(p_, device_, F.make("DejaVu Sans", diagram_pt, false, diagram_unit));
        const calc::section& s = c_.su->s;
        const char16_t sep = d_.separator;
        plot::sketch_texts t;
        t.B = (QStringLiteral("B ") + shortest(s.B, sep)).toStdU16String();
        t.H = (QStringLiteral("H ") + shortest(s.H, sep)).toStdU16String();
        t.as1 = (QStringLiteral("as1 ") + shortest(s.as1, sep)).toStdU16String();
        t.As = (QStringLiteral("As ") + shortest(s.As, sep) + QStringLiteral(" mm\u00b2"))
                   .toStdU16String();
        double depth = -1;
        if (c_.block_depth && c_.summary.governing) {
            depth = *c_.block_depth;
            QString x = QString::number(depth, 'f', 1);
            x.replace(QLatin1Char('.'), QChar(sep));
            t.block = QStringLiteral("x %1 (load %2)")
                          .arg(x)
                          .arg(*c_.summary.governing + 1)
                          .toStdU16String();
        }
        plot::draw_section_sketch(canvas, 0, 0, sw, dh, s.B, s.H, s.as1, depth, t);
        if (p_ != nullptr)
            p_->restore();
    }
    y_ = y0 + h + 4;
    key(y_ + 8);
    y_ += 16;
    QString note = QStringLiteral(
        "Curve: M_u(N) from 0 to N0, the function the loads are checked with; the red squares are "
        "the listed steps. Loads are numbered as in the loads' table. The sketch is to scale, in "
        "mm");
    note += c_.block_depth
                ? QStringLiteral(", its shaded part the stress block at the governing load.")
                : QStringLiteral(
                      "; no checked load within 0 to N0 governs, so no stress block is "
                      "shown.");
    if (layout.unlabelled > 0)
        note += QStringLiteral(" %1 load marks carry no number: no free place beside them.")
                    .arg(layout.unlabelled);
    if (d_.loads.size() > c_.load_rows.size())
        note += QStringLiteral(" Only the loads the table lists are numbered.");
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
    words(QStringLiteral("M_u(N)"));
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

void sheet::formulas() {
    if (c_.formulas.empty())
        return;
    section_heading(QStringLiteral("Formulas with the values substituted"));
    paragraph(
        QStringLiteral(
            "In N, mm and N\u00b7mm. Each value is the shortest decimal that reads back as the "
            "number the calculation holds (so the last digit of a sum may differ); each "
            "result also in the list's digits. alpha1 = 1.0, beta1 = 0.8, xi_b = 0.55."),
        F.small, left, 9.5);
    y_ += 2;
    for (const formula_line& f : c_.formulas) {
        QString s = f.name + QStringLiteral(" = ") + f.symbols + QStringLiteral(" = ") + f.values +
                    QStringLiteral(" = ") + shortest(f.value, d_.separator);
        if (!f.unit.isEmpty())
            s += QLatin1Char(' ') + f.unit;
        if (!f.shown.isEmpty())
            s += QStringLiteral(" = ") + f.shown;
        const QStringList lines = wrapped(F, F.body, s, width - 12);
        need(10.0 * double(lines.size()) + 2);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            y_ += 10.0;
            text(left + (i == 0 ? 0 : 12), y_, i == 0 ? F.body : F.body, lines[i]);
        }
        y_ += 2;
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
    const std::optional<std::size_t> governing = c_.summary.governing;
    if (c_.load_rows.size() < d_.loads.size()) {
        paragraph(
            QStringLiteral("%1 loads. The table lists the %2 loads that are not ok%3 and the "
                           "governing one; the csv and json outputs (pmmcurve-cli --format csv, "
                           "--format json) hold every load.")
                .arg(d_.loads.size())
                .arg(c_.summary.total - c_.summary.ok)
                .arg(c_.summary.total - c_.summary.ok > max_all_loads
                         ? QStringLiteral(" (the first %1 of them)").arg(max_all_loads)
                         : QString()),
            F.body);
    }

    // Columns: number, name, N and M as typed; M_u, utilisation, verdict.
    constexpr double line = 10.0;
    const double x_no_right = left + 20, x_name = left + 26, x_N = left + 150, x_M = left + 218,
                 x_Mu_right = left + 338, x_u_right = left + 384, x_verdict = left + 392;
    const auto header = [&] {
        need(2 * line + 4);
        y_ += line;
        text_right(x_no_right, y_, F.small, QStringLiteral("#"), grey);
        text(x_name, y_, F.small, QStringLiteral("Load"), grey);
        text(x_N, y_, F.small, QStringLiteral("N (kN)"), grey);
        text(x_M, y_, F.small, QStringLiteral("M (kN\u00b7m)"), grey);
        text_right(x_Mu_right, y_, F.small, QStringLiteral("M_u (kN\u00b7m)"), grey);
        text_right(x_u_right, y_, F.small, QStringLiteral("M / M_u"), grey);
        text(x_verdict, y_, F.small, QStringLiteral("Verdict"), grey);
        rule(left, y_ + 3, right, y_ + 3);
        y_ += 2;
    };
    header();
    for (const std::size_t i : c_.load_rows) {
        const report_load& l = d_.loads[i];
        const calc::load_result& r = l.result;
        const QFont& f = governing == i ? F.mono_bold : F.mono;
        const QStringList name = lines_of(F, f, l.name, x_N - x_name - 6, 3);
        QStringList N = lines_of(F, f, l.N, x_M - x_N - 6, 1);
        QStringList M = lines_of(F, f, l.M, x_Mu_right - 62 - x_M, 1);
        if (const QString v = value_read(l.N, sep); !v.isEmpty())
            N << fitted(F, f, v, x_M - x_N - 6);
        if (const QString v = value_read(l.M, sep); !v.isEmpty())
            M << fitted(F, f, v, x_Mu_right - 62 - x_M);
        const QFont& vf = governing == i ? F.bold : F.body;
        const QStringList verdict = lines_of(F, vf, verdict_of(r), right - x_verdict, 3);
        const qsizetype n =
            std::max<qsizetype>({name.size(), N.size(), M.size(), verdict.size(), 1});
        const double h = line * double(n) + 1;
        if (y_ + h > bottom) {
            new_page();
            section_heading(QStringLiteral("Design loads (continued)"));
            header();
        }
        if (governing == i)
            fill(QRectF(left, y_ + 1.5, width, h), band);
        const double y = y_ + line;
        text_right(x_no_right, y, f, QString::number(i + 1));
        for (qsizetype k = 0; k < name.size(); ++k)
            text(x_name, y + line * double(k), f, name[k]);
        for (qsizetype k = 0; k < N.size(); ++k)
            text(x_N, y + line * double(k), f, N[k], k == 0 ? Qt::black : grey);
        for (qsizetype k = 0; k < M.size(); ++k)
            text(x_M, y + line * double(k), f, M[k], k == 0 ? Qt::black : grey);
        text_right(x_Mu_right, y, f, kilonewton_metre_text(r.M_u, sep));
        text_right(
            x_u_right, y, f,
            r.utilisation ? qs(text::format_fixed3(*r.utilisation, sep)) : QStringLiteral("-"));
        for (qsizetype k = 0; k < verdict.size(); ++k)
            text(x_verdict, y + line * double(k), vf, verdict[k]);
        y_ += h;
    }
    need(2 * 11.0 + 4);
    y_ += 4;
    if (governing) {
        const report_load& g = d_.loads[*governing];
        y_ += 11.0;
        QString about = verdict_of(g.result);
        if (g.result.utilisation)
            about = QStringLiteral("utilisation %1, %2")
                        .arg(qs(text::format_fixed3(*g.result.utilisation, sep)), about);
        // Named as the front end names it; its number in the table when that differs.
        if (QString::number(*governing + 1) != g.name)
            about = QStringLiteral("load %1, %2").arg(*governing + 1).arg(about);
        const QString start = QStringLiteral("Governing load: ");
        const QString end = QStringLiteral(" (%1)").arg(about);
        text(left, y_, F.bold,
             start +
                 fitted(F, F.bold, g.name,
                        width - F.width_of(F.bold, start) - F.width_of(F.bold, end)) +
                 end);
    }
    y_ += 11.0;
    const calc::load_summary& s = c_.summary;
    const std::size_t n = s.total;
    const QString loads_word = n == 1 ? QStringLiteral("load") : QStringLiteral("loads");
    const std::size_t not_ok = s.exceeds_M_u + s.exceeds_N0, unchecked = s.tension + s.failed;
    QString overall;
    if (s.verdict == calc::load_summary::overall::ok)
        overall = QStringLiteral("Overall: ok (all %1 %2 ok).").arg(n).arg(loads_word);
    else if (s.verdict == calc::load_summary::overall::not_ok)
        overall =
            QStringLiteral("Overall: not ok (%1 of %2 %3 not ok%4).")
                .arg(not_ok)
                .arg(n)
                .arg(loads_word)
                .arg(unchecked > 0 ? QStringLiteral(", %1 not checked").arg(unchecked) : QString());
    else
        overall = QStringLiteral("Overall: not verified (%1 of %2 %3 not checked).")
                      .arg(unchecked)
                      .arg(n)
                      .arg(loads_word);
    text(left, y_, F.bold, overall);
}

void sheet::point_table() {
    // On this page when a good part of it is left, else on the next.
    if (y_ + 260 > bottom)
        new_page();
    else
        y_ += 10;
    const std::vector<table_row>& rows_ = c_.rows;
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
        " Marked: the rows at N = 0 and at N0, and for N_b and N at M_max the step "
        "on it, or the steps just below (<) and above (>) it.");
    paragraph(about, F.body);
    y_ += 6;

    // Two groups of columns a page, each filled top to bottom: step, N, M, mark; one group when
    // a mark would not fit beside the numbers in half the width.
    constexpr double row = 9.6, gap = 10;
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
    double widest_mark = 0;
    for (const table_row& t : rows_)
        widest_mark = std::max(widest_mark, F.width_of(F.mark, t.mark));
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
                    text(x + mark_x, y, F.mark, t.mark);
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
    const content c = content_of(d);
    const double to_points = device.logicalDpiX() / 72.0;
    // The first pass counts the pages and meets any failure of the drawing before anything is
    // painted.
    const int pages = sheet(device, nullptr, d, c, to_points, 0).run();
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(to_points, to_points);
    sheet(device, &p, d, c, to_points, pages).run();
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
