// The calculation target: core_fuzz, the calculation sequence (calc/calculation.h) from the
// seven texts to the point list and the result store, with a sink that checks what it is
// handed and then the outcome against the rules and the plain formulas of core_reference.h.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "arith/errors.h"
#include "arith/extended.h"
#include "calc/calculation.h"
#include "calc/curve.h"
#include "calc/growable_array.h"
#include "calc/loads.h"
#include "core_reference.h"
#include "entries.h"
#include "harness.h"
#include "reference/decimal_forms.h"
#include "text/number_forms.h"

namespace fuzz {

namespace {

// The result store as an earlier run left it, so that the resize rules can be seen at work.
constexpr std::array<double, 5> earlier_forces = {-1.5, 2.25, -3.125, 4.0625, -5.03125};
constexpr std::array<double, 5> earlier_moments = {6.5, -7.25, 8.125, -9.0625, 10.03125};
constexpr std::int32_t earlier_step_count = 4;

// The lines of the input after the comment line: fcu, B, H, as1, As, Fy, n.
enum field { fcu, B, H, as1, As, Fy, n_steps };

std::array<std::u16string, 7> input_lines(const std::u16string& text) {
    std::array<std::u16string, 7> lines;
    std::size_t line = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size() && line < 8; ++i) {
        if (i == text.size() || text[i] == u'\n') {
            if (line > 0)
                lines[line - 1] = text.substr(begin, i - begin);
            ++line;
            begin = i + 1;
        }
    }
    return lines;
}

struct listed_step {
    std::int32_t i = 0;
    calc::point p;
};

// Checks every call as it comes, and records: the ratio, the listed steps, and the lines of the
// steps up to core_step_limit. Refuses a store of more than core_resize_limit entries and ends
// the run after step core_step_limit.
class checking_sink final : public calc::calculation_sink {
  public:
    explicit checking_sink(char16_t separator) : separator_(separator) {}

    void rebar_ratio(double ratio, std::u16string_view text) override {
        if (ratio_)
            fail("the ratio was handed out twice");
        ratio_ = ratio;
        ratio_text_ = text;
        if (!is_fixed(text, separator_, 3) && !is_short_exponent(text, separator_, 3))
            fail("ratio text of the wrong shape", text);
        if (text != reference::c_library_form(reference::form::fixed3, ratio, separator_))
            fail("ratio text differs from the digits' rounding", text);
    }
    void list_emptied() override {
        if (!ratio_ || emptied_)
            fail("the list was emptied out of turn");
        emptied_ = true;
    }
    bool reserve(std::int32_t length) override {
        if (!emptied_ || reserved_)
            fail("the store was reserved out of turn");
        reserved_ = length;
        return length <= core_resize_limit;
    }
    bool point(std::int32_t i, const calc::point& p, std::u16string_view line) override {
        if (!emptied_ || (!listed_.empty() && i <= listed_.back().i) || i < 0)
            fail("step " + std::to_string(i) + " was handed out out of turn");
        listed_.push_back({i, p});
        if (!is_point_line(line, separator_) || line.size() >= calc::line_units)
            fail("point line of the wrong shape", line);
        const std::u16string joined =
            text::format_exponent7(arith::xf(static_cast<long double>(p.N) / 1000.0L), separator_) +
            u"," +
            text::format_exponent7(arith::xf(static_cast<long double>(p.M) / 1000000.0L),
                                   separator_);
        if (line != joined)
            fail("point line differs from its two numbers", line);
        if (i <= core_step_limit)
            lines_.emplace_back(line);
        return i < core_step_limit;
    }

    std::optional<double> ratio_;
    std::u16string ratio_text_;
    bool emptied_ = false;
    std::optional<std::int32_t> reserved_;
    std::vector<listed_step> listed_;
    std::vector<std::u16string> lines_;

  private:
    char16_t separator_;
};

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
    if (calc::growable_array::length_allowed(length) != allowed)
        fail("length_allowed(" + std::to_string(length) + ") is wrong");
    if (allowed != (n >= -1 && n <= 268435453))
        fail("step count range of the store is wrong");
}

// The store after a run. Resized to `length` entries: the first min(old, new) entries kept,
// the entries added 0.0, then the listed steps' entries written. Not resized: as it was.
void check_store(const calc::growable_array& forces, const calc::growable_array& moments,
                 std::optional<std::int32_t> length, const std::vector<listed_step>& listed) {
    const std::size_t size = length ? static_cast<std::size_t>(*length) : earlier_forces.size();
    if (forces.size() != size || moments.size() != size)
        fail(length ? "resize gave the wrong length" : "the result store changed without a resize");
    auto next = listed.begin();
    for (std::size_t i = 0; i < size; ++i) {
        const bool kept = i < earlier_forces.size();
        calc::point expected{kept ? earlier_forces[i] : 0.0, kept ? earlier_moments[i] : 0.0};
        if (length && next != listed.end() && static_cast<std::size_t>(next->i) == i)
            expected = (next++)->p;
        if (!same_bits(forces[i], expected.N) || !same_bits(moments[i], expected.M)) {
            fail(length ? "the store after the steps is not the resized store with the points"
                        : "the result store changed without a resize");
        }
    }
}

// `steps`: steps 0 .. that ran to their end, at most core_step_limit + 1, nullopt when skipped.
void compare_with_reference(const core_outcome& out, const calc::outcome& run,
                            const std::vector<std::optional<calc::point>>& steps) {
    const calc::section& s = run.read;
    const reference_inputs in{s.fcu, s.B, s.H, s.as1, s.As, s.Fy, run.steps.value_or(0)};
    const reference_run r = run_reference(in, core_step_limit);
    const auto differ = [&](const std::string& what) {
        fail("the core differs from the plain formulas: " + what + " (fcu " + hex_bits(in.fcu) +
             ", B " + hex_bits(in.B) + ", H " + hex_bits(in.H) + ", as1 " + hex_bits(in.as1) +
             ", As " + hex_bits(in.As) + ", Fy " + hex_bits(in.Fy) + ", n " + std::to_string(in.n) +
             ")");
    };
    const auto same = [&](const std::string& name, double core, double plain) {
        if (!same_bits(core, plain))
            differ(name + " " + hex_bits(core) + " vs " + hex_bits(plain));
    };
    const calc::stage stage = out.stage;
    const bool failed = !out.failure.empty();
    const bool beyond_limit = stage == calc::stage::step && out.failed_step > core_step_limit;
    const bool formula_failure = stage == calc::stage::h0 || stage == calc::stage::rebar_ratio ||
                                 stage == calc::stage::capacities || stage == calc::stage::step;
    if (failed && formula_failure && !beyond_limit) {
        const reference_stage at = stage == calc::stage::h0 ? reference_stage::h0
                                   : stage == calc::stage::rebar_ratio
                                       ? reference_stage::rebar_ratio
                                   : stage == calc::stage::capacities ? reference_stage::capacities
                                                                      : reference_stage::step;
        if (r.stage != at || r.fault != out.failure || r.fault_step != out.failed_step) {
            differ("the core failed with " + out.failure + " at " + calc::stage_name(stage) + " " +
                   std::to_string(out.failed_step) + ", the formulas with \"" + r.fault +
                   "\" at stage " + std::to_string(static_cast<int>(r.stage)) + " " +
                   std::to_string(r.fault_step));
        }
    } else if (stage >= calc::stage::resize) {
        // The core got past the capacities (or stopped at the resize, which the formulas do
        // not have): so must the formulas; and through the steps they run when the core did.
        if (r.stage != reference_stage::step && r.stage != reference_stage::finished)
            differ("the formulas failed with " + r.fault + " before the steps");
        if ((stage == calc::stage::finished || beyond_limit) && !r.fault.empty())
            differ("the formulas failed with " + r.fault + " at step " +
                   std::to_string(r.fault_step));
        if (stage == calc::stage::finished && steps.size() != r.steps.size())
            differ("the formulas ran " + std::to_string(r.steps.size()) + " steps");
    }
    if (run.h0)
        same("h0", *run.h0, r.h0);
    if (run.rebar_ratio)
        same("rebar_ratio", *run.rebar_ratio, r.rebar_ratio);
    if (run.capacities) {
        same("N_b", run.capacities->N_b, r.N_b);
        same("N0", run.capacities->N0, r.N0);
    }
    for (std::size_t i = 0; i < steps.size() && i < r.steps.size(); ++i) {
        const std::string step = "step " + std::to_string(i) + " ";
        if (steps[i].has_value() == r.steps[i].skipped)
            differ(step + "skipped by one only");
        if (!steps[i])
            continue;
        same(step + "N", steps[i]->N, r.steps[i].N);
        same(step + "M", steps[i]->M, r.steps[i].M);
    }
}

// The stage that reads line `l`: the lines' order, with h0 formed right after as1.
constexpr calc::stage reading_stage(std::size_t l) {
    return static_cast<calc::stage>(l < As ? l : l + 1);
}
static_assert(reading_stage(as1) == calc::stage::read_as1 &&
              reading_stage(As) == calc::stage::read_As &&
              reading_stage(n_steps) == calc::stage::read_steps);

// The failure fits where it happened: class, stage and exact message.
void check_failure(const core_outcome& out, const calc::outcome& run,
                   const std::array<std::u16string, 7>& texts, char16_t separator) {
    const std::string& f = out.failure;
    const calc::stage stage = out.stage;
    static constexpr std::pair<const char*, const char16_t*> messages[] = {
        {"EZeroDivide", u"Floating point division by zero"},
        {"EInvalidOp", u"Invalid floating point operation"},
        {"EOverflow", u"Floating point overflow"},
        {"ERangeError", u"Range check error"},
        {"EOutOfMemory", u"Out of memory"}};
    std::u16string message;
    for (const auto& [name, text] : messages) {
        if (f == name)
            message = text;
    }
    bool fits = false;
    for (std::size_t l = 0; l < texts.size(); ++l) {
        if (stage != reading_stage(l))
            continue;
        const bool integer = l == n_steps;
        if (f == "EConvertError") {
            message = u"'" + texts[l] +
                      (integer ? u"' is not a valid integer value"
                               : u"' is not a valid floating point value");
        }
        fits = f == "EConvertError" ||
               (!integer && f == "EOverflow" &&
                store_overflows(text::read_float(texts[l], separator).value()));
    }
    const calc::section& s = run.read;
    if (stage == calc::stage::h0 || stage == calc::stage::capacities) {
        fits = f == "EOverflow";
    } else if (stage == calc::stage::rebar_ratio) {
        fits = s.B == 0 || s.H == 0 ? f == (s.As != 0 ? "EZeroDivide" : "EInvalidOp")
                                    : f == "EOverflow";
    } else if (stage == calc::stage::resize) {
        fits = f == "ERangeError" &&
               !calc::growable_array::length_allowed(calc::store_length(*run.steps));
    } else if (stage == calc::stage::step) {
        fits = f == "EZeroDivide" || f == "EInvalidOp" || f == "EOverflow";
    }
    const std::string where = std::string(" at ") + calc::stage_name(stage);
    if (!fits)
        fail(f + where);
    if (out.message != message)
        fail("wrong message of " + f + where, out.message);
}

// What was read: each value read is the text's value stored as a double, those not read are 0,
// the step count is written to the store as the first change made to anything, and each
// quantity is formed once its stage is passed.
void check_reading(const calc::outcome& run, const std::array<std::u16string, 7>& texts,
                   char16_t separator, std::int32_t step_count) {
    const calc::section& s = run.read;
    const double read[] = {s.fcu, s.B, s.H, s.as1, s.As, s.Fy};
    for (std::size_t l = 0; l < std::size(read); ++l) {
        if (reading_stage(l) >= run.stopped) {
            if (!same_bits(read[l], 0.0))
                fail(std::string("a value not read is not 0 at ") + calc::stage_name(run.stopped));
            continue;
        }
        const long double v = text::read_float(texts[l], separator).value();
        if (store_overflows(v))
            fail("a value beyond the double range was stored without failing", texts[l]);
        if (!same_bits(read[l], static_cast<double>(v)))
            fail("the value read is not the text's value as a double", texts[l]);
    }
    if (run.steps.has_value() != (run.stopped > calc::stage::read_steps) ||
        (run.steps && *run.steps != text::read_int(texts[n_steps])))
        fail("the step count read is not the text's value", texts[n_steps]);
    if (step_count != run.steps.value_or(earlier_step_count))
        fail("step_count is not the step count read");
    if (run.h0.has_value() != (run.stopped > calc::stage::h0) ||
        run.rebar_ratio.has_value() != (run.stopped > calc::stage::rebar_ratio) ||
        run.capacities.has_value() != (run.stopped > calc::stage::capacities)) {
        fail(std::string("the quantities formed do not match the stage ") +
             calc::stage_name(run.stopped));
    }
    if (run.rebar_ratio && (s.B == 0 || s.H == 0))
        fail("a zero section area passed the ratio");
}

// The load check on the same texts: a calculation that failed leaves no section to check
// against, and every load carries its failure; else its section is the run's; a section that
// is checked against has every control point; the moment capacity at each listed step's force
// is that step's moment; the control points and the verdicts of loads on and around the curve
// follow their rules; nothing escapes but the program's own failures, which the check reports
// instead of throwing.
void check_loads(const calc::outcome& run, const calc::input_texts& texts, char16_t sep,
                 const std::vector<listed_step>& listed) {
    calc::load_check from_texts(texts, sep);
    calc::load_check from_run(run, texts, sep);
    if (run.failed) {
        if (from_run.section_setup() || from_run.section_failure() != run.failed)
            fail("a calculation that failed left a section to check loads against");
        const calc::load_result r = from_run.check(1, 1);
        if (r.v != calc::verdict::failed || !r.section_failed || r.failed != run.failed)
            fail("a load of a section that cannot be computed got a verdict");
    } else if (from_texts.section_setup() != from_run.section_setup() ||
               from_texts.section_failure() != from_run.section_failure()) {
        fail("the load check's section differs from the calculation's");
    }
    const std::optional<calc::setup> su = from_texts.section_setup();
    if (!su) {
        if (from_texts.check(1, 1).failed != from_texts.section_failure())
            fail("a load of a section that does not read lacks the section's failure");
        return;
    }
    std::optional<calc::moment_capacity> formed;
    try {
        formed.emplace(*su);
    } catch (const arith::Exception&) {
        if (!listed.empty())
            fail("steps were listed although the moment capacity cannot be formed");
        return;
    }
    calc::moment_capacity& capacity = *formed;
    std::size_t k = 0;
    for (const listed_step& l : listed) {
        if (k++ > 64 && &l != &listed.back())
            continue;
        try {
            if (!same_bits(capacity.at(l.p.N), l.p.M))
                fail("M_u at a listed step's force is not that step's moment");
        } catch (const arith::Exception&) {
            fail("M_u failed at a listed step's force");
        }
    }
    const calc::control_points cp = calc::find_control_points(*su);
    if (cp.failed || !cp.M_b || !cp.M0 || !cp.M_N0 || !cp.M_max)
        fail("loads are checked against a section whose control points cannot all be formed");
    if (!same_bits(cp.N_b, su->c.N_b) || !same_bits(cp.N0, su->c.N0))
        fail("the control points' N_b or N0 is not the section's");
    if (cp.M_max) {
        for (const std::optional<double>& M : {cp.M0, cp.M_N0})
            if (M && *M > *cp.M_max)
                fail("a control moment exceeds the largest moment");
    }
    // Loads at the listed forces and at the ends, their moments a little below and above.
    const double N0 = su->c.N0;
    std::vector<double> forces{0.0, N0, -1.0, std::nextafter(N0, HUGE_VAL)};
    if (!listed.empty())
        forces.push_back(listed[listed.size() / 2].p.N);
    for (const double N : forces) {
        for (const double scale : {0.5, 1.0, 2.0}) {
            const double N_kN = N / 1000;
            calc::load_result r;
            try {
                r = from_texts.check(N_kN, scale);
            } catch (...) {
                fail("the load check threw");
            }
            if (r.v == calc::verdict::failed) {
                if (!r.failed)
                    fail("a failed load without its failure");
                continue;
            }
            if (!r.N || !r.M)
                fail("a checked load without its force and moment");
            const bool tension = *r.N < 0, above = !tension && *r.N > N0;
            if ((r.v == calc::verdict::tension) != tension ||
                (r.v == calc::verdict::exceeds_N0) != above ||
                r.M_u.has_value() == (tension || above))
                fail("a load's verdict does not follow its force");
            if (r.M_u) {
                const bool ok = *r.M_u > 0 && *r.M <= *r.M_u;
                if (r.ok() != ok || r.utilisation.has_value() != (*r.M_u > 0))
                    fail("a load's verdict does not follow its moment");
            }
        }
    }
}

}  // namespace

core_outcome core_entry(std::span<const std::uint8_t> data) {
    const text_input in = decode_text_input(data);
    const char16_t sep = in.separator;
    const std::array<std::u16string, 7> texts = input_lines(in.text);

    calc::growable_array forces;
    calc::growable_array moments;
    forces.set_length(static_cast<std::int32_t>(earlier_forces.size()));
    moments.set_length(static_cast<std::int32_t>(earlier_moments.size()));
    for (std::size_t i = 0; i < earlier_forces.size(); ++i) {
        forces[i] = earlier_forces[i];
        moments[i] = earlier_moments[i];
    }
    std::int32_t step_count = earlier_step_count;

    checking_sink sink(sep);
    const calc::outcome run = calc::run_calculation(
        {texts[B], texts[H], texts[as1], texts[As], texts[fcu], texts[Fy], texts[n_steps]}, sep,
        {forces, moments, step_count}, sink);

    core_outcome out;
    out.stage = run.stopped;
    out.failed_step = run.failed_step;
    if (run.failed) {
        out.failure = run.failed->class_name;
        out.message = run.failed->message;
    }
    if (run.ended_by_sink && run.stopped == calc::stage::step)
        out.stage = calc::stage::finished;  // cut after step core_step_limit
    check_reading(run, texts, sep, step_count);
    const std::int32_t n = run.steps.value_or(0);
    if (run.steps)
        check_length_rules(n);

    // Refused by the sink: steps 0 .. core_step_limit checked directly, without the store.
    const bool store_refused = run.ended_by_sink && run.stopped == calc::stage::resize;
    std::int32_t ran = 0;  // steps that ran to their end
    if (store_refused) {
        if (!sink.reserved_ || *sink.reserved_ <= core_resize_limit)
            fail("a run ended at the resize without the store refused");
        calc::stepper steps({run.read, *run.h0, *run.capacities}, n);
        std::u16string line;
        try {
            for (; ran <= core_step_limit; ++ran) {
                if (const std::optional<calc::point> p = steps.step(ran)) {
                    line.clear();
                    calc::append_line(line, *p, sep);
                    sink.point(ran, *p, line);
                }
            }
            out.stage = calc::stage::finished;
        } catch (const arith::Exception& e) {
            out.stage = calc::stage::step;
            out.failed_step = ran;
            out.failure = e.class_name();
            out.message = e.message();
        }
    } else if (run.stopped == calc::stage::step) {
        ran = run.ended_by_sink ? sink.listed_.back().i + 1 : run.failed_step;
    } else if (run.stopped == calc::stage::finished) {
        ran = n + 1;
    }
    out.ratio_text = sink.ratio_text_;
    out.lines = sink.lines_;
    const bool steps_reached = out.stage == calc::stage::step || out.stage == calc::stage::finished;
    out.steps_cut = steps_reached && n > core_step_limit;

    if (!out.failure.empty())
        check_failure(out, run, texts, sep);

    // The sink was told what happened, when it happened.
    if (sink.ratio_.has_value() != run.rebar_ratio.has_value() ||
        (sink.ratio_ && !same_bits(*sink.ratio_, *run.rebar_ratio))) {
        fail("the ratio handed out is not the ratio formed");
    }
    if (sink.emptied_ != calc::list_emptied_by(run.stopped))
        fail("the list was emptied or kept against the stage");
    const bool allowed = run.steps && calc::growable_array::length_allowed(calc::store_length(n));
    const bool reserve_due = run.stopped >= calc::stage::resize && allowed;
    if (sink.reserved_.has_value() != reserve_due ||
        (sink.reserved_ && *sink.reserved_ != calc::store_length(n))) {
        fail("the store was reserved for the wrong length or out of turn");
    }
    if (run.stopped > calc::stage::resize && !allowed)
        fail("a length outside the rules was accepted");

    // The steps: forces never beyond N0; with N0 >= 0 none skipped, with a negative N0 every
    // step before n whose force, stored as a double, is not N0 itself. (i / n never exceeds 1,
    // so N_i lies between 0 and N0; that is every step before n for a normal N0, while a
    // subnormal N0 has so few digits that a force i / n N0 near it can be stored as N0.)
    const double N0 = run.capacities ? run.capacities->N0 : 0;
    const std::vector<listed_step>& listed = sink.listed_;
    for (const listed_step& l : listed) {
        if (l.p.N > N0)
            fail("a listed step force exceeds N0");
        if (l.i == 0 && l.p.N != 0)
            fail("the force of step 0 is not zero");
        if (N0 < 0 && l.i < n && (l.p.N != N0 || std::fabs(N0) >= DBL_MIN))
            fail("a step before n was listed although its force exceeds a negative N0");
    }
    const std::size_t listed_ran = static_cast<std::size_t>(std::count_if(
        listed.begin(), listed.end(), [&](const listed_step& l) { return l.i < ran; }));
    if (N0 >= 0 && listed_ran != static_cast<std::size_t>(ran))
        fail("a step was skipped although N0 >= 0");
    if (run.stopped == calc::stage::finished && n >= 0 && (listed.empty() || listed.back().i != n))
        fail("step n was skipped");
    if (out.stage == calc::stage::finished && !store_refused && !run.ended_by_sink && n >= 0) {
        const std::size_t expected = N0 >= 0                    ? std::size_t(n) + 1
                                     : std::fabs(N0) >= DBL_MIN ? 1
                                                                : 0;
        if (expected != 0 && listed.size() != expected)
            fail("a finished run listed the wrong number of steps");
        if (!same_bits(listed.back().p.N, N0))
            fail("the last listed step's force is not N0");
    }

    // Two failures that the inputs alone decide, once the steps are reached.
    const bool invalid_at_step0 = out.failure == "EInvalidOp" && out.failed_step == 0;
    if (steps_reached && n == 0 && !invalid_at_step0)
        fail("n = 0 did not fail with EInvalidOp at step 0");
    if (steps_reached && n > 0 && run.read.fcu == 0 && N0 >= 0 && !invalid_at_step0)
        fail("fcu = 0 did not fail with EInvalidOp at step 0");

    // The steps left out of a long run are independent of each other; the last one on its own.
    const bool failed_early = out.stage == calc::stage::step && out.failed_step <= core_step_limit;
    if (out.steps_cut && !failed_early) {
        try {
            const std::optional<calc::point> p =
                calc::compute_step({run.read, *run.h0, *run.capacities}, n, n);
            if (!p || !same_bits(p->N, N0))
                fail("step n of a long run does not give N0");
            if (out.failed_step == n)
                fail("step n of a long run failed in the run only");
            if (!listed.empty() && listed.back().i == n && !same_bits(listed.back().p.M, p->M))
                fail("step n of a long run differs from the run's");
        } catch (const arith::Exception& e) {
            const std::string name = e.class_name();
            if (name != "EZeroDivide" && name != "EInvalidOp" && name != "EOverflow")
                fail("step n of a long run failed with " + name);
            if (out.failed_step == n && out.failure != name)
                fail("step n of a long run failed with " + name + " on its own only");
        }
    }

    // The same inputs through the plain rendition of the formulas (core_reference.h).
    std::vector<std::optional<calc::point>> steps(
        static_cast<std::size_t>(std::min(ran, core_step_limit + 1)));
    for (const listed_step& l : listed) {
        if (l.i <= core_step_limit && l.i < ran)
            steps[static_cast<std::size_t>(l.i)] = l.p;
    }
    compare_with_reference(out, run, steps);
    check_loads(run,
                {texts[B], texts[H], texts[as1], texts[As], texts[fcu], texts[Fy], texts[n_steps]},
                sep, listed);

    const bool resized = run.stopped == calc::stage::step || run.stopped == calc::stage::finished;
    check_store(forces, moments,
                resized ? std::optional<std::int32_t>(calc::store_length(n)) : std::nullopt,
                listed);
    return out;
}

}  // namespace fuzz
