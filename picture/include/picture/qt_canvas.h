// The diagram's canvas on a QImage, with the pixel rules the drawing relies on:
// rectangles cover x1..x2-1 and y1..y2-1 (outline in the pen, interior in the brush unless it
// is clear), lines leave out their end pixel, 1-pixel solid pens; lines and rectangles are not
// anti-aliased, so they hold exactly the pen and brush colours. Text is drawn in the canvas font
// (smoothed as the font asks) with a transparent background while the brush is clear.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include "plot/canvas.h"

namespace picture {

class qt_canvas final : public plot::canvas {
  public:
    // Draws onto `image`, which must outlive the canvas. `font` and `text_color` are the canvas
    // font and its colour.
    qt_canvas(QImage& image, const QFont& font, QColor text_color);

    void set_pen_color(plot::rgb c) override;
    void set_brush_color(plot::rgb c) override;
    void set_brush_clear() override;
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override;
    std::int32_t text_width(std::u16string_view s) override;
    std::int32_t text_height(std::u16string_view s) override;

    // Ends the painting of one drawing, so that the bitmap can be shown; the next operation
    // starts another.
    void finish();

    // Pen and brush survive from one drawing to the next, as the control keeps its canvas.
    QColor pen_color() const { return pen_; }
    QColor brush_color() const { return brush_; }
    bool brush_clear() const { return brush_clear_; }

  private:
    // The painter of the drawing under way, begun at its first operation; any end pixel still
    // owed is given back first.
    QPainter& painter();
    void set_line_pen(QColor c);
    void give_back_end_pixel();

    QImage& image_;
    QPainter painter_;
    QFont font_;
    QColor text_color_;
    QColor pen_{Qt::black};
    QColor brush_{Qt::white};
    bool brush_clear_ = false;
    QPoint pos_{0, 0};
    QColor line_pen_;  // the painter's pen, while it draws lines
    bool end_pending_ = false;
    QPoint end_;
    QColor end_before_;
};

}  // namespace picture
