// The diagram's points and curve at the window's resolution: a canvas that hands every call on
// to another one, except that above 96 dpi the curve's point squares and its line grow with the
// layout, as its texts and the load marks do.
//
// The drawing (plot/diagram.h) marks a point with rectangle(x - 2, y - 2, x + 2, y + 2) in a red
// pen and brush and draws the curve with line_to in a blue pen. At `dots_per_inch` the square
// becomes rectangle(x - h, y - h, x + h, y + h) with h = mul_div(2, dpi, 96), and the line is
// drawn w = mul_div(1, dpi, 96) pixels wide: the segment, then w - 1 copies beside it, shifted
// across its run by one pixel each (up and down for a flat segment, left and right for a steep
// one). Every other call goes on unchanged; at 96 dpi (h = 2, w = 1) every call does.
//   dpi 192: rectangle(98, 48, 102, 52) red -> rectangle(96, 46, 104, 54); a blue segment
//            (10, 10) -> (20, 12) is drawn at y offsets 0 and +1.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "plot/canvas.h"
#include "plot/pixels.h"

namespace ui {

class curve_canvas final : public plot::canvas {
  public:
    curve_canvas(plot::canvas& target, int dots_per_inch)
        : target_(target),
          half_(plot::mul_div(2, dots_per_inch, 96)),
          width_(std::max(1, plot::mul_div(1, dots_per_inch, 96))) {}

    void set_pen_color(plot::rgb c) override {
        pen_ = c;
        target_.set_pen_color(c);
    }
    void set_brush_color(plot::rgb c) override {
        brush_ = c;
        brush_clear_ = false;
        target_.set_brush_color(c);
    }
    void set_brush_clear() override {
        brush_clear_ = true;
        target_.set_brush_clear();
    }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        const bool point_square = pen_ == plot::red && !brush_clear_ && brush_ == plot::red &&
                                  std::int64_t(x2) - x1 == 4 && std::int64_t(y2) - y1 == 4;
        if (!point_square || half_ == 2) {
            target_.rectangle(x1, y1, x2, y2);
            return;
        }
        const std::int64_t x = std::int64_t(x1) + 2, y = std::int64_t(y1) + 2;
        target_.rectangle(clamped(x - half_), clamped(y - half_), clamped(x + half_),
                          clamped(y + half_));
    }
    void move_to(std::int32_t x, std::int32_t y) override {
        x_ = x;
        y_ = y;
        target_.move_to(x, y);
    }
    void line_to(std::int32_t x, std::int32_t y) override {
        if (pen_ == plot::blue && width_ > 1) {
            const std::int64_t dx = std::int64_t(x) - x_, dy = std::int64_t(y) - y_;
            const bool flat = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
            for (int k = 1; k < width_; ++k) {
                // Beside the segment alternately below and above it (right and left).
                const int offset = k % 2 == 1 ? (k + 1) / 2 : -(k / 2);
                const std::int64_t ox = flat ? 0 : offset, oy = flat ? offset : 0;
                target_.move_to(clamped(x_ + ox), clamped(y_ + oy));
                target_.line_to(clamped(x + ox), clamped(y + oy));
            }
            target_.move_to(x_, y_);
        }
        target_.line_to(x, y);
        x_ = x;
        y_ = y;
    }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        target_.text_out(x, y, s);
    }
    std::int32_t text_width(std::u16string_view s) override { return target_.text_width(s); }
    std::int32_t text_height(std::u16string_view s) override { return target_.text_height(s); }
    bool wants_texts() const override { return target_.wants_texts(); }
    void circle(std::int32_t x, std::int32_t y, std::int32_t r) override {
        target_.circle(x, y, r);
    }

  private:
    static std::int32_t clamped(std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
    }

    plot::canvas& target_;
    int half_;
    int width_;
    plot::rgb pen_{plot::black};
    plot::rgb brush_{plot::white};
    bool brush_clear_ = false;
    std::int32_t x_ = 0, y_ = 0;
};

}  // namespace ui
