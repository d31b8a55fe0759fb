// The design-load check of the window: a table of loads (name, N in kN, M in kN*m), each checked
// against the section behind the diagram (calc/loads.h), with the undo stack of its changes.
// The "Check Loads" dialog (check_loads.h) shows and edits it.
//
// The section is the one of the calculation the diagram shows: its seven texts as typed and its
// decimal separator (calc::load_check reads the six section texts). Until a calculation has drawn
// its diagram, and after one that changed the result store failed, there is no section and the
// result columns are empty. A load's texts are read with the window's decimal separator of the
// moment of the check (text::decimal_separator()); M_u and the utilisation are written with the
// section's separator, as the list writes its numbers:
//   M_u          text::format_exponent7(calc::kilonewton_metres(M_u))   "1.084936E+003"
//   utilisation  text::format_fixed3(utilisation)                       "1.000"
//   verdict      formats::verdict_text(result, verdict_form::explained): calc::verdict_name, or
//                for a load without one calc::problem_text: "N: 'x' is not a number",
//                "not checked: the section cannot be computed (...)"
// Rows without a name are shown by their position, from 1. A cell shows the first 200
// characters of a longer text, then "…" (shown_cell).
//
// The table holds at most max_loads rows, typed, pasted and imported together. Every change to
// the loads (a cell typed or pasted into, rows added, pasted, imported or removed) is one step
// of the undo stack; changing the section is none.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QUndoStack>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "calc/loads.h"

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

// The loads read from a pasted text (formats::read_pasted_loads, whose rules and examples are
// in formats/paste.h), or why they were refused.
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

// A cell's text as the table shows it: the text itself up to shown_length characters, else
// its first shown_length (never half a surrogate pair) and "…".
inline constexpr qsizetype shown_length = 200;
QString shown_cell(const QString& s);

}  // namespace ui
