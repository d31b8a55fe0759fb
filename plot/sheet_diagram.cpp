/*
 * Draws the sheet's interaction diagram and the section sketch through the canvas calls. The
 * diagram works in a fixed order: the ranges of the data give the axes, the axes' labels give the
 * margins, and the margins give the scales X and Y that place everything else. While marks, curve
 * and steps are drawn, their pixels are also recorded in two occupancy tables; labels are then
 * placed greedily, names of control points before load numbers, each one becoming an obstacle for
 * the next. The sketch is independent of this and only fits a scaled rectangle between its texts.
 */
#include "plot/sheet_diagram.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>

#include "plot/load_marks.h"
#include "plot/pixels.h"
#include "text/decimal_forms.h"

namespace plot {

// Approximates the circle by a 24-sided polygon in the current pen. k runs to 24 inclusive so that
// the last line closes the outline; y is subtracted because rows grow downwards, so k 6 is the top
// point (x, y - r).
void canvas::circle(std::int32_t x, std::int32_t y, std::int32_t r) {
    constexpr int sides = 24;
    for (int k = 0; k <= sides; ++k) {
        const double a = 2 * std::numbers::pi * k / sides;
        const auto px = std::int32_t(std::lround(x + r * std::cos(a)));
        const auto py = std::int32_t(std::lround(y - r * std::sin(a)));
        if (k == 0)
            move_to(px, py);
        else
            line_to(px, py);
    }
}

axis round_axis(double min, double max, int most) {
    // Unusable input gives the default axis 0..1 with step 1, so callers get hi > lo and can
    // divide by the range.
    if (!std::isfinite(min) || !std::isfinite(max) || most < 1)
        return {};
    double lo0 = std::min(min, 0.0), hi0 = std::max(max, 0.0);
    // Both ends were widened to include 0, so they are equal only when both are 0.
    if (hi0 == lo0)
        return {};
    // raw is the smallest step that could do, and power the power of ten at or below it. For
    // 0..1120.566 and 8 steps, raw is 140.07 and power 100: step 100 needs 12 steps, step 200
    // needs 6 and is taken, giving 0..1200.
    const double raw = (hi0 - lo0) / most;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // 10 and 20 are needed because rounding both ends outwards can add steps. For -1..72 with at
    // most 8, raw is 9.125 and power 1: step 5 needs 16 and step 10 needs 9, so step 20 gives
    // -20..80.
    for (const double mult : {1.0, 2.0, 5.0, 10.0, 20.0}) {
        const double step = mult * power;
        const double n_lo = std::floor(lo0 / step), n_hi = std::ceil(hi0 / step);
        if (n_hi - n_lo <= most) {
            const axis a{n_lo * step, n_hi * step, step};
            // A range near the largest doubles has no round steps to count.
            return std::isfinite(a.lo) && std::isfinite(a.hi) && a.step > 0 && a.hi > a.lo ? a
                                                                                           : axis{};
        }
    }
    return {};
}

std::u16string tick_label(double value, double step, char16_t separator) {
    // A tick computed as lo + i * step may miss 0 by a rounding error; this snaps it, which also
    // avoids a minus sign on zero.
    if (std::fabs(value) < step / 2)
        value = 0;
    // Step 0.05 has -log10 of about 1.3 and gets 2 decimals. The 1e-9 keeps a power of ten such as
    // 0.001 from gaining a decimal when its logarithm comes out slightly above 3.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return text::format_decimals(value, decimals, separator);
}

namespace {

constexpr rgb grid_gray{200, 200, 200};
constexpr rgb axis_black{0, 0, 0};
constexpr rgb curve_blue{0, 0, 255};
constexpr rgb block_gray{215, 215, 215};

// Two numbers side by side never read as one.
constexpr std::int32_t label_gap = sheet_label_gap;
constexpr double frame_room = sheet_frame_room;

// Rounds to a canvas unit, limited to +-1e9 so that the difference of two results (at most 2e9)
// still fits 32 bits. The negated comparison sends NaN to the lower limit instead of into lround.
std::int32_t to_unit(double v) {
    if (!(v > -1e9))
        return -1000000000;
    if (!(v < 1e9))
        return 1000000000;
    return std::int32_t(std::lround(v));
}

// Where load marks lie: a count of mark pixels, summed so that a rectangle's count is four
// look-ups.
class occupancy {
  public:
    // The table has one more row and column than the area; they stay 0, so sums at the edges need
    // no special case. Negative sizes count as 0.
    occupancy(std::int32_t w, std::int32_t h)
        : w_(std::max(w, 0)), h_(std::max(h, 0)), sum_(std::size_t(w_ + 1) * std::size_t(h_ + 1)) {}
    // Only records the box: any() does not see it until finish() has run.
    void mark(const box& b) { boxes_.push_back(b); }
    void finish() {
        // Boxes are first painted into cells of 0 or 1, clipped to the area, so overlapping boxes
        // count a pixel once.
        std::vector<std::uint32_t> cells(std::size_t(w_) * std::size_t(h_));
        for (const box& b : boxes_) {
            for (std::int32_t y = std::max(b.y1, 0); y < std::min(b.y2, h_); ++y)
                for (std::int32_t x = std::max(b.x1, 0); x < std::min(b.x2, w_); ++x)
                    cells[std::size_t(y) * std::size_t(w_) + std::size_t(x)] = 1;
        }
        // at(x, y) becomes the number of marked cells above and left of (x, y). Each sum needs its
        // upper and left neighbours, hence the row by row order.
        for (std::int32_t y = 0; y < h_; ++y)
            for (std::int32_t x = 0; x < w_; ++x)
                at(x + 1, y + 1) = cells[std::size_t(y) * std::size_t(w_) + std::size_t(x)] +
                                   at(x, y + 1) + at(x + 1, y) - at(x, y);
    }
    bool any(const box& b) const {
        // Parts of the box outside the area count as free; a box wholly outside or empty meets
        // nothing.
        const std::int32_t x1 = std::clamp(b.x1, 0, w_), x2 = std::clamp(b.x2, 0, w_);
        const std::int32_t y1 = std::clamp(b.y1, 0, h_), y2 = std::clamp(b.y2, 0, h_);
        if (x2 <= x1 || y2 <= y1)
            return false;
        // The count in the box is the sum of one pair of corners less that of the other, so it is
        // zero exactly when the pairs are equal.
        return at(x2, y2) + at(x1, y1) != at(x1, y2) + at(x2, y1);
    }

  private:
    std::uint32_t& at(std::int32_t x, std::int32_t y) {
        return sum_[std::size_t(y) * std::size_t(w_ + 1) + std::size_t(x)];
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return sum_[std::size_t(y) * std::size_t(w_ + 1) + std::size_t(x)];
    }
    // Declared before sum_, whose size is computed from them during construction.
    std::int32_t w_, h_;
    std::vector<std::uint32_t> sum_;
    std::vector<box> boxes_;
};

// The places of a label w x h beside a point (x, y) whose symbol reaches `r` from it: eight
// around it (right-up, left-up, right-down, left-down, right, left, above, below), then the same
// eight further out, twice.
std::array<box, 24> places_around(std::int32_t x, std::int32_t y, std::int32_t r, std::int32_t w,
                                  std::int32_t h) {
    std::array<box, 24> out;
    for (int ring = 0; ring < 3; ++ring) {
        // Each ring moves out by a label height and 2 units: with r 7 and h 16 the offsets are 9,
        // 27 and 45.
        const std::int32_t g = r + 2 + ring * (h + 2);
        const auto at = [&](std::int32_t x1, std::int32_t y1) {
            return box{x1, y1, x1 + w, y1 + h};
        };
        // The order is the order of preference, as callers take the first place that fits. The
        // four diagonal places are drawn 2 units back towards the point in height.
        const std::array<box, 8> eight = {at(x + g, y - g - h + 2), at(x - g - w, y - g - h + 2),
                                          at(x + g, y + g - 2),     at(x - g - w, y + g - 2),
                                          at(x + g, y - h / 2),     at(x - g - w, y - h / 2),
                                          at(x - w / 2, y - g - h), at(x - w / 2, y + g)};
        std::copy(eight.begin(), eight.end(), out.begin() + 8 * ring);
    }
    return out;
}

}  // namespace

// Returns where everything went while drawing it. The pen and brush are changed and not restored:
// the brush is left clear. Bad values are passed over rather than reported, and a text that finds
// no place is left out.
sheet_diagram_layout draw_sheet_diagram(canvas& c, std::int32_t width, std::int32_t height,
                                        const sheet_diagram_data& d) {
    sheet_diagram_layout L;
    c.set_pen_color(black);
    c.set_brush_color(white);
    c.rectangle(0, 0, width, height);

    // The ranges, in kN and kN*m, of everything drawn.
    double m_min = 0, m_max = 0, n_min = 0, n_max = 0;
    // A point with either value not finite is ignored as a whole. The ranges start at 0, so both
    // axes include it even without data.
    const auto take = [&](double N, double M) {
        if (!std::isfinite(N) || !std::isfinite(M))
            return;
        m_min = std::min(m_min, M / 1e6);
        m_max = std::max(m_max, M / 1e6);
        n_min = std::min(n_min, N / 1e3);
        n_max = std::max(n_max, N / 1e3);
    };
    for (std::size_t i = 0; i < std::min(d.curve_N.size(), d.curve_M.size()); ++i)
        take(d.curve_N[i], d.curve_M[i]);
    for (std::size_t i = 0; i < std::min(d.step_N.size(), d.step_M.size()); ++i)
        take(d.step_N[i], d.step_M[i]);
    for (const named_point& p : d.controls)
        take(p.N, p.M);
    for (const load_point& p : d.loads)
        take(p.N, p.M);
    L.M_axis = round_axis(m_min, m_max, 8);
    L.N_axis = round_axis(n_min, n_max, 8);
    {
        // A load at (or just below) an axis's upper end would sit on the frame: that end goes
        // one step further.
        double load_m = -std::numeric_limits<double>::infinity(), load_n = load_m;
        for (const load_point& p : d.loads) {
            if (std::isfinite(p.N) && std::isfinite(p.M)) {
                load_m = std::max(load_m, p.M / 1e6);
                load_n = std::max(load_n, p.N / 1e3);
            }
        }
        // On an axis 0..1200 with step 200 the strip is 36 wide, so a load at 1170 lies above 1164
        // and the axis runs to 1400. Only loads ask for this; the curve may touch the frame.
        const auto headroom = [](axis& a, double v) {
            const double hi = a.hi + a.step;
            if (v > 0 && v >= a.hi - frame_room * (a.hi - a.lo) && std::isfinite(hi))
                a.hi = hi;
        };
        headroom(L.M_axis, load_m);
        headroom(L.N_axis, load_n);
    }
    const axis& ax = L.M_axis;
    const axis& ay = L.N_axis;

    // The tick labels, measured; the margins from them.
    std::vector<std::u16string> m_labels, n_labels;
    // round_axis gives at most 8 steps, one more with the headroom; the clamp keeps a rounding
    // slip from adding more.
    const int m_ticks = int(std::clamp(std::lround((ax.hi - ax.lo) / ax.step), 1L, 9L));
    const int n_ticks = int(std::clamp(std::lround((ay.hi - ay.lo) / ay.step), 1L, 9L));
    for (int i = 0; i <= m_ticks; ++i)
        m_labels.push_back(tick_label(ax.lo + i * ax.step, ax.step, d.separator));
    // The widest axial label decides the left margin, so the labels must be measured before the
    // plot area is known.
    std::int32_t n_label_w = 0;
    for (int i = 0; i <= n_ticks; ++i) {
        n_labels.push_back(tick_label(ay.lo + i * ay.step, ay.step, d.separator));
        n_label_w = std::max(n_label_w, c.text_width(n_labels.back()));
    }
    const std::u16string n_title = u"Axial force N (kN)", m_title = u"Moment M (kN\u00b7m)";
    const std::int32_t th = c.text_height(m_title);
    constexpr std::int32_t gap = sheet_circle_radius + 4;  // a circle on an axis meets no label
    const std::int32_t last_m_w = c.text_width(m_labels.back());
    // The margins hold the texts placed later: the N title above, tick labels and the M title
    // below, half of the last moment label on the right. With th 16 the bottom margin is 51, and
    // the M title ends 48 below the plot area.
    const box area{n_label_w + gap + 2, th + 10, width - std::max(last_m_w / 2 + 2, gap),
                   height - (gap + th + 4 + th + 2)};
    L.plot_area = area;
    const double pw = area.x2 - area.x1, ph = area.y2 - area.y1;
    // Maps N*mm straight to a column: the axis's lower end falls on area.x1 and its upper end on
    // area.x2. Y does the same for N but counts up from area.y2, because rows grow downwards.
    const auto X = [&](double M) {
        return to_unit(area.x1 + (M / 1e6 - ax.lo) / (ax.hi - ax.lo) * pw);
    };
    const auto Y = [&](double N) {
        return to_unit(area.y2 - (N / 1e3 - ay.lo) / (ay.hi - ay.lo) * ph);
    };

    // Grid, ticks and their labels.
    c.set_brush_clear();
    c.set_pen_color(grid_gray);
    for (int i = 0; i <= m_ticks; ++i) {
        // Tick values are in kN*m while X takes N*mm, hence the factor; the axial ticks need 1e3
        // for the same reason.
        const std::int32_t x = X((ax.lo + i * ax.step) * 1e6);
        c.move_to(x, area.y2);
        c.line_to(x, area.y1);
    }
    for (int i = 0; i <= n_ticks; ++i) {
        const std::int32_t y = Y((ay.lo + i * ay.step) * 1e3);
        c.move_to(area.x1, y);
        c.line_to(area.x2, y);
    }
    c.set_pen_color(axis_black);
    // A rectangle stops one short of its second corner, so the + 1 puts the frame on area.x2 and
    // area.y2, where the last moment tick and the lowest axial tick lie.
    c.rectangle(area.x1, area.y1, area.x2 + 1, area.y2 + 1);
    const std::int32_t x0 = X(0), y0 = Y(0);
    L.axis_x = x0;
    L.axis_y = y0;
    c.move_to(x0, area.y2);
    c.line_to(x0, area.y1);
    c.move_to(area.x1, y0);
    c.line_to(area.x2, y0);
    for (int i = 0; i <= m_ticks; ++i) {
        const std::u16string& s = m_labels[std::size_t(i)];
        // Centred under its tick; the axial labels below are set to end at gap left of the frame
        // instead. The boxes kept in L are the ones later labels must avoid.
        const std::int32_t w = c.text_width(s), x = X((ax.lo + i * ax.step) * 1e6) - w / 2;
        c.text_out(x, area.y2 + gap, s);
        L.tick_labels.push_back({x, area.y2 + gap, x + w, area.y2 + gap + th});
    }
    for (int i = 0; i <= n_ticks; ++i) {
        const std::u16string& s = n_labels[std::size_t(i)];
        const std::int32_t w = c.text_width(s), y = Y((ay.lo + i * ay.step) * 1e3) - th / 2;
        c.text_out(area.x1 - gap - w, y, s);
        L.tick_labels.push_back({area.x1 - gap - w, y, area.x1 - gap, y + th});
    }
    {
        const std::int32_t w = c.text_width(n_title);
        c.text_out(2, 2, n_title);
        L.titles.push_back({2, 2, 2 + w, 2 + th});
        const std::int32_t mw = c.text_width(m_title);
        const std::int32_t mx = (area.x1 + area.x2 - mw) / 2, my = area.y2 + gap + th + 3;
        c.text_out(mx, my, m_title);
        L.titles.push_back({mx, my, mx + mw, my + th});
    }

    // The load marks first, so that the curve drawn over them always shows: one per place and
    // kind, ok ones first.
    occupancy marks(width, height), lines(width, height);
    // One byte for each pixel, set where a mark has its centre. It lets mark_nearer search the
    // surroundings of a label instead of going through the loads, however many there are.
    std::vector<std::uint8_t> anchor(std::size_t(std::max(width, 0)) *
                                     std::size_t(std::max(height, 0)));
    const auto set_anchor = [&](std::int32_t x, std::int32_t y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            anchor[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1;
    };
    std::vector<std::pair<pixel, bool>> drawn;
    drawn.reserve(std::min<std::size_t>(d.loads.size(), 1u << 16));
    L.load_marks.reserve(d.loads.size());
    for (const load_point& p : d.loads) {
        // A load that is not finite still gets an entry, because load_marks is indexed like
        // d.loads when the numbers are placed.
        if (!std::isfinite(p.N) || !std::isfinite(p.M)) {
            L.load_marks.push_back(std::nullopt);
            continue;
        }
        L.load_marks.push_back(pixel{X(p.M), Y(p.N)});
        drawn.push_back({{X(p.M), Y(p.N)}, p.ok});
    }
    // a and b are swapped in the first element, so ok marks sort before the others, then by
    // position. This brings equal marks together, which std::unique needs.
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
        return std::tie(b.second, a.first.x, a.first.y) < std::tie(a.second, b.first.x, b.first.y);
    });
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    constexpr std::int32_t r = sheet_mark_size;
    for (int kind = 1; kind >= 0; --kind) {
        bool pen_set = false;
        for (const auto& [p, ok] : drawn) {
            if (ok != bool(kind))
                continue;
            if (!pen_set)
                c.set_pen_color(ok ? ok_mark_color : not_ok_mark_color);
            pen_set = true;
            // Reserves the mark's square with a unit to spare: with r 7 it covers 8 units to each
            // side of the centre, 17 in all.
            marks.mark({p.x - r - 1, p.y - r - 1, p.x + r + 2, p.y + r + 2});
            set_anchor(p.x, p.y);
            if (ok) {
                c.move_to(p.x, p.y - r);
                c.line_to(p.x + r, p.y);
                c.line_to(p.x, p.y + r);
                c.line_to(p.x - r, p.y);
                c.line_to(p.x, p.y - r);
            } else {
                for (std::int32_t k = -1; k <= 1; ++k) {
                    c.move_to(p.x - r + k, p.y - r);
                    c.line_to(p.x + r + 1 + k, p.y + r + 1);
                    c.move_to(p.x + r + k, p.y - r);
                    c.line_to(p.x - r - 1 + k, p.y + r + 1);
                }
            }
        }
    }
    // Must come after the last mark and before the first label is tried.
    marks.finish();

    // The curve, then the listed steps on it; both kept free of labels.
    const auto segment = [&](pixel a, pixel b) {
        // One sample for each unit of the longer direction leaves no holes in the reserved line.
        // At least 1, so that a segment from a point to itself does not divide by zero.
        const std::int32_t n = std::max({std::abs(b.x - a.x), std::abs(b.y - a.y), 1});
        if (n > 4 * (width + height))  // far off the drawing: nothing of it to keep free
            return;
        for (std::int32_t k = 0; k <= n; ++k) {
            // The product is taken in double, as a long segment's difference times k can exceed 32
            // bits.
            const auto x = std::int32_t(std::lround(a.x + double(b.x - a.x) * k / n));
            const auto y = std::int32_t(std::lround(a.y + double(b.y - a.y) * k / n));
            lines.mark({x - 1, y - 1, x + 2, y + 2});
        }
    };
    c.set_pen_color(curve_blue);
    bool started = false;
    pixel last{};
    for (std::size_t i = 0; i < std::min(d.curve_N.size(), d.curve_M.size()); ++i) {
        // A sample that is not finite breaks the line: the next good one starts afresh with
        // move_to instead of being joined across the hole.
        if (!std::isfinite(d.curve_N[i]) || !std::isfinite(d.curve_M[i])) {
            started = false;
            continue;
        }
        const pixel p{X(d.curve_M[i]), Y(d.curve_N[i])};
        if (!started) {
            c.move_to(p.x, p.y);
            // Reserves the spot even if no further point follows.
            segment(p, p);
        } else if (p != last) {
            c.line_to(p.x, p.y);
            segment(last, p);
        }
        started = true;
        last = p;
    }
    c.set_pen_color(red);
    c.set_brush_color(red);
    bool any_step = false;
    for (std::size_t i = 0; i < std::min(d.step_N.size(), d.step_M.size()); ++i) {
        // No test for finite values is needed: to_unit sends NaN and infinities to +-1e9, where
        // neither the square nor its reserved box reaches the drawing.
        const pixel p{X(d.step_M[i]), Y(d.step_N[i])};
        // last still holds the curve's end at first; any_step keeps the first step from being
        // dropped for lying on it.
        if (any_step && p == last)
            continue;
        any_step = true;
        last = p;
        // The square covers p - 2 to p + 1; the box reserved for it reaches from p - 3 to p + 3.
        c.rectangle(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
        lines.mark({p.x - 3, p.y - 3, p.x + 4, p.y + 4});
    }
    // Needed before any further text, which would otherwise be written on a red cell.
    c.set_brush_clear();
    lines.finish();

    // What a label may not meet: the frame and the axes (hard); the axes' texts, circles and
    // other labels, kept label_gap apart (spaced); marks and the curve (the occupancies).
    std::vector<box> hard;
    hard.push_back({area.x1 - 1, area.y1 - 1, area.x1 + 2, area.y2 + 2});  // the frame's sides
    hard.push_back({area.x2 - 1, area.y1 - 1, area.x2 + 2, area.y2 + 2});
    hard.push_back({area.x1 - 1, area.y1 - 1, area.x2 + 2, area.y1 + 2});
    hard.push_back({area.x1 - 1, area.y2 - 1, area.x2 + 2, area.y2 + 2});
    hard.push_back({x0 - 1, area.y1, x0 + 2, area.y2});  // the axes N = 0 and M = 0
    hard.push_back({area.x1, y0 - 1, area.x2, y0 + 2});
    // Grows as circles and labels are placed, so whatever is placed earlier has precedence.
    std::vector<box> spaced = L.tick_labels;
    spaced.insert(spaced.end(), L.titles.begin(), L.titles.end());
    const box whole{0, 0, width, height};
    const auto inside = [&](const box& b) {
        return b.x1 >= whole.x1 && b.y1 >= whole.y1 && b.x2 <= whole.x2 && b.y2 <= whole.y2;
    };
    const auto grown = [](const box& b, std::int32_t g) {
        return box{b.x1 - g, b.y1 - g, b.x2 + g, b.y2 + g};
    };
    // From the point to the nearest pixel of the box, 0 inside it. x2 is exclusive: columns 10..19
    // are 6 away from x 25.
    const auto distance = [](const box& b, double x, double y) {
        const double dx = std::max({b.x1 - x, 0.0, x - (b.x2 - 1)});
        const double dy = std::max({b.y1 - y, 0.0, y - (b.y2 - 1)});
        return std::hypot(dx, dy);
    };
    // A place free of everything drawn and placed (the marks too, unless `over_marks`).
    const auto free_place = [&](const box& b, bool over_marks = false) {
        if (!inside(b) || (!over_marks && marks.any(b)) || lines.any(b))
            return false;
        if (std::any_of(hard.begin(), hard.end(), [&](const box& t) { return t.meets(b); }))
            return false;
        // Growing only the candidate gives the full gap: a label ending before column 10 is grown
        // to 14, so a text starting at 13 is refused and one at 14 accepted.
        const box g = grown(b, label_gap);
        return std::none_of(spaced.begin(), spaced.end(), [&](const box& t) { return t.meets(g); });
    };
    // Whether a mark other than the ones at `own` is as near `b` as `own_distance` (measured
    // from the marks' edges).
    const auto mark_nearer = [&](const box& b, double own_distance, std::span<const pixel> own) {
        // A mark counts only if its centre is within own_distance + r of the box, so scanning the
        // box grown by that much misses none.
        const auto reach = std::int32_t(std::ceil(own_distance)) + r + 1;
        const box w = grown(b, reach);
        for (std::int32_t y = std::max(w.y1, 0); y < std::min(w.y2, height); ++y) {
            for (std::int32_t x = std::max(w.x1, 0); x < std::min(w.x2, width); ++x) {
                if (anchor[std::size_t(y) * std::size_t(width) + std::size_t(x)] == 0 ||
                    std::find(own.begin(), own.end(), pixel{x, y}) != own.end())
                    continue;
                // Equal distance counts as nearer, so a label halfway between two marks is
                // refused.
                if (distance(b, x, y) - r <= own_distance)
                    return true;
            }
        }
        return false;
    };

    // Control points: circles that would meet become one around them all.
    struct group {
        // Centre and radius in canvas units, kept as doubles so that repeated merging does not
        // pile up rounding.
        double x = 0, y = 0, reach = sheet_circle_radius;
        std::u16string names;
        // The original points are kept because a merged circle is worked out from them, not from
        // the circles it replaces.
        std::vector<std::pair<double, double>> members;
    };
    std::vector<group> groups;
    for (const named_point& p : d.controls) {
        if (!std::isfinite(p.N) || !std::isfinite(p.M))
            continue;
        group g;
        g.x = X(p.M);
        g.y = Y(p.N);
        g.names = p.name;
        g.members.push_back({g.x, g.y});
        groups.push_back(g);
        // Merge until no two circles meet.
        for (bool merged = true; merged;) {
            // After each merge the search starts over, since the larger circle may now meet one
            // already passed. Each merge removes a group, so this ends.
            merged = false;
            for (std::size_t i = 0; i < groups.size() && !merged; ++i) {
                for (std::size_t j = i + 1; j < groups.size() && !merged; ++j) {
                    const double dist =
                        std::hypot(groups[i].x - groups[j].x, groups[i].y - groups[j].y);
                    // Two plain circles of radius 9 merge when their centres are up to 19 apart;
                    // at 20 they stay separate.
                    if (dist > groups[i].reach + groups[j].reach + 1)
                        continue;
                    group& a = groups[i];
                    a.names += u", " + groups[j].names;
                    a.members.insert(a.members.end(), groups[j].members.begin(),
                                     groups[j].members.end());
                    // a stays valid because it lies before the erased element (i < j). Names and
                    // members of j must be taken over first.
                    groups.erase(groups.begin() + std::ptrdiff_t(j));
                    double sx = 0, sy = 0;
                    for (const auto& [mx, my] : a.members) {
                        sx += mx;
                        sy += my;
                    }
                    // The centre is the mean of the points, and the reach the farthest of them
                    // plus a plain radius: two points 10 apart give radius 5 + 9 = 14.
                    a.x = sx / double(a.members.size());
                    a.y = sy / double(a.members.size());
                    a.reach = 0;
                    for (const auto& [mx, my] : a.members)
                        a.reach =
                            std::max(a.reach, std::hypot(mx - a.x, my - a.y) + sheet_circle_radius);
                    merged = true;
                }
            }
        }
    }
    struct ring {
        std::int32_t x, y, r;
    };
    // Runs parallel to groups and L.circles: one index k names the same circle in each, also in
    // circle_label_of.
    std::vector<ring> rings;
    c.set_pen_color(black);
    for (const group& g : groups) {
        // The reach is rounded up, so rounding does not shrink the circle around its points.
        const std::int32_t gx = to_unit(g.x), gy = to_unit(g.y), gr = to_unit(std::ceil(g.reach));
        c.circle(gx, gy, gr);
        // A second outline one unit smaller makes the line thicker.
        c.circle(gx, gy, gr - 1);
        const box b{gx - gr, gy - gr, gx + gr + 1, gy + gr + 1};
        L.circles.push_back(b);
        // Every circle is entered before the first name is placed, so no label can take the room
        // of a later circle.
        spaced.push_back(b);
        rings.push_back({gx, gy, gr});
    }
    // Whether a circle other than `own` is as near `b` as `own_distance` (from its edge).
    const auto circle_nearer = [&](const box& b, double own_distance, std::size_t own) {
        // Passing rings.size() as own matches no circle, so every circle is compared; the load
        // numbers use this.
        for (std::size_t k = 0; k < rings.size(); ++k) {
            if (k != own && distance(b, rings[k].x, rings[k].y) - rings[k].r <= own_distance)
                return true;
        }
        return false;
    };
    // Each name at the first free place nearer its own circle than any mark or other circle;
    // failing that, at the first free place; in a crowd of marks, at the first place free of
    // all but the marks (a name is never left out while it has room).
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const ring& o = rings[k];
        const std::u16string& s = groups[k].names;
        const std::int32_t w = c.text_width(s);
        std::optional<box> chosen, fallback, over_marks;
        // Around the circle, label_gap clear of it.
        for (const box& b : places_around(o.x, o.y, o.r + label_gap - 1, w, th)) {
            if (!free_place(b)) {
                // Remembers only the first place blocked by nothing but marks; the search goes on,
                // as a better one may follow.
                if (!over_marks && free_place(b, true))
                    over_marks = b;
                continue;
            }
            const double own = std::max(0.0, distance(b, o.x, o.y) - o.r);
            // The empty list means no mark is the name's own, so a load lying on the control point
            // also counts as a rival.
            if (!mark_nearer(b, own, {}) && !circle_nearer(b, own, k)) {
                chosen = b;
                break;
            }
            if (!fallback)
                fallback = b;
        }
        // When all three are empty the name is not drawn: the circle stays, and circle_label_of
        // simply has no entry for it.
        if (!chosen)
            chosen = fallback ? fallback : over_marks;
        if (chosen) {
            c.text_out(chosen->x1, chosen->y1, s);
            L.circle_labels.push_back(*chosen);
            L.circle_label_of.push_back(k);
            spaced.push_back(*chosen);
        }
    }
    // Each load's number at the first free place nearer its own mark than any other mark or
    // circle; none when there is no such place.
    for (std::size_t i = 0; i < d.loads.size(); ++i) {
        const load_point& p = d.loads[i];
        // Loads without a number or without a position are skipped and do not count as unlabelled.
        if (p.label.empty() || !L.load_marks[i])
            continue;
        const pixel at = *L.load_marks[i];
        const std::int32_t w = c.text_width(p.label);
        std::optional<box> chosen;
        for (const box& b : places_around(at.x, at.y, r, w, th)) {
            if (!free_place(b))
                continue;
            const double own = distance(b, at.x, at.y) - r;
            // Own marks are told apart by pixel, so loads sharing a position share the mark and do
            // not block each other's numbers.
            if (!mark_nearer(b, own, std::span<const pixel>(&at, 1)) &&
                !circle_nearer(b, own, rings.size())) {
                chosen = b;
                break;
            }
        }
        if (chosen) {
            c.text_out(chosen->x1, chosen->y1, p.label);
            L.load_labels.push_back(*chosen);
            L.load_label_of.push_back(i);
            // Later loads must keep clear of this one, so in a crowd the order of d.loads decides
            // which numbers appear.
            spaced.push_back(*chosen);
        } else {
            ++L.unlabelled;
        }
    }
    return L;
}

// Reserves room for the texts first, then fits the section into what is left at one scale for both
// directions. The shaded block is drawn before the outline and bars, so that these stay visible on
// it.
void draw_section_sketch(canvas& c, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, double B, double H, double as1, double block_depth,
                         const sketch_texts& t) {
    const std::u16string top_words = u"compression face", axis_words = u"bending axis";
    const std::int32_t th = c.text_height(top_words);
    const std::int32_t left_room = c.text_width(t.H) + 8;
    std::int32_t right_room = 0;
    for (const std::u16string* s : {&t.As, &t.as1, &t.block, &axis_words})
        right_room = std::max(right_room, c.text_width(*s));
    // The words start 10 units right of the section; 2 more remain at the edge.
    right_room += 12;
    // A line of text and 6 units are kept both above the section, for the face's name, and below
    // it, for B.
    const double room_w = width - left_room - right_room, room_h = height - 2 * (th + 6);
    // Written as !(B > 0) so that NaN is refused too; the scale below divides by both B and H.
    if (!(B > 0) || !(H > 0) || !std::isfinite(B) || !std::isfinite(H) || room_w <= 10 ||
        room_h <= 10) {
        c.text_out(x, y, u"(no sketch: B and H must be positive)");
        return;
    }
    // The tighter direction decides: B 500 and H 600 in a room of 200 x 300 give min(0.4, 0.5) =
    // 0.4, so 200 x 240 units.
    const double s = std::min(room_w / B, room_h / H);
    const std::int32_t w = std::max(to_unit(B * s), 1), h = std::max(to_unit(H * s), 1);
    const std::int32_t ox = x + left_room + to_unit((room_w - B * s) / 2), oy = y + th + 6;
    // Turns a depth from the compression face into a row. Depths outside the section are held at
    // its faces, so a block deeper than H fills it and goes no further.
    const auto depth = [&](double mm) { return oy + to_unit(std::clamp(mm, 0.0, H) * s); };

    // The stress block, shaded from the compression face.
    if (block_depth > 0 && std::isfinite(block_depth)) {
        c.set_pen_color(block_gray);
        c.set_brush_color(block_gray);
        // A very shallow block still gets one row.
        c.rectangle(ox, oy, ox + w, std::max(depth(block_depth), oy + 1));
    }
    c.set_brush_clear();
    c.set_pen_color(black);
    c.rectangle(ox, oy, ox + w + 1, oy + h + 1);
    c.text_out(ox + (w - c.text_width(top_words)) / 2, y, top_words);
    c.text_out(ox + (w - c.text_width(t.B)) / 2, oy + h + 4, t.B);
    c.text_out(ox - left_room, oy + (h - th) / 2, t.H);

    // The bars' rows, four bars drawn on each; the bending axis dashed at mid-depth.
    const std::int32_t rows[] = {depth(as1), depth(H - as1)};
    const std::int32_t bar_r = std::clamp(w / 20, 2, 5);
    for (const std::int32_t ry : rows) {
        for (int k = 0; k < 4; ++k) {
            // Multiplying before dividing by 3 spreads the rounding and keeps both outer bars
            // equally far from the sides: w 200 and bar_r 5 give offsets 7, 69, 131 and 193.
            const std::int32_t bx = ox + bar_r + 2 + (w - 2 * bar_r - 4) * k / 3;
            c.circle(bx, ry, bar_r);
            c.set_brush_color(black);
            c.rectangle(bx - bar_r / 2, ry - bar_r / 2, bx + bar_r / 2 + 1, ry + bar_r / 2 + 1);
            c.set_brush_clear();
        }
    }
    const std::int32_t mid = depth(H / 2);
    // Dashes of 5 units every 8, from 6 units left of the section to 6 right of it; the last one
    // is cut at that end.
    for (std::int32_t dx = -6; dx < w + 6; dx += 8) {
        c.move_to(ox + dx, mid);
        c.line_to(ox + std::min(dx + 5, w + 6), mid);
    }

    // The words on the right, top to bottom, each at its depth unless the one before reaches it.
    struct word {
        // The row the word belongs to, where its leader line starts; the text itself may end up
        // lower.
        std::int32_t at;
        // Points into the caller's texts or to axis_words, which outlive the list.
        const std::u16string* s;
    };
    std::vector<word> words = {{rows[0], &t.As}, {mid, &axis_words}, {rows[1], &t.As}};
    if (!t.block.empty() && block_depth > 0 && std::isfinite(block_depth))
        words.push_back({depth(block_depth), &t.block});
    words.push_back({oy + h, &t.as1});
    // The loop below only pushes words downwards, so they must come by depth. A stable sort keeps
    // the listed order for equal rows.
    std::stable_sort(words.begin(), words.end(),
                     [](const word& a, const word& b) { return a.at < b.at; });
    std::int32_t next = y;
    for (const word& wd : words) {
        // With th 16, a word at row 100 takes 92..107; the next, at row 105, would start at 97 and
        // is pushed down to 108. The slanting leader still ties it to its true row.
        const std::int32_t ty = std::max(wd.at - th / 2, next);
        c.move_to(ox + w + 2, wd.at);
        c.line_to(ox + w + 8, ty + th / 2);
        c.text_out(ox + w + 10, ty, *wd.s);
        next = ty + th;
    }
}

}  // namespace plot
