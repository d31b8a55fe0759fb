/*
 * Takes one section from its inputs to its closed output, starting from input texts or from a
 * worksheet. Both entry points begin the writer, calculate with it, and leave the rest to
 * finish_section, which draws, reports the formed section, runs the loads callback and ends the
 * writer. A section can therefore still fail in the drawing, after its calculation has finished.
 */
#include "cli/section.h"

#include <algorithm>
#include <new>

#include "arith/errors.h"
#include "cli/options.h"
#include "plot/diagram.h"

namespace cli {

// Runs the real drawing on a null canvas, so that errors raised while drawing fail the section
// even when no picture is wanted.
void draw_without_picture(std::span<const double> moments, std::span<const double> axial_forces,
                          std::int32_t n, char16_t separator) {
    plot::null_canvas canvas;
    const picture_size size;
    plot::draw_diagram(canvas, size.width, size.height, moments, axial_forces, n, separator);
}

namespace {

// What follows a section's calculation (r.run, into `store`): the drawing when it finished,
// the warnings, `loads`, writer.end().
void finish_section(section_result& r, const section_store& store, char16_t separator,
                    formats::section_writer& writer, const picture_maker& pictures,
                    const std::function<void()>& loads) {
    r.failure = r.run.failed;
    // Set only when the calculation fails; a failure in the drawing leaves it as it was.
    if (r.failure)
        r.field = calc::input_read_at(r.run.stopped);
    // Arithmetic errors, drawing_failed and lack of memory become the section's failure and the
    // steps below still run; any other exception goes on to the caller.
    if (!r.failure && r.run.stopped == calc::stage::finished) {
        try {
            if (pictures) {
                pictures(store.moments.values(), store.axial_forces.values(), store.step_count);
            } else {
                draw_without_picture(store.moments.values(), store.axial_forces.values(),
                                     store.step_count, separator);
            }
        } catch (const arith::Exception& e) {
            r.failure = calc::failure{e.class_name(), e.message()};
        } catch (const drawing_failed& e) {
            r.failure = e.failure;
        } catch (const std::bad_alloc&) {
            r.failure = calc::out_of_memory_failure();
        } catch (...) {  // a picture that cannot be written: the section's output is complete
            if (loads)
                loads();
            // The writer is ended before the rethrow, because the call at the bottom is not
            // reached.
            writer.end(r.failure, r.field);
            throw;
        }
    }
    // Tested again because the drawing may have set a failure. Only a finished run may have h0 and
    // capacities dereferenced.
    if (!r.failure && r.run.stopped == calc::stage::finished)
        writer.section_formed({r.run.read, *r.run.h0, *r.run.capacities});
    if (loads)
        loads();
    writer.end(r.failure, r.field);
}

}  // namespace

section_result run_section(const calc::input_texts& texts, char16_t separator, section_store& store,
                           formats::section_writer& writer, const picture_maker& pictures,
                           const std::function<void(const calc::outcome&)>& loads) {
    section_result r;
    writer.begin();
    r.run = calc::run_calculation(texts, separator, store.view(), writer);
    // Stays empty without a callback, which finish_section tests before calling.
    std::function<void()> after;
    if (loads)
        after = [&] { loads(r.run); };
    finish_section(r, store, separator, writer, pictures, after);
    return r;
}

worksheet_section run_worksheet(const worksheet::worksheet& sheet, formats::section_writer& writer,
                                const picture_maker& pictures,
                                const std::function<void(worksheet::result&)>& loads) {
    worksheet_section s;
    writer.begin();
    s.result = worksheet::compute(sheet, writer);
    // The drawing's failure is recorded in s.section alone; the callback gets s.result, whose run
    // does not show it.
    s.section.run = s.result.run;
    std::function<void()> after;
    if (loads)
        after = [&] { loads(s.result); };
    finish_section(s.section, s.result.store, sheet.separator, writer, pictures, after);
    return s;
}

}  // namespace cli
