#include "cli/section.h"

#include <new>

#include "arith/errors.h"

namespace cli {

section_result run_section(const calc::input_texts& texts, char16_t separator, section_store& store,
                           section_writer& writer, const picture_maker& pictures) {
    section_result r;
    writer.begin();
    r.run = calc::run_calculation(texts, separator, store.view(), writer);
    r.failure = r.run.failed;
    if (!r.failure && r.run.stopped == calc::stage::finished && pictures) {
        try {
            pictures(store.moments.values(), store.axial_forces.values(), store.step_count);
        } catch (const arith::Exception& e) {
            r.failure = calc::failure{e.class_name(), e.message()};
        } catch (const std::bad_alloc&) {
            r.failure = calc::failure{"EOutOfMemory", u"Out of memory"};
        }
    }
    writer.end(r.failure);
    return r;
}

}  // namespace cli
