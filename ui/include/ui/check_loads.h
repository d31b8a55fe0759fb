// The non-modal "Check Loads" dialog of the window: the table of loads (loads_model.h), its
// buttons, the governing load, the overall verdict and the warnings.
//
// Loads come in four ways, never past max_loads rows in all; a refused paste or import leaves
// the table as it was and says why:
//   - typed: a new row (Insert or "Add"), then its cells;
//   - pasted (Ctrl+V or "Paste"): one text in a cell being pointed at, when the clipboard holds
//     one field on one line; else rows appended at the end, tab-separated lines as a
//     spreadsheet copies them (quoted fields as in a CSV), read by formats::read_pasted_loads
//     (formats/paste.h: the header, the field counts and what is refused);
//   - imported from a loads CSV ("Import CSV..."): formats::read_loads, its failures shown with
//     their line;
//   - removed (Delete or "Remove"): the rows of the cells the user selected; each programmatic
//     move of the current cell (a new row, a paste) selects that cell alone, whatever keys are
//     held, so no selection made before stays selected out of sight.
// Every change to the loads (a cell typed or pasted into, rows added, pasted, imported or
// removed) is one step of the model's undo stack: Ctrl+Z undoes it, Ctrl+Y (or Ctrl+Shift+Z)
// redoes it, while the table or a button of the dialog has the focus (an open cell editor keeps
// these keys for its own text).
//
// The dialog is laid out at 96 dpi (720 x 420 pixels, the main window's 11-pixel font) and scaled
// as the main window is (apply_dpi): its font, size, row height and column widths. The columns
// of numbers fit "-1.084936E+003" in bold (the governing row), the name column elides long
// names (the whole text in the cell's tool tip), and the labels below the table elide theirs, so
// no text widens the dialog. A place kept from before is fitted to the screen it opens on.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "ui/loads_model.h"

class QAction;
class QFont;
class QLabel;
class QPushButton;
class QTableView;

namespace ui {

// The "Check Loads" dialog: the table, its buttons, the governing load and the overall verdict.
class check_loads_dialog final : public QDialog {
    Q_OBJECT
  public:
    explicit check_loads_dialog(QWidget* parent = nullptr);

    loads_model& model() { return model_; }
    QTableView* table;
    QPushButton* add_button;
    QPushButton* remove_button;
    QPushButton* paste_button;
    QPushButton* import_button;
    QPushButton* close_button;  // "&Close"
    // Elided to the dialog's width; text() is the whole text, also their tool tip.
    QLabel* governing_label;  // "Governing load: 2 (utilisation 1.071, exceeds M_u)"
    QLabel* overall_label;    // "All 2 loads ok" / "1 of 2 loads not ok"
    // The overall verdict and the counts by verdict (calc::load_summary), while loads are
    // checked: "Overall: not ok (1 ok, 1 exceeds M_u)."
    QLabel* verdict_label;
    // The section's and the loads' warnings (loads_model::warnings), one a line, the loads'
    // first three and a line counting the others; hidden when there are none:
    //   "Warning: load 1: the compression zone x = 34.056 mm is less than 2 as1 = 70 mm: ..."
    QLabel* warnings_label;
    QAction* undo_action;  // Ctrl+Z
    QAction* redo_action;  // Ctrl+Y, Ctrl+Shift+Z

    // Lays the dialog out for `dots_per_inch` in `font` (the main window's, already scaled):
    // the 96-dpi design times dots_per_inch / 96, as the main window scales its own.
    void apply_dpi(const QFont& font, int dots_per_inch);
    int dpi() const { return dpi_; }

    // The actions of the buttons and keys.
    void add_row();
    void remove_selected();
    void paste();  // the clipboard's text
    void paste_text(const QString& text);
    void import_csv();  // asks for the file
    void import_file(const QString& path);

    // Shows the dialog where it was last (this run, or a run before when the application
    // names its organisation, in QSettings), fitted to the available area of the screen it
    // opens on, and brings it to the front.
    void show_again();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void update_summary();
    void update_verdict_and_warnings();
    void fit_columns();
    void fit_to_screen();
    // Moves the current cell to `at`, selecting it alone (see the top of this file).
    void select_only(const QModelIndex& at);

    loads_model model_;
    int dpi_ = 96;
    QByteArray geometry_;    // kept for the run while hidden
    int geometry_dpi_ = 96;  // the resolution geometry_ was kept at
};

}  // namespace ui
