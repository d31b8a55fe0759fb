// The title block of the window's reports (formats/title_block.h): the small dialog that asks
// for it before a report is saved, and its memory between runs.
//
// "Save Report As PDF..." opens the dialog every time, filled in with the fields of the last
// report (this run, or an earlier one: the program's settings, QSettings "pmmcurve/pmmcurve",
// group "report_title_block"), so the fields are typed once and checked at a glance on later
// saves; the date is filled in with the report's date (picture::report_time: today, or
// SOURCE_DATE_EPOCH's) and is never remembered. OK goes on to the save dialog and remembers the
// fields; Cancel saves nothing.
#pragma once

#include <QDialog>
#include <array>

#include "formats/title_block.h"

class QLineEdit;

namespace ui {

class title_block_dialog final : public QDialog {
    Q_OBJECT
  public:
    // Filled in with `initial`.
    explicit title_block_dialog(const formats::title_block& initial, QWidget* parent = nullptr);
    formats::title_block value() const;
    // One box a field, in the order of formats::title_fields; each named after its key
    // (objectName "project", ...), so that tests find and fill them.
    std::array<QLineEdit*, formats::title_fields.size()> boxes;
};

// The fields remembered from the last report (the date empty).
formats::title_block remembered_title_block();
// Remembers the fields but the date.
void remember_title_block(const formats::title_block& block);

// The dialog, modal, filled in with `block`; on OK, `block` takes its fields and true is
// returned.
bool ask_title_block(QWidget* parent, formats::title_block& block);

}  // namespace ui
