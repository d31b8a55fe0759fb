// The diagram's canvas as an SVG document: the same calls as on the bitmap, the same integer
// coordinates, shapes as vector graphics and text as text.
//
// Pixel (x, y) of the bitmap is the unit square from (x, y) to (x + 1, y + 1) of the document,
// whose size is the bitmap's. Shown at 1:1, the shapes cover the pixels the bitmap canvas
// (picture/qt_canvas.h) paints:
//   rectangle(x1, y1, x2, y2) with a solid brush -> a rect over x1..x2 in the pen colour, then
//     one over x1+1..x2-1 in the brush (left out when the brush is the pen's colour or the
//     interior is empty); with a clear brush -> the 1-pixel outline as an even-odd ring
//       rectangle(0, 0, 624, 523), pen black, brush white ->
//         <rect x="0" y="0" width="624" height="523" fill="#000000"/>
//         <rect x="1" y="1" width="622" height="521" fill="#ffffff"/>
//     corners in either order (as plot/canvas.h allows); nothing when the rectangle is empty;
//   line_to(x, y) -> a path between pixel centres, one path for each run of joined segments
//     of one colour: move_to(62, 471), line_to(562, 471), line_to(562, 52) ->
//       <path d="M62.5 471.5L562.5 471.5L562.5 52.5" fill="none" stroke="#808080"/>;
//   text_out(x, y, s) -> <text x="x" y="y + ascent">s</text> in the text colour, on a rect of
//     the text cell in the brush colour unless the brush is clear. The font is the document's
//     (font-family and font-size on the root element), and text_width / text_height answer with
//     the metrics passed in, so that every label is placed exactly as on the bitmap.
// Every operation is written in the order of the calls (later ones paint over earlier ones).
// Text is UTF-8 with "&", "<", ">", '"' escaped; units XML cannot hold (C0 controls but tab,
// line feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates) become U+FFFD.
// Coordinates are written as they come, however far outside the document; the document's
// viewport clips them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "plot/canvas.h"

namespace plot {

// The font of the document's text and its metrics, measured on the bitmap's font.
struct svg_font {
    std::string family;           // CSS font-family list, e.g. "Carlito, sans-serif"
    std::int32_t pixel_size = 0;  // font-size in pixels
    std::int32_t ascent = 0;      // from the top of the text cell to the baseline, pixels
    std::int32_t height = 0;      // height of the text cell, pixels (text_height of every text)
    std::function<std::int32_t(std::u16string_view)> width;  // text_width; none: 0
};

class svg_canvas final : public canvas {
  public:
    // A document of width x height pixels (each at least 0) with its text in `text_color`.
    svg_canvas(std::int32_t width, std::int32_t height, svg_font font, rgb text_color = black);

    void set_pen_color(rgb c) override;
    void set_brush_color(rgb c) override;
    void set_brush_clear() override;
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void move_to(std::int32_t x, std::int32_t y) override;
    void line_to(std::int32_t x, std::int32_t y) override;
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override;
    std::int32_t text_width(std::u16string_view s) override;
    std::int32_t text_height(std::u16string_view s) override;

    // The whole document with everything drawn so far (also after a failure stopped the
    // drawing): XML declaration, the svg element, the shapes, the closing tag and a line break.
    std::string document();

  private:
    void end_path();

    std::int32_t width_, height_;
    svg_font font_;
    rgb text_color_;
    rgb pen_ = black;
    rgb brush_ = white;
    bool brush_clear_ = false;
    std::int32_t x_ = 0, y_ = 0;  // current position
    std::string body_;
    std::string path_;  // the path being joined, without its element
    rgb path_color_;
    std::int32_t path_x_ = 0, path_y_ = 0;  // where it ends
};

}  // namespace plot
