// The sheet's diagram: round axes from 0, tick labels, and labels that never meet each other,
// a circle or a tick label, with every load on the axes.
#include "plot/sheet_diagram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "plot/load_marks.h"
#include "recording_canvas.h"

namespace {

using plot::axis;
using plot::box;
using plot::testing::op;
using plot::testing::recording_canvas;

// Each row gives a data range and the axis expected for at most 8 steps. The end rows cover ranges
// with no extent and one too wide for a double to hold its length.
TEST(round_axis, holds_the_range_and_zero_in_round_steps) {
    struct row {
        double min, max;
        axis expected;
    };
    // The step is the smallest round one that fits in the limit. For -30.2 to 1000, steps of 100
    // would run from -100 to 1000 and need 11, so 200 is taken: -200 to 1000 in 6 steps.
    const row rows[] = {
        {0, 1120.566, {0, 1200, 200}},         // the default section's moments
        {0, 7304.4, {0, 8000, 1000}},          // its forces
        {-3000, 20000, {-5000, 20000, 5000}},  // loads beyond N0 and in tension
        {-30.2, 1000, {-200, 1000, 200}},      // a negative M0
        {100, 300, {0, 300, 50}},              // 0 always on the axis
        {0, 0.35, {0, 0.35, 0.05}},
        {5, 5, {0, 5, 1}},
        {0, 0, {0, 1, 1}},
        {-1.7e308, 1.7e308, {0, 1, 1}},  // no round steps to count: the unit axis
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.max);
        const axis a = plot::round_axis(r.min, r.max, 8);
        // The tolerances scale with the step, so an axis in steps of 0.05 is held as tightly as
        // one in steps of 5000.
        EXPECT_NEAR(a.lo, r.expected.lo, 1e-9 * r.expected.step);
        EXPECT_NEAR(a.hi, r.expected.hi, 1e-9 * r.expected.step);
        EXPECT_NEAR(a.step, r.expected.step, 1e-12 * r.expected.step);
        // Skips the rows that expect the unit axis 0 to 1, because it does not cover a range such
        // as -1.7e308 to 1.7e308. The row for 5 also has step 1 but ends at 5, so it is still
        // checked.
        if (r.expected.step != 1 || r.expected.hi != 1) {
            EXPECT_LE(a.lo, std::min(r.min, 0.0));
            EXPECT_GE(a.hi, r.max);
        }
        // The limit is the 8 passed above. The range to 7304.4 uses it in full, 8000 / 1000 = 8,
        // so the small allowance keeps rounding in the division from failing it.
        EXPECT_LE((a.hi - a.lo) / a.step, 8 + 1e-9);
    }
}

// The decimals come from the step, not the value: 0.35000000000000003 at step 0.05 gets two and
// reads 0.35. A tick that misses 0 by rounding, such as -1e-17, must read 0.00 without a minus
// sign.
TEST(tick_label, writes_the_steps_decimals_and_no_negative_zero) {
    struct row {
        double value, step;
        char16_t sep;
        std::u16string expected;
    };
    const row rows[] = {{1200, 200, u'.', u"1200"},
                        {-5000, 5000, u'.', u"-5000"},
                        {0.5, 0.5, u',', u"0,5"},
                        {0.35000000000000003, 0.05, u'.', u"0.35"},
                        {-1e-17, 0.05, u'.', u"0.00"}};
    for (const row& r : rows)
        EXPECT_EQ(plot::tick_label(r.value, r.step, r.sep), r.expected);
}

// A curve like the default section's, and loads around it.
struct fixture {
    // Held beside data, so the points live as long as it does, whether it copies them or refers to
    // them.
    std::vector<double> curve_N, curve_M, step_N, step_M;
    plot::sheet_diagram_data data;
    // Builds 201 curve points with N from 0 to 7304400, then picks steps + 1 of them as the step
    // points. steps must be at least 1, since it is a divisor below; above 200 some points would
    // repeat.
    fixture(std::vector<plot::load_point> loads, std::int32_t steps = 30) {
        for (int i = 0; i <= 200; ++i) {
            const double N = 7304400.0 * i / 200;
            curve_N.push_back(N);
            // The second term vanishes at N = 0, so the curve starts at 7.988e8, the moment of
            // control point M0.
            curve_M.push_back(7.988e8 + 0.3e-3 * N * (2.2e6 - N) / 1.0e3 * (N < 2.2e6 ? 1 : 0.3));
        }
        for (int i = 0; i <= steps; ++i) {
            // Integer division maps the step number to a curve index: with 30 steps, i = 1 gives 6
            // and i = 30 gives 200, so both ends of the curve are always among the step points.
            const std::size_t k = std::size_t(200 * i / steps);
            step_N.push_back(curve_N[k]);
            step_M.push_back(curve_M[k]);
        }
        data.curve_N = curve_N;
        data.curve_M = curve_M;
        data.step_N = step_N;
        data.step_M = step_M;
        // Forces and moments here are 1e3 and 1e6 times the axis units. M_b and M_max differ by
        // about 77 in axis units of N and 0.4 in those of M, close enough to share a circle; the
        // tests that expect three circles for these four points depend on that.
        data.controls = {{0, 7.988e8, u"M0"},
                         {2221862.5, 1.120153e9, u"M_b"},
                         {2145000, 1.120566e9, u"M_max"},
                         {7304400, 953044, u"N0"}};
        data.loads = std::move(loads);
    }
};

// Checks only for overlap; expect_readable adds the distances. Both kinds of label go into one
// list with the circle labels first, so an index in a failure message at or above
// circle_labels.size() belongs to a load label.
void expect_apart(const plot::sheet_diagram_layout& L) {
    std::vector<box> labels = L.circle_labels;
    labels.insert(labels.end(), L.load_labels.begin(), L.load_labels.end());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Starting at i + 1 compares each pair once and keeps a label from being tested against
        // itself.
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].meets(labels[j])) << i << " and " << j;
        for (const box& t : L.tick_labels)
            EXPECT_FALSE(labels[i].meets(t)) << "label " << i << " on a tick label";
        for (const box& t : L.titles)
            EXPECT_FALSE(labels[i].meets(t)) << "label " << i << " on a title";
        for (const box& c : L.circles)
            EXPECT_FALSE(labels[i].meets(c)) << "label " << i << " on a circle";
    }
    for (std::size_t i = 0; i < L.circles.size(); ++i) {
        for (std::size_t j = i + 1; j < L.circles.size(); ++j)
            EXPECT_FALSE(L.circles[i].meets(L.circles[j])) << "circles " << i << ", " << j;
        for (const box& t : L.tick_labels)
            EXPECT_FALSE(L.circles[i].meets(t)) << "circle " << i << " on a tick label";
    }
}

// The curve's polyline as drawn (the blue pen's moves and lines), sampled every quarter unit.
std::vector<std::pair<double, double>> curve_points(const recording_canvas& c) {
    std::vector<std::pair<double, double>> out;
    // Follows the pen through the calls, since a line does not carry its own colour. Calls made
    // under another pen are skipped and do not update x and y, so the curve has to begin with a
    // move after its pen is set.
    bool blue = false;
    double x = 0, y = 0;
    for (const auto& k : c.calls) {
        if (k.kind == op::pen)
            blue = k.color == plot::rgb{0, 0, 255};
        if (!blue)
            continue;
        if (k.kind == op::move_to) {
            x = k.a;
            y = k.b;
            out.push_back({x, y});
        } else if (k.kind == op::line_to) {
            // Four samples for each unit of the longer side, and at least four: from (0, 0) to
            // (10, 3) n is 40, giving steps of 0.25 across and 0.075 down. The loop starts at 1
            // because the segment's start is already in the list.
            const double n = std::max({std::fabs(k.a - x), std::fabs(k.b - y), 1.0}) * 4;
            for (int i = 1; i <= int(n); ++i)
                out.push_back({x + (k.a - x) * i / n, y + (k.b - y) * i / n});
            x = k.a;
            y = k.b;
        }
    }
    return out;
}

// Boxes are half-open, so the last pixel covered is x2 - 1: for a box from 10 to 20, a point at 25
// is 25 - 19 = 6 away and one at 7 is 3 away. The 0.0 in each maximum makes a point inside the box
// count as at distance 0.
double distance(const box& b, double x, double y) {
    const double dx = std::max({b.x1 - x, 0.0, x - (b.x2 - 1)});
    const double dy = std::max({b.y1 - y, 0.0, y - (b.y2 - 1)});
    return std::hypot(dx, dy);
}

// Every label stands apart from the others, the circles, the axes, the frame and the curve, and
// nearer its own point than any other mark or circle (a control point's name in a crowd of marks
// may have no such place and stand apart only); no mark sits on the frame's upper ends.
void expect_readable(const plot::sheet_diagram_layout& L, const recording_canvas& c,
                     bool crowd = false) {
    // A mark reaches r pixels from its centre, so r is taken off every distance to a mark below.
    constexpr std::int32_t r = plot::sheet_mark_size, gap = plot::sheet_label_gap;
    std::vector<box> labels = L.circle_labels;
    labels.insert(labels.end(), L.load_labels.begin(), L.load_labels.end());
    // Growing one box of a pair is enough to demand the gap between them; growing both would
    // demand it twice.
    const auto grown = [](const box& b, std::int32_t g) {
        return box{b.x1 - g, b.y1 - g, b.x2 + g, b.y2 + g};
    };
    const box& a = L.plot_area;
    // The frame's four sides and the two axes as boxes one pixel thick. The frame's right and
    // bottom lines lie on x2 and y2 themselves, hence the + 1 at those ends.
    const std::vector<box> lines = {
        {a.x1, a.y1, a.x1 + 1, a.y2 + 1},     {a.x2, a.y1, a.x2 + 1, a.y2 + 1},
        {a.x1, a.y1, a.x2 + 1, a.y1 + 1},     {a.x1, a.y2, a.x2 + 1, a.y2 + 1},
        {L.axis_x, a.y1, L.axis_x + 1, a.y2}, {a.x1, L.axis_y, a.x2, L.axis_y + 1}};
    const std::vector<std::pair<double, double>> curve = curve_points(c);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(grown(labels[i], gap).meets(labels[j]))
                << "labels " << i << " and " << j << " read as one";
        for (const box& k : L.circles)
            EXPECT_FALSE(grown(labels[i], gap).meets(k)) << "label " << i << " at a circle";
        for (const box& t : L.tick_labels)
            EXPECT_FALSE(grown(labels[i], gap).meets(t)) << "label " << i << " at a tick label";
        // The label is not grown here: it may stand right beside a line, but not on it.
        for (const box& l : lines)
            EXPECT_FALSE(labels[i].meets(l)) << "label " << i << " on an axis or the frame";
        // The samples are at most a quarter unit apart, so the curve cannot pass through a label's
        // width or height between two of them unseen.
        for (const auto& [x, y] : curve)
            EXPECT_FALSE(x >= labels[i].x1 && x < labels[i].x2 && y >= labels[i].y1 &&
                         y < labels[i].y2)
                << "the curve through label " << i << " at " << x << ", " << y;
    }
    // Distance from a box to the circle's rim, negative when the box reaches inside. The circle's
    // bounding box is half-open: from 10 to 21 the radius is (21 - 10 - 1) / 2 = 5 and the centre
    // 15.
    const auto circle_edge = [&](std::size_t k, const box& b) {
        const box& o = L.circles[k];
        const double radius = (o.x2 - o.x1 - 1) / 2.0;
        return distance(b, o.x1 + radius, o.y1 + radius) - radius;
    };
    // The sizes are asserted before the indices are used. A failed ASSERT leaves only this
    // function; the test that called it carries on.
    ASSERT_EQ(L.load_label_of.size(), L.load_labels.size());
    for (std::size_t i = 0; i < L.load_labels.size(); ++i) {
        const box& b = L.load_labels[i];
        // load_label_of leads from a label to its load's mark. It is dereferenced without a check,
        // so a load that has a label must also have a mark.
        const plot::pixel own = *L.load_marks[L.load_label_of[i]];
        const double d = distance(b, own.x, own.y) - r;
        for (const auto& m : L.load_marks) {
            // Loads without a mark are passed over, and so are others drawn on the very same
            // pixel: they are exactly as far away, and the strict comparison would fail for them.
            if (m && *m != own) {
                EXPECT_LT(d, distance(b, m->x, m->y) - r)
                    << "load label " << i << " nearer the mark at " << m->x << ", " << m->y;
            }
        }
        for (std::size_t k = 0; k < L.circles.size(); ++k)
            EXPECT_LT(d, circle_edge(k, b)) << "load label " << i << " nearer circle " << k;
    }
    ASSERT_EQ(L.circle_label_of.size(), L.circle_labels.size());
    // With crowd set the loop does not run at all, so the circle names are then held only to the
    // checks for standing apart made above.
    for (std::size_t i = 0; i < L.circle_labels.size() && !crowd; ++i) {
        const box& b = L.circle_labels[i];
        // A name that overlapped its own circle would have a negative distance; raising it to 0
        // keeps that from counting as an advantage over the marks.
        const double d = std::max(0.0, circle_edge(L.circle_label_of[i], b));
        for (const auto& m : L.load_marks) {
            if (m) {
                EXPECT_LT(d, distance(b, m->x, m->y) - r)
                    << "circle label " << i << " nearer the mark at " << m->x << ", " << m->y;
            }
        }
    }
    // The whole mark has to fit inside, not just its centre. A load of exactly 8000 on an axis
    // ending at 8000 would be centred on the frame and fail, so the axis must leave room beyond
    // such a load.
    for (const auto& m : L.load_marks) {
        if (m) {
            EXPECT_GT(m->y - r, a.y1) << "a mark on the frame's top";
            EXPECT_LT(m->x + r, a.x2) << "a mark on the frame's right";
        }
    }
}

TEST(sheet_diagram, labels_never_meet_each_other_a_circle_or_a_tick_label) {
    struct row {
        const char* what;
        std::vector<plot::load_point> loads;
    };
    std::vector<plot::load_point> crowd;
    // The fixed seed gives the same sequence on every run. A different standard library may turn
    // it into other loads, as the distributions' algorithms are not prescribed, so the checks must
    // hold for any such crowd.
    std::mt19937 random(29);
    // Forces and moments are drawn well outside the curve's range too, negative forces included.
    // Each load has two digits, units first: load 123 is labelled "32", so labels repeat after a
    // hundred loads.
    for (int i = 0; i < 300; ++i)
        crowd.push_back(
            {std::uniform_real_distribution<double>(-1e6, 9e6)(random),
             std::uniform_real_distribution<double>(0, 1.3e9)(random), i % 3 == 0,
             std::u16string(u"") + char16_t(u'0' + i % 10) + char16_t(u'0' + i / 10 % 10)});
    const row rows[] = {
        {"no loads", {}},
        {"the five loads",
         {{2434800, 1084936031, true, u"1"},
          {2191320, 1.2e9, false, u"2"},
          {500000, 3e8, true, u"3"},
          {-100000, 1e7, false, u"4"},
          {8000000, 5e6, false, u"5"}}},
        {"loads far outside",
         {{20000000, 1e8, false, u"1"}, {1000000, 3e9, false, u"2"}, {-3000000, 5e8, false, u"3"}}},
        {"300 loads", crowd},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fixture f(r.loads);
        recording_canvas c;
        const plot::sheet_diagram_layout L = plot::draw_sheet_diagram(c, 700, 520, f.data);
        expect_apart(L);
        // Only the row of 300 loads exceeds five and is treated as a crowd.
        expect_readable(L, c, r.loads.size() > 5);
        // The control points M_b and M_max lie a few units apart: one circle names both.
        EXPECT_EQ(L.circles.size(), 3u);
        // Every load with a label is either labelled or counted in unlabelled; none may be dropped
        // silently.
        EXPECT_EQ(L.load_labels.size() + L.unlabelled,
                  std::size_t(std::count_if(r.loads.begin(), r.loads.end(),
                                            [](const auto& l) { return !l.label.empty(); })));
        // With this few loads there is room for all the numbers, so giving one up is a failure.
        if (r.loads.size() <= 5) {
            EXPECT_EQ(L.unlabelled, 0u);
        }
        // Every load lies on the axes.
        for (const plot::load_point& l : r.loads) {
            // The loads are divided down to the axis units: 1.2e9 becomes 1200 on the M axis and
            // 8000000 becomes 8000 on the N axis.
            EXPECT_LE(L.M_axis.lo, l.M / 1e6);
            EXPECT_GE(L.M_axis.hi, l.M / 1e6);
            EXPECT_LE(L.N_axis.lo, l.N / 1e3);
            EXPECT_GE(L.N_axis.hi, l.N / 1e3);
        }
        // Ticks start at 0 and sit on round values.
        EXPECT_EQ(std::fmod(L.N_axis.lo, L.N_axis.step), 0.0);
        // An exact comparison is enough: the low end is a whole multiple of the step, and the -0.0
        // that fmod gives for a low end of -5000 equals 0.0.
        EXPECT_EQ(std::fmod(L.M_axis.lo, L.M_axis.step), 0.0);
    }
}

TEST(sheet_diagram, labels_stand_by_their_own_points_in_hard_load_sets) {
    struct row {
        const char* what;
        std::vector<plot::load_point> loads;
        // Whether every label must find a place. Rows with false may leave some out, but those
        // must still be counted.
        bool all_numbered;
        bool crowd = false;  // marks all around the control points
    };
    std::vector<plot::load_point> cover;  // marks over the whole diagram, every tenth numbered
    // 61 by 61 marks. i * 61 + j is the running number of the mark, so a label goes to 0, 10, 20
    // and so on, 373 in all; the other marks have an empty label but still take up room.
    for (int i = 0; i <= 60; ++i) {
        for (int j = 0; j <= 60; ++j)
            cover.push_back({8.5e6 * i / 60, 1.3e9 * j / 60, (i + j) % 2 == 0,
                             (i * 61 + j) % 10 == 0 ? u"7" : u""});
    }
    std::vector<plot::load_point> cluster;
    // Four columns by three rows, 30 apart on the N axis and 10 on the M axis, each with a
    // three-digit label, so the labels need more room than the marks leave between them.
    for (int i = 0; i < 12; ++i)
        cluster.push_back({3.0e6 + 3.0e4 * (i % 4), 1.0e9 + 1.0e7 * (i / 4), i % 2 == 0,
                           i % 2 == 0 ? u"273" : u"127"});
    const row rows[] = {
        {"load 3 at N 8000, M 5 beside N0",
         {{2434800, 1084936031, true, u"1"},
          {2191320, 1.2e9, false, u"2"},
          {8000000, 5e6, false, u"3"},
          {500000, 3e8, true, u"4"}},
         true},
        {"clustered loads", cluster, false},
        {"loads at the axes' maxima",
         {{8000000, 1.2e9, false, u"1"}, {0, 1.2e9, false, u"2"}, {8000000, 0, false, u"3"}},
         true},
        {"loads on N = 0 by M0",
         {{0, 7.0e8, true, u"1"}, {0, 9.0e8, false, u"2"}, {0, 5e8, true, u"3"}},
         true},
        {"loads by the control points",
         {{2221862.5, 1.0e9, true, u"1"},
          {2145000, 1.2e9, false, u"2"},
          {6500000, 1e8, true, u"3"},
          {7000000, 5e7, true, u"4"}},
         true},
        {"marks over the whole diagram", cover, false, true},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        fixture f(x.loads);
        recording_canvas c;
        const plot::sheet_diagram_layout L = plot::draw_sheet_diagram(c, 700, 520, f.data);
        expect_apart(L);
        expect_readable(L, c, x.crowd);
        // Holds for the covered diagram as well: load numbers may be given up, the names of
        // control points may not.
        EXPECT_EQ(L.circle_labels.size(), L.circles.size());  // every control point named
        if (x.all_numbered) {
            EXPECT_EQ(L.unlabelled, 0u);
        }
        EXPECT_EQ(L.load_labels.size() + L.unlabelled,
                  std::size_t(std::count_if(x.loads.begin(), x.loads.end(),
                                            [](const auto& l) { return !l.label.empty(); })));
    }
}

TEST(sheet_diagram, curve_is_drawn_over_the_marks) {
    std::vector<plot::load_point> many;
    // The labels are empty, so only marks are drawn. Their forces span the curve's whole range,
    // and the moments rise from 8e8 to about 1.4e9.
    for (int i = 0; i < 2000; ++i)
        many.push_back({7304400.0 * i / 2000, 8e8 + 3e5 * i, i % 2 == 0, {}});
    fixture f(many);
    recording_canvas c;
    (void)plot::draw_sheet_diagram(c, 700, 520, f.data);
    // Indices of the last call that sets a mark colour and the last that sets the curve's blue;
    // later calls overwrite earlier ones.
    std::size_t last_mark = 0, curve = 0;
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
        const auto& k = c.calls[i];
        if (k.kind == op::pen &&
            (k.color == plot::ok_mark_color || k.color == plot::not_ok_mark_color))
            last_mark = i;
        if (k.kind == op::pen && k.color == plot::rgb{0, 0, 255})
            curve = i;
    }
    // Without this a drawing with no marks would leave last_mark at 0, and the order check below
    // would pass without having compared anything.
    ASSERT_GT(last_mark, 0u);
    EXPECT_GT(curve, last_mark);
}

TEST(sheet_diagram, merged_circles_name_every_point) {
    fixture f({});
    recording_canvas c;
    (void)plot::draw_sheet_diagram(c, 700, 520, f.data);
    std::vector<std::u16string> texts;
    for (const auto& k : c.calls) {
        if (k.kind == op::text_out)
            texts.push_back(k.text);
    }
    // Whole strings are compared, so the shared circle must write both its names in one text_out
    // call, joined by a comma and a space.
    for (const char16_t* name : {u"M0", u"M_b, M_max", u"N0", u"Axial force N (kN)"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end());
}

TEST(section_sketch, is_to_scale_and_names_every_dimension) {
    recording_canvas c;
    plot::draw_section_sketch(c, 0, 0, 300, 520, 500, 600, 35, 340.9,
                              {u"B 500", u"H 600", u"as1 35", u"As 5024 mm2", u"x 340.9"});
    // The outline: its width to its height as B to H.
    const auto outline = std::find_if(c.calls.begin(), c.calls.end(), [](const auto& k) {
        // Picks the first rectangle that is more than 20 pixels each way, not square, and starts
        // below the top edge. The last condition rules out a background, which would start at y =
        // 0.
        return k.kind == op::rectangle && k.c - k.a > 20 && k.d - k.b > 20 &&
               (k.c - k.a) != (k.d - k.b) && k.b > 0;
    });
    // The iterator is dereferenced below, so the test has to stop here when nothing matched.
    ASSERT_NE(outline, c.calls.end());
    int shaded = 0;
    for (const auto& k : c.calls)
        shaded += k.kind == op::rectangle && k.b == outline->b && k.d - k.b > 100 ? 1 : 0;
    EXPECT_GE(shaded, 1);
    std::vector<std::u16string> texts;
    for (const auto& k : c.calls) {
        if (k.kind == op::text_out)
            texts.push_back(k.text);
    }
    // The first five are the strings passed in and must appear unchanged; the last two are written
    // by the sketch itself.
    for (const char16_t* s : {u"B 500", u"H 600", u"as1 35", u"As 5024 mm2", u"x 340.9",
                              u"compression face", u"bending axis"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), s), texts.end());
}

}  // namespace
