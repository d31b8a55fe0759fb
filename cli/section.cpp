#include "cli/section.h"

#include <algorithm>
#include <new>

#include "arith/errors.h"
#include "cli/options.h"
#include "plot/diagram.h"

namespace cli {

void draw_without_picture(std::span<const double> moments, std::span<const double> axial_forces,
                          std::int32_t n, char16_t separator) {
    plot::null_canvas canvas;
    const picture_size size;
    plot::draw_diagram(canvas, size.width, size.height, moments, axial_forces, n, separator);
}

std::vector<std::int32_t> listed_steps(const calc::capacities& c,
                                       std::span<const double> axial_forces, std::int32_t n) {
    std::vector<std::int32_t> listed;
    if (!(c.N0 < 0))
        return listed;
    const std::size_t entries = n < 0 ? 0 : std::min(axial_forces.size(), std::size_t(n) + 1);
    for (std::size_t i = 0; i < entries; ++i) {
        if (axial_forces[i] <= c.N0)
            listed.push_back(std::int32_t(i));
    }
    return listed;
}

section_result run_section(const calc::input_texts& texts, char16_t separator, section_store& store,
                           formats::section_writer& writer, const picture_maker& pictures,
                           const std::function<void(const calc::outcome&)>& loads) {
    section_result r;
    writer.begin();
    r.run = calc::run_calculation(texts, separator, store.view(), writer);
    r.failure = r.run.failed;
    if (r.failure)
        r.field = calc::input_read_at(r.run.stopped);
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
            r.failure = calc::failure{"EOutOfMemory", u"Out of memory"};
        } catch (...) {  // a picture that cannot be written: the section's output is complete
            if (loads)
                loads(r.run);
            writer.end(r.failure, r.field);
            throw;
        }
    }
    if (!r.failure && r.run.stopped == calc::stage::finished)
        writer.section_formed({r.run.read, *r.run.h0, *r.run.capacities});
    if (loads)
        loads(r.run);
    writer.end(r.failure, r.field);
    return r;
}

}  // namespace cli
