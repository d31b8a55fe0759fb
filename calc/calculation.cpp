/*
 * Runs the curve calculation as a chain of stages, handing each result to the sink as it is formed
 * and writing the points to the caller's arrays. The stage variable is set just before the work it
 * names, so the handlers at the end of run_calculation can still tell what was in progress when an
 * exception arrived. They turn arithmetic failures and failed allocations into an outcome, and
 * other exceptions pass through. Reading a section and writing a line are functions of their own,
 * usable without a whole run.
 */
#include "calc/calculation.h"

#include <exception>
#include <new>

#include "arith/errors.h"
#include "arith/extended.h"
#include "text/number_forms.h"

namespace calc {

double read_double(std::u16string_view text, char16_t separator) {
    return arith::store(text::read_float(text, separator));
}

// Since at refers to the caller's variable, it keeps its value when a read throws: a bad text for
// B leaves read_B there, with fcu already stored in out.read and the later inputs untouched.
void read_section(const input_texts& texts, char16_t separator, outcome& out, stage& at) {
    at = stage::read_fcu;
    out.read.fcu = read_double(texts.fcu, separator);
    at = stage::read_B;
    out.read.B = read_double(texts.B, separator);
    at = stage::read_H;
    out.read.H = read_double(texts.H, separator);
    at = stage::read_as1;
    out.read.as1 = read_double(texts.as1, separator);
    at = stage::h0;
    out.h0 = form_h0(out.read.H, out.read.as1);
    at = stage::read_As;
    out.read.As = read_double(texts.As, separator);
    at = stage::read_Fy;
    out.read.Fy = read_double(texts.Fy, separator);
}

const char* stage_name(stage s) noexcept {
    switch (s) {
        case stage::read_fcu:
            return "read fcu";
        case stage::read_B:
            return "read B";
        case stage::read_H:
            return "read H";
        case stage::read_as1:
            return "read as1";
        case stage::h0:
            return "h0";
        case stage::read_As:
            return "read As";
        case stage::read_Fy:
            return "read Fy";
        case stage::read_steps:
            return "read steps";
        case stage::rebar_ratio:
            return "rebar ratio";
        case stage::capacities:
            return "capacities";
        case stage::resize:
            return "resize";
        case stage::step:
            return "step";
        case stage::finished:
            return "finished";
    }
    // Only a value outside the enumerators gets here. Without a default label, a compiler can warn
    // when a new stage has no name.
    return "?";
}

std::string_view input_read_at(stage s) noexcept {
    // The reading stages come in the order fcu, B, H, as1, (h0), As, Fy, steps.
    switch (s) {
        // The indices are positions in the inputs table, whose order differs from the reading
        // order: fcu is read first but is entry 4. Reordering the table means changing them here.
        case stage::read_fcu:
            return inputs[4].name;
        case stage::read_B:
            return inputs[0].name;
        case stage::read_H:
            return inputs[1].name;
        case stage::read_as1:
            return inputs[2].name;
        case stage::read_As:
            return inputs[3].name;
        case stage::read_Fy:
            return inputs[5].name;
        case stage::read_steps:
            return inputs[6].name;
        default:
            return {};
    }
}

void append_line(std::u16string& out, const point& p, char16_t separator) {
    text::append_point_line(out, kilonewtons(p.N), kilonewton_metres(p.M), separator);
}

bool calculation_sink::point_values(std::int32_t i, const calc::point& p, const arith::xf& N_kN,
                                    const arith::xf& M_kNm, char16_t separator) {
    // The line lives in this stack buffer, so the view given to point() is valid only during that
    // call; a sink that keeps the text must copy it.
    char16_t line[text::point_line_units];
    const std::size_t units = text::write_point_line(line, N_kN, M_kNm, separator);
    return this->point(i, p, std::u16string_view(line, units));
}

outcome run_calculation(const input_texts& texts, char16_t separator, result_store store,
                        calculation_sink& sink) {
    outcome out;
    stage at = stage::read_fcu;
    // Declared outside the try block so that the failing step is still known after a handler has
    // run.
    std::int32_t i = -1;
    try {
        // A reference, so it sees the values that read_section fills in afterwards.
        const section& s = out.read;
        read_section(texts, separator, out, at);
        const double h0 = *out.h0;
        at = stage::read_steps;
        const std::int32_t n = text::read_int(texts.steps);
        store.step_count = n;
        out.steps = n;

        at = stage::rebar_ratio;
        const double ratio = form_rebar_ratio(s.As, s.B, s.H);
        out.rebar_ratio = ratio;
        sink.rebar_ratio(ratio, text::format_fixed3(ratio, separator));

        at = stage::capacities;
        const setup su{s, h0, form_capacities(s, h0)};
        out.capacities = su.c;

        at = stage::resize;
        sink.list_emptied();
        const std::int32_t length = store_length(n);
        // The sink is asked only about a length that set_length will accept. A disallowed one
        // skips the question and fails below with the range error.
        if (growable_array::length_allowed(length) && !sink.reserve(length)) {
            out.stopped = at;
            out.ended_by_sink = true;
            return out;
        }
        // If the second resize fails, the first array keeps its new length.
        store.axial_forces.set_length(length);
        store.moments.set_length(length);

        at = stage::step;
        if (n >= 0) {
            // The steps are taken a group at a time, their points and kN values formed before
            // any of their lines is written: independent steps overlap in the processor. The
            // sink still sees every line in order, and a step that fails does so after the
            // lines before it, as if the steps were taken one by one.
            constexpr std::int32_t group = 32;
            // One stepper serves all groups, so the terms that depend only on the section are not
            // formed again for each step.
            stepper steps(su, n);
            std::optional<point> points[group];
            arith::xf kn[group][2];
            for (std::int32_t first = 0;; first += group) {
                // Comparing n - first avoids overflow in the sum when n is near the integer limit.
                // With n = 100 the groups are 0..31, 32..63, 64..95 and 96..100.
                const std::int32_t last = n - first < group ? n : first + group - 1;
                std::int32_t formed = first;
                std::exception_ptr failed_step;
                try {
                    for (; formed <= last; ++formed)
                        points[formed - first] = steps.step(formed);
                } catch (const arith::Exception&) {
                    // Held back until the points already formed have gone to the sink. At this
                    // moment formed is the number of the step that threw.
                    failed_step = std::current_exception();
                }
                for (std::int32_t k = 0; k < formed - first; ++k) {
                    if (const std::optional<point>& p = points[k]) {
                        kn[k][0] = kilonewtons(p->N);
                        kn[k][1] = kilonewton_metres(p->M);
                    }
                }
                // The loop uses the outer i. When it runs to its end, i equals formed, which is
                // the failing step if one is held, and failed_step is taken from it.
                for (i = first; i < formed; ++i) {
                    const std::optional<point>& p = points[i - first];
                    // A step without a point gives no line, and its store entries keep what they
                    // held before.
                    if (!p)
                        continue;
                    const arith::xf* v = kn[i - first];
                    const bool go_on = sink.point_values(i, *p, v[0], v[1], separator);
                    store.axial_forces[std::size_t(i)] = p->N;
                    store.moments[std::size_t(i)] = p->M;
                    // The point is stored even when the sink asks to stop. A refusal at the last
                    // step n is ignored, because nothing is left to skip, and the run counts as
                    // finished.
                    if (!go_on && i != n) {
                        out.stopped = at;
                        out.ended_by_sink = true;
                        return out;
                    }
                }
                // A sink that stopped the run earlier in this group has already returned, so the
                // held failure is then not reported.
                if (failed_step)
                    std::rethrow_exception(failed_step);
                if (last == n)
                    break;
            }
        }
        at = stage::finished;
        i = -1;
    } catch (const arith::Exception& e) {
        out.failed = failure{e.class_name(), e.message()};
    } catch (const std::bad_alloc&) {
        out.failed = out_of_memory_failure();
    }
    out.stopped = at;
    out.failed_step = at == stage::step ? i : -1;
    return out;
}

// Throws the error and catches it at once, so the class name and message come from the same place
// as those of a real one. No return follows the handler, so throw_out_of_memory must throw an
// arith::Exception.
failure out_of_memory_failure() {
    try {
        arith::throw_out_of_memory();
    } catch (const arith::Exception& e) {
        return failure{e.class_name(), e.message()};
    }
}

}  // namespace calc
