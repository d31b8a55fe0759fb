// The main window's worksheet (worksheet/worksheet.h): "Open Worksheet...", the recent ones,
// "Save Worksheet" and "Save Worksheet As..." with their keys, a worksheet dropped on the window,
// what the window states as a worksheet and filling the window from one, the file named in the
// title, and the question before unsaved changes are left behind.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTableView>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/check_loads.h"
#include "ui/exports.h"
#include "worksheet/file.h"

static_assert(worksheet::max_loads <= ui::max_loads, "a worksheet's loads fit the table");

namespace {

const QString worksheet_filter = QStringLiteral("Worksheets (*.pmmcurve)");

// Whether a worksheet's decimal separator can be exchanged with the window's in its texts: a
// character that the number reading gives no meaning of its own (not a digit, a letter of an
// exponent, a hexadecimal digit, INF or NAN, a sign, "$", a blank or a control character), so
// each text reads after the exchange exactly as it read before.
bool exchangeable_separator(char16_t c) {
    if (c <= u' ' || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF))
        return false;
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return false;
    return c != u'+' && c != u'-' && c != u'$';
}

// `text` with every `a` written as `b` and every `b` as `a`.
std::u16string exchanged(std::u16string text, char16_t a, char16_t b) {
    for (char16_t& c : text) {
        if (c == a)
            c = b;
        else if (c == b)
            c = a;
    }
    return text;
}

// The worksheet's bytes from `path`, or why not ("no such file", the system's reason, or the
// reader's size limit).
struct file_bytes {
    std::string bytes;
    QString error;
};

file_bytes read_bytes(const QString& path) {
    file_bytes out;
    const QFileInfo info(path);
    if (!info.isFile()) {
        out.error = info.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file");
        return out;
    }
    if (std::uint64_t(info.size()) > worksheet::max_file_bytes) {
        // Refused before it is read, with its size as the reader would tell it.
        out.error = QStringLiteral("the file holds %1 bytes; at most %2 (64 MiB) are read")
                        .arg(info.size())
                        .arg(worksheet::max_file_bytes);
        return out;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = f.errorString();
        return out;
    }
    // A file that grew meanwhile: one byte past the most is enough for the reader to refuse it.
    const QByteArray bytes = f.read(qint64(worksheet::max_file_bytes) + 1);
    if (f.error() != QFileDevice::NoError) {
        out.error = f.errorString();
        return out;
    }
    out.bytes.assign(bytes.constData(), std::size_t(bytes.size()));
    return out;
}

// The file's name as a message names it.
QString shown_path(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QSettings settings() {
    return QSettings(QStringLiteral("pmmcurve"), QStringLiteral("pmmcurve"));
}

const QString recent_key = QStringLiteral("worksheets/recent");
constexpr qsizetype most_recent = 8;

// The worksheet among what is dragged: one local file named *.pmmcurve, else empty.
QString dragged_worksheet(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).suffix().compare(QLatin1String("pmmcurve"), Qt::CaseInsensitive) == 0
               ? path
               : QString();
}

}  // namespace

void TForm1::set_up_worksheet() {
    open_worksheet_action = new QAction(QStringLiteral("&Open Worksheet..."), this);
    save_worksheet_action = new QAction(QStringLiteral("&Save Worksheet"), this);
    save_worksheet_as_action = new QAction(QStringLiteral("Save Worksheet &As..."), this);
    connect(open_worksheet_action, &QAction::triggered, this, &TForm1::open_worksheet);
    connect(save_worksheet_action, &QAction::triggered, this, &TForm1::save_worksheet);
    connect(save_worksheet_as_action, &QAction::triggered, this, &TForm1::save_worksheet_as);
    // As the exports' keys (window_exports.cpp): the window's, working whatever control has the
    // focus; neither the boxes nor the list take Ctrl+O, Ctrl+S or Ctrl+Shift+W.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {open_worksheet_action, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {save_worksheet_action, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {save_worksheet_as_action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)},
    };
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);
    }
    worksheet_menu_ = new QMenu(QStringLiteral("&Worksheet"), this);
    recent_worksheets_menu = new QMenu(QStringLiteral("Open &Recent"), worksheet_menu_);
    worksheet_menu_->addAction(open_worksheet_action);
    worksheet_menu_->addMenu(recent_worksheets_menu);
    worksheet_menu_->addAction(save_worksheet_action);
    worksheet_menu_->addAction(save_worksheet_as_action);
    connect(recent_worksheets_menu, &QMenu::aboutToShow, this, &TForm1::fill_recent_menu);
    fill_recent_menu();
    for (widgets::edit_box* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->add_context_action(worksheet_menu_->menuAction());
    Memo1->add_context_action(worksheet_menu_->menuAction());
    // Image1's menu adds it at its end (window_exports.cpp).

    // What the window states now is the worksheet's starting point; the title follows the
    // boxes (the loads' changes are followed once the dialog is made).
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        saved_texts_[k] = input_box(k)->text();
        connect(input_box(k), &widgets::edit_box::textChanged, this, &TForm1::update_title);
    }
    saved_title_ = report_title;
    // Worksheets dropped anywhere on the window; the boxes take dropped text, and hand a
    // worksheet's file on to the window (eventFilter).
    setAcceptDrops(true);
    for (widgets::edit_box* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->installEventFilter(this);
    update_title();
}

QStringList TForm1::recent_worksheets() {
    return settings().value(recent_key).toStringList().mid(0, most_recent);
}

void TForm1::fill_recent_menu() {
    recent_worksheets_menu->clear();
    const QStringList recent = recent_worksheets();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        // "&1 c1.pmmcurve", the whole path in its tool tip and status.
        QString name = QFileInfo(path).fileName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a =
            recent_worksheets_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), this,
                                              [this, path] { open_chosen_worksheet(path); });
        a->setToolTip(shown_path(path));
        a->setStatusTip(shown_path(path));
    }
    recent_worksheets_menu->setToolTipsVisible(true);
    if (!recent.isEmpty()) {
        recent_worksheets_menu->addSeparator();
        recent_worksheets_menu->addAction(QStringLiteral("&Clear List"), this, [this] {
            settings().remove(recent_key);
            fill_recent_menu();
        });
    }
    recent_worksheets_menu->setEnabled(!recent.isEmpty());
}

void TForm1::take_worksheet_file(const QString& path) {
    worksheet_path_ = QFileInfo(path).absoluteFilePath();
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        saved_texts_[k] = input_box(k)->text();
    saved_title_ = report_title;
    if (loads_dialog_ != nullptr)
        loads_dialog_->model().undo_stack().setClean();
    QStringList recent = recent_worksheets();
    recent.removeAll(worksheet_path_);
    recent.prepend(worksheet_path_);
    settings().setValue(recent_key, recent.mid(0, most_recent));
    fill_recent_menu();
    update_title();
}

bool TForm1::worksheet_changed() const {
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        if (input_box(k)->text() != saved_texts_[k])
            return true;
    }
    if (!(report_title == saved_title_))
        return true;
    return loads_dialog_ != nullptr && !loads_dialog_->model().undo_stack().isClean();
}

void TForm1::update_title() {
    const QString caption = QStringLiteral("Rect Section PMM Curve(hand Calc)");
    if (worksheet_path_.isEmpty()) {
        setWindowTitle(caption);
        setWindowModified(false);
        return;
    }
    // "[*]" in a file's own name is written doubled, so it is shown as it is.
    QString name = QFileInfo(worksheet_path_).fileName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(name + QStringLiteral("[*] \u2014 ") + caption);
    setWindowModified(worksheet_changed());
}

bool TForm1::worksheet_drag(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (dragged_worksheet(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (dragged_worksheet(drop->mimeData()).isEmpty())
                return false;
            dropEvent(drop);
            return true;
        }
        default:
            return false;
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!dragged_worksheet(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!dragged_worksheet(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = dragged_worksheet(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so the dragging program is not kept waiting by the
    // question or a failure box.
    QMetaObject::invokeMethod(
        this, [this, path] { open_chosen_worksheet(path); }, Qt::QueuedConnection);
}

void TForm1::open_chosen_worksheet(const QString& path) {
    try {
        if (may_leave_loads(QStringLiteral("opening another worksheet")))
            open_worksheet_file(path);
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
    }
}

worksheet::worksheet TForm1::stated_worksheet() const {
    worksheet::worksheet w;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        w.texts[k] = qtext::utf16_of(input_box(k)->text());
    w.separator = text::decimal_separator();
    if (loads_dialog_ != nullptr) {
        const std::vector<ui::load_entry>& loads = loads_dialog_->model().loads();
        w.loads.reserve(loads.size());
        for (const ui::load_entry& l : loads) {
            w.loads.push_back({std::u16string(qtext::utf16_of(l.name)),
                               std::u16string(qtext::utf16_of(l.N)),
                               std::u16string(qtext::utf16_of(l.M))});
        }
    }
    w.title = report_title;
    return w;
}

bool TForm1::loads_unsaved() const {
    return loads_dialog_ != nullptr && !loads_dialog_->model().loads().empty() &&
           !loads_dialog_->model().undo_stack().isClean();
}

bool TForm1::may_leave_loads(const QString& before) {
    // A cell being typed ends its edit first (the focus taken from its editor commits it), so
    // its text counts as a change.
    if (loads_dialog_ != nullptr) {
        QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && focused != loads_dialog_->table &&
            loads_dialog_->table->isAncestorOf(focused))
            loads_dialog_->table->setFocus();
    }
    const bool named = !worksheet_path_.isEmpty();
    const auto unsaved = [&] { return named ? worksheet_changed() : loads_unsaved(); };
    if (!unsaved())
        return true;
    // The loads alone, or the worksheet when a box or the title block changed too.
    bool loads_only = !named;
    if (named) {
        loads_only = report_title == saved_title_;
        for (std::size_t k = 0; k < calc::inputs.size(); ++k)
            loads_only = loads_only && input_box(k)->text() == saved_texts_[k];
    }
    const QString question = !loads_only
                                 ? QStringLiteral(
                                       "The worksheet \"%1\" has changes that are not saved. Save "
                                       "them before %2?")
                                       .arg(QFileInfo(worksheet_path_).fileName(), before)
                                 : QStringLiteral(
                                       "The loads have changes that are not saved in a worksheet. "
                                       "Save them before %1?")
                                       .arg(before);
    QMessageBox box(QMessageBox::Question, ui::application_title(), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
        case QMessageBox::Save:
            save_worksheet();
            return !unsaved();  // a cancelled or failed save keeps the changes here
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool leave = true;
    try {
        leave = may_leave_loads(QStringLiteral("closing"));
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
        leave = false;  // the loads are not thrown away unasked
    }
    if (!leave) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::open_worksheet() {
    try {
        if (!may_leave_loads(QStringLiteral("opening another worksheet")))
            return;
        const QString path =
            ui::ask_open_path(this, QStringLiteral("Open Worksheet"), {worksheet_filter});
        if (!path.isEmpty())
            open_worksheet_file(path);
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
    }
}

void TForm1::save_worksheet() {
    try {
        if (worksheet_path_.isEmpty())
            save_worksheet_as();
        else
            save_worksheet_file(worksheet_path_);
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
    }
}

void TForm1::save_worksheet_as() {
    try {
        // The worksheet's own file, else a name after the section.
        const QString name =
            !worksheet_path_.isEmpty()
                ? worksheet_path_
                : ui::export_file_name(Edit2->text(), Edit3->text(), QStringLiteral("pmmcurve"));
        QString path =
            ui::ask_save_path(this, QStringLiteral("Save Worksheet As"), name, {worksheet_filter});
        if (path.isEmpty())
            return;
        // A name typed without an extension gets the worksheet's.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pmmcurve");
        save_worksheet_file(path);
    } catch (const std::bad_alloc&) {
        ui::report_out_of_memory();
    }
}

bool TForm1::save_worksheet_file(const QString& path) {
    const std::string text = worksheet::to_file_text(stated_worksheet());
    if (!ui::save_or_report(path, QByteArray(text.data(), qsizetype(text.size()))))
        return false;
    take_worksheet_file(path);
    return true;
}

bool TForm1::open_worksheet_file(const QString& path) {
    const auto refuse = [&](const QString& why) {
        ui::report_failure(
            qtext::utf16_of(QStringLiteral("Cannot open \"%1\": %2").arg(shown_path(path), why)));
        return false;
    };
    file_bytes file = read_bytes(path);
    if (!file.error.isEmpty())
        return refuse(file.error);
    worksheet::read_result read = worksheet::from_file_text(file.bytes);
    file.bytes = {};
    if (!read.sheet)
        return refuse(qtext::from_utf8(read.error));
    worksheet::worksheet& sheet = *read.sheet;

    // The numbers' texts in the window's separator, each reading as it did in the file's.
    const char16_t window_separator = text::decimal_separator();
    if (sheet.separator != window_separator) {
        if (!exchangeable_separator(sheet.separator)) {
            return refuse(QStringLiteral("its decimal separator \"%1\" cannot stand for the "
                                         "window's \"%2\": it is a character of the numbers "
                                         "themselves")
                              .arg(QChar(sheet.separator), QChar(window_separator)));
        }
        for (std::u16string& t : sheet.texts)
            t = exchanged(std::move(t), sheet.separator, window_separator);
        for (worksheet::load& l : sheet.loads) {
            l.N = exchanged(std::move(l.N), sheet.separator, window_separator);
            l.M = exchanged(std::move(l.M), sheet.separator, window_separator);
        }
        sheet.separator = window_separator;
    }

    // Everything read: the window takes it.
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        input_box(k)->setText(qtext::to_qstring(sheet.texts[k]));
    if (!sheet.loads.empty() || loads_dialog_ != nullptr) {
        ui::loads_model& model = made_loads_dialog().model();
        std::vector<int> rows(model.loads().size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        model.remove(std::move(rows));
        std::vector<ui::load_entry> loads;
        loads.reserve(sheet.loads.size());
        for (const worksheet::load& l : sheet.loads) {
            loads.push_back(
                {qtext::to_qstring(l.name), qtext::to_qstring(l.N), qtext::to_qstring(l.M)});
        }
        model.append(std::move(loads), QStringLiteral("Open"));
        // The worksheet's loads are where its undo starts, and they count as saved.
        model.undo_stack().clear();
    }
    report_title = sheet.title;
    take_worksheet_file(path);
    Button1Click();
    if (!read.unknown_keys.empty()) {
        QMessageBox box(
            QMessageBox::Warning, ui::application_title(),
            QStringLiteral("\"%1\": %2.").arg(shown_path(path), qtext::from_utf8(read.warning())),
            QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    }
    return true;
}
