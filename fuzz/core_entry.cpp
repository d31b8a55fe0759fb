// The calculation target: core_fuzz, the window's sequence from the seven texts to the point
// list and the result store.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "arith/errors.h"
#include "arith/extended.h"
#include "calc/curve.h"
#include "calc/growable_array.h"
#include "core_reference.h"
#include "entries.h"
#include "harness.h"
#include "text/number_forms.h"

namespace fuzz {

namespace {

// The result store as an earlier run left it, so that the resize rules can be seen at work.
constexpr std::array<double, 5> earlier_forces = {-1.5, 2.25, -3.125, 4.0625, -5.03125};
constexpr std::array<double, 5> earlier_moments = {6.5, -7.25, 8.125, -9.0625, 10.03125};

bool same_bits(double a, double b) noexcept {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

const char* stage_name(core_stage s) {
    static constexpr const char* names[] = {
        "read fcu", "read B",      "read H",     "read as1", "h0",   "read As", "read Fy",
        "read n",   "rebar ratio", "capacities", "resize",   "step", "finished"};
    return names[static_cast<int>(s)];
}

bool is_float_reading(core_stage s) {
    return s == core_stage::read_fcu || s == core_stage::read_B || s == core_stage::read_H ||
           s == core_stage::read_as1 || s == core_stage::read_As || s == core_stage::read_Fy;
}

std::u16string expected_message(const std::string& failure) {
    if (failure == "EZeroDivide")
        return u"Floating point division by zero";
    if (failure == "EInvalidOp")
        return u"Invalid floating point operation";
    if (failure == "EOverflow")
        return u"Floating point overflow";
    if (failure == "ERangeError")
        return u"Range check error";
    if (failure == "EOutOfMemory")
        return u"Out of memory";
    return u"";
}

bool class_matches(const arith::Exception& e) {
    const std::string name = e.class_name();
    if (name == "EConvertError")
        return dynamic_cast<const arith::EConvertError*>(&e) != nullptr;
    if (name == "EZeroDivide")
        return dynamic_cast<const arith::EZeroDivide*>(&e) != nullptr;
    if (name == "EInvalidOp")
        return dynamic_cast<const arith::EInvalidOp*>(&e) != nullptr;
    if (name == "EOverflow")
        return dynamic_cast<const arith::EOverflow*>(&e) != nullptr;
    if (name == "ERangeError")
        return dynamic_cast<const arith::ERangeError*>(&e) != nullptr;
    if (name == "EOutOfMemory")
        return dynamic_cast<const arith::EOutOfMemory*>(&e) != nullptr;
    return false;
}

bool store_overflows(long double v) {
    return std::fabs(v) >= arith::store_limit;
}

// The length rules of the result store for the step count n, from first principles: n + 1
// entries with the 32-bit wrap, allowed from 0 up to the byte size (n + 1) * 8 + 8 <= 2^31 - 1.
void check_length_rules(std::int32_t n) {
    const std::int64_t wide = std::int64_t{n} + 1;
    const std::int32_t expected = wide > INT32_MAX ? INT32_MIN : static_cast<std::int32_t>(wide);
    const std::int32_t length = calc::store_length(n);
    if (length != expected)
        fail("store_length(" + std::to_string(n) + ") = " + std::to_string(length));
    const bool allowed = expected >= 0 && std::int64_t{expected} * 8 + 8 <= 2147483647;
    if (calc::growable_array::length_allowed(length) != allowed) {
        fail("length_allowed(" + std::to_string(length) + ") is wrong");
    }
    if (allowed != (n >= -1 && n <= 268435453))
        fail("step count range of the store is wrong");
}

void check_store_unchanged(const calc::growable_array& forces, const calc::growable_array& moments,
                           const char* when) {
    bool same = forces.size() == earlier_forces.size() && moments.size() == earlier_moments.size();
    for (std::size_t i = 0; same && i < earlier_forces.size(); ++i) {
        same = same_bits(forces[i], earlier_forces[i]) && same_bits(moments[i], earlier_moments[i]);
    }
    if (!same)
        fail(std::string("the result store changed ") + when);
}

// Right after both resizes to `length` entries: the first min(old, new) entries kept, the
// entries added 0.0.
void check_resized(const calc::growable_array& forces, const calc::growable_array& moments,
                   std::int32_t length) {
    const auto n = static_cast<std::size_t>(length);
    if (forces.size() != n || moments.size() != n)
        fail("resize gave the wrong length");
    for (std::size_t i = 0; i < n; ++i) {
        const bool kept = i < earlier_forces.size();
        if (!same_bits(forces[i], kept ? earlier_forces[i] : 0.0) ||
            !same_bits(moments[i], kept ? earlier_moments[i] : 0.0)) {
            fail("resize did not keep the first entries or did not fill the new ones with 0.0");
        }
    }
}

std::string bits(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a", v);
    return buffer;
}

void compare_with_reference(core_stage stage, const core_outcome& out, double h0, double ratio,
                            const calc::capacities& c,
                            const std::vector<std::optional<calc::point>>& steps,
                            const reference_inputs& in) {
    const reference_run r = run_reference(in, core_step_limit);
    const auto differ = [&](const std::string& what) {
        fail("the core differs from the plain formulas: " + what + " (fcu " + bits(in.fcu) +
             ", B " + bits(in.B) + ", H " + bits(in.H) + ", as1 " + bits(in.as1) + ", As " +
             bits(in.As) + ", Fy " + bits(in.Fy) + ", n " + std::to_string(in.n) + ")");
    };
    const auto same = [&](const char* name, double core, double plain) {
        if (!same_bits(core, plain))
            differ(std::string(name) + " " + bits(core) + " vs " + bits(plain));
    };
    // Where the core stopped, as a stage of the plain run.
    reference_stage at = reference_stage::finished;
    if (stage == core_stage::h0)
        at = reference_stage::h0;
    if (stage == core_stage::rebar_ratio)
        at = reference_stage::rebar_ratio;
    if (stage == core_stage::capacities)
        at = reference_stage::capacities;
    if (stage == core_stage::step)
        at = reference_stage::step;
    const bool stopped_here = !out.failure.empty() && stage != core_stage::resize;
    if (stopped_here) {
        if (r.stage != at || r.fault != out.failure || r.fault_step != out.failed_step) {
            differ("the core failed with " + out.failure + " at " + stage_name(stage) + " " +
                   std::to_string(out.failed_step) + ", the formulas with \"" + r.fault +
                   "\" at stage " + std::to_string(static_cast<int>(r.stage)) + " " +
                   std::to_string(r.fault_step));
        }
    } else if (stage == core_stage::resize || stage == core_stage::step ||
               stage == core_stage::finished) {
        // The core got past the capacities (or stopped at the resize, which the formulas
        // do not have): so must the formulas.
        if (r.stage != reference_stage::step && r.stage != reference_stage::finished) {
            differ("the formulas failed with " + r.fault + " before the steps");
        }
        if (stage == core_stage::finished && !r.fault.empty()) {
            differ("the formulas failed with " + r.fault + " at step " +
                   std::to_string(r.fault_step));
        }
        if (stage == core_stage::finished && steps.size() != r.steps.size()) {
            differ("the formulas ran " + std::to_string(r.steps.size()) + " steps");
        }
    }
    if (stage == core_stage::h0)
        return;
    same("h0", h0, r.h0);
    if (stage == core_stage::rebar_ratio)
        return;
    same("rebar_ratio", ratio, r.rebar_ratio);
    if (stage == core_stage::capacities)
        return;
    same("N_b", c.N_b, r.N_b);
    same("N0", c.N0, r.N0);
    const std::size_t compared = stage == core_stage::resize ? 0 : steps.size();
    for (std::size_t i = 0; i < compared && i < r.steps.size(); ++i) {
        const std::string step = "step " + std::to_string(i) + " ";
        if (steps[i].has_value() == r.steps[i].skipped)
            differ(step + "skipped by one only");
        if (!steps[i])
            continue;
        same((step + "N").c_str(), steps[i]->N, r.steps[i].N);
        same((step + "M").c_str(), steps[i]->M, r.steps[i].M);
    }
}

}  // namespace

core_outcome core_entry(std::span<const std::uint8_t> data) {
    const text_input in = decode_text_input(data);
    const char16_t sep = in.separator;

    std::array<std::u16string, 7> texts;  // fcu, B, H, as1, As, Fy, n
    {
        std::size_t line = 0;
        std::size_t begin = 0;
        for (std::size_t i = 0; i <= in.text.size() && line < 8; ++i) {
            if (i == in.text.size() || in.text[i] == u'\n') {
                if (line > 0)
                    texts[line - 1] = in.text.substr(begin, i - begin);
                ++line;
                begin = i + 1;
            }
        }
    }

    calc::growable_array forces;
    calc::growable_array moments;
    forces.set_length(static_cast<std::int32_t>(earlier_forces.size()));
    moments.set_length(static_cast<std::int32_t>(earlier_moments.size()));
    for (std::size_t i = 0; i < earlier_forces.size(); ++i) {
        forces[i] = earlier_forces[i];
        moments[i] = earlier_moments[i];
    }

    core_outcome out;
    core_stage stage = core_stage::read_fcu;
    const std::u16string* reading = nullptr;  // the text of the current reading stage
    bool store_due = false;                   // the value read overflows when stored
    bool resized = false;
    calc::section s;
    double h0 = 0;
    double ratio = 0;
    calc::capacities capacities;
    std::vector<std::optional<calc::point>> steps;  // the steps that ran to their end
    std::int32_t n = 0;

    // An edit box's text as a stored double, as the window reads it.
    const auto read_double = [&](core_stage at, std::size_t field) {
        stage = at;
        reading = &texts[field];
        const long double v = text::read_float(*reading, sep);
        store_due = store_overflows(v);
        const double d = arith::store(v);
        if (store_due)
            fail("a value beyond the double range was stored without failing", *reading);
        return d;
    };

    try {
        s.fcu = read_double(core_stage::read_fcu, 0);
        s.B = read_double(core_stage::read_B, 1);
        s.H = read_double(core_stage::read_H, 2);
        s.as1 = read_double(core_stage::read_as1, 3);
        stage = core_stage::h0;
        h0 = calc::form_h0(s.H, s.as1);
        s.As = read_double(core_stage::read_As, 4);
        s.Fy = read_double(core_stage::read_Fy, 5);
        stage = core_stage::read_n;
        reading = &texts[6];
        n = text::read_int(*reading);
        out.n = n;

        stage = core_stage::rebar_ratio;
        ratio = calc::form_rebar_ratio(s.As, s.B, s.H);
        if (s.B == 0 || s.H == 0)
            fail("a zero section area passed the ratio");
        out.ratio_text = text::format_fixed3(ratio, sep);
        if (!is_fixed(out.ratio_text, sep, 3) && !is_short_exponent(out.ratio_text, sep, 3)) {
            fail("ratio text of the wrong shape", out.ratio_text);
        }

        stage = core_stage::capacities;
        capacities = calc::form_capacities(s, h0);
        const calc::setup su{s, h0, capacities};
        const double N0 = su.c.N0;
        out.N0 = N0;

        stage = core_stage::resize;
        check_length_rules(n);
        const std::int32_t length = calc::store_length(n);
        const bool allowed = calc::growable_array::length_allowed(length);
        if (!allowed || length <= core_resize_limit) {
            forces.set_length(length);
            moments.set_length(length);
            if (!allowed)
                fail("a length outside the rules was accepted");
            check_resized(forces, moments, length);
            resized = true;
        }

        stage = core_stage::step;
        if (n >= 0) {
            const std::int32_t last = n < core_step_limit ? n : core_step_limit;
            out.steps_cut = n > core_step_limit;
            std::optional<calc::point> last_listed;
            std::u16string line;
            for (std::int32_t i = 0; i <= last; ++i) {
                out.failed_step = i;
                const std::optional<calc::point> p = calc::compute_step(su, i, n);
                steps.push_back(p);
                // i / n never exceeds 1, so N_i lies between 0 and N0 and only a negative N0
                // skips: every step before n whose force, stored as a double, is not N0 itself.
                // That is every step before n for a normal N0; a subnormal N0 has so few digits
                // that a force i / n N0 near it can be stored as N0 and is listed.
                if (!p && N0 >= 0)
                    fail("a step was skipped although N0 >= 0");
                if (!p && i == n)
                    fail("step n was skipped");
                if (p && N0 < 0 && i < n && (p->N != N0 || std::fabs(N0) >= DBL_MIN))
                    fail("a step before n was listed although its force exceeds a negative N0");
                if (!p)
                    continue;
                if (p->N > N0)
                    fail("a listed step force exceeds N0");
                if (i == 0 && p->N != 0)
                    fail("the force of step 0 is not zero");
                line.clear();
                text::append_point_line(line, static_cast<long double>(p->N) / 1000.0L,
                                        static_cast<long double>(p->M) / 1000000.0L, sep);
                if (!is_point_line(line, sep))
                    fail("point line of the wrong shape", line);
                const std::u16string joined = text::format_exponent7(p->N / 1000.0L, sep) + u"," +
                                              text::format_exponent7(p->M / 1000000.0L, sep);
                if (line != joined)
                    fail("point line differs from its two numbers", line);
                out.lines.push_back(line);
                if (resized) {
                    forces[static_cast<std::size_t>(i)] = p->N;
                    moments[static_cast<std::size_t>(i)] = p->M;
                }
                last_listed = p;
            }
            out.failed_step = -1;
            if (!out.steps_cut) {
                const std::size_t all = static_cast<std::size_t>(n) + 1;
                const std::size_t expected_lines = N0 >= 0 ? all : std::fabs(N0) >= DBL_MIN ? 1 : 0;
                if (expected_lines != 0 && out.lines.size() != expected_lines)
                    fail("a finished run listed the wrong number of steps");
                if (!same_bits(last_listed->N, N0))
                    fail("the last listed step's force is not N0");
            } else {
                // The steps left out are independent of each other; the last one on its own.
                try {
                    const std::optional<calc::point> p = calc::compute_step(su, n, n);
                    if (!p || !same_bits(p->N, N0))
                        fail("step n of a long run does not give N0");
                } catch (const arith::Exception& e) {
                    const std::string name = e.class_name();
                    if (name != "EZeroDivide" && name != "EInvalidOp" && name != "EOverflow") {
                        fail("step n of a long run failed with " + name);
                    }
                }
            }
        }
        stage = core_stage::finished;
    } catch (const arith::Exception& e) {
        if (!class_matches(e))
            fail(std::string("a failure of an unknown class: ") + e.class_name());
        out.failure = e.class_name();
        out.message = e.message();
    }
    out.stage = stage;

    // The failure fits where it happened.
    if (!out.failure.empty()) {
        const std::string& f = out.failure;
        const std::string where = std::string(" at ") + stage_name(stage);
        std::u16string message = expected_message(f);
        if (f == "EConvertError" && reading != nullptr) {
            message = u"'" + *reading +
                      (stage == core_stage::read_n ? u"' is not a valid integer value"
                                                   : u"' is not a valid floating point value");
        }
        bool fits = false;
        if (is_float_reading(stage)) {
            fits = f == "EConvertError" || (f == "EOverflow" && store_due);
        } else if (stage == core_stage::h0 || stage == core_stage::capacities) {
            fits = f == "EOverflow";
        } else if (stage == core_stage::read_n) {
            fits = f == "EConvertError";
        } else if (stage == core_stage::rebar_ratio) {
            if (s.B == 0 || s.H == 0) {
                fits = f == (s.As != 0 ? "EZeroDivide" : "EInvalidOp");
            } else {
                fits = f == "EOverflow";
            }
        } else if (stage == core_stage::resize) {
            fits =
                f == "ERangeError" && !calc::growable_array::length_allowed(calc::store_length(n));
        } else if (stage == core_stage::step) {
            fits = f == "EZeroDivide" || f == "EInvalidOp" || f == "EOverflow";
        }
        if (!fits)
            fail(f + where);
        if (out.message != message)
            fail("wrong message of " + f + where, out.message);
    }

    // Two failures that the inputs alone decide, once the steps are reached.
    const bool steps_reached = stage == core_stage::step || stage == core_stage::finished;
    const bool invalid_at_step0 = out.failure == "EInvalidOp" && out.failed_step == 0;
    if (steps_reached && n == 0 && !invalid_at_step0)
        fail("n = 0 did not fail with EInvalidOp at step 0");
    if (steps_reached && n > 0 && s.fcu == 0 && out.N0 >= 0 && !invalid_at_step0) {
        fail("fcu = 0 did not fail with EInvalidOp at step 0");
    }

    // The same inputs through the plain rendition of the formulas (core_reference.h).
    if (stage == core_stage::h0 || stage >= core_stage::rebar_ratio) {
        compare_with_reference(stage, out, h0, ratio, capacities, steps,
                               {s.fcu, s.B, s.H, s.as1, s.As, s.Fy, n});
    }

    // Unless resized, the store is as the earlier run left it (a refused resize changes nothing).
    if (!resized)
        check_store_unchanged(forces, moments, "without a resize");
    return out;
}

}  // namespace fuzz
