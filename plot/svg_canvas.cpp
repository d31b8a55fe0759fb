/*
 * Turns pen, brush, line, rectangle and text calls into an SVG document held as text. Finished
 * elements are appended to body_ in call order, which is also the painting order. Connected lines
 * gather in path_ first, so rectangle, text_out and document call end_path before anything else to
 * keep earlier lines beneath later shapes. Colours are read when a shape is drawn, so a later
 * change leaves existing elements alone.
 */
#include "plot/svg_canvas.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "arith/errors.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace plot {

namespace {

// v + 0.5, the centre of pixel v, exactly: "62.5", "-0.5".
void put_centre(std::string& out, std::int64_t v) {
    // Doubling keeps the half in integers: v = -3 gives -5, written as "-", 5 / 2 = 2 and ".5".
    // The sign is written apart because for v = -1 the integer part is 0 and would lose it.
    const std::int64_t twice = 2 * v + 1;
    if (twice < 0)
        out += '-';
    text::append_int(out, (twice < 0 ? -twice : twice) / 2);
    out += ".5";
}

void put_color(std::string& out, rgb c) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '#';
    for (const std::uint8_t v : {c.r, c.g, c.b}) {
        out += hex[v >> 4];
        out += hex[v & 15];
    }
}

// Surrogates pass this test, so the caller has to check well-formedness first.
bool xml_char(char32_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// The entity that stands for `c` in character data and attribute values, or none.
const char* entity_of(char32_t c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
    }
}

// UTF-16 text as XML character data or attribute value.
void put_escaped(std::string& out, std::u16string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const utf::code_point_at p = utf::next_code_point(s, i);
        // Steps by the units consumed, so a surrogate pair yields one character.
        i += p.units;
        const char32_t c = p.well_formed && xml_char(p.value) ? p.value : 0xFFFD;
        if (const char* e = entity_of(c))
            out += e;
        else
            utf::append_code_point(out, c);
    }
}

// The same for UTF-8 text that is known to be well formed (the font family).
void put_escaped(std::string& out, std::string_view s) {
    for (const char ch : s) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // control test below would turn parts of multi-byte characters into spaces.
        if (const char* e = entity_of(static_cast<unsigned char>(ch)))
            out += e;
        else
            out += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
    }
}

void put_rect(std::string& out, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
              rgb fill) {
    out += "<rect x=\"";
    text::append_int(out, x);
    out += "\" y=\"";
    text::append_int(out, y);
    out += "\" width=\"";
    text::append_int(out, w);
    out += "\" height=\"";
    text::append_int(out, h);
    out += "\" fill=\"";
    put_color(out, fill);
    out += "\"/>\n";
}

}  // namespace

svg_canvas::svg_canvas(std::int32_t width, std::int32_t height, svg_font font, rgb text_color)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      font_(std::move(font)),
      text_color_(text_color) {}

// Does not end the open path; line_to compares colours when the next segment arrives.
void svg_canvas::set_pen_color(rgb c) {
    pen_ = c;
}

void svg_canvas::set_brush_color(rgb c) {
    brush_ = c;
    brush_clear_ = false;
}

void svg_canvas::set_brush_clear() {
    brush_clear_ = true;
}

void svg_canvas::end_path() {
    if (path_.empty())
        return;
    body_ += "<path d=\"";
    body_ += path_;
    body_ += "\" fill=\"none\" stroke=\"";
    // The path's own colour, since pen_ may have changed after its last segment.
    put_color(body_, path_color_);
    body_ += "\"/>\n";
    path_.clear();
}

void svg_canvas::rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    end_path();
    // The corners may come in either order. The 64-bit type holds differences up to 2^32 - 1,
    // which int32 cannot.
    const std::int64_t l = std::min(x1, x2), r = std::max(x1, x2);
    const std::int64_t t = std::min(y1, y2), b = std::max(y1, y2);
    if (r - l < 1 || b - t < 1)
        return;
    // The outline takes one pixel on each side, so a 4 x 4 rectangle has a 2 x 2 interior and a 2
    // x 2 one has none.
    const bool has_interior = r - l > 2 && b - t > 2;
    if (!brush_clear_) {
        // The pen fills the whole area and the brush then covers all but the one-pixel border.
        put_rect(body_, l, t, r - l, b - t, pen_);
        if (has_interior && brush_ != pen_)
            put_rect(body_, l + 1, t + 1, r - l - 2, b - t - 2, brush_);
        return;
    }
    if (!has_interior) {  // all outline
        put_rect(body_, l, t, r - l, b - t, pen_);
        return;
    }
    // With a clear brush the middle must stay unpainted, so the outline is one path of two loops
    // whose inner one the even-odd rule cuts out. Corners (10, 20) and (14, 24) give "M10
    // 20H14V24H10ZM11 21V23H13V21Z".
    body_ += "<path d=\"M";
    text::append_int(body_, l);
    body_ += ' ';
    text::append_int(body_, t);
    body_ += 'H';
    text::append_int(body_, r);
    body_ += 'V';
    text::append_int(body_, b);
    body_ += 'H';
    text::append_int(body_, l);
    body_ += "ZM";
    text::append_int(body_, l + 1);
    body_ += ' ';
    text::append_int(body_, t + 1);
    body_ += 'V';
    text::append_int(body_, b - 1);
    body_ += 'H';
    text::append_int(body_, r - 1);
    body_ += 'V';
    text::append_int(body_, t + 1);
    body_ += "Z\" fill=\"";
    put_color(body_, pen_);
    body_ += "\" fill-rule=\"evenodd\"/>\n";
}

void svg_canvas::move_to(std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void svg_canvas::line_to(std::int32_t x, std::int32_t y) {
    // The current position moves even when the line is empty.
    const std::int32_t from_x = std::exchange(x_, x), from_y = std::exchange(y_, y);
    if (from_x == x && from_y == y)
        return;  // an empty line draws nothing
    // path_x_ and path_y_ outlive end_path, so the emptiness test must come first. A move_to back
    // to the path's end still continues it.
    const bool joined =
        !path_.empty() && path_color_ == pen_ && path_x_ == from_x && path_y_ == from_y;
    if (!joined) {
        end_path();
        path_color_ = pen_;
        path_ += 'M';
        put_centre(path_, from_x);
        path_ += ' ';
        put_centre(path_, from_y);
    }
    path_ += 'L';
    put_centre(path_, x);
    path_ += ' ';
    put_centre(path_, y);
    path_x_ = x;
    path_y_ = y;
}

void svg_canvas::text_out(std::int32_t x, std::int32_t y, std::u16string_view s) {
    end_path();
    if (s.empty())
        return;
    if (!brush_clear_)
        put_rect(body_, x, y, text_width(s), font_.height, brush_);
    body_ += "<text x=\"";
    text::append_int(body_, x);
    body_ += "\" y=\"";
    // SVG places text by its baseline, while y is the top of the cell.
    text::append_int(body_, std::int64_t{y} + font_.ascent);
    body_ += "\" fill=\"";
    put_color(body_, text_color_);
    body_ += "\">";
    put_escaped(body_, s);
    body_ += "</text>\n";
}

std::int32_t svg_canvas::text_width(std::u16string_view s) {
    // Without a measuring function every width is 0.
    return font_.width ? font_.width(s) : 0;
}

std::int32_t svg_canvas::text_height(std::u16string_view) {
    return font_.height;
}

// body_ is kept, so drawing may go on afterwards and a later call returns the longer document.
std::string svg_canvas::document() {
    end_path();
    std::string doc;
    doc.reserve(body_.size() + 400);
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    text::append_int(doc, width_);
    doc += "\" height=\"";
    text::append_int(doc, height_);
    doc += "\" viewBox=\"0 0 ";
    text::append_int(doc, width_);
    doc += ' ';
    text::append_int(doc, height_);
    doc += "\" shape-rendering=\"crispEdges\" font-family=\"";
    put_escaped(doc, std::string_view(font_.family));
    doc += "\" font-size=\"";
    text::append_int(doc, font_.pixel_size);
    // Preserved white space keeps runs of spaces in labels from collapsing.
    doc += "\" xml:space=\"preserve\">\n";
    doc += body_;
    doc += "</svg>\n";
    return doc;
}

}  // namespace plot
