// The formulas of the calculation sheet with the values substituted (sheet_formulas, sheet.h),
// written as calc/curve.h evaluates them.
#include <cmath>
#include <initializer_list>
#include <string>

#include "arith/errors.h"
#include "arith/extended.h"
#include "sheet_detail.h"

namespace worksheet::detail {

namespace {

// `pattern` with %1 .. %9 replaced by args[0] .. args[8], every place of each.
std::u16string fill(std::u16string_view pattern, std::initializer_list<std::u16string> args) {
    // Only the pattern is scanned, so a '%' inside an inserted value is not expanded again. A
    // placeholder without a matching argument is copied as it stands.
    const std::u16string* a = args.begin();
    std::u16string s;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' &&
            pattern[i + 1] <= u'9' && std::size_t(pattern[i + 1] - u'1') < args.size()) {
            s += a[pattern[i + 1] - u'1'];
            ++i;
        } else {
            s += pattern[i];
        }
    }
    return s;
}

// The formulas of the sheet, written as curve.h evaluates them.
class formula_writer {
  public:
    // The setup is held by reference and must outlive the writer.
    formula_writer(const calc::setup& su, char16_t sep) : su_(su), sep_(sep), capacity_(su) {}

    // Grows in call order, which is the order on the sheet; formulas_of takes the lines written so
    // far even when a later formula fails.
    std::vector<formula_line> lines;

    // A number of a formula: its shortest form, a negative one in parentheses.
    std::u16string n(double v) const {
        // Parentheses keep a sum readable, as in "3 + (-5)". signbit catches negative zero, which
        // v < 0 misses.
        const std::u16string s = shortest(v, sep_);
        return v < 0 || (v == 0 && std::signbit(v)) ? u"(" + s + u")" : s;
    }
    std::u16string kN(double N) const { return kilonewton_text(N, sep_) + u" kN"; }
    std::u16string kNm(double M) const { return kilonewton_metre_text(M, sep_) + u" kN\u00b7m"; }

    // value is the plain number in unit; shown can carry the same quantity in another form, such
    // as kN beside N.
    void add(std::u16string name, std::u16string symbols, std::u16string values, double value,
             std::u16string unit, std::u16string shown = {}) {
        lines.push_back({std::move(name), std::move(symbols), std::move(values), value,
                         std::move(unit), std::move(shown)});
    }

    // The values come from the setup and are not worked out again here, so these lines agree with
    // the numbers used in the check.
    void capacities() {
        const calc::section& s = su_.s;
        add(u"h0", u"H - as1", fill(u"%1 - %2", {n(s.H), n(s.as1)}), su_.h0, u"mm");
        add(u"N0", u"alpha1 fcu B H + 2 As Fy",
            fill(u"%1 × %2 × %3 × %4 + 2 × %5 × %6",
                 {n(calc::alpha1), n(s.fcu), n(s.B), n(s.H), n(s.As), n(s.Fy)}),
            su_.c.N0, u"N", kN(su_.c.N0));
        add(u"N_b", u"alpha1 fcu B xi_b h0",
            fill(u"%1 × %2 × %3 × %4 × %5",
                 {n(calc::alpha1), n(s.fcu), n(s.B), n(calc::xi_b), n(su_.h0)}),
            su_.c.N_b, u"N", kN(su_.c.N_b));
    }

    // M_u at N as `name`, by its branch; with `depth`, the block's depth x first. Returns the
    // depth of the block (mm), or nullopt when the moment's formula fails.
    std::optional<double> moment(const std::u16string& name, const std::u16string& at, double N,
                                 const std::optional<double>& M, bool depth) {
        // M is the moment already calculated; this only writes out how it arises. Without it no
        // line is added.
        const calc::section& s = su_.s;
        if (!M)
            return std::nullopt;
        const std::u16string bars =
            fill(u"%1 × %2 × (%3 - %4)", {n(s.Fy), n(s.As), n(su_.h0), n(s.as1)});
        // N equal to N_b belongs to the lower branch.
        if (N <= su_.c.N_b)
            return moment_up_to_balanced(name, at, N, *M, depth, bars);
        return moment_above_balanced(name, at, N, *M, depth, bars);
    }

    // The branch up to N_b (large eccentricity), `bars` the bars' couple with its values.
    double moment_up_to_balanced(const std::u16string& name, const std::u16string& at, double N,
                                 double M, bool depth, const std::u16string& bars) {
        const calc::section& s = su_.s;
        // The block alone balances N: N = alpha1 fcu B x. If alpha1 fcu B is 5000 N/mm, N = 500000
        // N gives x = 100 mm.
        const double x = N / (calc::alpha1 * s.fcu * s.B);
        if (depth)
            add(u"x at " + at, u"N / (alpha1 fcu B), N up to N_b",
                fill(u"%1 / (%2 × %3 × %4)", {n(N), n(calc::alpha1), n(s.fcu), n(s.B)}), x, u"mm");
        // The first two terms are N (H / 2 - x / 2) with x replaced by N / (alpha1 fcu B). For the
        // same numbers and H = 500 mm: -25000000 + 125000000 = 100000000 N·mm, before the bars'
        // couple is added.
        add(name,
            fill(u"-N² / (2 alpha1 fcu B) + N H / 2 + Fy As (h0 - as1) at N = %1 N (N up to "
                 u"N_b)",
                 {n(N)}),
            fill(u"-%1² / (2 × %2 × %3 × %4) + %1 × %5 / 2 + %6",
                 {n(N), n(calc::alpha1), n(s.fcu), n(s.B), n(s.H), bars}),
            M, u"N\u00b7mm", kNm(M));
        if (depth) {
            // The terms are worked out in plain double for display while the total stays M, so
            // their sum may differ from it in the last digits.
            const double t1 = -(N * N) / (2 * calc::alpha1 * s.fcu * s.B), t2 = N * s.H / 2,
                         t3 = s.Fy * s.As * (su_.h0 - s.as1);
            add(name + u", term by term",
                u"the block's couple -N² / (2 alpha1 fcu B) + N's couple N H / 2 + the bars' "
                u"couple Fy As (h0 - as1)",
                fill(u"%1 + %2 + %3", {n(t1), n(t2), n(t3)}), M, u"N\u00b7mm", kNm(M));
        }
        return x;
    }

    // The branch above N_b (small eccentricity), through xi's slope and offset.
    std::optional<double> moment_above_balanced(const std::u16string& name,
                                                const std::u16string& at, double N, double M,
                                                bool depth, const std::u16string& bars) {
        const calc::section& s = su_.s;
        double slope = 0, offset = 0;
        // Fetched before any line is added, so a failure here leaves no half-written group.
        try {
            slope = capacity_.xi_slope();
            offset = capacity_.xi_offset();
        } catch (const arith::Exception&) {
            return std::nullopt;
        }
        // D, the slope and the offset do not depend on N, so they are written once, at the first
        // moment above N_b, and reused by later ones.
        if (!xi_written_) {
            const double D =
                calc::alpha1 * s.fcu * s.B * su_.h0 * (calc::beta1 - calc::xi_b) + s.Fy * s.As;
            add(u"D", u"alpha1 fcu B h0 (beta1 - xi_b) + Fy As",
                fill(u"%1 × %2 × %3 × %4 × (%5 - %6) + %7 × %8",
                     {n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(calc::beta1), n(calc::xi_b),
                      n(s.Fy), n(s.As)}),
                D, u"N");
            add(u"xi's slope", u"(beta1 - xi_b) / D",
                fill(u"(%1 - %2) / %3", {n(calc::beta1), n(calc::xi_b), n(D)}), slope, u"1/N");
            add(u"xi's offset", u"xi_b Fy As / D",
                fill(u"%1 × %2 × %3 / %4", {n(calc::xi_b), n(s.Fy), n(s.As), n(D)}), offset, {});
            xi_written_ = true;
        }
        // The line meets the lower branch: at N = N_b, slope N_b + offset is xi_b D / D = xi_b, so
        // x is xi_b h0 on both sides.
        const double xi = slope * N + offset;
        add(u"xi at " + at, u"slope N + offset, N above N_b",
            fill(u"%1 × %2 + %3", {n(slope), n(N), n(offset)}), xi, {});
        if (depth)
            add(u"x at " + at, u"xi h0", fill(u"%1 × %2", {n(xi), n(su_.h0)}), xi * su_.h0, u"mm");
        add(name,
            fill(u"alpha1 fcu B h0² (xi - xi² / 2) - (H / 2 - as1) N + Fy As (h0 - as1) at N = %1 "
                 u"N (N above N_b)",
                 {n(N)}),
            fill(u"%1 × %2 × %3 × %4² × (%5 - %5² / 2) - (%6 / 2 - %7) × %8 + %9",
                 {n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(xi), n(s.H), n(s.as1), n(N),
                  bars}),
            M, u"N\u00b7mm", kNm(M));
        if (depth) {
            // Here the block's couple is taken about the bars at depth h0, as alpha1 fcu B x (h0 -
            // x / 2) with x = xi h0; the second term brings N from mid-depth to those bars.
            const double t1 = calc::alpha1 * s.fcu * s.B * su_.h0 * su_.h0 * (xi - xi * xi / 2),
                         t2 = -(s.H / 2 - s.as1) * N, t3 = s.Fy * s.As * (su_.h0 - s.as1);
            add(name + u", term by term",
                u"the block's couple alpha1 fcu B h0² (xi - xi² / 2) + N's couple -(H / 2 - as1) "
                u"N + the bars' couple Fy As (h0 - as1)",
                fill(u"%1 + %2 + %3", {n(t1), n(t2), n(t3)}), M, u"N\u00b7mm", kNm(M));
        }
        return xi * su_.h0;
    }

    // Finds which case explains the N_max already found and writes its formula; N_max and M_max
    // themselves are not recalculated.
    void largest(const calc::control_points& cp) {
        if (!cp.N_max || !cp.M_max)
            return;
        const calc::section& s = su_.s;
        const double N = *cp.N_max;
        const std::u16string name = u"N at M_max";
        const std::u16string why =
            u" (the largest of the moments at 0, N_b, N0 and where dM_u/dN = 0)";
        // NaN equals nothing, so if the calculation below fails the first case is simply not
        // taken.
        double stationary = std::nan("");
        try {
            // The lower branch's slope, H / 2 - N / (alpha1 fcu B), is zero here: with 5000 N/mm
            // and H = 500 mm, at 1250000 N. The test below is an exact comparison, so a changed
            // order or precision of these operations could make it miss.
            stationary = arith::store((((arith::xf(calc::alpha1) * s.fcu) * s.B) * s.H) / 2);
        } catch (const arith::Exception&) {
        }
        if (N == stationary && N <= su_.c.N_b) {
            add(name, u"alpha1 fcu B H / 2, where dM_u/dN = 0 up to N_b",
                fill(u"%1 × %2 × %3 × %4 / 2", {n(calc::alpha1), n(s.fcu), n(s.B), n(s.H)}), N,
                u"N", kN(N));
        } else if (N == 0 || N == su_.c.N0 || N == su_.c.N_b) {
            add(name,
                std::u16string(N == 0          ? u"0"
                               : N == su_.c.N0 ? u"N0"
                                               : u"N_b") +
                    why,
                n(N), N, u"N", kN(N));
        } else {
            // What remains is a maximum inside the upper branch. If the slope cannot be formed,
            // the M_max line is left out too.
            double slope = 0, offset = 0;
            try {
                slope = capacity_.xi_slope();
                offset = capacity_.xi_offset();
            } catch (const arith::Exception&) {
                return;
            }
            const double block = calc::alpha1 * s.fcu * s.B * su_.h0 * su_.h0;
            // Setting the upper branch's derivative to zero gives block (1 - xi) slope = H / 2 -
            // as1, solved here for xi.
            const double xi = 1 - (s.H / 2 - s.as1) / (block * slope);
            add(u"xi at M_max",
                u"1 - (H / 2 - as1) / (alpha1 fcu B h0² slope), where dM_u/dN = 0 above N_b",
                fill(u"1 - (%1 / 2 - %2) / (%3 × %4 × %5 × %6² × %7)",
                     {n(s.H), n(s.as1), n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(slope)}),
                xi, {});
            // Inverts xi = slope N + offset to get back to the force.
            add(name, u"(xi - offset) / slope",
                fill(u"(%1 - %2) / %3", {n(xi), n(offset), n(slope)}), N, u"N", kN(N));
        }
        (void)moment(u"M_max", u"M_max", N, cp.M_max, false);
    }

  private:
    const calc::setup& su_;
    char16_t sep_;
    calc::moment_capacity capacity_;
    bool xi_written_ = false;
};

}  // namespace

// g must be a valid index into results. Empty when there is no governing load, or when it exceeds
// N0 and no checked load lies within N0.
std::optional<block_load> block_load_of(const std::vector<calc::load_result>& results,
                                        const std::optional<std::size_t>& g) {
    if (!g)
        return std::nullopt;
    if (results[*g].v != calc::verdict::exceeds_N0)
        return block_load{*g, false};
    // The loads within N0 are summarized on their own, and index leads back to their original
    // places. If load 0 exceeds N0, load 1 is unchecked and load 2 is within, position 0 of within
    // maps to load 2.
    std::vector<calc::load_result> within;
    std::vector<std::size_t> index;
    within.reserve(results.size());
    index.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].checked() && results[i].v != calc::verdict::exceeds_N0) {
            within.push_back(results[i]);
            index.push_back(i);
        }
    }
    const std::optional<std::size_t> w = calc::summarize_loads(within).governing;
    if (!w)
        return std::nullopt;
    return block_load{index[*w], true};
}

std::pair<std::vector<formula_line>, std::optional<double>> formulas_of(
    const sheet_source& d, const calc::setup& su, const std::optional<block_load>& block) {
    // Held in an optional so that construction can fail inside its own try while the writer stays
    // usable after it.
    std::optional<formula_writer> writer;
    try {
        writer.emplace(su, d.separator);
    } catch (const arith::Exception&) {
        return {};
    }
    formula_writer& w = *writer;
    std::optional<double> depth;
    // The order of these calls is the order of the sheet. An exception skips the rest but keeps
    // the lines already written, and depth stays empty unless the load's moment was reached.
    try {
        w.capacities();
        const calc::control_points cp = calc::find_control_points(su);
        (void)w.moment(u"M0", u"N = 0", 0.0, cp.M0, false);
        (void)w.moment(u"M_b", u"N_b", cp.N_b, cp.M_b, false);
        (void)w.moment(u"M at N0", u"N0", cp.N0, cp.M_N0, false);
        w.largest(cp);
        if (block) {
            const calc::load_result& r = d.loads[block->index].result;
            if (r.N && r.M_u) {
                // Loads are numbered from 1 on the sheet but indexed from 0 here.
                const std::u16string at = u"load " + number(block->index + 1);
                depth = w.moment(u"M_u at " + at, at, *r.N, r.M_u, true);
            }
        }
    } catch (const arith::Exception&) {
        // a formula that fails ends the list; the results say "-"
    }
    return {std::move(w.lines), depth};
}

}  // namespace worksheet::detail
