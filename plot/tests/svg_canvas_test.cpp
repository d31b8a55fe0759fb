// The SVG canvas (plot/svg_canvas.h): the elements each call writes, the header's examples, and
// the diagram drawn onto it.
#include "plot/svg_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "plot/diagram.h"

namespace plot::testing {
namespace {

// 6 pixels a unit, cells 13 high with the baseline 10 below their top.
svg_font fixed_font() {
    // With these metrics "Axial" measures 5 * 6 = 30, and text placed at y = 32 has its baseline
    // at 42, which is where the expected y values come from.
    return {"Carlito, 'Liberation Sans', sans-serif", 11, 10, 13,
            [](std::u16string_view s) { return std::int32_t(6 * s.size()); }};
}

// The document's body: the lines between the svg element and its closing tag.
std::string body_of(svg_canvas& c) {
    const std::string doc = c.document();
    // The search for the end of the tag starts at "<svg", because the XML declaration before it
    // also ends in ">" and a newline. The 2 steps over those two characters.
    const std::size_t start = doc.find(">\n", doc.find("<svg")) + 2;
    const std::size_t end = doc.rfind("</svg>\n");
    // "</svg>" and its newline are 7 characters, so this demands that nothing follows the closing
    // tag.
    EXPECT_EQ(end + 7, doc.size());
    return doc.substr(start, end - start);
}

TEST(svg_canvas, each_call_writes_the_elements_of_its_pixels) {
    // Each case draws on a new canvas, so it starts from the default pen, brush and position; a
    // case that sets no pen expects black.
    struct case_t {
        const char* name;
        std::function<void(svg_canvas&)> draw;
        std::string body;
    };
    const case_t cases[] = {
        {"background (header example)",
         [](svg_canvas& c) {
             // The outline is written as a full rectangle in the pen colour with the brush's
             // rectangle over it, one pixel in on every side: 624 - 2 = 622 by 523 - 2 = 521.
             c.set_pen_color(black);
             c.set_brush_color(white);
             c.rectangle(0, 0, 624, 523);
         },
         "<rect x=\"0\" y=\"0\" width=\"624\" height=\"523\" fill=\"#000000\"/>\n"
         "<rect x=\"1\" y=\"1\" width=\"622\" height=\"521\" fill=\"#ffffff\"/>\n"},
        {"joined lines (header example)",
         [](svg_canvas& c) {
             // Lines run through pixel centres, so 62 becomes 62.5. The second line starts where
             // the first ended and extends the same path.
             c.set_pen_color(gray);
             c.move_to(62, 471);
             c.line_to(562, 471);
             c.line_to(562, 52);
         },
         "<path d=\"M62.5 471.5L562.5 471.5L562.5 52.5\" fill=\"none\" stroke=\"#808080\"/>\n"},
        {"a marker: pen and brush alike, one rect",
         [](svg_canvas& c) {
             // With equal colours the inner rectangle would not show, so a single element of 459 -
             // 455 = 4 pixels is enough.
             c.set_pen_color(red);
             c.set_brush_color(red);
             c.rectangle(455, 469, 459, 473);
         },
         "<rect x=\"455\" y=\"469\" width=\"4\" height=\"4\" fill=\"#ff0000\"/>\n"},
        {"corners in either order",
         [](svg_canvas& c) {
             // The corners are put in order before the sizes are taken; otherwise the width would
             // be 455 - 459 = -4.
             c.set_brush_color(red);
             c.rectangle(459, 473, 455, 469);
         },
         "<rect x=\"455\" y=\"469\" width=\"4\" height=\"4\" fill=\"#000000\"/>\n"
         "<rect x=\"456\" y=\"470\" width=\"2\" height=\"2\" fill=\"#ff0000\"/>\n"},
        {"empty rectangles draw nothing",
         [](svg_canvas& c) {
             // No width in the first and no height in the second; neither may leave an element of
             // size 0.
             c.rectangle(5, 5, 5, 9);
             c.rectangle(5, 5, 9, 5);
         },
         ""},
        {"rectangles of 1 and 2 pixels are all outline",
         [](svg_canvas& c) {
             // Taking a pixel off both sides leaves nothing to fill when a side is 1 or 2, so the
             // blue brush must not appear.
             c.set_brush_color(blue);
             c.rectangle(0, 0, 1, 5);
             c.rectangle(0, 0, 5, 2);
         },
         "<rect x=\"0\" y=\"0\" width=\"1\" height=\"5\" fill=\"#000000\"/>\n"
         "<rect x=\"0\" y=\"0\" width=\"5\" height=\"2\" fill=\"#000000\"/>\n"},
        {"clear brush: the outline as an even-odd ring",
         [](svg_canvas& c) {
             // The inner contour is one pixel in, and the even-odd rule leaves it unpainted, so
             // what lies below shows through. A 2 by 2 rectangle has no inside and is written as a
             // plain one.
             c.set_pen_color(gray);
             c.set_brush_clear();
             c.rectangle(10, 10, 15, 14);
             c.rectangle(0, 0, 2, 2);
         },
         "<path d=\"M10 10H15V14H10ZM11 11V13H14V11Z\" fill=\"#808080\" fill-rule=\"evenodd\"/>\n"
         "<rect x=\"0\" y=\"0\" width=\"2\" height=\"2\" fill=\"#808080\"/>\n"},
        {"a path ends where the colour changes, at a move elsewhere and at any other call",
         [](svg_canvas& c) {
             // The position outlives the path. After the colour change the red line starts at (5,
             // 15), where the blue one ended, and after the text the last line goes on from (0, 3)
             // in a path of its own.
             c.set_brush_clear();
             c.set_pen_color(blue);
             c.move_to(1, 15);
             c.line_to(5, 15);
             c.set_pen_color(red);
             c.line_to(5, 11);
             c.move_to(0, 0);
             c.line_to(0, 3);
             c.text_out(0, 0, u"x");
             c.line_to(0, 4);
         },
         "<path d=\"M1.5 15.5L5.5 15.5\" fill=\"none\" stroke=\"#0000ff\"/>\n"
         "<path d=\"M5.5 15.5L5.5 11.5\" fill=\"none\" stroke=\"#ff0000\"/>\n"
         "<path d=\"M0.5 0.5L0.5 3.5\" fill=\"none\" stroke=\"#ff0000\"/>\n"
         "<text x=\"0\" y=\"10\" fill=\"#000000\">x</text>\n"
         "<path d=\"M0.5 3.5L0.5 4.5\" fill=\"none\" stroke=\"#ff0000\"/>\n"},
        {"a move back to the path's end keeps joining; an empty line draws nothing",
         [](svg_canvas& c) {
             // The move goes to where the path already ends and the line after it has no length,
             // so neither breaks the path or adds a point.
             c.move_to(1, 1);
             c.line_to(3, 1);
             c.move_to(3, 1);
             c.line_to(3, 1);
             c.line_to(3, 4);
         },
         "<path d=\"M1.5 1.5L3.5 1.5L3.5 4.5\" fill=\"none\" stroke=\"#000000\"/>\n"},
        {"pixel centres left of 0 and at the int32 limits",
         [](svg_canvas& c) {
             // The half is added without leaving the range or losing digits: -2147483648 becomes
             // -2147483647.5. The lowest int32 is written as a subtraction because 2147483648 does
             // not fit an int literal.
             c.move_to(-1, -2147483647 - 1);
             c.line_to(2147483647, -5);
         },
         "<path d=\"M-0.5 -2147483647.5L2147483647.5 -4.5\" fill=\"none\" "
         "stroke=\"#000000\"/>\n"},
        {"far rectangles keep their 64-bit extent",
         [](svg_canvas& c) {
             // The width is 2147483645 + 2147483648 = 4294967293, more than an int32 holds, so the
             // subtraction has to be done in 64 bits.
             c.set_brush_color(black);
             c.rectangle(2147483645, 5, -2147483647 - 1, 7);
         },
         "<rect x=\"-2147483648\" y=\"5\" width=\"4294967293\" height=\"2\" "
         "fill=\"#000000\"/>\n"},
        {"text on a solid brush sits on its cell",
         [](svg_canvas& c) {
             // The cell comes first so that the text lies over it; it is 30 wide and 13 high from
             // the font's metrics.
             c.set_brush_color(white);
             c.text_out(37, 32, u"Axial");
         },
         "<rect x=\"37\" y=\"32\" width=\"30\" height=\"13\" fill=\"#ffffff\"/>\n"
         "<text x=\"37\" y=\"42\" fill=\"#000000\">Axial</text>\n"},
        {"empty text draws nothing",
         [](svg_canvas& c) {
             // Not even the cell is written, although the brush is solid.
             c.set_brush_color(white);
             c.text_out(37, 32, u"");
         },
         ""},
        {"text escaped, units XML cannot hold replaced",
         [](svg_canvas& c) {
             c.set_brush_clear();
             c.text_out(0, 0, u"<a & \"b\">");
             // Each half of a surrogate pair standing alone becomes U+FFFD, the bytes EF BF BD.
             // The expected string is split before the 2 because a hex escape would otherwise take
             // that digit in.
             c.text_out(0, 0, std::u16string{u'1', char16_t(0xD800), u'2', char16_t(0xDC00)});
             // U+0001 and U+FFFE are not allowed in XML 1.0 and are replaced; the tab and U+007F
             // are allowed and pass through.
             c.text_out(0, 0, std::u16string{u'\x01', u'\t', char16_t(0xFFFE), u'\x7F'});
             // A proper surrogate pair is joined into one character of four UTF-8 bytes.
             c.text_out(0, 0, u"\u066B\U0001F600");
         },
         "<text x=\"0\" y=\"10\" fill=\"#000000\">&lt;a &amp; &quot;b&quot;&gt;</text>\n"
         "<text x=\"0\" y=\"10\" fill=\"#000000\">1\xEF\xBF\xBD"
         "2\xEF\xBF\xBD</text>\n"
         "<text x=\"0\" y=\"10\" fill=\"#000000\">\xEF\xBF\xBD\t\xEF\xBF\xBD\x7F</text>\n"
         "<text x=\"0\" y=\"10\" fill=\"#000000\">\xD9\xAB\xF0\x9F\x98\x80</text>\n"},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.name);
        svg_canvas c(40, 30, fixed_font());
        k.draw(c);
        EXPECT_EQ(body_of(c), k.body);
    }
}

TEST(svg_canvas, text_is_measured_with_the_metrics_passed_in) {
    svg_canvas c(10, 10, fixed_font());
    EXPECT_EQ(c.text_width(u"2500"), 24);
    EXPECT_EQ(c.text_height(u"2500"), 13);
    // A font without a measuring function gives width 0 instead of failing on the call.
    svg_canvas unmeasured(10, 10, svg_font{});
    EXPECT_EQ(unmeasured.text_width(u"2500"), 0);
}

TEST(svg_canvas, document_names_its_size_and_font) {
    svg_font font = fixed_font();
    font.family = "A \"B\" & C";
    // The last argument is the colour of the text, which shows as #010203 below; the other tests
    // leave it out and get black.
    svg_canvas c(625, 523, font, rgb{1, 2, 3});
    // Keeps the text's cell out of the expected document.
    c.set_brush_clear();
    c.text_out(0, 0, u"x");
    EXPECT_EQ(c.document(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"625\" "
              "height=\"523\" viewBox=\"0 0 625 523\" shape-rendering=\"crispEdges\" "
              "font-family=\"A &quot;B&quot; &amp; C\" font-size=\"11\" "
              "xml:space=\"preserve\">\n"
              "<text x=\"0\" y=\"10\" fill=\"#010203\">x</text>\n"
              "</svg>\n");
}

// Counts the occurrences of `what` in `s`.
std::size_t count(const std::string& s, std::string_view what) {
    std::size_t n = 0;
    // Moves on by one character after each match, so overlapping occurrences would count too.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST(svg_canvas, worked_example_of_the_diagram) {
    const std::vector<double> moments{300e6, 400e6, 20e6}, forces{0, 1e6, 2.5e6};
    svg_canvas c(624, 523, fixed_font());
    draw_diagram(c, 624, 523, moments, forces, 2, u'.');
    const std::string body = body_of(c);
    // The background takes two elements, outline and inside, and each marker one, its pen and
    // brush being alike. The exact total also shows that no text brought a cell of its own.
    EXPECT_EQ(count(body, "<rect "), 2u + 3u);  // background, three markers
    EXPECT_EQ(count(body, "<text "), 14u);      // twelve labels, two titles
    // One gray path for each of the twelve labelled lines: the label written after a line ends its
    // path, so neighbouring lines are not joined. The curve has no such breaks and stays a single
    // blue path.
    EXPECT_EQ(count(body, "stroke=\"#808080\""), 12u);
    EXPECT_EQ(count(body, "stroke=\"#0000ff\""), 1u);
    // The grid's first lines and labels, the titles and the curve, at the coordinates of
    // plot/diagram.h.
    for (const char* element : {
             "<path d=\"M89.5 471.5L89.5 52.5\" fill=\"none\" stroke=\"#808080\"/>\n"
             "<text x=\"89\" y=\"481\" fill=\"#000000\">20</text>\n"
             "<path d=\"M62.5 471.5L562.5 471.5\" fill=\"none\" stroke=\"#808080\"/>\n"
             "<text x=\"56\" y=\"475\" fill=\"#000000\">0</text>\n",
             "<text x=\"37\" y=\"42\" fill=\"#000000\">Axial</text>\n"
             "<text x=\"287\" y=\"501\" fill=\"#000000\">Moment</text>\n",
             "<rect x=\"87\" y=\"50\" width=\"4\" height=\"4\" fill=\"#ff0000\"/>\n"
             "<path d=\"M457.5 471.5L588.5 303.5L89.5 52.5\" fill=\"none\" stroke=\"#0000ff\"/>\n",
         }) {
        // Each entry is searched for as one run of text, so it fixes the order of its elements as
        // well as their coordinates; the last has the curve directly after a marker.
        EXPECT_NE(body.find(element), std::string::npos) << element;
    }
}

TEST(svg_canvas, a_failing_drawing_leaves_a_whole_document_of_what_came_before) {
    // Equal moments span no range to scale by, which ends in the division by zero caught below.
    const std::vector<double> equal_moments{5e6, 5e6}, forces{0, 1e6};
    svg_canvas c(624, 523, fixed_font());
    try {
        draw_diagram(c, 624, 523, equal_moments, forces, 1, u'.');
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test by itself.
        ADD_FAILURE() << "no failure";
    } catch (const arith::EZeroDivide&) {
    }
    // The background was drawn before the failure and has to be there in full. body_of also checks
    // the closing tag, so the document is complete despite the exception.
    EXPECT_EQ(body_of(c),
              "<rect x=\"0\" y=\"0\" width=\"624\" height=\"523\" fill=\"#000000\"/>\n"
              "<rect x=\"1\" y=\"1\" width=\"622\" height=\"521\" fill=\"#ffffff\"/>\n");
}

}  // namespace
}  // namespace plot::testing
