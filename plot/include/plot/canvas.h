// The drawing surface of the interaction diagram: exactly the operations the drawing needs.
//
// Coordinates are integer pixels from the top-left corner, x to the right, y downwards;
// whatever falls outside the surface is clipped. Pens are 1 pixel wide and solid.
//
// A coordinate may be any int32 value, however far outside the surface (the diagram wraps
// positions beyond 32 bits to their low 32 bits, see diagram.h), and a rectangle may come with
// x2 < x1 or y2 < y1 when a marker's corner wrapped past an int32 limit. An implementation must
// take every such call without overflow in its own arithmetic; it may draw such a rectangle
// between its corners or not at all.
#pragma once

#include <cstdint>
#include <string_view>

namespace plot {

struct rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const rgb&, const rgb&) = default;
};

inline constexpr rgb black{0, 0, 0};
inline constexpr rgb white{255, 255, 255};
inline constexpr rgb gray{128, 128, 128};
inline constexpr rgb red{255, 0, 0};
inline constexpr rgb blue{0, 0, 255};

class canvas {
  public:
    virtual ~canvas() = default;

    // Colour of lines and of rectangle outlines.
    virtual void set_pen_color(rgb c) = 0;
    // Fill colour; a clear brush becomes solid again.
    virtual void set_brush_color(rgb c) = 0;
    // Rectangles are not filled and text is drawn without background.
    virtual void set_brush_clear() = 0;
    // Outline in the pen colour, interior in the brush; covers columns x1..x2-1, rows y1..y2-1.
    virtual void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
    // Sets the current position; draws nothing.
    virtual void move_to(std::int32_t x, std::int32_t y) = 0;
    // Line in the pen colour from the current position to (x, y), the end pixel excluded;
    // (x, y) becomes the current position.
    virtual void line_to(std::int32_t x, std::int32_t y) = 0;
    // Draws s in the canvas font with the top-left corner of its text cell at (x, y).
    virtual void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) = 0;
    // Width and height in pixels of the text cell of s in the canvas font.
    virtual std::int32_t text_width(std::u16string_view s) = 0;
    virtual std::int32_t text_height(std::u16string_view s) = 0;
    // False for a canvas that keeps nothing and measures every text as 0 x 0: the drawing then
    // hands it empty texts instead of forming the labels' digits (they change no coordinate
    // there, and forming them is a large part of a drawing that keeps nothing).
    virtual bool wants_texts() const { return true; }
    // A circle's outline in the pen colour around (x, y), radius r; by default a polygon of 24
    // sides through move_to and line_to (a canvas that draws curves draws it as one).
    virtual void circle(std::int32_t x, std::int32_t y, std::int32_t r);
};

// A canvas that keeps nothing and measures no text: a drawing run for its rules and failures
// alone (every range, scale and coordinate is formed; no label text is).
class null_canvas final : public canvas {
  public:
    void set_pen_color(rgb) override {}
    void set_brush_color(rgb) override {}
    void set_brush_clear() override {}
    void rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void move_to(std::int32_t, std::int32_t) override {}
    void line_to(std::int32_t, std::int32_t) override {}
    void text_out(std::int32_t, std::int32_t, std::u16string_view) override {}
    std::int32_t text_width(std::u16string_view) override { return 0; }
    std::int32_t text_height(std::u16string_view) override { return 0; }
    bool wants_texts() const override { return false; }
};

}  // namespace plot
