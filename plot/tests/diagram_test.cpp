#include "plot/diagram.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "plot/pixels.h"
#include "recording_canvas.h"

namespace {

using namespace plot::testing;
using plot::black;
using plot::blue;
using plot::gray;
using plot::red;
using plot::white;

struct store {
    std::vector<double> moments;  // N*mm
    std::vector<double> forces;   // N
    std::int32_t n = 0;
};

// What one drawing did: its calls and, if it failed, the failure's class name and message.
struct outcome {
    std::vector<call> calls;
    std::string failure;
    std::u16string message;
};

outcome draw(const store& s, std::int32_t w = 624, std::int32_t h = 523, char16_t separator = u'.',
             plot::calls which = plot::calls::changing) {
    recording_canvas c;
    outcome o;
    try {
        plot::draw_diagram(c, w, h, s.moments, s.forces, s.n, separator, which);
    } catch (const arith::Exception& e) {
        o.failure = e.class_name();
        o.message = e.message();
    }
    o.calls = std::move(c.calls);
    return o;
}

std::vector<call> background(std::int32_t w, std::int32_t h) {
    return {pen(black), brush(white), rect(0, 0, w, h)};
}

void expect_calls(const std::vector<call>& actual, const std::vector<call>& expected) {
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(actual[i], expected[i]);
    }
    EXPECT_EQ(actual.size(), expected.size());
}

std::vector<call> only(const std::vector<call>& calls, op kind) {
    std::vector<call> out;
    for (const call& k : calls) {
        if (k.kind == kind)
            out.push_back(k);
    }
    return out;
}

const store worked_example{{300e6, 400e6, 20e6}, {0, 1e6, 2.5e6}, 2};

// The example of diagram.h, call by call: 624 x 523, text cells 6 px per character and 13 high.
TEST(draw_diagram, worked_example_draws_every_call_in_order) {
    struct grid_pass {
        std::int32_t x;
        std::u16string_view moment_label;
        std::int32_t y;
        std::u16string_view force_label;
        std::int32_t force_label_x;  // 62 less the label's width
    };
    const grid_pass passes[] = {
        {89, u"20", 471, u"0", 56},      {189, u"96", 387, u"500", 44},
        {288, u"172", 303, u"1000", 38}, {388, u"248", 220, u"1500", 38},
        {488, u"324", 136, u"2000", 38}, {588, u"400", 52, u"2500", 38},
    };

    std::vector<call> expected = background(624, 523);
    expected.push_back(pen(gray));
    expected.push_back(brush_clear());
    for (const grid_pass& p : passes) {
        expected.push_back(move(p.x, 471));
        expected.push_back(line(p.x, 52));
        expected.push_back(text_at(p.x, 471, p.moment_label));
        expected.push_back(move(62, p.y));
        expected.push_back(line(562, p.y));
        expected.push_back(width_of(p.force_label));
        expected.push_back(height_of(p.force_label));
        expected.push_back(text_at(p.force_label_x, p.y - 6, p.force_label));
    }
    expected.push_back(text_at(37, 32, u"Axial"));
    expected.push_back(text_at(287, 491, u"Moment"));
    expected.push_back(pen(red));
    expected.push_back(brush(red));
    expected.push_back(rect(455, 469, 459, 473));
    expected.push_back(rect(586, 301, 590, 305));
    expected.push_back(rect(87, 50, 91, 54));
    expected.push_back(pen(blue));
    expected.push_back(brush(blue));
    expected.push_back(move(457, 471));
    expected.push_back(line(588, 303));
    expected.push_back(line(89, 52));

    const outcome o = draw(worked_example);
    EXPECT_EQ(o.failure, "");
    expect_calls(o.calls, expected);
}

// The frame's ends are round(0.1 W), round(0.9 W), round(0.1 H), round(0.9 H) with 80-bit
// fractions: 0.1L is a little above 0.1 and 0.9L a little below 0.9, close enough that
// 62.5, 571.5, 52.5 and 472.5 stay exact halves, which go to the even neighbour. The double
// constants 0.1 and 0.9 lie further off and would give 63, 563 for 625 and 53, 473 for 525.
TEST(draw_diagram, frame_ends_round_ties_to_even_at_80_bits) {
    struct frame_case {
        std::int32_t width, height;
        std::int32_t left, right, top, bottom;
        std::int32_t axial_x, axial_y, moment_x, moment_y;
    };
    const frame_case cases[] = {
        {624, 523, 62, 562, 52, 471, 37, 32, 287, 491},  // 62.4, 561.6, 52.3, 470.7, 312
        {625, 523, 62, 562, 52, 471, 37, 32, 287, 491},  // 62.5, 562.5, 312.5 down to even
        {635, 535, 64, 572, 54, 482, 39, 34, 293,
         502},  // 63.5, 571.5, 53.5, 481.5, 317.5 up to even
        {624, 525, 62, 562, 52, 472, 37, 32, 287, 492},  // 52.5, 472.5 down to even
    };
    for (const frame_case& f : cases) {
        SCOPED_TRACE(std::to_string(f.width) + " x " + std::to_string(f.height));
        const outcome o = draw(worked_example, f.width, f.height);
        ASSERT_EQ(o.failure, "");
        // Background, gray pen, clear brush, then the first grid pass: vertical line, its
        // label, horizontal line.
        ASSERT_GE(o.calls.size(), 10u);
        EXPECT_EQ(o.calls[5].b, f.bottom);  // vertical line from the bottom ...
        EXPECT_EQ(o.calls[6].b, f.top);     // ... up to the top
        EXPECT_EQ(o.calls[7].b, f.bottom);  // moment label's top on the line's lower end
        EXPECT_EQ(o.calls[8], move(f.left, o.calls[8].b));
        EXPECT_EQ(o.calls[9], line(f.right, o.calls[8].b));

        const std::vector<call> texts = only(o.calls, op::text_out);
        ASSERT_EQ(texts.size(), 14u);
        EXPECT_EQ(texts[12], text_at(f.axial_x, f.axial_y, u"Axial"));
        EXPECT_EQ(texts[13], text_at(f.moment_x, f.moment_y, u"Moment"));
    }
}

// The titles' offsets grow with the text cell's height above the 96-dpi font's 13 pixels (the
// lines of diagram.h), so the cell of "Axial" stays above the top force label's and the cell of
// "Moment" below the moment labels' at any resolution.
TEST(draw_diagram, title_offsets_grow_with_the_text_height) {
    struct height_case {
        std::int32_t height;  // text_height of every text
        std::int32_t axial_x, axial_y, moment_x, moment_y;
    };
    const height_case cases[] = {
        {10, 37, 32, 287, 491},  // smaller text keeps the 96-dpi offsets
        {13, 37, 32, 287, 491},  // the canvas font at 96 dpi
        {14, 36, 31, 286, 492},  // 25 14 / 13 = 26.9 and 20 14 / 13 = 21.5 cut to 26, 21
        {19, 26, 23, 276, 500},  // 144 dpi: 36, 29
        {26, 12, 12, 262, 511},  // 192 dpi: 50, 40
        // 25 h / 13 = 4129776244 and 20 h / 13 = 3303820995 wrap to their low 32 bits
        {std::numeric_limits<std::int32_t>::max(), 165191114, 991146353, 165191364, -991145830},
    };
    for (const height_case& k : cases) {
        SCOPED_TRACE("text height " + std::to_string(k.height));
        recording_canvas c;
        c.line_height = k.height;
        plot::draw_diagram(c, 624, 523, worked_example.moments, worked_example.forces, 2, u'.');
        const std::vector<call> texts = only(c.calls, op::text_out);
        ASSERT_EQ(texts.size(), 14u);
        EXPECT_EQ(texts[12], text_at(k.axial_x, k.axial_y, u"Axial"));
        EXPECT_EQ(texts[13], text_at(k.moment_x, k.moment_y, u"Moment"));
        if (k.height > 1000)
            continue;
        // Rows of the cells: the top force label "2500" on the top line (y = 52), the moment
        // labels on the bottom line (y = 471).
        const std::int32_t top_label_row = texts[11].b;
        EXPECT_EQ(texts[11], text_at(62 - 4 * c.char_width, 52 - k.height / 2, u"2500"));
        EXPECT_LE(k.axial_y + k.height, top_label_row);
        EXPECT_GE(k.moment_y, 471 + k.height);
    }
}

// Each failure leaves exactly what was drawn before it. These include the failure lines of
// diagram.h.
TEST(draw_diagram, failures_keep_what_was_drawn_before_them) {
    const std::string zero_divide = "EZeroDivide", invalid_op = "EInvalidOp",
                      overflow = "EOverflow";
    const std::u16string zero_divide_text = u"Floating point division by zero";
    const std::u16string invalid_op_text = u"Invalid floating point operation";
    const std::u16string overflow_text = u"Floating point overflow";

    const double p60 = std::ldexp(1.0, 60);  // 2^60; the next double is 2^60 + 256
    std::vector<call> grid_started = background(624, 4000);
    grid_started.push_back(pen(gray));
    grid_started.push_back(brush_clear());
    std::vector<call> first_vertical = grid_started;
    first_vertical.push_back(move(62, 3600));
    first_vertical.push_back(line(62, 400));
    first_vertical.push_back(text_at(62, 3600, u"0"));

    struct failure_case {
        const char* name;
        store data;
        std::int32_t width, height;
        std::string failure;
        std::u16string message;
        std::vector<call> calls;
    };
    const failure_case cases[] = {
        {"all moments equal",
         {{5e8, 5e8, 5e8}, {0, 1e6, 2e6}, 2},
         624,
         523,
         zero_divide,
         zero_divide_text,
         background(624, 523)},
        {"a single point",
         {{3e8}, {0}, 0},
         624,
         523,
         zero_divide,
         zero_divide_text,
         background(624, 523)},
        {"n < 0 with entries: ranges from entry 0 alone",
         {{3e8, 4e8}, {0, 1e6}, -1},
         624,
         523,
         zero_divide,
         zero_divide_text,
         background(624, 523)},
        {"all forces equal",
         {{2e7, 4e8}, {1e6, 1e6}, 1},
         624,
         523,
         zero_divide,
         zero_divide_text,
         background(624, 523)},
        {"all moments equal on a zero width: 0 / 0",
         {{5e8, 5e8}, {0, 1e6}, 1},
         0,
         523,
         invalid_op,
         invalid_op_text,
         background(0, 523)},
        {"all forces equal on a zero height: 0 / 0",
         {{2e7, 4e8}, {1e6, 1e6}, 1},
         624,
         0,
         invalid_op,
         invalid_op_text,
         background(624, 0)},
        {"sx beyond a double",
         {{0, 1e-310}, {0, 1e6}, 1},
         624,
         523,
         overflow,
         overflow_text,
         background(624, 523)},
        {"sy beyond a double",
         {{2e7, 4e8}, {0, 1e-310}, 1},
         624,
         523,
         overflow,
         overflow_text,
         background(624, 523)},
        {"sx is formed before sy",
         {{0, 1e-310}, {1e6, 1e6}, 1},
         624,
         523,
         overflow,
         overflow_text,
         background(624, 523)},
        // sx = 3200 / 256 = 12.5: 2^60 sx is beyond 2^63 at the first vertical line.
        {"moment coordinate beyond 64 bits",
         {{p60, p60 + 256}, {0, 1e6}, 1},
         4000,
         523,
         invalid_op,
         invalid_op_text,
         [] {
             std::vector<call> v = background(4000, 523);
             v.push_back(pen(gray));
             v.push_back(brush_clear());
             return v;
         }()},
        // sy = 12.5 likewise: the first vertical line and its label are drawn, then the first
        // horizontal line's position fails.
        {"force coordinate beyond 64 bits",
         {{0, 1e6}, {p60, p60 + 256}, 1},
         624,
         4000,
         invalid_op,
         invalid_op_text,
         first_vertical},
        {"negative coordinate beyond 64 bits",
         {{0, 1e6}, {-p60 - 256, -p60}, 1},
         624,
         4000,
         invalid_op,
         invalid_op_text,
         first_vertical},
    };
    for (const failure_case& f : cases) {
        SCOPED_TRACE(f.name);
        const outcome o = draw(f.data, f.width, f.height);
        EXPECT_EQ(o.failure, f.failure);
        EXPECT_EQ(o.message, f.message);
        expect_calls(o.calls, f.calls);
    }
}

// No entry beyond either span is read (the sanitizer build checks this); the background is
// all that is drawn.
TEST(draw_diagram, store_without_entries_0_to_n_draws_the_background_only) {
    struct short_case {
        const char* name;
        store data;
    };
    const short_case cases[] = {
        {"no entries, n = -1", {{}, {}, -1}},
        {"no entries, n = 0", {{}, {}, 0}},
        {"no moments", {{}, {0}, 0}},
        {"no forces", {{1e8}, {}, -1}},
        {"moments short of n + 1", {{1e8, 2e8}, {0, 1e6, 2e6}, 2}},
        {"forces short of n + 1", {{1e8, 2e8, 3e8}, {0, 1e6}, 2}},
        {"largest n", {{1e8, 2e8, 3e8}, {0, 1e6, 2e6}, std::numeric_limits<std::int32_t>::max()}},
    };
    for (const short_case& s : cases) {
        SCOPED_TRACE(s.name);
        const outcome o = draw(s.data);
        EXPECT_EQ(o.failure, "");
        expect_calls(o.calls, background(624, 523));
    }
}

// Labels are "%0.0F" of tM / 1e6 and tN / 1000 with the separator passed in: half away from
// zero, the minus sign, and the short exponent form from 1e18 on.
TEST(draw_diagram, labels_use_the_separator_passed_in) {
    const store s{{-2.5e6, 0}, {-7.5e21, 0}, 1};
    const std::vector<call> expected = {
        // moment label at (x, 471); force label right-aligned at 62, raised by 6
        text_at(-437, 471, u"-3"),    text_at(20, 883, u"-7,5E18"), text_at(-337, 471, u"-2"),
        text_at(32, 799, u"-6E18"),   text_at(-237, 471, u"-2"),    text_at(20, 716, u"-4,5E18"),
        text_at(-137, 471, u"-1"),    text_at(32, 632, u"-3E18"),   text_at(-37, 471, u"-1"),
        text_at(20, 548, u"-1,5E18"), text_at(62, 471, u"0"),       text_at(56, 465, u"0"),
        text_at(37, 32, u"Axial"),    text_at(287, 491, u"Moment"),
    };
    const outcome o = draw(s, 624, 523, u',');
    EXPECT_EQ(o.failure, "");
    expect_calls(only(o.calls, op::text_out), expected);
}

// grid_labels_of gives the labels the drawing writes: the example of diagram.h, and for other
// stores the texts of the drawing's own calls.
TEST(grid_labels, are_the_labels_the_drawing_writes) {
    const plot::grid_labels example = plot::grid_labels_of(
        plot::marker_placement(624, 523, worked_example.moments, worked_example.forces, 3), u'.');
    EXPECT_EQ(example.moments,
              (std::array<std::u16string, 6>{u"20", u"96", u"172", u"248", u"324", u"400"}));
    EXPECT_EQ(example.forces,
              (std::array<std::u16string, 6>{u"0", u"500", u"1000", u"1500", u"2000", u"2500"}));

    struct labels_case {
        const char* name;
        store data;
        char16_t separator;
    };
    const labels_case cases[] = {
        {"worked example", worked_example, u'.'},
        {"negative, short exponent form, comma", {{-2.5e6, 0}, {-7.5e21, 0}, 1}, u','},
        {"thirds of a range", {{1e6, 2e6, 4e6}, {3e3, 1e3, 2e3}, 2}, u'.'},
    };
    for (const labels_case& k : cases) {
        SCOPED_TRACE(k.name);
        const outcome o = draw(k.data, 624, 523, k.separator);
        ASSERT_EQ(o.failure, "");
        const std::vector<call> texts = only(o.calls, op::text_out);
        ASSERT_EQ(texts.size(), 14u);
        const plot::grid_labels labels =
            plot::grid_labels_of(plot::marker_placement(624, 523, k.data.moments, k.data.forces,
                                                        static_cast<std::size_t>(k.data.n) + 1),
                                 k.separator);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(labels.moments[i], texts[2 * i].text);
            EXPECT_EQ(labels.forces[i], texts[2 * i + 1].text);
        }
    }
}

// A rounded coordinate beyond 32 bits is used by its low 32 bits, and a marker's corners wrap
// around the int32 range the same way.
TEST(draw_diagram, coordinates_keep_their_low_32_bits) {
    const double p40 = std::ldexp(1.0, 40);
    struct wrap_case {
        const char* name;
        store data;
        std::int32_t width, height;
        std::vector<call> markers;
    };
    const wrap_case cases[] = {
        // sx = sy = 800: x = 100 + 800 * 2^40 (+ 800), whose low 32 bits are 100 (900).
        {"far right lands on the surface",
         {{p40, p40 + 1}, {0, 1}, 1},
         1000,
         1000,
         {rect(98, 898, 102, 902), rect(898, 98, 902, 102)}},
        // sx = 1, sy = 8: x = 1 + moment, the first at the int32 maximum, the second past it.
        {"corners wrap at the int32 limits",
         {{2147483646, 2147483654}, {0, 1}, 1},
         10,
         10,
         {rect(2147483645, 7, -2147483647, 11), rect(-2147483643, -1, -2147483639, 3)}},
    };
    for (const wrap_case& w : cases) {
        SCOPED_TRACE(w.name);
        const outcome o = draw(w.data, w.width, w.height);
        EXPECT_EQ(o.failure, "");
        expect_calls(only(o.calls, op::rectangle),
                     {rect(0, 0, w.width, w.height), w.markers[0], w.markers[1]});
        const std::vector<call> curve(o.calls.end() - 2, o.calls.end());
        expect_calls(curve, {move(w.markers[0].a + 2, w.markers[0].b + 2),
                             line(w.markers[1].a + 2, w.markers[1].b + 2)});
    }
}

// The 31 points of the default inputs (B 500, H 600, as1 35, As 5024, fcu 14.3, Fy 300, n 30),
// evaluated here by the curve's formulas: N_i = i * 243480 N, M_i from 798816000 N*mm at
// step 0 through the largest, 1120415962.07 at step 9, down to 953044.10 at step 30.
std::vector<double> default_moments() {
    const long double fcu = 14.3, B = 500, H = 600, as1 = 35, As = 5024, Fy = 300;
    const double h0 = static_cast<double>(H - as1);
    const double N_b = static_cast<double>(fcu * B * 0.55L * h0);
    const long double D = fcu * B * h0 * 0.25L + Fy * As;
    const double xi_slope = static_cast<double>(0.25L / D);
    const double xi_offset = static_cast<double>(0.55L * Fy * As / D);
    std::vector<double> m;
    for (int i = 0; i <= 30; ++i) {
        const double N = i * 243480.0;
        if (N <= N_b) {
            m.push_back(
                static_cast<double>(-N * N / (2 * fcu * B) + N * H / 2 + Fy * As * (h0 - as1)));
        } else {
            const long double xi = xi_slope * static_cast<long double>(N) + xi_offset;
            const double xi_factor = static_cast<double>(xi - xi * 0.5L * xi);
            m.push_back(static_cast<double>(fcu * B * h0 * h0 * xi_factor - (H / 2 - as1) * N +
                                            Fy * As * (h0 - as1)));
        }
    }
    return m;
}

TEST(draw_diagram, default_calculation_marks_and_joins_all_31_points) {
    store s{default_moments(), {}, 30};
    for (int i = 0; i <= 30; ++i)
        s.forces.push_back(i * 243480.0);

    // Point centres. Step 15's y is 470.7 - 209.2 = 261.5 less about 1e-14 at 80 bits, so 261;
    // with double intermediates the difference is exactly 261.5 and would round to 262.
    const std::int32_t xs[31] = {419, 449, 476, 500, 519, 535, 547, 556, 561, 562, 546,
                                 528, 509, 489, 469, 448, 426, 404, 381, 358, 334, 310,
                                 285, 259, 233, 206, 179, 151, 122, 93,  63};
    const std::int32_t ys[31] = {471, 457, 443, 429, 415, 401, 387, 373, 359, 345, 331,
                                 317, 303, 289, 275, 261, 248, 234, 220, 206, 192, 178,
                                 164, 150, 136, 122, 108, 94,  80,  66,  52};
    std::vector<call> markers = {rect(0, 0, 624, 523)};
    std::vector<call> curve;
    for (int i = 0; i <= 30; ++i) {
        SCOPED_TRACE(i);
        markers.push_back(rect(xs[i] - 2, ys[i] - 2, xs[i] + 2, ys[i] + 2));
        curve.push_back(i == 0 ? move(xs[i], ys[i]) : line(xs[i], ys[i]));
    }

    const outcome o = draw(s);
    EXPECT_EQ(o.failure, "");
    expect_calls(only(o.calls, op::rectangle), markers);
    ASSERT_GE(o.calls.size(), 31u);
    expect_calls(std::vector<call>(o.calls.end() - 31, o.calls.end()), curve);

    // Grid: moments from 0.953 to 1120.416 kN*m, forces from 0 to 7304.4 kN.
    expect_calls(only(o.calls, op::text_out), {
                                                  text_at(63, 471, u"1"),
                                                  text_at(56, 465, u"0"),
                                                  text_at(163, 471, u"225"),
                                                  text_at(38, 381, u"1461"),
                                                  text_at(263, 471, u"449"),
                                                  text_at(38, 297, u"2922"),
                                                  text_at(362, 471, u"673"),
                                                  text_at(38, 214, u"4383"),
                                                  text_at(462, 471, u"897"),
                                                  text_at(38, 130, u"5844"),
                                                  text_at(562, 471, u"1120"),
                                                  text_at(38, 46, u"7304"),
                                                  text_at(37, 32, u"Axial"),
                                                  text_at(287, 491, u"Moment"),
                                              });
}

// The calls of a drawing less those that cannot change a pixel by the canvas's rules: a
// rectangle right after the same rectangle (nothing drawn between, pen and brush unchanged),
// and a line_to the current position (its one pixel is the end pixel, which is left out).
std::vector<call> without_unchanging(const std::vector<call>& calls) {
    std::vector<call> out;
    std::int32_t x = 0, y = 0;
    for (const call& k : calls) {
        if (k.kind == op::rectangle && !out.empty() && out.back() == k)
            continue;
        if (k.kind == op::line_to && k.a == x && k.b == y)
            continue;
        if (k.kind == op::move_to || k.kind == op::line_to) {
            x = k.a;
            y = k.b;
        }
        out.push_back(k);
    }
    return out;
}

// A store of `count` points that alternate between two pixels: no two steps in a row share
// one, so every marker and segment is drawn.
store zigzag(std::int32_t count) {
    store s;
    for (std::int32_t i = 0; i < count; ++i) {
        s.moments.push_back(i % 2 == 0 ? 0 : 1e8);
        s.forces.push_back(i % 2 == 0 ? 0 : 1e6);
    }
    s.n = count - 1;
    return s;
}

TEST(draw_diagram, every_call_draws_a_marker_and_a_segment_for_each_step) {
    const store s{{1e8, 1e8, 2e8, 2e8, 2e8, 1e8}, {0, 0, 1e6, 1e6, 1e6, 2e6}, 5};
    const outcome o = draw(s, 624, 523, u'.', plot::calls::every);
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(only(o.calls, op::rectangle).size(), 1u + 6u);  // background and 6 markers
    EXPECT_EQ(only(o.calls, op::line_to).size(), 12u + 5u);   // grid lines and 5 segments
}

// Left out are exactly the calls that cannot change a pixel; the rest come in the same order.
TEST(draw_diagram, only_calls_that_cannot_change_a_pixel_are_left_out) {
    struct skip_case {
        const char* name;
        store data;
        std::int32_t width, height;
        std::size_t markers, segments;  // drawn while leaving calls out
    };
    const skip_case cases[] = {
        {"worked example: none", worked_example, 624, 523, 3, 2},
        // Pixels A A B B B A: markers A, B, A (B drew between the two runs of A).
        {"runs of steps on one pixel",
         {{1e8, 1e8, 2e8, 2e8, 2e8, 1e8}, {0, 0, 1e6, 1e6, 1e6, 2e6}, 5},
         624,
         523,
         3,
         2},
        {"different values on one pixel",
         {{0, 1, 1e6, 1e6 + 1, 4e8}, {0, 1, 2e6, 2e6 - 1, 2.5e6}, 4},
         624,
         523,
         3,
         2},
        {"one row, another column, and one column, another row",
         {{0, 1e8, 1e8, 4e8}, {0, 0, 1e6, 2.5e6}, 3},
         624,
         523,
         4,
         3},
        {"the last step on the pixel before it",
         {{0, 4e8, 4e8}, {0, 2.5e6, 2.5e6}, 2},
         624,
         523,
         2,
         1},
        {"back and forth, nothing repeated", zigzag(9), 624, 523, 9, 8},
        {"more markers than are kept for the curve", zigzag(70000), 624, 523, 70000, 69999},
        // sx = 1, sy = 8: x = 1 + moment wraps from the int32 maximum to its minimum.
        {"corners wrapping at the int32 limits",
         {{2147483646, 2147483646.25, 2147483654, 2147483654}, {0, 0, 1, 1}, 3},
         10,
         10,
         2,
         1},
    };
    for (const skip_case& k : cases) {
        SCOPED_TRACE(k.name);
        const outcome every = draw(k.data, k.width, k.height, u'.', plot::calls::every);
        const outcome changing = draw(k.data, k.width, k.height);
        EXPECT_EQ(changing.failure, "");
        expect_calls(changing.calls, without_unchanging(every.calls));
        EXPECT_EQ(only(changing.calls, op::rectangle).size(), 1 + k.markers);
        EXPECT_EQ(only(changing.calls, op::line_to).size(), 12 + k.segments);
    }
}

// plot/pixels.h's examples: offsets wrap at the int32 limits instead of overflowing.
TEST(pixels, offsets_wrap) {
    EXPECT_EQ(plot::wrap_add(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(plot::wrap_sub(INT32_MIN, 2), INT32_MAX - 1);
}

// plot/pixels.h's examples of scaling, and the halves on either side of zero.
TEST(pixels, mul_div_rounds_halves_away_from_zero) {
    struct case_t {
        int a, b, c, expected;
    };
    const case_t cases[] = {
        {798, 120, 96, 998}, {873, 120, 96, 1091}, {-798, 120, 96, -998},
        {1, 1, 2, 1},        {-1, 1, 2, -1},       {1, 1, -2, -1},
        {8, 96, 72, 11},     {8, 144, 72, 16},     {INT32_MAX, 2, 2, INT32_MAX},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(testing::Message() << k.a << " * " << k.b << " / " << k.c);
        EXPECT_EQ(plot::mul_div(k.a, k.b, k.c), k.expected);
    }
}

}  // namespace
