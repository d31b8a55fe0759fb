/*
 * Runs the dialog in which a table of loads is typed, pasted or imported, with a summary of the
 * check beneath it. Keys and buttons lead to the same methods, which change model_ inside
 * guarded(); the labels are rewritten by update_summary() when the model signals results_changed,
 * not by the edits themselves. Pasted and imported loads are read completely before the first is
 * appended. Sizes follow dpi_: apply_dpi() sets it and fit_columns() measures with it, while
 * hideEvent() and show_again() carry the window's place and its resolution from one showing to the
 * next.
 */
#include "ui/check_loads.h"

#include <QApplication>
#include <QClipboard>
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
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "formats/shown_texts.h"
#include "formats/table.h"
#include "guarded.h"
#include "qtext/utf16.h"
#include "ui/application.h"
#include "ui/exports.h"
#include "ui/scaling.h"

namespace ui {

namespace {

using qtext::to_qstring;
using qtext::utf16_of;

// The failure a reason text: "line 3: 1 field where the header has 2".
QString line_text(std::int64_t line, const char* what) {
    // The number goes in first and the free text last, so a "%1" inside the text is not taken for
    // a placeholder.
    return QStringLiteral("line %1: %2").arg(line).arg(QString::fromUtf8(what));
}

// A file's bytes as the table reader takes them.
class file_source final : public formats::byte_source {
  public:
    explicit file_source(QFile& f) : file_(f) {}
    std::size_t read(char* buffer, std::size_t size) override {
        // The cap of 1 MiB keeps the size well inside qint64; the reader may therefore get fewer
        // bytes than it asked for, and 0 means the end of the file.
        const qint64 n = file_.read(buffer, qint64(std::min<std::size_t>(size, 1 << 20)));
        // QFile reports a failed read as -1, which would turn into a huge size_t below;
        // import_file() catches the exception and shows its text.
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
    // Called without a test for emptiness, so all three must be set before the view can receive a
    // key; the dialog's constructor does so.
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
            // The other keys keep the base class's handling, such as moving between cells or
            // opening an editor, and it decides whether the event is accepted.
            QTableView::keyPressEvent(e);
            return;
        }
        // An accepted key goes no further; otherwise the dialog around the table would be offered
        // it too.
        e->accept();
    }
};

// A label of plain lines that never widens its window: each line shows as much of its text as
// the width holds, then "…"; text() stays the whole text.
class elided_label final : public QLabel {
  public:
    // A minimum width of 0 lets the layout squeeze the label to whatever the window has, and the
    // painting then shortens the text.
    QSize minimumSizeHint() const override { return {0, lines_height()}; }
    QSize sizeHint() const override { return {0, lines_height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        const QFontMetrics fm = fontMetrics();
        int y = r.top();
        // split() keeps empty lines, so as many lines are drawn as lines_height() has counted.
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
        // An empty text still counts as one line, so a visible label keeps its height when it is
        // cleared and the table above does not jump.
        const int lines = text().isEmpty() ? 1 : int(text().count(QLatin1Char('\n'))) + 1;
        const QMargins m = contentsMargins();
        // The first line takes the font's height and each further one the line spacing: three
        // lines at height 13 and spacing 14 need 13 + 2 * 14 = 41 pixels, plus the margins.
        return fm.height() + (lines - 1) * fm.lineSpacing() + m.top() + m.bottom();
    }
};

}  // namespace

// --- the dialog ---

namespace {

// The dialog's design at 96 dpi.
constexpr QSize design_size(720, 420);
constexpr int design_font_height = 11;  // pixels, as the main window's

}  // namespace

// The order matters towards the end: the font is set before fit_columns() measures it, and the
// labels exist before update_summary() fills them.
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
    // The last column takes the width that is left over, so fit_columns() need not set one for it.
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
    // A shortcut works only once its action belongs to a widget, hence addAction(); the window
    // context makes it work whichever child has the focus.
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
    // Hidden by hand because update_verdict_and_warnings() changes the visibility only when the
    // text changes, and the first text may be empty like the label's own; the empty label would
    // then take up a line.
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

    // The signal covers later changes only, so the first summary is written by a direct call.
    connect(&model_, &loads_model::results_changed, this, &check_loads_dialog::update_summary);
    update_summary();
}

// Takes over the family and style of f at the design's height scaled to the resolution, then
// scales the window by the ratio of new to old. A resolution below 30 is ignored and changes
// nothing.
void check_loads_dialog::apply_dpi(const QFont& f, int dots_per_inch) {
    if (dots_per_inch < 30)
        return;
    // The old resolution is kept before dpi_ is overwritten, since the resize needs both.
    const int from = dpi_;
    QFont scaled = f;
    scaled.setPixelSize(ui::mul_div(design_font_height, dots_per_inch, 96));
    setFont(scaled);
    dpi_ = dots_per_inch;
    // Comes after setFont() and the new dpi_, because it measures with both.
    fit_columns();
    // From 96 to 144 dpi a window of 720 x 420 becomes 1080 x 630. At an unchanged resolution only
    // the font is renewed, and a size the user has chosen stays.
    if (from != dots_per_inch) {
        resize(ui::mul_div(width(), dots_per_inch, from),
               ui::mul_div(height(), dots_per_inch, from));
    }
}

// Works out the row height and column widths from sample texts instead of the table's contents, so
// the cost does not grow with the number of loads. Widths the user has dragged are replaced.
void check_loads_dialog::fit_columns() {
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bold_fm(bold);
    // The room above and below the text is 6 pixels at 96 dpi and 9 at 144.
    table->verticalHeader()->setDefaultSectionSize(fm.height() + ui::mul_div(6, dpi_, 96));
    // A cell's text has the style's focus-frame margin and one pixel on each side, and the grid
    // line takes one more; a header's text has the header margins.
    const int cell_margin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1 +
        ui::mul_div(4, dpi_, 96);
    const int header_margin =
        2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table->horizontalHeader()) +
        ui::mul_div(4, dpi_, 96);
    // The widest texts of each column: the numbers in bold, as the governing row has them.
    const QString number = QStringLiteral("-1.084936E+003");
    // One sample for each column before verdict_column, in column order; the loop indexes this
    // array by column, so a column added there needs a sample here.
    const QString samples[] = {QStringLiteral("0000000000"), number, number, number,
                               QStringLiteral("10000.000")};
    for (int c = 0; c < loads_model::verdict_column; ++c) {
        const QString header = model_.headerData(c, Qt::Horizontal).toString();
        // The wider of the sample and the header wins, so neither is cut off.
        const int w = std::max(
            bold_fm.horizontalAdvance(samples[c]) + cell_margin,
            table->horizontalHeader()->fontMetrics().horizontalAdvance(header) + header_margin);
        table->setColumnWidth(c, w);
    }
}

// Makes the cell both the current one and the whole selection: paste_text() goes by the current
// cell, remove_selected() by the selection.
void check_loads_dialog::select_only(const QModelIndex& at) {
    table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    table->scrollTo(at);
}

void check_loads_dialog::update_summary() {
    // Held in a named variable because state only views its characters, which must last until the
    // text has been made.
    const QString reason = shown_cell(model_.unchecked_reason());
    const std::u16string_view reason_text = utf16_of(reason);
    formats::load_table_state state;
    state.loads = model_.loads().size();
    state.has_section = model_.has_section();
    state.unchecked_reason = reason_text;
    state.checked = model_.checked_count();
    state.not_ok = model_.not_ok_count();
    overall_label->setText(to_qstring(formats::load_table_overall_text(state)));
    const std::optional<std::size_t> g = model_.governing();
    overall_label->setToolTip(overall_label->text());
    // Done before the early return below, so the verdict and warnings are renewed even when no
    // load governs.
    update_verdict_and_warnings();
    // Without a governing load the line is emptied, or it would go on naming an earlier one.
    if (!g) {
        governing_label->clear();
        governing_label->setToolTip({});
        return;
    }
    // The temporary strings live until the end of this whole statement, so the views of them hold
    // during the call.
    governing_label->setText(to_qstring(formats::governing_load_text(
        utf16_of(shown_cell(model_.shown_name(*g))), utf16_of(model_.utilisation_text(*g)),
        utf16_of(shown_cell(model_.verdict_text(*g))))));
    governing_label->setToolTip(governing_label->text());
}

void check_loads_dialog::update_verdict_and_warnings() {
    // The overall verdict and the counts by verdict, as the summary gives them.
    verdict_label->setText(
        to_qstring(formats::load_table_verdict_text(model_.summary(), model_.has_section())));
    verdict_label->setToolTip(verdict_label->text());
    // The warnings: the section's, then the first loads'.
    constexpr std::size_t most_loads = 3;
    const loads_model::warning_list w = model_.warnings(most_loads);
    QStringList lines;
    for (const std::u16string& line : formats::load_table_warning_lines(w.shown, w.total))
        lines << to_qstring(line);
    const QString text = lines.join(QLatin1Char('\n'));
    // An unchanged text is left alone, which spares a new layout at each change of the results. A
    // changed one can have another number of lines and so another height; an empty one hides the
    // label and gives its room to the table.
    if (text != warnings_label->text()) {
        warnings_label->setText(text);
        warnings_label->setToolTip(text);
        warnings_label->setVisible(!text.isEmpty());
        warnings_label->updateGeometry();
    }
}

void check_loads_dialog::add_row() {
    guarded([&] {
        // The old count is the index of the new last row: with rows 0 to 3 present, the new row is
        // 4.
        const int row = model_.rowCount();
        // A refused insertion is reported as a full table, and the selection stays where it was.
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
        // Cells are selected, not rows, so a row with three selected cells is listed three times,
        // and the order is that of the selection.
        for (const QModelIndex& i : table->selectionModel()->selectedIndexes())
            rows.push_back(i.row());
        // With nothing selected, the row of the current cell is meant; without one either, the
        // list stays empty.
        if (rows.empty() && table->currentIndex().isValid())
            rows.push_back(table->currentIndex().row());
        model_.remove(std::move(rows));
    });
}

void check_loads_dialog::paste() {
    paste_text(QApplication::clipboard()->text());
}

// Either replaces the text of the current cell or appends a block of loads at the end of the
// table. Text with a tab, an inner line break or another control character, or with no editable
// cell to receive it, is read as a block.
void check_loads_dialog::paste_text(const QString& text) {
    guarded([&] {
        // One field on one line goes into the cell pointed at, as a spreadsheet pastes it.
        QString one = text;
        // One line ending is dropped, since copied cells often carry it: "12.5\r\n" becomes
        // "12.5". The line feed must go first to bare the carriage return. After "12.5\n\n" a line
        // feed remains, so that text is read as a block.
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
        // The reader is told how many more loads fit, so the limit is applied while reading and
        // the table is still untouched when a refusal comes back.
        pasted_loads p = read_pasted_loads(text, max_loads - model_.loads().size());
        if (!p.refusal.isEmpty()) {
            report_failure(utf16_of(QStringLiteral("Nothing was pasted: ") + p.refusal));
            return;
        }
        // Taken before the append, when the count is still the index of the first new row.
        const int first = model_.rowCount();
        if (p.loads.empty() || !model_.append(std::move(p.loads)))
            return;
        // Scrolling to the last new row and then, in select_only(), to the first brings as much of
        // the block into view as fits, with its first row showing.
        table->scrollTo(model_.index(model_.rowCount() - 1, 0));
        select_only(model_.index(first, loads_model::N_column));
    });
}

void check_loads_dialog::import_csv() {
    guarded([&] {
        const QString path =
            ask_open_path(this, QStringLiteral("Import Loads"),
                          {QStringLiteral("CSV table (*.csv)"), QStringLiteral("Any file (*)")});
        // The path is empty when the user cancels, which is no failure and is not reported.
        if (!path.isEmpty())
            import_file(path);
    });
}

// Reads the file whole, checks that it fits and only then appends. Each refusal is reported with
// the path and leaves the table as it was.
void check_loads_dialog::import_file(const QString& path) {
    guarded([&] {
        const auto refuse = [&](const QString& why) {
            report_failure(utf16_of(QStringLiteral("Cannot import \"%1\": %2")
                                        .arg(QDir::toNativeSeparators(path), why)));
        };
        const QFileInfo info(path);
        // Tested before opening: a folder has no contents to read, and opening a named pipe could
        // wait without end for a writer.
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
        // guarded() handles only arith::Exception and std::bad_alloc, so the failures of the
        // reader and of file_source are turned into reports here. A table_error also tells the
        // line.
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
        // The reader's limit is that of an empty table; the loads already present are taken into
        // account only here.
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
            loads.push_back({qtext::from_utf8(r.name), to_qstring(r.N), to_qstring(r.M)});
        model_.append(std::move(loads), QStringLiteral("Import"));
    });
}

namespace {

// Where the dialog's place is kept between runs: the program's settings, beside the report's
// title block.
QSettings settings() {
    // A QSettings can be neither copied nor moved; returning it works because the object is built
    // directly in the caller's variable.
    return QSettings(QStringLiteral("pmmcurve"), QStringLiteral("pmmcurve"));
}

const QString geometry_key = QStringLiteral("check_loads/geometry");
const QString geometry_dpi_key = QStringLiteral("check_loads/dpi");  // the place's resolution

}  // namespace

// Brings the dialog back at its last place: the one remembered in geometry_, else the one in the
// settings, else where it is now.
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
            resize(ui::mul_div(width(), dpi_, geometry_dpi_),
                   ui::mul_div(height(), dpi_, geometry_dpi_));
        }
    }
    // Comes after the restoring and scaling, either of which can leave the window larger than the
    // screen or off it.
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
    // The frame's share is taken off the room: with a room of 1000 pixels, a client of 1200 and a
    // frame of 1216, the new width is 1000 - 16 = 984.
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
    // Only the top-left corner is brought in; a window that starts inside the room may still reach
    // past its right or bottom edge.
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
    // The place and its resolution are stored as a pair, since show_again() can scale the size
    // only by knowing both. The members serve the next showing in this run, the settings the next
    // run.
    geometry_ = saveGeometry();
    geometry_dpi_ = dpi_;
    QSettings kept = settings();
    kept.setValue(geometry_key, geometry_);
    kept.setValue(geometry_dpi_key, geometry_dpi_);
}

}  // namespace ui
