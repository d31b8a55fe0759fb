// The main window's part of the design-load check: the dialog, the section it checks against,
// the loads' marks on Image1 and their words in the diagram's description.
#include <QAction>
#include <QUndoStack>
#include <array>
#include <new>
#include <string>

#include "arith/errors.h"
#include "calc/loads.h"
#include "formats/output.h"
#include "formats/shown_texts.h"
#include "plot/diagram.h"
#include "plot/load_marks.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/check_loads.h"
#include "ui/image_control.h"
#include "ui/scaling.h"

// Makes the dialog at its first use and returns the same one afterwards; the window owns it as its
// parent. Code that must not create it tests loads_dialog_ for null instead of calling this.
ui::check_loads_dialog& TForm1::made_loads_dialog() {
    if (loads_dialog_ == nullptr) {
        loads_dialog_ = new ui::check_loads_dialog(this);
        loads_dialog_->apply_dpi(font(), dpi_);
        // The window's keys work in the dialog too.
        loads_dialog_->addActions({copy_picture_action, save_picture_action, save_report_action,
                                   save_list_action, check_loads_action, open_worksheet_action,
                                   save_worksheet_action, save_worksheet_as_action});
        connect(&loads_dialog_->model(), &ui::loads_model::results_changed, this,
                &TForm1::show_load_marks);
        // The loads' changes mark the worksheet as changed, an undo back to it as not.
        connect(&loads_dialog_->model().undo_stack(), &QUndoStack::indexChanged, this,
                &TForm1::update_title);
        connect(&loads_dialog_->model().undo_stack(), &QUndoStack::cleanChanged, this,
                &TForm1::update_title);
        // Calls to update_load_section made before the dialog existed did nothing, so the new
        // model is given the current section now. This comes after the connections, so a change of
        // results it causes already reaches show_load_marks.
        update_load_section();
    }
    return *loads_dialog_;
}

void TForm1::check_loads() {
    try {
        // This runs as a slot, and an exception must not pass through Qt's event handling, so
        // running out of memory is reported here.
        made_loads_dialog().show_again();
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
    }
}

void TForm1::update_load_section() {
    if (loads_dialog_ == nullptr)
        return;
    // Results can still be shown after a later calculation has failed. The table then checks
    // nothing and is given the failure's text, although shown_ is still set; report_pdf makes up
    // for this with a check of its own.
    if (shown_ && last_failure_.isEmpty())
        loads_dialog_->model().set_section(*shown_->check, shown_->separator);
    else
        loads_dialog_->model().clear_section(last_failure_);
}

std::vector<plot::load_mark> TForm1::load_marks() const {
    std::vector<plot::load_mark> marks;
    if (loads_dialog_ == nullptr || !shown_)
        return marks;
    const ui::loads_model& model = loads_dialog_->model();
    for (std::size_t i = 0; i < model.loads().size(); ++i) {
        const std::optional<calc::load_result>& r = model.result(i);
        // Just a load whose N and M both have values can be placed on the diagram. load_mark_rows
        // repeats this test and must keep the same condition and order, since mark k is matched to
        // its row by position.
        if (r && r->N && r->M)
            marks.push_back({*r->N, *r->M, r->ok()});
    }
    return marks;
}

std::vector<std::size_t> TForm1::load_mark_rows() const {
    std::vector<std::size_t> rows;
    if (loads_dialog_ == nullptr || !shown_)
        return rows;
    const ui::loads_model& model = loads_dialog_->model();
    for (std::size_t i = 0; i < model.loads().size(); ++i) {
        const std::optional<calc::load_result>& r = model.result(i);
        // With loads 0, 1 and 2, of which load 1 has no N, the marks are those of 0 and 2 and the
        // rows are {0, 2}, so mark 1 leads back to row 2.
        if (r && r->N && r->M)
            rows.push_back(i);
    }
    return rows;
}

std::int32_t TForm1::load_mark_size() const {
    // Scales the mark with the window: the plain size at 96 dpi, one and a half times that at 144.
    return ui::mul_div(plot::load_mark_size, dpi_, 96);
}

void TForm1::show_load_marks() {
    // A diagram that is not the shown results' (a later calculation changed the store and
    // failed) keeps what it shows.
    if (!shown_)
        return;
    try {
        const std::vector<plot::load_mark> marks = load_marks();
        // Without marks now or before, the bitmap is already right and is not drawn again. If
        // there were marks and all are gone, the block still runs, to remove them.
        if (!marks.empty() || marks_drawn_) {
            const ui::image_control::drawing repaint(*Image1);
            const QImage& bitmap = Image1->bitmap();
            if (marks_drawn_) {
                // The marks of before go with a fresh drawing of the same diagram.
                marks_drawn_ = false;
                draw_diagram_on(Image1->canvas(), bitmap.width(), bitmap.height(),
                                shown_->separator);
            }
            if (!marks.empty()) {
                // Finishes the canvas before the copy, so that unmarked_ holds the whole diagram
                // as it is without marks. The copy is a deep one, which the marks painted next do
                // not touch.
                Image1->canvas().finish();
                unmarked_ = bitmap.copy();
            }
            plot::draw_load_marks_on(Image1->canvas(), bitmap.width(), bitmap.height(),
                                     moments.values(), axial_forces.values(), step_count, marks,
                                     load_mark_size());
            marks_drawn_ = !marks.empty();
            // With no marks left the bitmap itself is the plain diagram, so the second image is
            // released.
            if (!marks_drawn_)
                unmarked_ = QImage();
        }
    } catch (const arith::Exception& failure) {
        ui::report_failure(failure.message());
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
    }
    // Reached after a failed drawing as well: the load results have changed whether or not their
    // marks could be drawn.
    Image1->description_changed();
}

QString TForm1::load_check_description() const {
    if (!shown_)
        return {};
    try {
        return describe_load_check();
    } catch (const std::bad_alloc&) {
        return {};  // asked by assistive technologies: never throws
    }
}

QString TForm1::describe_load_check() const {
    const char16_t sep = shown_->separator;
    std::u16string out;
    if (const std::optional<calc::control_points>& cp = shown_->points)
        out = formats::control_points_text(*cp, sep);
    if (loads_dialog_ == nullptr)
        return qtext::to_qstring(out);
    const ui::loads_model& model = loads_dialog_->model();
    formats::load_check_facts facts;
    facts.checked = model.checked_count();
    // Without a checked load the description ends with the control points, or is empty when there
    // are none.
    if (facts.checked == 0)
        return qtext::to_qstring(out);
    facts.counts = model.summary().counts_text();
    if (const std::optional<std::size_t> g = model.governing())
        facts.governing = std::u16string(qtext::utf16_of(model.shown_name(*g)));
    // The loads the bitmap shows at its edge, as the table names them.
    const QImage& bitmap = Image1->bitmap();
    const std::vector<plot::load_mark> marks = load_marks();
    const std::vector<std::size_t> outside =
        plot::load_marks_outside(bitmap.width(), bitmap.height(), moments.values(),
                                 axial_forces.values(), step_count, marks, load_mark_size());
    facts.outside = outside.size();
    if (!outside.empty()) {
        const std::vector<std::size_t> rows = load_mark_rows();
        // outside holds positions among the marks, not table rows: with rows {0, 2}, an entry 1
        // names load 2. At most 20 names are given, while facts.outside keeps the full count, so
        // 25 marks outside give the count 25 and 20 names.
        for (std::size_t k = 0; k < outside.size() && k < 20; ++k)
            facts.outside_names.emplace_back(qtext::utf16_of(model.shown_name(rows[outside[k]])));
    }
    out += formats::load_check_text(facts);
    return qtext::to_qstring(out);
}
