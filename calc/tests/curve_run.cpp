/*
 * Runs one section through calc::run_calculation and gathers what it reports into a curve_run that
 * tests can compare and print. run_core turns the doubles into decimal texts that read back to the
 * same bits, and its sink writes the points straight into the result's steps. Skipped steps are
 * not reported by the run: they are inferred from gaps in the step numbers and, after the last
 * point, from the outcome. Equality goes by bits, and printing uses hexadecimal floats so that
 * such differences can be seen.
 */
#include "curve_run.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "arith/errors.h"
#include "calc/calculation.h"

namespace calc_test {

namespace {

// The exact decimal expansion of a double (at most 767 significant digits), which the reading
// takes back to the same double.
std::u16string exact_text(double v) {
    // Sign, digit, point, 766 decimals, a five-character exponent and the final zero take 775
    // characters. snprintf takes the decimal point from the C locale, and run_core reads with a
    // point, so the locale must use one too.
    char buffer[800];
    std::snprintf(buffer, sizeof buffer, "%.766e", v);
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

// Records every step that ran to its end; the ratio text is not part of the record.
class recording_sink final : public calc::calculation_sink {
  public:
    explicit recording_sink(std::vector<std::optional<calc::point>>& steps) : steps_(steps) {}
    void rebar_ratio(double, std::u16string_view) override {}
    void list_emptied() override {}
    bool point(std::int32_t i, const calc::point& p, std::u16string_view) override {
        // Fills the gap with nullopt: if step 3 is the first to arrive, entries 0 to 2 become
        // skipped. This needs rising step numbers, as a lower one would cut off entries already
        // recorded.
        steps_.resize(std::size_t(i));  // the steps skipped since the last point
        steps_.push_back(p);
        // The sink never ends the run. run_core relies on that, because a run ended by a sink has
        // a failed_step of -1, which cannot serve as the length of steps.
        return true;
    }

  private:
    std::vector<std::optional<calc::point>>& steps_;
};

std::u16string exact_integer(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Stages without a namesake here, resize among them, come out as step.
stage stage_of(calc::stage s) {
    switch (s) {
        case calc::stage::h0:
            return stage::h0;
        case calc::stage::rebar_ratio:
            return stage::rebar_ratio;
        case calc::stage::capacities:
            return stage::capacities;
        default:
            return stage::step;
    }
}

}  // namespace

curve_run run_core(const calc::section& s, std::int32_t n) {
    // In the order of the input texts, not of the section. The strings are kept in named variables
    // because the input texts are only views of them.
    const std::u16string texts[] = {exact_text(s.B),  exact_text(s.H),   exact_text(s.as1),
                                    exact_text(s.As), exact_text(s.fcu), exact_text(s.Fy)};
    const std::u16string steps_text = exact_integer(n);
    calc::growable_array forces, moments;
    std::int32_t step_count = 0;
    curve_run r;
    recording_sink sink(r.steps);
    const calc::outcome out = calc::run_calculation(
        {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], steps_text}, u'.',
        {forces, moments, step_count}, sink);
    r.h0 = out.h0;
    r.rebar_ratio = out.rebar_ratio;
    r.capacities = out.capacities;
    // Steps skipped after the last listed one, up to where the run ended.
    const std::int32_t ran = out.stopped == calc::stage::step                 ? out.failed_step
                             : out.stopped == calc::stage::finished && n >= 0 ? n + 1
                                                                              : 0;
    r.steps.resize(std::size_t(ran));
    if (out.failed) {
        const stage where = stage_of(out.stopped);
        r.failed = failure{out.failed->class_name, out.failed->message, where,
                           where == stage::step ? out.failed_step : -1};
    }
    return r;
}

// Unlike ==, this also takes a NaN as equal to itself when the bits agree.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

namespace {
bool same_value(const std::optional<double>& a, const std::optional<double>& b) {
    // Once both are known to be present or both absent, testing a alone is enough before reading
    // either.
    return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}
bool same_point(const std::optional<calc::point>& a, const std::optional<calc::point>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (same_bits(a->N, b->N) && same_bits(a->M, b->M)));
}
}  // namespace

bool operator==(const curve_run& a, const curve_run& b) {
    if (!same_value(a.h0, b.h0) || !same_value(a.rebar_ratio, b.rebar_ratio))
        return false;
    if (a.capacities.has_value() != b.capacities.has_value())
        return false;
    if (a.capacities && (!same_bits(a.capacities->N_b, b.capacities->N_b) ||
                         !same_bits(a.capacities->N0, b.capacities->N0)))
        return false;
    // The lengths must agree before the loop, which indexes both lists by the length of the first.
    if (a.steps.size() != b.steps.size())
        return false;
    for (std::size_t i = 0; i < a.steps.size(); ++i)
        if (!same_point(a.steps[i], b.steps[i]))
            return false;
    return a.failed == b.failed;
}

namespace {
// The %a form is exact, so two values one unit in the last place apart print differently. A result
// that was not formed prints as a dash.
void print(std::ostream* os, const char* name, const std::optional<double>& v) {
    char buf[64];
    if (v)
        std::snprintf(buf, sizeof buf, "%a", *v);
    else
        std::snprintf(buf, sizeof buf, "-");
    *os << name << ' ' << buf << ' ';
}
const char* stage_name(stage s) {
    switch (s) {
        case stage::h0:
            return "h0";
        case stage::rebar_ratio:
            return "rebar_ratio";
        case stage::capacities:
            return "capacities";
        case stage::step:
            return "step";
    }
    return "?";
}
}  // namespace

// gtest finds this by argument-dependent lookup when a comparison of two runs fails, so it must
// stay in the namespace of curve_run.
void PrintTo(const curve_run& r, std::ostream* os) {
    print(os, "h0", r.h0);
    print(os, "ratio", r.rebar_ratio);
    print(os, "N_b", r.capacities ? std::optional(r.capacities->N_b) : std::nullopt);
    print(os, "N0", r.capacities ? std::optional(r.capacities->N0) : std::nullopt);
    *os << r.steps.size() << " steps";
    for (std::size_t i = 0; i < r.steps.size(); ++i) {
        *os << "\n  " << i << ": ";
        if (!r.steps[i]) {
            *os << "skipped";
            continue;
        }
        print(os, "N", r.steps[i]->N);
        print(os, "M", r.steps[i]->M);
    }
    if (r.failed)
        *os << "\n  failed: " << r.failed->class_name << " at " << stage_name(r.failed->where)
            << ' ' << r.failed->step;
}

}  // namespace calc_test
