#include "calc/loads.h"

#include <array>
#include <cmath>
#include <new>

#include "arith/errors.h"
#include "arith/extended.h"
#include "text/number_forms.h"

namespace calc {

using arith::store;
using arith::xf;

namespace {

failure failure_of(const arith::Exception& e) {
    return failure{e.class_name(), e.message()};
}

}  // namespace

std::string_view verdict_name(verdict v) noexcept {
    switch (v) {
        case verdict::ok:
            return "ok";
        case verdict::exceeds_M_u:
            return "exceeds M_u";
        case verdict::exceeds_N0:
            return "exceeds N0";
        case verdict::tension:
            return "tension";
        case verdict::failed:
            return "";
    }
    return "";
}

load_check::load_check(const input_texts& texts, char16_t separator) {
    try {
        outcome read;
        stage at = stage::read_fcu;
        read_section(texts, separator, read, at);
        capacity_.emplace(setup{read.read, *read.h0, form_capacities(read.read, *read.h0)});
    } catch (const arith::Exception& e) {
        section_failure_ = failure_of(e);
    }
}

load_check::load_check(const outcome& run, const input_texts& texts, char16_t separator) {
    if (run.h0 && run.capacities) {
        *this = load_check(setup{run.read, *run.h0, *run.capacities});
        return;
    }
    *this = load_check(texts, separator);
}

load_check::load_check(const setup& su) {
    try {
        capacity_.emplace(su);
    } catch (const arith::Exception& e) {
        section_failure_ = failure_of(e);
    }
}

std::optional<setup> load_check::section_setup() const {
    if (!capacity_)
        return std::nullopt;
    return capacity_->section_setup();
}

load_result load_check::check(const load_texts& texts, char16_t separator) {
    double N_kN = 0;
    double M_kNm = 0;
    try {
        N_kN = read_double(texts.N, separator);
        M_kNm = read_double(texts.M, separator);
    } catch (const arith::Exception& e) {
        load_result r;
        r.failed = failure_of(e);
        return r;
    }
    return check(N_kN, M_kNm);
}

load_result load_check::check(double N_kN, double M_kNm) {
    load_result r;
    try {
        r.N = store(xf(N_kN) * 1000);
        r.M = store(xf(std::fabs(M_kNm)) * 1000000);
        if (!capacity_) {
            r.failed = section_failure_;
            return r;
        }
        const setup& su = capacity_->section_setup();
        if (*r.N < 0) {
            r.v = verdict::tension;
            return r;
        }
        if (arith::greater(*r.N, su.c.N0)) {
            r.v = verdict::exceeds_N0;
            return r;
        }
        const double M_u = capacity_->at(*r.N);
        r.M_u = M_u;
        if (!(M_u > 0)) {
            r.v = verdict::exceeds_M_u;
            return r;
        }
        r.utilisation = store(xf(*r.M) / M_u);
        r.v = *r.M <= M_u ? verdict::ok : verdict::exceeds_M_u;
    } catch (const arith::Exception& e) {
        r.v = verdict::failed;
        r.failed = failure_of(e);
    }
    return r;
}

control_points find_control_points(const setup& su) {
    control_points cp;
    cp.N_b = su.c.N_b;
    cp.N0 = su.c.N0;
    std::optional<moment_capacity> capacity;
    try {
        capacity.emplace(su);
    } catch (const arith::Exception&) {
        return cp;
    }
    const auto moment_at = [&](double N) -> std::optional<double> {
        try {
            return capacity->at(N);
        } catch (const arith::Exception&) {
            return std::nullopt;
        }
    };
    cp.M_b = moment_at(su.c.N_b);
    cp.M0 = moment_at(0);
    cp.M_N0 = moment_at(su.c.N0);

    // The curve runs from N = 0 to N0. On each branch the moment is a quadratic in N, so its
    // largest value on an interval is at an end or at the stationary point inside it.
    const double lo = std::fmin(0.0, su.c.N0);
    const double hi = std::fmax(0.0, su.c.N0);
    std::array<std::optional<double>, 5> candidates;
    candidates[0] = lo;
    candidates[1] = hi;
    if (su.c.N_b > lo && su.c.N_b < hi)
        candidates[2] = su.c.N_b;
    const section& s = su.s;
    try {
        const double N = store((((xf(alpha1) * s.fcu) * s.B) * s.H) / 2);
        if (N >= lo && N <= hi && N <= su.c.N_b)
            candidates[3] = N;
    } catch (const arith::Exception&) {
    }
    try {
        // dM/dN = block h0^2 slope (1 - xi) - lever = 0
        const xf block_h0_h0 = capacity->block_h0_h0();
        const xf lever = capacity->lever();
        const double slope = capacity->xi_slope();
        const double offset = capacity->xi_offset();
        const xf xi = xf(1) - (lever / (block_h0_h0 * slope));
        const double N = store((xi - offset) / slope);
        if (N >= lo && N <= hi && N > su.c.N_b)
            candidates[4] = N;
    } catch (const arith::Exception&) {
    }
    for (const std::optional<double>& N : candidates) {
        if (!N)
            continue;
        const std::optional<double> M = moment_at(*N);
        if (!M) {  // the curve's moments cannot all be formed: no largest one to name
            cp.N_max.reset();
            cp.M_max.reset();
            return cp;
        }
        if (!cp.M_max || *M > *cp.M_max || (*M == *cp.M_max && *N < *cp.N_max)) {
            cp.N_max = *N;
            cp.M_max = *M;
        }
    }
    return cp;
}

std::optional<std::size_t> governing_load(const std::vector<load_result>& results) {
    std::optional<std::size_t> best;
    // Ranks: a not-ok load without a utilisation above a not-ok one with it, above any ok one.
    const auto rank = [](const load_result& r) { return r.ok() ? 0 : r.utilisation ? 1 : 2; };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const load_result& r = results[i];
        if (!best) {
            best = i;
            continue;
        }
        const load_result& b = results[*best];
        if (rank(r) > rank(b) ||
            (rank(r) == rank(b) && rank(r) < 2 && *r.utilisation > *b.utilisation))
            best = i;
    }
    return best;
}

}  // namespace calc
