#include "curve_run.h"

#include <bit>
#include <cstdint>
#include <cstdio>

#include "arith/errors.h"

namespace calc_test {

curve_run run_core(const calc::section& s, std::int32_t n) {
    curve_run r;
    stage where = stage::h0;
    std::int32_t step = -1;
    try {
        r.h0 = calc::form_h0(s.H, s.as1);
        where = stage::rebar_ratio;
        r.rebar_ratio = calc::form_rebar_ratio(s.As, s.B, s.H);
        where = stage::capacities;
        r.capacities = calc::form_capacities(s, *r.h0);
        where = stage::step;
        const calc::setup su{s, *r.h0, *r.capacities};
        if (n >= 0) {
            calc::stepper steps(su, n);
            for (step = 0;; ++step) {
                r.steps.push_back(steps.step(step));
                if (step == n)
                    break;
            }
        }
    } catch (const arith::Exception& e) {
        r.failed = failure{e.class_name(), e.message(), where, where == stage::step ? step : -1};
    }
    return r;
}

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

namespace {
bool same_value(const std::optional<double>& a, const std::optional<double>& b) {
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
    if (a.steps.size() != b.steps.size())
        return false;
    for (std::size_t i = 0; i < a.steps.size(); ++i)
        if (!same_point(a.steps[i], b.steps[i]))
            return false;
    return a.failed == b.failed;
}

namespace {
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
