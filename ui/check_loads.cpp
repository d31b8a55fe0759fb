#include "ui/check_loads.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QUndoCommand>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "arith/errors.h"
#include "formats/table.h"
#include "picture/scaling.h"
#include "picture/utf16.h"
#include "plot/load_marks.h"
#include "text/number_forms.h"
#include "ui/application.h"
#include "ui/exports.h"

namespace ui {

namespace {

using picture::to_qstring;
using picture::utf16_of;

// A cell shows this many characters of a longer text, then "…" (a pasted megabyte would make
// every repaint measure it).
constexpr qsizetype shown_length = 200;

QString shown_cell(const QString& s) {
    if (s.size() <= shown_length)
        return s;
    qsizetype n = shown_length;
    if (s[n - 1].isHighSurrogate())
        --n;
    return s.left(n) + QChar(0x2026);
}

QString qstring_of(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The failure a reason text: "line 3: 1 field where the header has 2".
QString line_text(std::int64_t line, const char* what) {
    return QStringLiteral("line %1: %2").arg(line).arg(QString::fromUtf8(what));
}

// Reads the loads of a table of loads into `out`, at most `room` of them.
QString read_rows(formats::table_reader& table, std::size_t room, std::vector<load_entry>& out,
                  const std::function<std::int64_t(std::int64_t)>& line_of) {
    formats::table_row row;
    formats::load_row load;
    while (formats::next_load(table, row, load)) {
        if (out.size() == room) {
            return line_text(line_of(load.line), "") +
                   QStringLiteral("the table has room for %1 more loads (%2 in all)")
                       .arg(room)
                       .arg(max_loads);
        }
        out.push_back({qstring_of(load.name), to_qstring(load.N), to_qstring(load.M)});
    }
    return {};
}

// A pasted header's column: "Name" -> "name", " N (kN) " -> "N", "M [kN·m]" -> "M"; else "".
QString header_column(QString field) {
    field = field.trimmed();
    if (field.endsWith(QLatin1Char(')')) || field.endsWith(QLatin1Char(']'))) {
        const qsizetype open = field.lastIndexOf(
            field.endsWith(QLatin1Char(')')) ? QLatin1Char('(') : QLatin1Char('['));
        if (open > 0)
            field = field.left(open).trimmed();
    }
    const QString lower = field.toLower();
    if (lower == QLatin1String("name"))
        return QStringLiteral("name");
    if (lower == QLatin1String("n"))
        return QStringLiteral("N");
    if (lower == QLatin1String("m"))
        return QStringLiteral("M");
    return {};
}

// The header line when `line` names the columns (each of name, N, M at most once, N and M
// among them), else "".
QString pasted_header(const QString& line) {
    QStringList columns;
    for (const QString& f : line.split(QLatin1Char('\t'))) {
        const QString c = header_column(f);
        if (c.isEmpty() || columns.contains(c))
            return {};
        columns << c;
    }
    if (!columns.contains(QStringLiteral("N")) || !columns.contains(QStringLiteral("M")))
        return {};
    return columns.join(QLatin1Char('\t'));
}

// The fields of a line, tabs inside quotes not counted.
qsizetype field_count(const QString& line) {
    qsizetype n = 1;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('\t') && !quoted)
            ++n;
    }
    return n;
}

// A file's bytes as the table reader takes them.
class file_source final : public formats::byte_source {
  public:
    explicit file_source(QFile& f) : file_(f) {}
    std::size_t read(char* buffer, std::size_t size) override {
        const qint64 n = file_.read(buffer, qint64(std::min<std::size_t>(size, 1 << 20)));
        if (n < 0)
            throw std::runtime_error(file_.errorString().toStdString());
        return std::size_t(n);
    }

  private:
    QFile& file_;
};

// The table view of the dialog: Ctrl+V pastes, Insert adds a row, Delete removes the rows of
// the selection (while no cell is being edited: the editor takes its own keys). Tab and
// Shift+Tab leave the table; the arrow keys move between its cells.
class loads_view final : public QTableView {
  public:
    std::function<void()> on_paste, on_insert, on_delete;

    loads_view() { setTabKeyNavigation(false); }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Paste)) {
            on_paste();
        } else if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
            on_insert();
        } else if (e->matches(QKeySequence::Delete) ||
                   (e->key() == Qt::Key_Backspace && e->modifiers() == Qt::NoModifier)) {
            on_delete();
        } else {
            QTableView::keyPressEvent(e);
            return;
        }
        e->accept();
    }
};

// A label of plain lines that never widens its window: each line shows as much of its text as
// the width holds, then "…"; text() stays the whole text.
class elided_label final : public QLabel {
  public:
    QSize minimumSizeHint() const override { return {0, lines_height()}; }
    QSize sizeHint() const override { return {0, lines_height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        const QFontMetrics fm = fontMetrics();
        int y = r.top();
        for (const QString& line : text().split(QLatin1Char('\n'))) {
            const QString shown = fm.elidedText(line, Qt::ElideRight, r.width());
            style()->drawItemText(&p, QRect(r.left(), y, r.width(), fm.height()), int(alignment()),
                                  palette(), isEnabled(), shown, foregroundRole());
            y += fm.lineSpacing();
        }
    }

  private:
    int lines_height() const {
        const QFontMetrics fm = fontMetrics();
        const int lines = text().isEmpty() ? 1 : int(text().count(QLatin1Char('\n'))) + 1;
        const QMargins m = contentsMargins();
        return fm.height() + (lines - 1) * fm.lineSpacing() + m.top() + m.bottom();
    }
};

// Runs an action of the dialog: nothing it throws passes into Qt's event loop.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const arith::Exception& e) {
        report_failure(e.message());
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
    }
}

}  // namespace

pasted_loads read_pasted_loads(const QString& text, std::size_t room) {
    pasted_loads out;
    // Binary data is no table: refused before anything is read.
    qsizetype line = 1;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            ++line;
        else if ((u < 0x20 && u != u'\t' && u != u'\r') || u == 0x7F) {
            out.refusal = QStringLiteral(
                              "line %1 holds control characters: the pasted text is "
                              "not a table of loads")
                              .arg(line);
            return out;
        }
    }
    // The first line with any character.
    qsizetype start = 0;
    std::int64_t skipped = 0;
    QString first;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        first = text.mid(start, end - start);
        if (first.endsWith(QLatin1Char('\r')))
            first.chop(1);
        if (!first.isEmpty())
            break;
        ++skipped;
        start = end + 1;
    }
    if (first.isEmpty())
        return out;  // nothing to paste

    QString header = pasted_header(first);
    QString body;
    std::int64_t shift = 0;  // the pasted text's line of the reader's line 0
    if (!header.isEmpty()) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        body = header + QLatin1Char('\n') + (end < 0 ? QString() : text.mid(end + 1));
        shift = skipped;
    } else {
        const qsizetype fields = field_count(first);
        if (fields == 3) {
            header = QStringLiteral("name\tN\tM");
        } else if (fields == 2) {
            header = QStringLiteral("N\tM");
        } else {
            out.refusal = QStringLiteral(
                              "line %1 has %2 fields: a load is name, N and M, or N "
                              "and M, separated by tabs")
                              .arg(skipped + 1)
                              .arg(fields);
            return out;
        }
        body = header + QLatin1Char('\n') + text.mid(start);
        shift = skipped - 1;
    }
    const auto line_of = [shift](std::int64_t l) { return l + shift; };
    const QByteArray bytes = body.toUtf8();
    try {
        formats::string_source in(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        formats::table_reader table(in, '\t', formats::table_kind::loads);
        out.refusal = read_rows(table, room, out.loads, line_of);
    } catch (const formats::table_error& e) {
        out.refusal = line_text(line_of(e.line()), e.what());
    }
    if (!out.refusal.isEmpty())
        out.loads.clear();
    return out;
}

// --- the table ---

loads_model::loads_model(QObject* parent) : QAbstractTableModel(parent) {}

int loads_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(loads_.size());
}

int loads_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

const std::optional<calc::load_result>& loads_model::result(std::size_t row) const {
    static const std::optional<calc::load_result> none;
    return row < results_.size() ? results_[row] : none;
}

QString loads_model::shown_name(std::size_t row) const {
    const QString& name = loads_[row].name;
    return name.isEmpty() ? QString::number(row + 1) : name;
}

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
    if (r->v == calc::verdict::failed)
        return to_qstring(calc::problem_text(*r));  // "N: 'x' is not a number", ...
    return qstring_of(calc::verdict_name(r->v));
}

QVariant loads_model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || std::size_t(index.row()) >= loads_.size())
        return {};
    const std::size_t row = std::size_t(index.row());
    const load_entry& load = loads_[row];
    const std::optional<calc::load_result>& r = result(row);
    const bool not_ok = r && !r->ok();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole: {
            QString s;
            switch (index.column()) {
                case name_column:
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
            if (role == Qt::EditRole)
                return s;
            if (role == Qt::ToolTipRole) {
                // The whole text of a cell that may be elided (names and verdicts).
                if (s.size() > shown_length)
                    return shown_failure_text(s);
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
    if (index.column() <= M_column)
        f |= Qt::ItemIsEditable;
    return f;
}

// One step on the undo stack: a change to the loads and its inverse.
class loads_model::edit final : public QUndoCommand {
  public:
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
    if (after == before)
        return true;
    undo_.push(new edit(
        QStringLiteral("Typing"), [this, row, col, after] { set_cell(row, col, after); },
        [this, row, col, before] { set_cell(row, col, before); }));
    return true;
}

void loads_model::set_cell(std::size_t row, int col, const QString& text) {
    load_entry& load = loads_[row];
    QString& cell = col == name_column ? load.name : col == N_column ? load.N : load.M;
    cell = text;
    read_[row] = {};
    check_rows(row, row + 1);
    summarise();
    // The governing load may have moved: every row's font may change.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

bool loads_model::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || std::size_t(row) > loads_.size() || count <= 0 ||
        loads_.size() + std::size_t(count) > max_loads)
        return false;
    const std::size_t at = std::size_t(row), n = std::size_t(count);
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
    remove(std::move(rows));
    return true;
}

bool loads_model::append(std::vector<load_entry> loads, const QString& what) {
    if (loads.empty())
        return true;
    if (loads.size() > max_loads - loads_.size())
        return false;
    const std::size_t at = loads_.size(), n = loads.size();
    // The step keeps the loads (their texts shared) to put them back on each redo.
    auto kept = std::make_shared<std::vector<load_entry>>(std::move(loads));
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

void loads_model::remove(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || std::size_t(r) >= loads_.size(); }),
               rows.end());
    if (rows.empty())
        return;
    auto kept = std::make_shared<std::vector<load_entry>>();
    undo_.push(new edit(
        QStringLiteral("Remove"), [this, rows, kept] { *kept = remove_rows(rows); },
        [this, rows, kept] { restore_rows(rows, std::move(*kept)); }));
}

void loads_model::insert_loads(std::size_t at, std::vector<load_entry> loads) {
    if (loads.empty())
        return;
    const std::size_t n = loads.size();
    beginInsertRows({}, int(at), int(at + n - 1));
    loads_.insert(loads_.begin() + std::ptrdiff_t(at), std::make_move_iterator(loads.begin()),
                  std::make_move_iterator(loads.end()));
    read_.insert(read_.begin() + std::ptrdiff_t(at), n, read_values{});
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
        loads_.resize(kept);
        read_.resize(kept);
        if (!results_.empty())
            results_.resize(kept);
        endResetModel();
    }
    rows_changed();
    return removed;
}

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
    while (all.size() < loads_.size() + loads.size()) {
        if (back < rows.size() && std::size_t(rows[back]) == all.size())
            all.push_back(std::move(loads[back++]));
        else
            all.push_back(std::move(loads_[old++]));
    }
    loads_ = std::move(all);
    read_.assign(loads_.size(), read_values{});
    if (check_) {
        results_.assign(loads_.size(), std::nullopt);
        check_rows(0, loads_.size());
    }
    endResetModel();
    rows_changed();
}

void loads_model::rows_changed() {
    summarise();
    // Unnamed rows are named by their new positions, and the governing load may have moved.
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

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
    results_.assign(loads_.size(), std::nullopt);
    check_rows(0, loads_.size());
    summarise();
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

void loads_model::clear_section(const QString& why) {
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

namespace {

std::u16string_view view_of(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())};
}

}  // namespace

std::optional<calc::load_result> loads_model::check_one(std::size_t row) {
    const load_entry& load = loads_[row];
    if (load.N.isEmpty() && load.M.isEmpty())
        return std::nullopt;  // a blank row, not yet typed
    // The numbers are read once for the separator of the moment and kept, so the check after
    // a calculation forms M_u only; a text that does not read is read (and refused) each time,
    // as load_check::check(texts) reads it.
    const char16_t separator = text::decimal_separator();
    read_values& read = read_[row];
    if (read.separator != separator) {
        try {
            read.N_kN = calc::read_double(view_of(load.N), separator);
            read.M_kNm = calc::read_double(view_of(load.M), separator);
            read.separator = separator;
        } catch (const arith::Exception&) {
            read = {};
            return check_->check({view_of(load.N), view_of(load.M)}, separator);
        }
    }
    return check_->check(read.N_kN, read.M_kNm);
}

void loads_model::check_rows(std::size_t first, std::size_t end) {
    if (!check_)
        return;
    for (std::size_t i = first; i < end; ++i)
        results_[i] = check_one(i);
}

void loads_model::summarise() {
    governing_.reset();
    checked_ = 0;
    not_ok_ = 0;
    summary_ = {};
    if (!check_)
        return;
    std::vector<calc::load_result> checked;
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
    checked_ = checked.size();
    summary_ = calc::summarize_loads(checked);
    if (summary_.governing)
        governing_ = rows[*summary_.governing];
}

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
        const QString label = loads_[i].name.isEmpty() ? QStringLiteral("load %1").arg(i + 1)
                                                       : loads_[i].name.left(shown_length);
        const QByteArray utf8 = label.toUtf8();
        if (std::optional<calc::warning> w = calc::load_warning(
                *su, *r, std::string_view(utf8.constData(), std::size_t(utf8.size())),
                separator_)) {
            if (out.load_shown < most_loads) {
                out.shown.push_back(std::move(*w));
                ++out.load_shown;
            }
            ++out.total;
        }
    }
    return out;
}

// --- the dialog ---

namespace {

// The dialog's design at 96 dpi.
constexpr QSize design_size(720, 420);
constexpr int design_font_height = 11;  // pixels, as the main window's

}  // namespace

check_loads_dialog::check_loads_dialog(QWidget* parent) : QDialog(parent), model_(this) {
    setWindowTitle(QStringLiteral("Check Loads"));
    setObjectName(QStringLiteral("check_loads_dialog"));

    auto* view = new loads_view;
    table = view;
    table->setModel(&model_);
    table->setObjectName(QStringLiteral("loads_table"));
    table->setAccessibleName(QStringLiteral("Loads"));
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    // Fixed row heights and column widths: nothing measures every row of a long table.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    view->on_paste = [this] { paste(); };
    view->on_insert = [this] { add_row(); };
    view->on_delete = [this] { remove_selected(); };

    add_button = new QPushButton(QStringLiteral("&Add"));
    remove_button = new QPushButton(QStringLiteral("&Remove"));
    paste_button = new QPushButton(QStringLiteral("&Paste"));
    import_button = new QPushButton(QStringLiteral("&Import CSV..."));
    close_button = new QPushButton(QStringLiteral("&Close"));
    for (QPushButton* b : {add_button, remove_button, paste_button, import_button, close_button})
        b->setAutoDefault(false);  // Enter in the table ends an edit, never closes the dialog
    connect(add_button, &QPushButton::clicked, this, [this] { add_row(); });
    connect(remove_button, &QPushButton::clicked, this, [this] { remove_selected(); });
    connect(paste_button, &QPushButton::clicked, this, [this] { paste(); });
    connect(import_button, &QPushButton::clicked, this, [this] { import_csv(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    // Undo and redo of the loads, anywhere in the dialog; an open cell editor takes the keys
    // for its own text first (it overrides the shortcuts).
    undo_action = model_.undo_stack().createUndoAction(this, QStringLiteral("&Undo"));
    undo_action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo_action = model_.undo_stack().createRedoAction(this, QStringLiteral("&Redo"));
    redo_action->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* a : {undo_action, redo_action}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    governing_label = new elided_label;
    governing_label->setObjectName(QStringLiteral("governing_label"));
    governing_label->setTextFormat(Qt::PlainText);
    governing_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    overall_label = new elided_label;
    overall_label->setObjectName(QStringLiteral("overall_label"));
    overall_label->setTextFormat(Qt::PlainText);
    verdict_label = new elided_label;
    verdict_label->setObjectName(QStringLiteral("verdict_label"));
    verdict_label->setTextFormat(Qt::PlainText);
    warnings_label = new elided_label;
    warnings_label->setObjectName(QStringLiteral("warnings_label"));
    warnings_label->setTextFormat(Qt::PlainText);
    warnings_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warnings_label->hide();

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_button, remove_button, paste_button, import_button})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(overall_label);
    layout->addWidget(verdict_label);
    layout->addWidget(governing_label);
    layout->addWidget(warnings_label);
    layout->addLayout(buttons);

    QFont f = font();
    f.setPixelSize(design_font_height);
    setFont(f);
    fit_columns();
    resize(design_size);

    connect(&model_, &loads_model::results_changed, this, &check_loads_dialog::update_summary);
    update_summary();
}

void check_loads_dialog::apply_dpi(const QFont& f, int dots_per_inch) {
    if (dots_per_inch < 30)
        return;
    const int from = dpi_;
    QFont scaled = f;
    scaled.setPixelSize(picture::mul_div(design_font_height, dots_per_inch, 96));
    setFont(scaled);
    dpi_ = dots_per_inch;
    fit_columns();
    if (from != dots_per_inch) {
        resize(picture::mul_div(width(), dots_per_inch, from),
               picture::mul_div(height(), dots_per_inch, from));
    }
}

void check_loads_dialog::fit_columns() {
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bold_fm(bold);
    table->verticalHeader()->setDefaultSectionSize(fm.height() + picture::mul_div(6, dpi_, 96));
    // A cell's text has the style's focus-frame margin and one pixel on each side, and the grid
    // line takes one more; a header's text has the header margins.
    const int cell_margin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1 +
        picture::mul_div(4, dpi_, 96);
    const int header_margin =
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table->horizontalHeader()) +
        picture::mul_div(4, dpi_, 96);
    // The widest texts of each column: the numbers in bold, as the governing row has them.
    const QString number = QStringLiteral("-1.084936E+003");
    const QString samples[] = {QStringLiteral("0000000000"), number, number, number,
                               QStringLiteral("10000.000")};
    for (int c = 0; c < loads_model::verdict_column; ++c) {
        const QString header = model_.headerData(c, Qt::Horizontal).toString();
        const int w = std::max(
            bold_fm.horizontalAdvance(samples[c]) + cell_margin,
            table->horizontalHeader()->fontMetrics().horizontalAdvance(header) + header_margin);
        table->setColumnWidth(c, w);
    }
}

void check_loads_dialog::select_only(const QModelIndex& at) {
    table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    table->scrollTo(at);
}

void check_loads_dialog::update_summary() {
    const std::size_t n = model_.checked_count();
    const auto loads = [](std::size_t k) {
        return k == 1 ? QStringLiteral("1 load") : QStringLiteral("%1 loads").arg(k);
    };
    if (model_.loads().empty()) {
        overall_label->setText(QStringLiteral("No loads: add, paste or import them."));
    } else if (!model_.has_section() && !model_.unchecked_reason().isEmpty()) {
        overall_label->setText(QStringLiteral("Not checked: the section's calculation failed "
                                              "(%1); no load is verified.")
                                   .arg(shown_cell(model_.unchecked_reason())));
    } else if (!model_.has_section()) {
        overall_label->setText(
            QStringLiteral("Not checked: press Calculation to draw the diagram "
                           "the loads are checked against."));
    } else if (n == 0) {
        overall_label->setText(QStringLiteral("No load typed yet."));
    } else if (model_.not_ok_count() == 0) {
        overall_label->setText(QStringLiteral("All %1 ok.").arg(loads(n)));
    } else {
        overall_label->setText(
            QStringLiteral("%1 of %2 not ok.").arg(model_.not_ok_count()).arg(loads(n)));
    }
    const std::optional<std::size_t> g = model_.governing();
    overall_label->setToolTip(overall_label->text());
    update_verdict_and_warnings();
    if (!g) {
        governing_label->clear();
        governing_label->setToolTip({});
        return;
    }
    const QString utilisation = model_.utilisation_text(*g);
    const QString verdict = shown_cell(model_.verdict_text(*g));
    governing_label->setText(
        QStringLiteral("Governing load: %1 (%2)")
            .arg(shown_cell(model_.shown_name(*g)),
                 utilisation.isEmpty()
                     ? verdict
                     : QStringLiteral("utilisation %1, %2").arg(utilisation, verdict)));
    governing_label->setToolTip(governing_label->text());
}

void check_loads_dialog::update_verdict_and_warnings() {
    // The overall verdict and the counts by verdict, as the summary gives them.
    const calc::load_summary& summary = model_.summary();
    if (model_.has_section() && summary.total > 0) {
        verdict_label->setText(QStringLiteral("Overall: %1 (%2).")
                                   .arg(qstring_of(summary.overall_text()),
                                        QString::fromStdString(summary.counts_text())));
    } else {
        verdict_label->clear();
    }
    verdict_label->setToolTip(verdict_label->text());
    // The warnings: the section's, then the first loads'.
    constexpr std::size_t most_loads = 3;
    const loads_model::warning_list w = model_.warnings(most_loads);
    QStringList lines;
    for (const calc::warning& one : w.shown)
        lines << QStringLiteral("Warning: ") + QString::fromStdString(one.text);
    if (w.total > w.shown.size())
        lines << QStringLiteral("Warning: %1 more loads as above.").arg(w.total - w.shown.size());
    const QString text = lines.join(QLatin1Char('\n'));
    if (text != warnings_label->text()) {
        warnings_label->setText(text);
        warnings_label->setToolTip(text);
        warnings_label->setVisible(!text.isEmpty());
        warnings_label->updateGeometry();
    }
}

void check_loads_dialog::add_row() {
    guarded([&] {
        const int row = model_.rowCount();
        if (!model_.insertRows(row, 1)) {
            report_failure(
                utf16_of(QStringLiteral("The table holds at most %1 loads").arg(max_loads)));
            return;
        }
        select_only(model_.index(row, loads_model::N_column));
        table->setFocus();
    });
}

void check_loads_dialog::remove_selected() {
    guarded([&] {
        std::vector<int> rows;
        for (const QModelIndex& i : table->selectionModel()->selectedIndexes())
            rows.push_back(i.row());
        if (rows.empty() && table->currentIndex().isValid())
            rows.push_back(table->currentIndex().row());
        model_.remove(std::move(rows));
    });
}

void check_loads_dialog::paste() {
    paste_text(QApplication::clipboard()->text());
}

void check_loads_dialog::paste_text(const QString& text) {
    guarded([&] {
        // One field on one line goes into the cell pointed at, as a spreadsheet pastes it.
        QString one = text;
        if (one.endsWith(QLatin1Char('\n')))
            one.chop(1);
        if (one.endsWith(QLatin1Char('\r')))
            one.chop(1);
        const QModelIndex at = table->currentIndex();
        if (at.isValid() && (model_.flags(at) & Qt::ItemIsEditable) &&
            !one.contains(QLatin1Char('\t')) && !one.contains(QLatin1Char('\n')) &&
            !one.contains(QLatin1Char('\r')) && std::none_of(one.begin(), one.end(), [](QChar c) {
                return c.unicode() < 0x20 || c.unicode() == 0x7F;
            })) {
            model_.setData(at, one);
            return;
        }
        pasted_loads p = read_pasted_loads(text, max_loads - model_.loads().size());
        if (!p.refusal.isEmpty()) {
            report_failure(utf16_of(QStringLiteral("Nothing was pasted: ") + p.refusal));
            return;
        }
        const int first = model_.rowCount();
        if (p.loads.empty() || !model_.append(std::move(p.loads)))
            return;
        table->scrollTo(model_.index(model_.rowCount() - 1, 0));
        select_only(model_.index(first, loads_model::N_column));
    });
}

void check_loads_dialog::import_csv() {
    guarded([&] {
        const QString path =
            ask_open_path(this, QStringLiteral("Import Loads"),
                          {QStringLiteral("CSV table (*.csv)"), QStringLiteral("Any file (*)")});
        if (!path.isEmpty())
            import_file(path);
    });
}

void check_loads_dialog::import_file(const QString& path) {
    guarded([&] {
        const auto refuse = [&](const QString& why) {
            report_failure(utf16_of(QStringLiteral("Cannot import \"%1\": %2")
                                        .arg(QDir::toNativeSeparators(path), why)));
        };
        const QFileInfo info(path);
        if (!info.isFile()) {
            refuse(info.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file"));
            return;
        }
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            refuse(f.errorString());
            return;
        }
        std::vector<formats::load_row> rows;
        try {
            file_source in(f);
            rows = formats::read_loads(in, max_loads);
        } catch (const formats::table_error& e) {
            refuse(line_text(e.line(), e.what()));
            return;
        } catch (const std::runtime_error& e) {
            refuse(QString::fromStdString(e.what()));
            return;
        }
        const std::size_t room = max_loads - model_.loads().size();
        if (rows.size() > room) {
            refuse(QStringLiteral("the file holds %1 loads, the table has room for %2 more (%3 "
                                  "in all)")
                       .arg(rows.size())
                       .arg(room)
                       .arg(max_loads));
            return;
        }
        std::vector<load_entry> loads;
        loads.reserve(rows.size());
        for (const formats::load_row& r : rows)
            loads.push_back({qstring_of(r.name), to_qstring(r.N), to_qstring(r.M)});
        model_.append(std::move(loads), QStringLiteral("Import"));
    });
}

namespace {

// Where the dialog's place is kept between runs: the program's settings, beside the report's
// title block.
QSettings settings() {
    return QSettings(QStringLiteral("pmmcurve"), QStringLiteral("pmmcurve"));
}

const QString geometry_key = QStringLiteral("check_loads/geometry");
const QString geometry_dpi_key = QStringLiteral("check_loads/dpi");  // the place's resolution

}  // namespace

void check_loads_dialog::show_again() {
    if (geometry_.isEmpty()) {
        const QSettings kept = settings();
        geometry_ = kept.value(geometry_key).toByteArray();
        geometry_dpi_ = kept.value(geometry_dpi_key, 96).toInt();
    }
    if (!geometry_.isEmpty()) {
        restoreGeometry(geometry_);
        // A place kept at another resolution: its size scaled as the layout is.
        if (geometry_dpi_ >= 30 && geometry_dpi_ != dpi_) {
            resize(picture::mul_div(width(), dpi_, geometry_dpi_),
                   picture::mul_div(height(), dpi_, geometry_dpi_));
        }
    }
    fit_to_screen();
    show();
    raise();
    activateWindow();
}

void check_loads_dialog::fit_to_screen() {
    const QScreen* s = screen();
    if (s == nullptr)
        return;
    const QRect room = s->availableGeometry();
    // A size wider or taller than the screen's room shrinks to it, its frame included, and then
    // starts at the room's edge; a corner off the room moves into it. A place that fits is kept.
    const QRect frame = frameGeometry(), client = geometry();
    const int extra_w = frame.width() - client.width();
    const int extra_h = frame.height() - client.height();
    QSize size = client.size();
    QPoint at = pos();  // the frame's top-left corner
    if (client.width() > room.width()) {
        size.setWidth(std::max(1, room.width() - extra_w));
        at.setX(room.left());
    }
    if (client.height() > room.height()) {
        size.setHeight(std::max(1, room.height() - extra_h));
        at.setY(room.top());
    }
    at.setX(std::clamp(at.x(), room.left(), room.right()));
    at.setY(std::clamp(at.y(), room.top(), room.bottom()));
    if (size != client.size())
        resize(size);
    if (at != pos())
        move(at);
}

void check_loads_dialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;  // minimised with its window: it stays where it was
    geometry_ = saveGeometry();
    geometry_dpi_ = dpi_;
    QSettings kept = settings();
    kept.setValue(geometry_key, geometry_);
    kept.setValue(geometry_dpi_key, geometry_dpi_);
}

}  // namespace ui
