/*
 * Judges design loads against the interaction curve of one section and words the outcomes. A
 * load_check is built first, from texts, a finished run or a ready setup, and ends with either a
 * moment_capacity or the failure that rules the section out; check() then consults that one state
 * for each load. Arithmetic exceptions are caught here and stored as failure values, so one bad
 * load leaves its neighbours alone. The results feed summarize_loads, which counts them and picks
 * the governing one, and problem_text, which puts one into words. The warnings at the end
 * re-derive their own quantities and affect no verdict.
 */
#include "calc/loads.h"

#include <array>
#include <cmath>
#include <new>

#include "arith/errors.h"
#include "arith/extended.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace calc {

using arith::store;
using arith::xf;

namespace {

failure failure_of(const arith::Exception& e) {
    return failure{e.class_name(), e.message()};
}

// The first failure of a control point's moment, or none.
std::optional<failure> control_failure(const setup& su) {
    // The whole search is run just to learn whether its moments can be formed. A stationary force
    // that cannot be formed does not count as a failure, since find_control_points drops it
    // silently.
    return find_control_points(su).failed;
}

// A text quoted in a message, cut as every message cuts one (utf::shortened).
std::u16string quoted(std::u16string_view t) {
    // The text goes to UTF-8 for utf::shortened and back to UTF-16 for the message.
    std::u16string out;
    utf::assign_utf16(out, utf::shortened(utf::to_utf8(t)));
    return out;
}

// Whether a text has the shape of a number (blanks, sign, digits with the separator among
// them, an exponent): one that did not read was then beyond the range. Returns 1 for too
// large, -1 for too small (a negative exponent), 0 for no number's shape.
int out_of_range(std::u16string_view t, char16_t separator) {
    // One cursor i moves over the text and is shared with the digits lambda. For "-1.5e-400" it
    // passes the sign, counts two mantissa digits, notes the negative exponent, passes three
    // exponent digits and ends at the end of the text: -1.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        return i - from;
    };
    while (i < t.size() && t[i] == u' ')
        ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == separator)
        ++i, mantissa += digits();
    // Digits on either side of the separator are enough, so "5." and ".5" pass while a lone
    // separator or sign does not.
    if (mantissa == 0)
        return 0;
    // Only the exponent's sign tells large from small; a number without an exponent counts as too
    // large. The answer means something only for a text that has already failed to read.
    int sign = 1;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            sign = t[i++] == u'-' ? -1 : 1;
        if (digits() == 0)
            return 0;
    }
    while (i < t.size() && t[i] == u' ')
        ++i;
    // Anything left over, as in "12kN", means the text is no number after all.
    return i == t.size() ? sign : 0;
}

std::u16string u16_of(std::string_view ascii) {
    // Widens char by char, which is right for ASCII only; other text needs the utf functions.
    return std::u16string(ascii.begin(), ascii.end());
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

// The section is built by the setup constructor and assigned over *this, so a control point
// failure found there arrives as section_failure_ without an exception. Failures of the reading
// itself are caught below. The stage variable is there because read_section takes one; its value
// is not used afterwards.
load_check::load_check(const input_texts& texts, char16_t separator) {
    try {
        outcome read;
        stage at = stage::read_fcu;
        read_section(texts, separator, read, at);
        // The ratio is dropped; the call is made for its exception. It stands before
        // form_capacities so that B = 0 with As != 0 is reported as the ratio's EZeroDivide.
        form_rebar_ratio(read.read.As, read.read.B, read.read.H);  // fails as the calculation does
        *this = load_check(setup{read.read, *read.h0, form_capacities(read.read, *read.h0)});
    } catch (const arith::Exception& e) {
        section_failure_ = failure_of(e);
    }
}

load_check::load_check(const outcome& run, const input_texts& texts, char16_t separator) {
    // Tested before h0 and capacities, because a run can have formed both and still have failed in
    // a later step.
    if (run.failed) {  // the section cannot be computed: no load is checked against it
        section_failure_ = run.failed;
        return;
    }
    // Reusing the run's values spares a second reading; the texts and separator matter only when
    // the run did not get this far.
    if (run.h0 && run.capacities) {
        *this = load_check(setup{run.read, *run.h0, *run.capacities});
        return;
    }
    *this = load_check(texts, separator);
}

// Leaves exactly one of capacity_ and section_failure_ set, which check() relies on when it tests
// capacity_ alone.
load_check::load_check(const setup& su) {
    try {
        if (std::optional<failure> f = control_failure(su)) {
            section_failure_ = std::move(f);
            return;
        }
        // Built only once the control points are known to form. This object is separate from the
        // one used in that search and lives on, keeping its xi coefficients from load to load.
        capacity_.emplace(su);
    } catch (const arith::Exception& e) {
        section_failure_ = failure_of(e);
    }
}

std::optional<setup> load_check::section_setup() const {
    // Also empty for a section whose texts read well but whose control points could not be formed.
    if (!capacity_)
        return std::nullopt;
    return capacity_->section_setup();
}

load_result load_check::check(const load_texts& texts, char16_t separator) {
    double N_kN = 0;
    double M_kNm = 0;
    // Names the text being read, so the handler knows which one failed. N is read first; when both
    // texts are bad, only N is reported.
    std::string_view field = "N";
    try {
        N_kN = read_double(texts.N, separator);
        field = "M";
        M_kNm = read_double(texts.M, separator);
    } catch (const arith::Exception& e) {
        load_result r;
        r.failed = failure_of(e);
        r.field = field;
        // The text is copied into the result because load_texts holds views that may not outlive
        // the call. The field may stay a view, since it points to a literal.
        r.failed_text = field == "N" ? texts.N : texts.M;
        r.separator = separator;
        return r;
    }
    return check(N_kN, M_kNm);
}

load_result load_check::check(double N_kN, double M_kNm) {
    load_result r;
    try {
        // Both values are formed before the section is looked at, so a load whose own numbers
        // overflow reports that overflow even when the section has failed too. If M overflows, the
        // N already stored stays in the result.
        r.N = store(xf(N_kN) * 1000);
        r.M = store(xf(std::fabs(M_kNm)) * 1000000);
        if (!capacity_) {
            // The verdict is left at its default, failed; section_failed tells problem_text whose
            // failure it is.
            r.failed = section_failure_;
            r.section_failed = true;
            return r;
        }
        const setup& su = capacity_->section_setup();
        if (*r.N < 0) {
            r.v = verdict::tension;
            return r;
        }
        // A load exactly at N0 is still on the curve and goes on to the moment check.
        if (arith::greater(*r.N, su.c.N0)) {
            r.v = verdict::exceeds_N0;
            return r;
        }
        const double M_u = capacity_->at(*r.N);
        r.M_u = M_u;
        // Written as a negation so that a NaN would land here too; it also keeps a zero M_u out of
        // the division below.
        if (!(M_u > 0)) {
            r.v = verdict::exceeds_M_u;
            return r;
        }
        r.utilisation = store(xf(*r.M) / M_u);
        // The moments are compared directly, not the utilisation with 1, because a quotient
        // rounded to a double can be 1 when M is slightly above M_u. For N 2191.32 kN and M -1200
        // kN*m, 1200 / 1120.416 gives 1.071 and exceeds M_u.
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
    // An optional because the constructor can throw; in that case only N_b, N0 and the failure are
    // returned.
    std::optional<moment_capacity> capacity;
    try {
        capacity.emplace(su);
    } catch (const arith::Exception& e) {
        cp.failed = failure_of(e);
        return cp;
    }
    // Turns a failing moment into nullopt and keeps just the first failure, so the order of the
    // calls below decides which one is reported.
    const auto moment_at = [&](double N) -> std::optional<double> {
        try {
            return capacity->at(N);
        } catch (const arith::Exception& e) {
            if (!cp.failed)
                cp.failed = failure_of(e);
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
    // Strict on both sides, since an N_b equal to an end is already a candidate.
    if (su.c.N_b > lo && su.c.N_b < hi)
        candidates[2] = su.c.N_b;
    const section& s = su.s;
    try {
        // Stationary force of the large-eccentricity branch. With fcu 14.3, B 500 and H 600 it is
        // 14.3 * 500 * 600 / 2 = 2145000 N, below N_b = 2221862.5, so it is a candidate. A failure
        // here merely leaves the slot empty.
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
        // Setting the derivative to zero gives xi; the line after inverts xi = slope N + offset to
        // get the force.
        const xf xi = xf(1) - (lever / (block_h0_h0 * slope));
        const double N = store((xi - offset) / slope);
        // Strictly above N_b, because at() uses the large-eccentricity formula at N_b itself and a
        // stationary point there would not belong to this branch.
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
        // The candidates are not sorted by force, so a tie is settled by comparing N explicitly;
        // the smaller force wins.
        if (!cp.M_max || *M > *cp.M_max || (*M == *cp.M_max && *N < *cp.N_max)) {
            cp.N_max = *N;
            cp.M_max = *M;
        }
    }
    return cp;
}

// The order of the tests matters: a section failure is reported before the load's own field, and
// the plain failure text is what remains when neither applies.
std::u16string problem_text(const load_result& r) {
    if (r.v == verdict::tension)
        return u"not checked: tension";
    if (r.v != verdict::failed)
        return u16_of(verdict_name(r.v));
    const failure f = r.failed.value_or(failure{});
    if (r.section_failed) {
        return u"not checked: the section cannot be computed (" + u16_of(f.class_name) + u": " +
               arith::failure_text(f.message) + u")";
    }
    if (!r.field.empty()) {
        std::u16string out = u16_of(r.field) + u": ";
        // EOverflow settles the matter without looking at the text. Otherwise the shape decides: a
        // refused "1e-99999" is too small, "abc" is not a number.
        const int range =
            f.class_name == "EOverflow" ? 1 : out_of_range(r.failed_text, r.separator);
        if (range == 0)
            out += u"'" + quoted(r.failed_text) + u"' is not a number";
        else
            out += quoted(r.failed_text) + (range > 0 ? u" is too large" : u" is too small");
        return out;
    }
    return u16_of(f.class_name) + u": " + arith::failure_text(f.message);
}

std::string_view load_summary::overall_text() const noexcept {
    switch (verdict) {
        case overall::ok:
            return "ok";
        case overall::not_ok:
            return "not ok";
        case overall::not_verified:
            return "not verified";
    }
    return "";
}

std::string load_summary::counts_text() const {
    std::string out;
    const auto add = [&](std::size_t n, std::string_view what) {
        if (n == 0)
            return;
        if (!out.empty())
            out += ", ";
        out += std::to_string(n);
        out += ' ';
        out += what;
    };
    add(ok, "ok");
    add(exceeds_M_u, "exceeds M_u");
    add(exceeds_N0, "exceeds N0");
    add(tension, "not checked: tension");
    add(failed, "not checked: failed");
    return out;
}

load_summary summarize_loads(const std::vector<load_result>& results) {
    load_summary s;
    s.total = results.size();
    // Ranks of checked loads: exceeds N0 above exceeds M_u without a utilisation, above the
    // others by utilisation.
    const auto rank = [](const load_result& r) {
        // Meant for checked loads only. Among those, rank 0 guarantees a utilisation, which the
        // comparison below dereferences.
        return r.v == verdict::exceeds_N0 ? 2 : r.utilisation ? 0 : 1;
    };
    for (std::size_t i = 0; i < results.size(); ++i) {
        const load_result& r = results[i];
        switch (r.v) {
            case verdict::ok:
                ++s.ok;
                break;
            case verdict::exceeds_M_u:
                ++s.exceeds_M_u;
                break;
            case verdict::exceeds_N0:
                ++s.exceeds_N0;
                break;
            case verdict::tension:
                ++s.tension;
                break;
            case verdict::failed:
                ++s.failed;
                break;
        }
        // Keeps tension and failed loads from becoming governing, so the load compared against is
        // always a checked one.
        if (!r.checked())
            continue;
        if (!s.governing) {
            s.governing = i;
            continue;
        }
        // The comparisons are strict, so the earlier of two equal loads stays, as does the first
        // of several without a utilisation. A load of rank 1 displaces one with utilisation 1.2,
        // whatever that number is.
        const load_result& b = results[*s.governing];
        // Of loads beyond N0 the one furthest beyond (the largest N / N0: N0 is the section's).
        if (rank(r) > rank(b) ||
            (rank(r) == rank(b) && rank(r) == 0 && *r.utilisation > *b.utilisation) ||
            (rank(r) == rank(b) && rank(r) == 2 && r.N && b.N && *r.N > *b.N))
            s.governing = i;
    }
    // An exceeded capacity outweighs unchecked loads: one load beyond M_u and one in tension give
    // not ok, not not verified.
    if (s.exceeds_M_u + s.exceeds_N0 > 0)
        s.verdict = load_summary::overall::not_ok;
    else if (s.tension + s.failed > 0)
        s.verdict = load_summary::overall::not_verified;
    return s;
}

std::optional<std::size_t> governing_load(const std::vector<load_result>& results) {
    return summarize_loads(results).governing;
}

namespace {

// A number of a warning: three decimals, without trailing zeros ("360", "14.3", "0.518").
std::string short_fixed(const xf& v, char16_t separator) {
    std::u16string t = text::format_fixed3(v, separator);
    const std::size_t sep = t.find(separator);
    // Text with an exponent is left whole, because its trailing zeros belong to the exponent.
    // Otherwise the zeros go first and then a bare separator: "14.300" becomes "14.3" and
    // "360.000" becomes "360".
    if (sep != std::u16string::npos && t.find(u'E') == std::u16string::npos) {
        while (t.back() == u'0')
            t.pop_back();
        if (t.size() == sep + 1)
            t.pop_back();
    }
    return utf::to_utf8(t);
}

}  // namespace

// Each remark has its own try block, so a formula that fails drops that remark and the later ones
// are still considered.
std::vector<warning> section_warnings(const setup& su, char16_t separator) {
    std::vector<warning> out;
    const section& s = su.s;
    const auto num = [&](const xf& v) { return short_fixed(v, separator); };
    try {
        const double ratio = form_rebar_ratio(s.As, s.B, s.H);
        if (!(ratio >= plausible_ratio_min && ratio <= plausible_ratio_max)) {
            out.push_back({"rebar_ratio", "The reinforcement ratio 2 As / (B H) = " + num(ratio) +
                                              " % lies outside the plausible range " +
                                              num(plausible_ratio_min) + " % to " +
                                              num(plausible_ratio_max) + " %."});
        }
    } catch (const arith::Exception&) {
    }
    try {
        const double half = store(xf(s.H) / 2);
        if (arith::less_equal(half, s.as1)) {
            out.push_back({"as1_beyond_mid_depth",
                           "as1 = " + num(s.as1) +
                               " mm is at or beyond mid-depth H / 2 = " + num(half) +
                               " mm: the bars of the two faces change places, and the curve is "
                               "not the section's."});
        }
    } catch (const arith::Exception&) {
    }
    try {
        // A steel strength of zero or less gets no remark, which also keeps the formula's
        // denominator at 1 or more.
        if (s.Fy > 0) {
            // xi_b = beta1 / (1 + Fy / (Es eps_cu))
            const double code_xi_b =
                store(xf(beta1) / (xf(1) + (xf(s.Fy) / (xf(steel_modulus) * ultimate_strain))));
            const double off = store(xf(code_xi_b) - xi_b);
            // Half a unit of the third decimal. Es eps_cu is 660, so Fy 300 gives 0.8 / (1 + 300 /
            // 660) = 0.55 and no remark, while Fy 360 gives 0.5176, off by 0.032, and 0.55 /
            // 0.5176 - 1 is 6.25 %.
            if (std::fabs(off) >= 0.0005) {
                const double by = store(((xf(xi_b) / code_xi_b) - 1) * 100);
                out.push_back({"xi_b", "xi_b = " + num(xi_b) +
                                           " belongs to Fy = 300 MPa; at Fy = " + num(s.Fy) +
                                           " MPa it is " + num(code_xi_b) + ", so N_b is " +
                                           (by > 0 ? "overstated" : "understated") + " by " +
                                           num(std::fabs(by)) + " %."});
            }
        }
    } catch (const arith::Exception&) {
    }
    return out;
}

std::optional<warning> load_warning(const setup& su, const load_result& r, std::string_view label,
                                    char16_t separator) {
    // Above N_b the small-eccentricity formula applies and this expression for x does not hold.
    if (!r.checked() || !r.N || *r.N < 0 || *r.N > su.c.N_b)
        return std::nullopt;
    try {
        const section& s = su.s;
        // With N 243500 N, fcu 14.3 and B 500, x is 243500 / 7150 = 34.056 mm, below 2 * 35 = 70
        // mm, so the warning is given. A division that fails, as for fcu = 0, yields no warning.
        const double x = store(xf(*r.N) / ((xf(alpha1) * s.fcu) * s.B));
        const double two_as1 = store(xf(s.as1) * 2);
        if (!(x < two_as1))
            return std::nullopt;
        return warning{"bars_not_yielded",
                       std::string(label) +
                           ": the compression zone x = " + short_fixed(x, separator) +
                           " mm is less than 2 as1 = " + short_fixed(two_as1, separator) +
                           " mm: the compression bars have not yielded, so M_u is overstated."};
    } catch (const arith::Exception&) {
        return std::nullopt;
    }
}

}  // namespace calc
