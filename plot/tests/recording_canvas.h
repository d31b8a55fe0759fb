// A canvas that records every call with its arguments, text measuring included, and answers
// text_width / text_height with fixed metrics: char_width pixels per UTF-16 unit, line_height high.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "arith/errors.h"
#include "plot/canvas.h"
#include "utf/utf.h"

namespace plot::testing {

enum class op {
    pen,
    brush,
    brush_clear,
    rectangle,
    move_to,
    line_to,
    text_out,
    text_width,
    text_height
};

// One shape serves every kind: a, b, c and d hold coordinates in argument order, and whatever a
// kind does not use stays at its default. The defaulted == compares all the fields, so a stray
// value in an unused one would make two otherwise equal calls differ.
struct call {
    op kind = op::pen;
    rgb color{};
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    std::u16string text;
    friend bool operator==(const call&, const call&) = default;
};

// The helpers below all build on this one, so that expected and recorded calls leave the same
// fields at their defaults.
inline call make(op kind, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                 std::int32_t d = 0) {
    call k;
    k.kind = kind;
    k.a = a;
    k.b = b;
    k.c = c;
    k.d = d;
    return k;
}
inline call coloured(op kind, rgb c) {
    call k = make(kind);
    k.color = c;
    return k;
}
// Takes the call by value and copies the characters into its own string, so a recorded call stays
// valid after the caller's text is gone.
inline call with_text(call k, std::u16string_view s) {
    k.text = s;
    return k;
}

inline call pen(rgb c) {
    return coloured(op::pen, c);
}
inline call brush(rgb c) {
    return coloured(op::brush, c);
}
inline call brush_clear() {
    return make(op::brush_clear);
}
inline call rect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return make(op::rectangle, x1, y1, x2, y2);
}
inline call move(std::int32_t x, std::int32_t y) {
    return make(op::move_to, x, y);
}
inline call line(std::int32_t x, std::int32_t y) {
    return make(op::line_to, x, y);
}
inline call text_at(std::int32_t x, std::int32_t y, std::u16string_view s) {
    return with_text(make(op::text_out, x, y), s);
}
inline call width_of(std::u16string_view s) {
    return with_text(make(op::text_width), s);
}
inline call height_of(std::u16string_view s) {
    return with_text(make(op::text_height), s);
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Each call
// prints in the spelling of the helper that builds it, for example line(5,15). A new op needs a
// case here, or it prints as nothing.
inline void PrintTo(const call& k, std::ostream* os) {
    const auto colour = [&] {
        *os << "(" << int(k.color.r) << "," << int(k.color.g) << "," << int(k.color.b) << ")";
    };
    // The text is UTF-16 and the stream is narrow, hence the conversion.
    const auto quoted = [&] { *os << '"' << utf::to_utf8(k.text) << '"'; };
    switch (k.kind) {
        case op::pen:
            *os << "pen";
            colour();
            break;
        case op::brush:
            *os << "brush";
            colour();
            break;
        case op::brush_clear:
            *os << "brush_clear";
            break;
        case op::rectangle:
            *os << "rect(" << k.a << "," << k.b << "," << k.c << "," << k.d << ")";
            break;
        case op::move_to:
            *os << "move(" << k.a << "," << k.b << ")";
            break;
        case op::line_to:
            *os << "line(" << k.a << "," << k.b << ")";
            break;
        case op::text_out:
            *os << "text_at(" << k.a << "," << k.b << ",";
            quoted();
            *os << ")";
            break;
        case op::text_width:
            *os << "width_of(";
            quoted();
            *os << ")";
            break;
        case op::text_height:
            *os << "height_of(";
            quoted();
            *os << ")";
            break;
    }
}

class recording_canvas final : public canvas {
  public:
    // In call order and never emptied here, so a canvas used for two drawings holds the calls of
    // both.
    std::vector<call> calls;
    // Both metrics may be set before drawing; a later change does not alter answers already given.
    std::int32_t char_width = 6;
    std::int32_t line_height = 13;

    void set_pen_color(rgb c) override { calls.push_back(pen(c)); }
    void set_brush_color(rgb c) override { calls.push_back(brush(c)); }
    void set_brush_clear() override { calls.push_back(plot::testing::brush_clear()); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        calls.push_back(rect(x1, y1, x2, y2));
    }
    void move_to(std::int32_t x, std::int32_t y) override { calls.push_back(move(x, y)); }
    void line_to(std::int32_t x, std::int32_t y) override { calls.push_back(line(x, y)); }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        calls.push_back(text_at(x, y, s));
    }
    // The measuring is recorded before the answer, so it takes its place in the order of calls
    // between the drawing around it.
    std::int32_t text_width(std::u16string_view s) override {
        calls.push_back(width_of(s));
        // Counts units, not characters: "2500" is 4 * 6 = 24 wide, and a character outside the
        // basic plane, being two units, is 12.
        return char_width * static_cast<std::int32_t>(s.size());
    }
    // The height does not depend on the text, so an empty string is as high as any other.
    std::int32_t text_height(std::u16string_view s) override {
        calls.push_back(height_of(s));
        return line_height;
    }
};

}  // namespace plot::testing
