// The diagram as a picture of its own: the bitmap that Image1 makes at its first drawing, drawn
// onto an image of any size exactly as draw_image draws onto Image1, and the same drawing as an
// SVG document whose text is measured in the bitmap's font. The window's image control and the
// command-line tool share these, so both make the same pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <span>
#include <string>

#include "plot/svg_canvas.h"

namespace picture {

// Registers the substitutes of the window's and the canvas's typefaces ("MS Sans Serif" and
// "MS Shell Dlg 2": Carlito, Liberation Sans, DejaVu Sans), once before the first drawing.
void install_font_substitutes();

// The canvas font at a resolution: 8 points (pixel size mul_div(8, dots_per_inch, 72), 11 at
// 96 dpi) in the substitute of "MS Shell Dlg 2" (install_font_substitutes), smoothed in
// grayscale and fully hinted (whole-pixel advances: a label measured by text_width ends where
// its glyphs end).
QFont canvas_font(int dots_per_inch);

// A bitmap as Image1 makes it before its first drawing: RGB32, `size` (at least 1 x 1),
// filled with `face` (the panel's face colour).
QImage fresh_bitmap(QSize size, QColor face);

// Draws the diagram of entries 0..n of the store onto `image` (the image's size is the
// diagram's W x H) in `font`, text in `text_color`, with the canvas of Image1 (qt_canvas).
// Throws what plot::draw_diagram throws; what was drawn before the failure stays in the image.
void draw_bitmap(QImage& image, const QFont& font, QColor text_color,
                 std::span<const double> moments, std::span<const double> axial_forces,
                 std::int32_t n, char16_t separator);

// The SVG font of the canvas font: its family as the font database resolves it, then the
// substitutes and "sans-serif"; the pixel size; ascent, cell height and widths measured as the
// bitmap measures them (on a 96-dpi image).
plot::svg_font svg_font_of(const QFont& font);

// A canvas for the same drawing as draw_bitmap, as an SVG document of width x height pixels
// with its text in `font` and `text_color`: run plot::draw_diagram on it, then take its
// document() (also after a failure, for what was drawn before it).
plot::svg_canvas svg_canvas_for(std::int32_t width, std::int32_t height, const QFont& font,
                                QColor text_color);

}  // namespace picture
