// Runs an action of the table of loads or its dialog (a button, a key, a step of the undo
// stack): nothing it throws passes into Qt's event loop; a failure of ours and an allocation
// failure are reported as the application reports them.
#pragma once

#include <new>
#include <utility>

#include "arith/errors.h"
#include "ui/application.h"

namespace ui {

template <class F>
void guarded(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const arith::Exception& e) {
        report_failure(e.message());
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
    }
}

}  // namespace ui
