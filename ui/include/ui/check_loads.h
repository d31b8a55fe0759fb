// The design-load check of the window: a table of loads (name, N in kN, M in kN*m), each checked
// against the section behind the diagram (calc/loads.h), and the non-modal "Check Loads" dialog
// that edits it.
//
// The section is the one of the calculation the diagram shows: its seven texts as typed and its
// decimal separator (calc::load_check reads the six section texts). Until a calculation has drawn
// its diagram, and after one that changed the result store failed, there is no section and the
// result columns are empty. A load's texts are read with the window's decimal separator of the
// moment of the check (text::decimal_separator()); M_u and the utilisation are written with the
// section's separator, as the list writes its numbers:
//   M_u          text::format_exponent7(calc::kilonewton_metres(M_u))   "1.084936E+003"
//   utilisation  text::format_fixed3(utilisation)                       "1.000"
//   verdict      calc::verdict_name, or for a load without one calc::problem_text:
//                "N: 'x' is not a number", "not checked: the section cannot be computed (...)"
// Rows without a name are shown by their position, from 1.
//
// Loads come in four ways, never past max_loads rows in all; a refused paste or import leaves
// the table as it was and says why:
//   - typed: a new row (Insert or "Add"), then its cells;
//   - pasted (Ctrl+V or "Paste"): one text in a cell being pointed at, when the clipboard holds
//     one field on one line; else rows appended at the end, tab-separated lines as a
//     spreadsheet copies them (quoted fields as in a CSV). A first line that names the columns
//     (name, N, M in any order and case, with or without a unit: "N (kN)") is the header;
//     without one, 3 fields a line are name, N, M and 2 fields are N, M. Lines without any
//     character are skipped. Refused: control characters other than tab, CR and LF (binary
//     data), lines of other field counts, and texts of more rows than the table has room for;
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

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QUndoStack>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "calc/loads.h"

class QAction;
class QFont;
class QLabel;
class QPushButton;
class QTableView;

namespace ui {

// The most loads the table holds (pasted, imported and typed together).
inline constexpr std::size_t max_loads = 100000;

// A load as typed.
struct load_entry {
    QString name;
    QString N;  // kN
    QString M;  // kN*m
    friend bool operator==(const load_entry&, const load_entry&) = default;
};

// The loads read from a pasted text (rules above), or why they were refused.
struct pasted_loads {
    std::vector<load_entry> loads;
    QString refusal;  // empty when the text was taken
};
//   "2434.8\t1084.936031\n2191.32\t1200\n" -> two loads without names
//   "Name\tM (kN·m)\tN (kN)\r\nC1\t5\t10\r\n"  -> {"C1", "10", "5"}
//   "1\t2\t3\t4\n"                        -> refused: line 1 has 4 fields
//   "1\t\x01\n"                           -> refused: line 1 holds control characters
// `room`: the rows the table can still take.
pasted_loads read_pasted_loads(const QString& text, std::size_t room);

// The table: loads, their results against the section, the governing load.
class loads_model final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum column { name_column, N_column, M_column, M_u_column, utilisation_column, verdict_column };
    static constexpr int column_count = 6;

    explicit loads_model(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    const std::vector<load_entry>& loads() const { return loads_; }
    // Appends loads (at most max_loads in all: false, and nothing added, past it); `what`
    // names the step on the undo stack ("Paste", "Import").
    bool append(std::vector<load_entry> loads, const QString& what = QStringLiteral("Paste"));
    // Removes the rows in `rows` (any order, repeats allowed).
    void remove(std::vector<int> rows);

    // The changes to the loads, each undoable (see the top of this file). Changing the section
    // is no change to the loads and is not on it.
    QUndoStack& undo_stack() { return undo_; }

    // The section of the check (see the top of this file), or none.
    void set_section(const std::array<QString, 7>& inputs, char16_t separator);
    // The same with the section already read (the calculation's, calc::load_check(run, ...)).
    void set_section(calc::load_check check, char16_t separator);
    // No section; `why`: the failure of the calculation that took it away, when there was one
    // ("EInvalidOp: Invalid floating point operation."), which the dialog shows.
    void clear_section(const QString& why = {});
    const QString& unchecked_reason() const { return unchecked_reason_; }
    bool has_section() const { return check_.has_value(); }

    // A row's result while there is a section; none for a blank row (N and M both empty: not
    // yet typed, left out of the check, of the counts and of the diagram).
    const std::optional<calc::load_result>& result(std::size_t row) const;
    // The summary of the rows with results (calc::summarize_loads): the counts by verdict, the
    // overall verdict, and the governing load (the worst checked one, as a row of the table).
    const calc::load_summary& summary() const { return summary_; }
    std::optional<std::size_t> governing() const { return governing_; }
    std::size_t checked_count() const { return checked_; }
    std::size_t not_ok_count() const { return not_ok_; }
    // The section's warnings (calc::section_warnings), then those of the checked loads
    // (calc::load_warning, each load named by its name or as "load 3"), of which the first
    // `most_loads` are kept; none without a section or for one that cannot be computed.
    struct warning_list {
        std::vector<calc::warning> shown;
        std::size_t load_shown = 0;  // of `shown`, the loads' warnings
        std::size_t total = 0;       // the section's and every load's
    };
    warning_list warnings(std::size_t most_loads) const;

    // The texts of a row as shown (whole, however long; the table shows the first 200
    // characters).
    QString shown_name(std::size_t row) const;
    QString M_u_text(std::size_t row) const;
    QString utilisation_text(std::size_t row) const;
    QString verdict_text(std::size_t row) const;

  signals:
    // The loads or their results changed: rows added, removed or edited, or another section.
    void results_changed();

  private:
    class edit;  // a step on the undo stack
    // The changes themselves, as the undo stack does and undoes them.
    void set_cell(std::size_t row, int col, const QString& text);
    void insert_loads(std::size_t at, std::vector<load_entry> loads);
    // `rows` ascending, without repeats; returns the loads removed, in that order.
    std::vector<load_entry> remove_rows(const std::vector<int>& rows);
    // Puts `loads` back at `rows` (ascending, as remove_rows took them).
    void restore_rows(const std::vector<int>& rows, std::vector<load_entry> loads);
    void rows_changed();

    std::optional<calc::load_result> check_one(std::size_t row);
    void check_rows(std::size_t first, std::size_t end);
    void summarise();
    void results_shown(std::size_t first, std::size_t end);

    std::vector<load_entry> loads_;
    // A load's N and M as read with `separator` (0: not read, or its texts did not read); one
    // a load.
    struct read_values {
        double N_kN = 0, M_kNm = 0;
        char16_t separator = 0;
    };
    std::vector<read_values> read_;
    // One a load while there is a section, else empty.
    std::vector<std::optional<calc::load_result>> results_;
    std::optional<calc::load_check> check_;
    char16_t separator_ = u'.';  // the section's, for the numbers shown
    QString unchecked_reason_;
    calc::load_summary summary_;
    std::optional<std::size_t> governing_;
    std::size_t checked_ = 0;
    std::size_t not_ok_ = 0;
    QUndoStack undo_;
};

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
