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
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "arith/errors.h"
#include "formats/table.h"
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
// the selection (while no cell is being edited: the editor takes its own keys).
class loads_view final : public QTableView {
  public:
    std::function<void()> on_paste, on_insert, on_delete;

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
    if (r->v == calc::verdict::failed && r->failed) {
        return QString::fromStdString(r->failed->class_name) + QStringLiteral(": ") +
               to_qstring(arith::failure_text(r->failed->message));
    }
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
            if (role == Qt::ToolTipRole)
                return s.size() > shown_length ? shown_failure_text(s) : QVariant();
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

bool loads_model::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() > M_column ||
        std::size_t(index.row()) >= loads_.size())
        return false;
    const std::size_t row = std::size_t(index.row());
    load_entry& load = loads_[row];
    QString& cell = index.column() == name_column ? load.name
                    : index.column() == N_column  ? load.N
                                                  : load.M;
    cell = value.toString();
    check_rows(row, row + 1);
    summarise();
    // The governing load may have moved: every row's font may change.
    emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, column_count - 1));
    emit results_changed();
    return true;
}

bool loads_model::insertRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || std::size_t(row) > loads_.size() || count <= 0 ||
        loads_.size() + std::size_t(count) > max_loads)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    loads_.insert(loads_.begin() + row, std::size_t(count), load_entry{});
    if (check_)
        results_.insert(results_.begin() + row, std::size_t(count), std::nullopt);
    endInsertRows();
    summarise();
    emit results_changed();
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

bool loads_model::append(std::vector<load_entry> loads) {
    if (loads.empty())
        return true;
    if (loads.size() > max_loads - loads_.size())
        return false;
    const std::size_t first = loads_.size();
    loads_.reserve(first + loads.size());
    if (check_)
        results_.reserve(first + loads.size());
    beginInsertRows({}, int(first), int(first + loads.size() - 1));
    for (load_entry& l : loads)
        loads_.push_back(std::move(l));
    if (check_) {
        results_.resize(loads_.size());
        check_rows(first, loads_.size());
    }
    endInsertRows();
    summarise();
    emit results_changed();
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
    const bool one_run = rows.back() - rows.front() + 1 == int(rows.size());
    if (one_run) {
        beginRemoveRows({}, rows.front(), rows.back());
        loads_.erase(loads_.begin() + rows.front(), loads_.begin() + rows.back() + 1);
        if (!results_.empty())
            results_.erase(results_.begin() + rows.front(), results_.begin() + rows.back() + 1);
        endRemoveRows();
    } else {
        // Scattered rows: the table is rebuilt at once rather than closed up row by row.
        beginResetModel();
        std::vector<bool> gone(loads_.size());
        for (const int r : rows)
            gone[std::size_t(r)] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < loads_.size(); ++i) {
            if (gone[i])
                continue;
            loads_[kept] = std::move(loads_[i]);
            if (!results_.empty())
                results_[kept] = std::move(results_[i]);
            ++kept;
        }
        loads_.resize(kept);
        if (!results_.empty())
            results_.resize(kept);
        endResetModel();
    }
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
    check_.emplace(texts, separator);
    separator_ = separator;
    results_.assign(loads_.size(), std::nullopt);
    check_rows(0, loads_.size());
    summarise();
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

void loads_model::clear_section() {
    if (!check_)
        return;
    check_.reset();
    results_.clear();
    summarise();
    if (!loads_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    emit results_changed();
}

std::optional<calc::load_result> loads_model::check_one(const load_entry& load) {
    if (load.N.isEmpty() && load.M.isEmpty())
        return std::nullopt;  // a blank row, not yet typed
    return check_->check({utf16_of(load.N), utf16_of(load.M)}, text::decimal_separator());
}

void loads_model::check_rows(std::size_t first, std::size_t end) {
    if (!check_)
        return;
    for (std::size_t i = first; i < end; ++i)
        results_[i] = check_one(loads_[i]);
}

void loads_model::summarise() {
    governing_.reset();
    checked_ = 0;
    not_ok_ = 0;
    if (!check_)
        return;
    std::vector<calc::load_result> checked;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        if (!results_[i])
            continue;
        checked.push_back(*results_[i]);
        rows.push_back(i);
        if (!results_[i]->ok())
            ++not_ok_;
    }
    checked_ = checked.size();
    if (const std::optional<std::size_t> g = calc::governing_load(checked))
        governing_ = rows[*g];
}

// --- the dialog ---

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
    // Fixed row heights and column widths: nothing measures every row of a long table.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const int char_width = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {10, 12, 12, 14, 10, 22};
    for (int c = 0; c < loads_model::column_count; ++c)
        table->setColumnWidth(c, widths[c] * char_width);
    table->horizontalHeader()->setStretchLastSection(true);
    view->on_paste = [this] { paste(); };
    view->on_insert = [this] { add_row(); };
    view->on_delete = [this] { remove_selected(); };

    add_button = new QPushButton(QStringLiteral("&Add"));
    remove_button = new QPushButton(QStringLiteral("&Remove"));
    paste_button = new QPushButton(QStringLiteral("&Paste"));
    import_button = new QPushButton(QStringLiteral("&Import CSV..."));
    close_button = new QPushButton(QStringLiteral("Close"));
    for (QPushButton* b : {add_button, remove_button, paste_button, import_button, close_button})
        b->setAutoDefault(false);  // Enter in the table ends an edit, never closes the dialog
    connect(add_button, &QPushButton::clicked, this, [this] { add_row(); });
    connect(remove_button, &QPushButton::clicked, this, [this] { remove_selected(); });
    connect(paste_button, &QPushButton::clicked, this, [this] { paste(); });
    connect(import_button, &QPushButton::clicked, this, [this] { import_csv(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    governing_label = new QLabel;
    governing_label->setObjectName(QStringLiteral("governing_label"));
    governing_label->setTextFormat(Qt::PlainText);
    governing_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    overall_label = new QLabel;
    overall_label->setObjectName(QStringLiteral("overall_label"));
    overall_label->setTextFormat(Qt::PlainText);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add_button, remove_button, paste_button, import_button})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(overall_label);
    layout->addWidget(governing_label);
    layout->addLayout(buttons);
    resize(720, 420);

    connect(&model_, &loads_model::results_changed, this, &check_loads_dialog::update_summary);
    update_summary();
}

void check_loads_dialog::update_summary() {
    const std::size_t n = model_.checked_count();
    const auto loads = [](std::size_t k) {
        return k == 1 ? QStringLiteral("1 load") : QStringLiteral("%1 loads").arg(k);
    };
    if (model_.loads().empty()) {
        overall_label->setText(QStringLiteral("No loads: add, paste or import them."));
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
    if (!g) {
        governing_label->clear();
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
}

void check_loads_dialog::add_row() {
    guarded([&] {
        const int row = model_.rowCount();
        if (!model_.insertRows(row, 1)) {
            report_failure(
                utf16_of(QStringLiteral("The table holds at most %1 loads").arg(max_loads)));
            return;
        }
        const QModelIndex at = model_.index(row, loads_model::N_column);
        table->setCurrentIndex(at);
        table->scrollTo(at);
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
        table->setCurrentIndex(model_.index(first, loads_model::N_column));
        table->scrollTo(model_.index(model_.rowCount() - 1, 0));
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
        model_.append(std::move(loads));
    });
}

namespace {

// Where the dialog's place is kept between runs: the program's settings, beside the report's
// title block.
QSettings settings() {
    return QSettings(QStringLiteral("pmmcurve"), QStringLiteral("pmmcurve"));
}

const QString geometry_key = QStringLiteral("check_loads/geometry");

}  // namespace

void check_loads_dialog::show_again() {
    if (geometry_.isEmpty())
        geometry_ = settings().value(geometry_key).toByteArray();
    if (!geometry_.isEmpty())
        restoreGeometry(geometry_);
    show();
    raise();
    activateWindow();
}

void check_loads_dialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;  // minimised with its window: it stays where it was
    geometry_ = saveGeometry();
    settings().setValue(geometry_key, geometry_);
}

}  // namespace ui
