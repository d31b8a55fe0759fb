// The calculation sheet's text on the page (report.cpp): its fonts, measured on the device
// that draws them, and the cutting, wrapping and isolating of the texts the user typed.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QString>
#include <QStringList>
#include <string_view>

namespace picture::detail {

namespace text_sizes {

// Text sizes in points.
constexpr double body_pt = 8.5, small_pt = 7.5, heading_pt = 10.0, title_pt = 13.0;
constexpr double mono_pt = 8.0, diagram_pt = 7.5, table_pt = 7.5, mark_pt = 7.0;

}  // namespace text_sizes

// The fonts of the sheet, their sizes in points on the page, measured on the device that
// draws them.
struct fonts {
    explicit fonts(QPaintDevice& device, double to_points) : device_(device), scale_(to_points) {
        using namespace text_sizes;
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

QString qs(std::u16string_view s);
QString latin(std::string_view s);
// A text given by the user as one line: control characters become U+FFFD.
QString one_line(QString s);
// Whether `s` holds right-to-left text, or a mark that starts it.
bool right_to_left(const QString& s);
// `s` between U+2068 and U+2069.
QString isolated(const QString& s);
// `s` cut to `room` points in `f` with "..." and its full length when it does not fit.
QString fitted(const fonts& F, const QFont& f, const QString& given, double room);
// `s` wrapped at blanks into lines of `room` points in `f`.
QStringList wrapped(const fonts& F, const QFont& f, const QString& s, double room);
// A typed text in at most `most` lines of `room` points, the last one cut as fitted cuts.
QStringList lines_of(const fonts& F, const QFont& f, const QString& given, double room, int most);

}  // namespace picture::detail
