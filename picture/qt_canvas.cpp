#include "picture/qt_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>

#include "qtext/utf16.h"

namespace picture {

namespace {

QColor to_qcolor(plot::rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Coordinates far outside the image are pulled in to a range where the painter's own
// arithmetic is safe; the visible pixels are unchanged because such parts are clipped anyway.
constexpr long long far_limit = 1 << 24;

}  // namespace

qt_canvas::qt_canvas(QImage& image, const QFont& font, QColor text_color)
    : image_(image), font_(font), text_color_(text_color) {}

void qt_canvas::set_pen_color(plot::rgb c) {
    pen_ = to_qcolor(c);
}

void qt_canvas::set_brush_color(plot::rgb c) {
    brush_ = to_qcolor(c);
    brush_clear_ = false;
}

void qt_canvas::set_brush_clear() {
    brush_clear_ = true;
}

void qt_canvas::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    long long l = std::min(x1, x2), r = std::max(x1, x2);  // exclusive right and bottom
    long long t = std::min(y1, y2), b = std::max(y1, y2);
    if (r - l < 1 || b - t < 1)
        return;
    const QRect bounds = image_.rect();
    auto clipped = [&](long long cl, long long ct, long long cr, long long cb) {
        cl = std::max<long long>(cl, bounds.left());
        ct = std::max<long long>(ct, bounds.top());
        cr = std::min<long long>(cr, bounds.right() + 1LL);
        cb = std::min<long long>(cb, bounds.bottom() + 1LL);
        return (cr > cl && cb > ct) ? QRect(int(cl), int(ct), int(cr - cl), int(cb - ct)) : QRect();
    };
    QPainter& p = painter();
    if (!brush_clear_ && brush_ == pen_) {  // a marker: outline and interior in one colour
        const QRect whole = clipped(l, t, r, b);
        if (!whole.isNull())
            p.fillRect(whole, pen_);
        return;
    }
    if (!brush_clear_) {
        const QRect inner = clipped(l + 1, t + 1, r - 1, b - 1);
        if (!inner.isNull())
            p.fillRect(inner, brush_);
    }
    for (const QRect& edge : {clipped(l, t, r, t + 1), clipped(l, b - 1, r, b),
                              clipped(l, t, l + 1, b), clipped(r - 1, t, r, b)}) {
        if (!edge.isNull())
            p.fillRect(edge, pen_);
    }
}

QPainter& qt_canvas::painter() {
    if (!painter_.isActive()) {
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
        line_pen_ = QColor();
    }
    give_back_end_pixel();
    return painter_;
}

void qt_canvas::set_line_pen(QColor c) {
    if (line_pen_ == c)
        return;
    painter_.setPen(QPen(c, 0, Qt::SolidLine, Qt::SquareCap));  // cosmetic 1-pixel pen, both ends
    line_pen_ = c;
}

void qt_canvas::give_back_end_pixel() {
    if (!end_pending_)
        return;
    end_pending_ = false;
    set_line_pen(end_before_);
    painter_.drawPoint(end_);
}

void qt_canvas::finish() {
    if (!painter_.isActive())
        return;
    give_back_end_pixel();
    painter_.end();
}

void qt_canvas::move_to(std::int32_t x, std::int32_t y) {
    pos_ = QPoint(x, y);
}

void qt_canvas::line_to(std::int32_t x, std::int32_t y) {
    const QPoint from = pos_;
    const QPoint to(x, y);
    pos_ = to;
    if (from == to)
        return;
    double fx = from.x(), fy = from.y(), tx = to.x(), ty = to.y();
    // Cut the segment to a generous box around the image (parametric clipping), keeping the
    // direction, so that the painter never sees coordinates near the 32-bit limits.
    if (std::max({std::abs(fx), std::abs(fy), std::abs(tx), std::abs(ty)}) > far_limit) {
        double t0 = 0, t1 = 1;
        const double dx = tx - fx, dy = ty - fy, lim = double(far_limit);
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {fx + lim, lim - fx, fy + lim, lim - fy};
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0) {
                if (q[k] < 0)
                    return;
                continue;
            }
            const double r = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        if (t0 > t1)
            return;
        const double nfx = fx + t0 * dx, nfy = fy + t0 * dy;
        tx = fx + t1 * dx;
        ty = fy + t1 * dy;
        fx = nfx;
        fy = nfy;
        fx = std::round(fx), fy = std::round(fy), tx = std::round(tx), ty = std::round(ty);
    }
    // The painter leaves out the pixel at the larger coordinate whatever the direction, so the
    // line is drawn whole and its end pixel given back what it held before. That is put off
    // until the next operation: when it is a line from that very pixel in the same colour (the
    // next segment of a polyline), the pixel would be drawn over anyway and nothing is owed.
    const QPoint start{int(fx), int(fy)};
    const QPoint end{int(tx), int(ty)};
    const bool continues =
        end_pending_ && start == end_ && from == end_ && line_pen_ == pen_ && painter_.isActive();
    if (continues)
        end_pending_ = false;
    QPainter& p = painter();
    const bool end_inside = image_.rect().contains(end) && end == to;
    const QRgb end_before = end_inside ? image_.pixel(end) : 0;
    set_line_pen(pen_);
    p.drawLine(start, end);
    if (end_inside) {
        end_pending_ = true;
        end_ = end;
        end_before_ = QColor(end_before);
    }
}

void qt_canvas::text_out(std::int32_t x, std::int32_t y, std::u16string_view s) {
    const QString str = qtext::to_qstring(s);
    if (str.isEmpty())
        return;
    const long long lx = x, ly = y;
    if (lx > image_.width() || ly > image_.height() || lx < -far_limit || ly < -far_limit)
        return;
    QPainter& p = painter();
    p.setFont(font_);
    const QFontMetrics fm(font_, &image_);
    if (!brush_clear_) {
        p.fillRect(QRect(x, y, fm.horizontalAdvance(str), fm.height()), brush_);
    }
    p.setPen(text_color_);
    line_pen_ = QColor();
    p.drawText(QPoint(x, y + fm.ascent()), str);
}

std::int32_t qt_canvas::text_width(std::u16string_view s) {
    return QFontMetrics(font_, &image_).horizontalAdvance(qtext::to_qstring(s));
}

std::int32_t qt_canvas::text_height(std::u16string_view s) {
    (void)s;  // one cell height for every text of the font
    return QFontMetrics(font_, &image_).height();
}

}  // namespace picture
