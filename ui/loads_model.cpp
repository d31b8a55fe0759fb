/*
 * Holds a table of loads as typed texts and checks each one against a single section, with
 * undoable edits. An edit from outside becomes a step pushed on the undo stack, and the push runs
 * it at once through set_cell, insert_loads, remove_rows or restore_rows. Those four keep the
 * texts, the numbers read from them and the results in step by row index, recheck the rows they
 * touch, rebuild the summary and then signal. Setting or clearing the section goes round the undo
 * stack and rechecks or empties the whole table. The results are one a load while there is a
 * section and an empty vector otherwise.
 */
#include "ui/loads_model.h"

#include <QColor>
#include <QFont>
#include <QUndoCommand>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "arith/errors.h"
#include "formats/output.h"
#include "formats/paste.h"
#include "formats/shown_texts.h"
#include "guarded.h"
#include "plot/load_marks.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "ui/application.h"

namespace ui {

namespace {

using qtext::to_qstring;
using qtext::utf16_of;

}  // namespace

// Lengths are in UTF-16 units: 200 come back unchanged, while 201 come back as the first 200 and
// the ellipsis.
QString shown_cell(const QString& s) {
    if (s.size() <= shown_length)
        return s;
    qsizetype n = shown_length;
    // When unit 199 is a high surrogate its other half lies just past the cut, so 199 units are
    // kept instead of 200.
    if (s[n - 1].isHighSurrogate())
        --n;
    return s.left(n) + QChar(0x2026);
}

// Converts to and from the types of formats::read_pasted_loads, which does the parsing and applies
// both limits. The refusal is passed on beside whatever loads came with it, so a caller looks at
// the refusal first.
pasted_loads read_pasted_loads(const QString& text, std::size_t room) {
    formats::pasted_loads read = formats::read_pasted_loads(utf16_of(text), room, max_loads);
    pasted_loads out;
    out.refusal = qtext::from_utf8(read.refusal);
    out.loads.reserve(read.loads.size());
    for (const formats::load_row& load : read.loads)
        out.loads.push_back({qtext::from_utf8(load.name), to_qstring(load.N), to_qstring(load.M)});
    return out;
}

// --- the table ---

loads_model::loads_model(QObject* parent) : QAbstractTableModel(parent) {}

// The table is flat, so a valid parent (a cell) has no rows under it. The cast to int is lossless
// because max_loads bounds the size.
int loads_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(loads_.size());
}

int loads_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

// Returns a reference to a shared empty value when there is no section or the row is past the end,
// so callers need no range check of their own. A reference into results_ lasts only until the rows
// or the section change.
const std::optional<calc::load_result>& loads_model::result(std::size_t row) const {
    static const std::optional<calc::load_result> none;
    return row < results_.size() ? results_[row] : none;
}

// The row must exist; it is not checked here. An unnamed load in row 2 is shown as "3", and that
// number changes when rows above it come or go.
QString loads_model::shown_name(std::size_t row) const {
    const QString& name = loads_[row].name;
    return name.isEmpty() ? QString::number(row + 1) : name;
}

// Empty both for a row without a result and for a result that carries no M_u. The number is
// written with the section's separator, which may differ from the one the loads are read with.
QString loads_model::M_u_text(std::size_t row) const {
    const std::optional<calc::load_result>& r = result(row);
    if (!r || !r->M_u)
        return {};
    return to_qstring(text::format_exponent7(calc::kilonewton_metres(*r->M_u), separator_));
}

QString loads_model::utilisation_text(std::size_t row) const {
    const std::optional<calc::load_result>& r = result(row);
    if (!r || !r->utilisation)
        return {};
    return to_qstring(text::format_fixed3(*r->utilisation, separator_));
}

QString loads_model::verdict_text(std::size_t row) const {
    const std::optional<calc::load_result>& r = result(row);
    if (!r)
        return {};
    return to_qstring(formats::verdict_text(*r, formats::verdict_form::explained));
}

QVariant loads_model::data(const QModelIndex& index, int role) const {
    // Guards against an index left over from before rows were removed.
    if (!index.isValid() || std::size_t(index.row()) >= loads_.size())
        return {};
    const std::size_t row = std::size_t(index.row());
    const load_entry& load = loads_[row];
    const std::optional<calc::load_result>& r = result(row);
    // False for a row without a result, so blank rows and a table without a section get no tint.
    const bool not_ok = r && !r->ok();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole: {
            QString s;
            switch (index.column()) {
                case name_column:
                    // An editor gets the name as typed. Given the shown name, an unnamed row would
                    // open with its position in the box and could be committed with that as its
                    // real name.
                    s = role == Qt::EditRole ? load.name : shown_name(row);
                    break;
                case N_column:
                    s = load.N;
                    break;
                case M_column:
                    s = load.M;
                    break;
                case M_u_column:
                    s = M_u_text(row);
                    break;
                case utilisation_column:
                    s = utilisation_text(row);
                    break;
                case verdict_column:
                    s = verdict_text(row);
                    break;
                default:
                    break;
            }
            // The editor needs the whole text: with the shortened one, committing a cell of 300
            // characters would cut it to 200 and an ellipsis.
            if (role == Qt::EditRole)
                return s;
            if (role == Qt::ToolTipRole) {
                // The whole text of a cell that may be elided (names and verdicts).
                if (s.size() > shown_length)
                    return shown_failure_text(s);
                // Texts that fit the cell get a tip only in the name and verdict columns, whose
                // contents a narrow column may still hide.
                if (index.column() == name_column || index.column() == verdict_column)
                    return s.isEmpty() ? QVariant() : QVariant(s);
                return {};
            }
            return shown_cell(s);
        }
        case Qt::ForegroundRole:
            if (index.column() == name_column && load.name.isEmpty())
                return QColor(Qt::gray);  // a name by position, not typed
            if (index.column() == verdict_column && r) {
                const plot::rgb c = r->ok() ? plot::ok_mark_color : plot::not_ok_mark_color;
                return QColor(c.r, c.g, c.b);  // the colour of the load's mark
            }
            return {};
        case Qt::BackgroundRole:
            // The column is not looked at, so the tint runs across the whole row, as does the bold
            // of the governing load below.
            if (not_ok)
                return QColor(255, 228, 244);
            return {};
        case Qt::FontRole:
            if (governing_ && *governing_ == row) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() != name_column && index.column() != verdict_column)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant loads_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Counts from 1, so the row header agrees with the name shown for an unnamed load.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
        case name_column:
            return QStringLiteral("Name");
        case N_column:
            return QStringLiteral("N (kN)");
        case M_column:
            return QStringLiteral("M (kN\u00b7m)");
        case M_u_column:
            return QStringLiteral("M_u (kN\u00b7m)");
        case utilisation_column:
            return QStringLiteral("Utilisation");
        case verdict_column:
            return QStringLiteral("Verdict");
        default:
            return {};
    }
}

Qt::ItemFlags loads_model::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Relies on the enum's order: name, N and M come first and are the typed columns, the rest are
    // computed. setData makes the same comparison.
    if (index.column() <= M_column)
        f |= Qt::ItemIsEditable;
    return f;
}

// One step on the undo stack: a change to the loads and its inverse.
class loads_model::edit final : public QUndoCommand {
  public:
    // The functions capture the model's pointer and row numbers. The pointer holds because the
    // stack is a member of the model; the numbers hold because steps are undone and redone
    // strictly in order, so each runs on the table it was made for.
    edit(const QString& text, std::function<void()> redo, std::function<void()> undo)
        : QUndoCommand(text), redo_(std::move(redo)), undo_(std::move(undo)) {}
    void redo() override { guarded(redo_); }
    void undo() override { guarded(undo_); }

  private:
    std::function<void()> redo_, undo_;
};

bool loads_model::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() > M_column ||
        std::size_t(index.row()) >= loads_.size())
        return false;
    const std::size_t row = std::size_t(index.row());
    const int col = index.column();
    const load_entry& load = loads_[row];
    const QString before = col == name_column ? load.name : col == N_column ? load.N : load.M;
    const QString after = value.toString();
    // Closing an editor without a change succeeds but leaves no step to undo.
    if (after == before)
        return true;
    // The stack takes ownership of the step, and push calls its redo immediately, so the cell is
    // already changed and rechecked when this returns. Both texts are captured by value since the
    // cell itself is overwritten.
    undo_.push(new edit(
        QStringLiteral("Typing"), [this, row, col, after] { set_cell(row, col, after); },
        [this, row, col, before] { set_cell(row, col, before); }));
    return true;
}

void loads_model::set_cell(std::size_t row, int col, const QString& text) {
    load_entry& load = loads_[row];
    QString& cell = col == name_column ? load.name : col == N_column ? load.N : load.M;
    cell = text;
    // Forgets the numbers read from the old text. Separator 0 matches no real one, so check_one
    // reads the cell anew; without this the row would keep the result of its former text.
    read_[row] = {};
    check_rows(row, row + 1);
    summarise();
    // The governing load may have moved: every row's font may change.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

// A row equal to the number of loads appends. A request that would pass max_loads is refused
// whole, not cut to fit.
bool loads_model::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || std::size_t(row) > loads_.size() || count <= 0 ||
        loads_.size() + std::size_t(count) > max_loads)
        return false;
    const std::size_t at = std::size_t(row), n = std::size_t(count);
    // The undo can throw away what it removes: anything typed into the new rows is a later step
    // and has been undone by then, so the rows are blank again and redo makes fresh ones.
    undo_.push(new edit(
        QStringLiteral("Add"), [this, at, n] { insert_loads(at, std::vector<load_entry>(n)); },
        [this, at, n] {
            std::vector<int> rows;
            for (std::size_t k = at; k < at + n; ++k)
                rows.push_back(int(k));
            remove_rows(rows);
        }));
    return true;
}

bool loads_model::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || std::size_t(row + count) > loads_.size())
        return false;
    std::vector<int> rows;
    for (int k = row; k < row + count; ++k)
        rows.push_back(k);
    // Goes through remove so that a removal asked for by a view is one undoable step as well.
    remove(std::move(rows));
    return true;
}

bool loads_model::append(std::vector<load_entry> loads, const QString& what) {
    // Nothing to add counts as success and leaves no empty step on the stack.
    if (loads.empty())
        return true;
    // Compares with the room left: a table of 99,999 loads takes one more and refuses two, adding
    // neither.
    if (loads.size() > max_loads - loads_.size())
        return false;
    const std::size_t at = loads_.size(), n = loads.size();
    // The step keeps the loads (their texts shared) to put them back on each redo.
    auto kept = std::make_shared<std::vector<load_entry>>(std::move(loads));
    // Redo copies the kept loads, since the step may be redone again. Undo takes the rows out from
    // where they were appended and stores them back.
    undo_.push(new edit(
        what, [this, at, kept] { insert_loads(at, *kept); },
        [this, at, n, kept] {
            std::vector<int> rows(n);
            for (std::size_t k = 0; k < n; ++k)
                rows[k] = int(at + k);
            *kept = remove_rows(rows);
        }));
    return true;
}

// Brings the rows to the form remove_rows needs: ascending, without repeats, all in the table.
// With four loads, {5, 2, 2, -1} becomes {2}; if nothing is left, no step is made.
void loads_model::remove(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || std::size_t(r) >= loads_.size(); }),
               rows.end());
    if (rows.empty())
        return;
    // Starts empty and is filled by the redo that push runs. Undo moves the loads out again, and
    // the next redo refills it, so the two must alternate, as the stack makes them do.
    auto kept = std::make_shared<std::vector<load_entry>>();
    undo_.push(new edit(
        QStringLiteral("Remove"), [this, rows, kept] { *kept = remove_rows(rows); },
        [this, rows, kept] { restore_rows(rows, std::move(*kept)); }));
}

void loads_model::insert_loads(std::size_t at, std::vector<load_entry> loads) {
    if (loads.empty())
        return;
    const std::size_t n = loads.size();
    // Qt's last row is inclusive: two loads inserted at 3 are announced as rows 3 to 4. The
    // vectors change only between this call and endInsertRows.
    beginInsertRows({}, int(at), int(at + n - 1));
    loads_.insert(loads_.begin() + std::ptrdiff_t(at), std::make_move_iterator(loads.begin()),
                  std::make_move_iterator(loads.end()));
    read_.insert(read_.begin() + std::ptrdiff_t(at), n, read_values{});
    // Without a section results_ is empty and must stay so; inserting at this offset would then be
    // out of range. With one, the places are made first because check_rows writes by index, and
    // the results are ready before endInsertRows lets views read the rows.
    if (check_) {
        results_.insert(results_.begin() + std::ptrdiff_t(at), n, std::nullopt);
        check_rows(at, at + n);
    }
    endInsertRows();
    rows_changed();
}

std::vector<load_entry> loads_model::remove_rows(const std::vector<int>& rows) {
    std::vector<load_entry> removed;
    if (rows.empty())
        return removed;
    removed.reserve(rows.size());
    // True for consecutive rows, which holds only because they are ascending and without repeats:
    // 4, 5, 6 gives 6 - 4 + 1 = 3, the count, while 4, 6 gives 3 against a count of 2.
    const bool one_run = rows.back() - rows.front() + 1 == int(rows.size());
    if (one_run) {
        const auto first = std::ptrdiff_t(rows.front()), end = std::ptrdiff_t(rows.back()) + 1;
        beginRemoveRows({}, rows.front(), rows.back());
        removed.assign(std::make_move_iterator(loads_.begin() + first),
                       std::make_move_iterator(loads_.begin() + end));
        loads_.erase(loads_.begin() + first, loads_.begin() + end);
        read_.erase(read_.begin() + first, read_.begin() + end);
        if (!results_.empty())
            results_.erase(results_.begin() + first, results_.begin() + end);
        endRemoveRows();
    } else {
        // Scattered rows: the table is rebuilt at once rather than closed up row by row.
        beginResetModel();
        // One pass closes the gaps: taking rows 1 and 3 out of five moves rows 0, 2 and 4 to
        // places 0, 1 and 2. The numbers read and the results move along unchanged, as a removal
        // does not alter the check of another load.
        std::vector<bool> gone(loads_.size());
        for (const int r : rows)
            gone[std::size_t(r)] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < loads_.size(); ++i) {
            if (gone[i]) {
                removed.push_back(std::move(loads_[i]));
                continue;
            }
            loads_[kept] = std::move(loads_[i]);
            read_[kept] = read_[i];
            if (!results_.empty())
                results_[kept] = std::move(results_[i]);
            ++kept;
        }
        // Cuts off the tail, whose entries have been moved down or taken out.
        loads_.resize(kept);
        read_.resize(kept);
        if (!results_.empty())
            results_.resize(kept);
        endResetModel();
    }
    rows_changed();
    return removed;
}

// Inverse of remove_rows. The row numbers are places in the table as it was before the removal,
// not in the present shorter one. A count of loads that does not match leaves the table untouched.
void loads_model::restore_rows(const std::vector<int>& rows, std::vector<load_entry> loads) {
    if (rows.empty() || loads.size() != rows.size())
        return;
    if (rows.back() - rows.front() + 1 == int(rows.size())) {
        insert_loads(std::size_t(rows.front()), std::move(loads));
        return;
    }
    beginResetModel();
    std::vector<load_entry> all;
    all.reserve(loads_.size() + loads.size());
    std::size_t old = 0, back = 0;
    // The bound stays put while loads are moved out, because moving an element does not change its
    // vector's size.
    while (all.size() < loads_.size() + loads.size()) {
        // A load returns when the rebuilt table has grown to its old row; otherwise the next
        // remaining load follows. With rows {1, 3} and three loads left, the order is left,
        // returned, left, returned, left.
        if (back < rows.size() && std::size_t(rows[back]) == all.size())
            all.push_back(std::move(loads[back++]));
        else
            all.push_back(std::move(loads_[old++]));
    }
    loads_ = std::move(all);
    // The numbers read are dropped rather than merged, so the check below reads every load's texts
    // again.
    read_.assign(loads_.size(), read_values{});
    if (check_) {
        results_.assign(loads_.size(), std::nullopt);
        check_rows(0, loads_.size());
    }
    endResetModel();
    rows_changed();
}

// Common end of each insertion and removal. The summary is rebuilt before the signals so that
// listeners asking for counts get the new ones. An emptied table has no valid cell to name in
// dataChanged, but results_changed is still sent.
void loads_model::rows_changed() {
    summarise();
    // Unnamed rows are named by their new positions, and the governing load may have moved.
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

// The texts are matched by position, so `inputs` must be in the order of calc::inputs.
void loads_model::set_section(const std::array<QString, 7>& inputs, char16_t separator) {
    calc::input_texts texts;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        texts.*calc::inputs[k].text = utf16_of(inputs[k]);
    set_section(calc::load_check(texts, separator), separator);
}

void loads_model::set_section(calc::load_check check, char16_t separator) {
    unchecked_reason_.clear();
    check_.emplace(std::move(check));
    separator_ = separator;
    // Sized before checking because check_rows assigns by index. The numbers in read_ are kept:
    // they depend on the loads' texts and not on the section.
    results_.assign(loads_.size(), std::nullopt);
    check_rows(0, loads_.size());
    summarise();
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

void loads_model::clear_section(const QString& why) {
    // Clearing again for the same reason sends no signal. A different reason does go through even
    // without a section, so that a dialog showing it is told.
    if (!check_ && why == unchecked_reason_)
        return;
    unchecked_reason_ = why;
    check_.reset();
    results_.clear();
    summarise();
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

// Needs a section; check_rows, its caller, has tested for one. A row with just one of N and M
// filled in is not blank and goes on to be read and checked.
std::optional<calc::load_result> loads_model::check_one(std::size_t row) {
    const load_entry& load = loads_[row];
    if (load.N.isEmpty() && load.M.isEmpty())
        return std::nullopt;  // a blank row, not yet typed
    // The numbers are read once for the separator of the moment and kept, so the check after
    // a calculation forms M_u only; a text that does not read is read (and refused) each time,
    // as load_check::check(texts) reads it.
    const char16_t separator = text::decimal_separator();
    read_values& read = read_[row];
    // Differs when the row has not been read, when its last reading failed, or when the window's
    // decimal separator has changed since.
    if (read.separator != separator) {
        try {
            read.N_kN = calc::read_double(utf16_of(load.N), separator);
            read.M_kNm = calc::read_double(utf16_of(load.M), separator);
            // Set only after both numbers are read. If N reads and M throws, the row is not marked
            // as read, and the handler clears the N already stored.
            read.separator = separator;
        } catch (const arith::Exception&) {
            read = {};
            return check_->check({utf16_of(load.N), utf16_of(load.M)}, separator);
        }
    }
    return check_->check(read.N_kN, read.M_kNm);
}

// Checks rows from `first` up to but not including `end`. Without a section it does nothing, so
// callers need not ask; with one, results_ must already have a place for each row.
void loads_model::check_rows(std::size_t first, std::size_t end) {
    if (!check_)
        return;
    for (std::size_t i = first; i < end; ++i)
        results_[i] = check_one(i);
}

// Rebuilds the counts from nothing each time, so no edit has to adjust them. Without a section
// they stay at zero and there is no governing load.
void loads_model::summarise() {
    governing_.reset();
    checked_ = 0;
    not_ok_ = 0;
    summary_ = {};
    if (!check_)
        return;
    std::vector<calc::load_result> checked;
    // Maps a place in the compact list back to its row. With results in rows 0, 2 and 5, a
    // governing index of 1 means row 2; used directly it would point at the wrong load whenever a
    // blank row comes before.
    std::vector<std::size_t> rows;
    checked.reserve(results_.size());
    rows.reserve(results_.size());
    for (std::size_t i = 0; i < results_.size(); ++i) {
        if (!results_[i])
            continue;
        checked.push_back(*results_[i]);
        rows.push_back(i);
        if (!results_[i]->ok())
            ++not_ok_;
    }
    // Counts the rows that have a result, including texts that could not be read, whose refusal is
    // a result too.
    checked_ = checked.size();
    summary_ = calc::summarize_loads(checked);
    if (summary_.governing)
        governing_ = rows[*summary_.governing];
}

// The limit applies to the loads' warnings alone. With two for the section, seven for loads and a
// limit of five, `shown` holds seven, `load_shown` is 5 and `total` is 9.
loads_model::warning_list loads_model::warnings(std::size_t most_loads) const {
    warning_list out;
    if (!check_)
        return out;
    const std::optional<calc::setup> su = check_->section_setup();
    if (!su || check_->section_failure())
        return out;  // a section that cannot be computed has its failure, not warnings
    out.shown = calc::section_warnings(*su, separator_);
    out.total = out.shown.size();
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const std::optional<calc::load_result>& r = results_[i];
        if (!r || !r->checked())
            continue;
        // The position from 1 goes along with the name, for a load that has none.
        const std::string label = formats::table_warning_label(utf16_of(loads_[i].name), i + 1);
        if (std::optional<calc::warning> w = calc::load_warning(*su, *r, label, separator_)) {
            // The loop goes on past the limit because `total` needs the warnings that are not
            // kept.
            if (out.load_shown < most_loads) {
                out.shown.push_back(std::move(*w));
                ++out.load_shown;
            }
            ++out.total;
        }
    }
    return out;
}

}  // namespace ui
