/*
 * Checks the exact sequence of canvas calls that load marks produce: a fresh recording canvas goes
 * to the drawing function, and the recorded calls are compared with a list built by small shape
 * helpers. Since the sequence is compared call by call, a wrong pixel, an extra pen change and a
 * changed drawing order all fail. One store of three points on a 624 by 523 surface serves most
 * cases, so the same pixel centres recur. The later tests cover loads off the surface, first
 * through the calls, then through the placement and the list of indices.
 */
#include "plot/load_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plot/diagram.h"
#include "recording_canvas.h"

namespace {

using namespace plot::testing;
using plot::load_mark;
using plot::not_ok_mark_color;
using plot::ok_mark_color;

// The curve's input. Moments come first here, but a load_mark is written force first: {1e6, 4e8,
// true} is 1e6 N with 4e8 N*mm, the second point of the worked example.
struct store {
    std::vector<double> moments;  // N*mm
    std::vector<double> forces;   // N
    // Index of the last point, not the count: three points give n = 2.
    std::int32_t n = 0;
};

// The example of diagram.h: points centred on (457, 471), (588, 303), (89, 52).
const store worked_example{{300e6, 400e6, 20e6}, {0, 1e6, 2.5e6}, 2};

std::vector<call> draw(const store& s, const std::vector<load_mark>& marks, std::int32_t w = 624,
                       std::int32_t h = 523, std::int32_t r = 4) {
    recording_canvas c;
    plot::draw_load_marks(c, w, h, s.moments, s.forces, s.n, marks, r);
    // The explicit move matters: a member of a local object is not moved implicitly on return, so
    // the vector would be copied.
    return std::move(c.calls);
}

// A closed path that starts and ends at the top corner. For (588, 303) with r = 4 it runs (588,
// 299), (592, 303), (588, 307), (584, 303), (588, 299).
std::vector<call> diamond(std::int32_t x, std::int32_t y, std::int32_t r = 4) {
    return {move(x, y - r), line(x + r, y), line(x, y + r), line(x - r, y), line(x, y - r)};
}

// Both diagonals, drawn three times with x shifted by -1, 0 and 1, which makes 12 calls. Each
// stroke starts r before the centre but ends r + 1 beyond it, so the two ends are not symmetric.
std::vector<call> cross(std::int32_t x, std::int32_t y, std::int32_t r = 4) {
    std::vector<call> out;
    for (std::int32_t d = -1; d <= 1; ++d) {
        out.push_back(move(x - r + d, y - r));
        out.push_back(line(x + r + 1 + d, y + r + 1));
        out.push_back(move(x + r + d, y - r));
        out.push_back(line(x - r - 1 + d, y + r + 1));
    }
    return out;
}

// Takes lists rather than single calls, so a lone pen call is passed as a one-element list,
// {pen(...)}.
std::vector<call> joined(std::initializer_list<std::vector<call>> parts) {
    std::vector<call> out;
    for (const std::vector<call>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void expect_calls(const std::vector<call>& actual, const std::vector<call>& expected) {
    // Stops at the shorter list so that neither is read past its end; the size check below then
    // reports missing or extra calls.
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(actual[i], expected[i]);
    }
    EXPECT_EQ(actual.size(), expected.size());
}

// The lines of load_marks.h, call by call.
TEST(draw_load_marks, worked_example_draws_the_header_lines) {
    const std::vector<call> calls = draw(worked_example, {{1e6, 4e8, true}, {2.5e6, 2e7, false}});
    expect_calls(
        calls,
        joined({{pen(ok_mark_color)}, diamond(588, 303), {pen(not_ok_mark_color)}, cross(89, 52)}));
    // Ends the test before indices 6 to 8 could be read out of range. Index 6 follows the first
    // pen and the five calls of the diamond.
    ASSERT_GE(calls.size(), 9u);
    EXPECT_EQ(calls[6], pen(not_ok_mark_color));
    // Plain numbers, so this check does not depend on cross(): with d = -1, x is 89 - 4 - 1 = 84
    // and y is 52 - 4 = 48.
    EXPECT_EQ(calls[7], move(84, 48));
    EXPECT_EQ(calls[8], line(93, 57));
}

// Loads sit where the curve's markers of the same values are centred.
TEST(draw_load_marks, loads_sit_on_the_points_of_the_same_values) {
    const store& s = worked_example;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        recording_canvas diagram;
        plot::draw_diagram(diagram, 624, 523, s.moments, s.forces, s.n, u'.');
        std::vector<call> markers;
        for (const call& k : diagram.calls) {
            if (k.kind == op::rectangle)
                markers.push_back(k);
        }
        // Must be an ASSERT, because markers[i + 1] is read next.
        ASSERT_EQ(markers.size(), 4u);  // the background, then the three points
        const call& m = markers[i + 1];
        // A marker's recorded corner lies 2 pixels left of and above its centre: (586, 301) for
        // the point at (588, 303).
        expect_calls(draw(s, {{s.forces[i], s.moments[i], true}}),
                     joined({{pen(ok_mark_color)}, diamond(m.a + 2, m.b + 2)}));
    }
}

// Which marks are drawn, in which order, and when the pens are set.
TEST(draw_load_marks, ok_marks_first_each_pen_once_and_nothing_without_marks) {
    struct order_case {
        const char* name;
        std::vector<load_mark> marks;
        std::vector<call> expected;
    };
    // Within a group the order of the input is kept: in the fourth case the ok loads come out as
    // 588, then 457, just as they were given.
    const order_case cases[] = {
        {"no marks: no call at all", {}, {}},
        {"ok only: no pen for not-ok marks",
         {{0, 3e8, true}, {1e6, 4e8, true}},
         joined({{pen(ok_mark_color)}, diamond(457, 471), diamond(588, 303)})},
        {"not ok only", {{0, 3e8, false}}, joined({{pen(not_ok_mark_color)}, cross(457, 471)})},
        {"ok drawn before not ok whatever the order of the loads",
         {{0, 3e8, false}, {1e6, 4e8, true}, {2.5e6, 2e7, false}, {0, 3e8, true}},
         joined({{pen(ok_mark_color)},
                 diamond(588, 303),
                 diamond(457, 471),
                 {pen(not_ok_mark_color)},
                 cross(457, 471),
                 cross(89, 52)})},
        // 1e300 N*mm lies beyond the 64-bit range of x, -1e300 N beyond that of y.
        {"marks that cannot be placed are left out",
         {{1e6, 1e300, true}, {-1e300, 3e8, false}, {1e6, 4e8, true}},
         joined({{pen(ok_mark_color)}, diamond(588, 303)})},
        {"a group whose marks are all left out sets no pen",
         {{1e6, 1e300, false}, {1e6, 4e8, true}},
         joined({{pen(ok_mark_color)}, diamond(588, 303)})},
    };
    for (const order_case& k : cases) {
        SCOPED_TRACE(k.name);
        expect_calls(draw(worked_example, k.marks), k.expected);
    }
}

// The store form draws nothing where draw_diagram shows no curve; the half-size is the caller's.
TEST(draw_load_marks, store_without_a_curve_gets_no_marks) {
    const std::vector<load_mark> one{{1e6, 4e8, true}};
    struct store_case {
        const char* name;
        store data;
    };
    // In the second case n = 2 asks for three entries but there are two. In the last two cases one
    // axis has a range of zero, so it gives no scale.
    const store_case cases[] = {
        {"no entries", {{}, {}, 0}},
        {"fewer entries than n + 1", {{3e8, 4e8}, {0, 1e6}, 2}},
        {"n < 0", {{3e8, 4e8}, {0, 1e6}, -1}},
        {"all moments equal", {{3e8, 3e8}, {0, 1e6}, 1}},
        {"all forces equal", {{3e8, 4e8}, {1e6, 1e6}, 1}},
    };
    for (const store_case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(draw(k.data, one).empty());
    }
    expect_calls(draw(worked_example, one, 624, 523, 8),
                 joined({{pen(ok_mark_color)}, diamond(588, 303, 8)}));
}

// Coordinates and the offsets of the half-size wrap around the int32 range as the diagram's do.
TEST(draw_load_marks, offsets_wrap_at_the_int32_limits) {
    // sx = 1, sy = 8: a moment of 2147483646 is at x = 2147483647, a force of 0 at y = 9.
    const store s{{2147483646, 2147483654}, {0, 1}, 1};
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // The right corner is max + 4. As max + 1 wraps to min, it lands on min + 3, while the left
    // corner max - 4 stays in range.
    expect_calls(draw(s, {{0, 2147483646, true}}, 10, 10),
                 {pen(ok_mark_color), move(max, 5), line(min + 3, 9), line(max, 13),
                  line(max - 4, 9), line(max, 5)});
}

std::vector<call> draw_on(const store& s, const std::vector<load_mark>& marks, std::int32_t w = 624,
                          std::int32_t h = 523, std::int32_t r = 4) {
    recording_canvas c;
    plot::draw_load_marks_on(c, w, h, s.moments, s.forces, s.n, marks, r);
    return std::move(c.calls);
}

// The arrow of load_marks.h from the mark at `at` in the direction (dx, dy), r = 4.
std::vector<call> arrow(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
    // The tip lies 14 pixels from the mark's centre, and the shaft starts at 6, which leaves 2
    // pixels clear of a mark with r = 4.
    const std::int32_t tx = x + 14 * dx, ty = y + 14 * dy;
    // The shaft's line ends one step past the tip: from (609, 303) to the right the tip is x = 623
    // and the line goes to 624. The barbs run back 4 pixels and 4 to either side, here to (619,
    // 307) and (619, 299). For the diagonal (1, -1) they become 8-pixel lines parallel to the
    // axes.
    return {move(x + 6 * dx, y + 6 * dy),
            line(tx + dx, ty + dy),
            move(tx, ty),
            line(tx - 4 * dx - 4 * dy, ty - 4 * dy + 4 * dx),
            move(tx, ty),
            line(tx - 4 * dx + 4 * dy, ty - 4 * dy - 4 * dx)};
}

// On the surface of the diagram's own size a load inside is drawn as draw_load_marks draws it;
// one off the surface sits at the edge, 14 pixels in, with its arrow out to the edge pixel.
TEST(draw_load_marks_on, loads_off_the_surface_sit_at_its_edge_with_an_arrow) {
    struct edge_case {
        const char* name;
        std::vector<load_mark> marks;
        std::vector<call> expected;
    };
    // Edge positions keep 14 pixels to the last pixel: 14 and 623 - 14 = 609 across, 14 and 522 -
    // 14 = 508 down. In the last case 4e8 + 1 falls on the pixel of 4e8, and 1e10 is held at the
    // same edge spot as 2e10, so both are dropped; the not-ok mark at (588, 303) stays because
    // duplicates count only within a group.
    const edge_case cases[] = {
        {"inside: the calls of draw_load_marks",
         {{0, 3e8, false}, {1e6, 4e8, true}, {2.5e6, 2e7, false}},
         draw(worked_example, {{0, 3e8, false}, {1e6, 4e8, true}, {2.5e6, 2e7, false}})},
        {"the header's example: beyond the right edge",
         {{1e6, 1e10, true}},
         joined({{pen(ok_mark_color)}, diamond(609, 303), arrow(609, 303, 1, 0)})},
        {"left of the surface, not ok",
         {{1e6, -1e10, false}},
         joined({{pen(not_ok_mark_color)}, cross(14, 303), arrow(14, 303, -1, 0)})},
        {"above the top edge (a large force)",
         {{1e9, 4e8, true}},
         joined({{pen(ok_mark_color)}, diamond(588, 14), arrow(588, 14, 0, -1)})},
        {"below the bottom edge (tension)",
         {{-1e9, 4e8, false}},
         joined({{pen(not_ok_mark_color)}, cross(588, 508), arrow(588, 508, 0, 1)})},
        {"off a corner: an arrow on the diagonal",
         {{1e9, 1e10, true}},
         joined({{pen(ok_mark_color)}, diamond(609, 14), arrow(609, 14, 1, -1)})},
        {"an inside load and one outside keep the order ok first",
         {{1e6, 1e10, false}, {1e6, 4e8, true}},
         joined({{pen(ok_mark_color)},
                 diamond(588, 303),
                 {pen(not_ok_mark_color)},
                 cross(609, 303),
                 arrow(609, 303, 1, 0)})},
        {"beyond the 64-bit range: left out as before", {{1e6, 1e300, true}}, {}},
        {"a mark on the spot of one drawn before in its group: drawn once",
         {{1e6, 4e8, true},
          {1e6, 4e8, false},
          {1e6, 4e8 + 1, true},
          {1e6, 2e10, true},
          {1e6, 1e10, true}},
         joined({{pen(ok_mark_color)},
                 diamond(588, 303),
                 diamond(609, 303),
                 arrow(609, 303, 1, 0),
                 {pen(not_ok_mark_color)},
                 cross(588, 303)})},
    };
    for (const edge_case& k : cases) {
        SCOPED_TRACE(k.name);
        expect_calls(draw_on(worked_example, k.marks), k.expected);
    }
    // Without a curve there is no scale, so a load that would otherwise go to the edge gets no
    // mark either.
    EXPECT_TRUE(draw_on({{}, {}, 0}, {{1e6, 1e10, true}}).empty());
}

// The edge pixel is the arrow's tip: the arrow is inside the surface and reaches its edge.
TEST(draw_load_marks_on, the_arrow_tip_is_the_edge_pixel) {
    // The 3 is the store's n + 1, whereas the drawing functions are given n itself.
    const plot::marker_placement place(624, 523, worked_example.moments, worked_example.forces, 3);
    const auto spot = plot::spot_on_surface(place, 624, 523, {1e6, 1e10, true});
    ASSERT_TRUE(spot.has_value());
    EXPECT_EQ(spot->at, (plot::pixel{609, 303}));
    EXPECT_EQ(spot->dx, 1);
    EXPECT_EQ(spot->dy, 0);
    EXPECT_EQ(spot->at.x + 14, 623);
    const auto inside = plot::spot_on_surface(place, 624, 523, {1e6, 4e8, true});
    ASSERT_TRUE(inside.has_value());
    EXPECT_FALSE(inside->outside());
    EXPECT_EQ(inside->at, (plot::pixel{588, 303}));
}

TEST(load_marks_outside, names_the_loads_drawn_at_the_edge) {
    const std::vector<load_mark> marks{
        {1e6, 4e8, true}, {1e6, 1e10, false}, {1e6, 1e300, true}, {-1e9, 4e8, false}};
    // The result holds positions in marks. Load 1 is off the right edge and load 3 below the
    // bottom; load 0 is inside, and load 2 cannot be placed at all, so it is not listed.
    EXPECT_EQ(
        plot::load_marks_outside(624, 523, worked_example.moments, worked_example.forces, 2, marks),
        (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(
        plot::load_marks_outside(624, 523, worked_example.moments, worked_example.forces, 2, {})
            .empty());
}

}  // namespace
