// The main window's exports: Image1's context menu (Copy Picture, Save Picture As...,
// Save Report As PDF...), "Save List As CSV..." for Memo1, and the readout over the diagram.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QToolTip>
#include <string>
#include <utility>

#include "formats/output.h"
#include "formats/shown_texts.h"
#include "picture/diagram_picture.h"
#include "picture/report.h"
#include "plot/diagram.h"
#include "plot/nearest.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/check_loads.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "ui/title_block_dialog.h"

// Makes the export actions once and hands them to the window, which owns them as their parent. The
// same action objects serve the keys, Image1's menu and the list's menu, so enabling or disabling
// one in show_results takes effect in all of these places.
void TForm1::set_up_exports() {
    copy_picture_action = new QAction(QStringLiteral("&Copy Picture"), this);
    save_picture_action = new QAction(QStringLiteral("&Save Picture As..."), this);
    save_report_action = new QAction(QStringLiteral("Save &Report As PDF..."), this);
    save_list_action = new QAction(QStringLiteral("Save List As CS&V..."), this);
    connect(copy_picture_action, &QAction::triggered, this, &TForm1::copy_picture);
    connect(save_picture_action, &QAction::triggered, this, &TForm1::save_picture_as);
    connect(save_report_action, &QAction::triggered, this, &TForm1::save_report_as);
    connect(save_list_action, &QAction::triggered, this, &TForm1::save_list_as);
    check_loads_action = new QAction(QStringLiteral("Chec&k Loads..."), this);
    connect(check_loads_action, &QAction::triggered, this, &TForm1::check_loads);
    // Keys of their own: Ctrl+Shift and the item's letter, none that the boxes and the list
    // take (their editing keys are Ctrl and a letter, or Ctrl+Shift+Z and the Shift+arrows).
    const std::pair<QAction*, QKeySequence> keys[] = {
        {copy_picture_action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {save_picture_action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {save_report_action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
        {save_list_action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {check_loads_action, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
    };
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // Qt can leave shortcuts out of context menus, depending on the platform and the
        // application's settings; this asks for them to be shown.
        action->setShortcutVisibleInContextMenu(true);
        addAction(action);  // the window's: the keys work whatever control has the focus
    }
    // The keyboard's way to a context menu, in every control that has one.
    for (const QKeySequence& key :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, &TForm1::open_focus_context_menu);
    }
    // Starts with no results: the four exports are disabled, while Check Loads is not among the
    // actions that show_results switches and stays available.
    show_results(false);
    // set_up_worksheet copies report_title as the saved title, so the remembered texts have to be
    // loaded before that for the two to agree.
    report_title = ui::remembered_title_block();

    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew for each request and lives on the stack, since exec() returns only
    // when it has closed. Its actions belong to the window and outlive it. worksheet_menu_ is read
    // when the menu opens, not here, so it may be made after this function has run.
    connect(Image1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(copy_picture_action);
        menu.addAction(save_picture_action);
        menu.addAction(save_report_action);
        menu.addSeparator();
        menu.addAction(check_loads_action);
        menu.addSeparator();
        menu.addMenu(worksheet_menu_);
        menu.exec(Image1->mapToGlobal(at));
    });
    // Sends Image1's tool tip events through eventFilter, which answers them with the readout of
    // the point under the mouse.
    Image1->installEventFilter(this);
    Memo1->add_context_action(save_list_action);
}

// With true, shown_ must already hold the new results, because update_load_section reads it to set
// the section the loads are checked against. With false the results are dropped first, so that the
// same call clears that section instead.
void TForm1::show_results(bool shown) {
    if (!shown)
        shown_.reset();
    for (QAction* a :
         {copy_picture_action, save_picture_action, save_report_action, save_list_action}) {
        a->setEnabled(shown);
    }
    update_load_section();
    // The description is built from shown_ and the load results, so it is out of date once either
    // has changed.
    Image1->description_changed();
}

void TForm1::open_focus_context_menu() {
    QWidget* control = QApplication::focusWidget();
    // Focus in another window, such as the loads dialog, is left alone: the menu is opened just
    // for an enabled control of this window.
    if (control == nullptr || control->window() != this || !control->isEnabled())
        return;
    // At the caret where there is one, as the platform places the Menu key's menu; else in the
    // middle of the control.
    const QRect caret = control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // An answer without a rectangle converts to a null QRect, which is not valid, and so leads to
    // the middle of the control.
    const QPoint at = caret.isValid() ? caret.center() : control->rect().center();
    // The event carries the place twice, in the control's own coordinates and on the screen.
    // sendEvent delivers it before returning, so it can live on the stack.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
}

void TForm1::copy_picture() {
    if (!shown_)
        return;
    auto* mime = new QMimeData;
    // Two forms of the same picture: image data for programs that paste a bitmap, and PNG bytes
    // for those that ask for that type. Both come from Image1's bitmap, so load marks drawn on it
    // are included.
    mime->setImageData(Image1->bitmap());
    mime->setData(QStringLiteral("image/png"), picture_png());
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

QByteArray TForm1::picture_png() const {
    if (!shown_)
        return {};
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image1->bitmap().save(&buffer, "PNG");
    return bytes;
}

// Draws the picture again as vectors instead of converting the bitmap. It uses the bitmap's width
// and height, so that the layout follows the same size, and draws the marks after the diagram so
// that they lie on top of it.
QByteArray TForm1::picture_svg() const {
    if (!shown_)
        return {};
    const QImage& bitmap = Image1->bitmap();
    plot::svg_canvas canvas =
        picture::svg_canvas_for(bitmap.width(), bitmap.height(), picture::canvas_font(dpi_),
                                palette().color(QPalette::WindowText));
    draw_diagram_on(canvas, bitmap.width(), bitmap.height(), shown_->separator);
    plot::draw_load_marks_on(canvas, bitmap.width(), bitmap.height(), moments.values(),
                             axial_forces.values(), step_count, load_marks(), load_mark_size());
    const std::string svg = canvas.document();
    return QByteArray(svg.data(), qsizetype(svg.size()));
}

QByteArray TForm1::report_pdf() const {
    if (!shown_)
        return {};
    worksheet::sheet_source d;
    // The texts come from the shown results and not from the edit boxes, so typing since the
    // calculation does not reach a report whose curve is still the old one.
    for (std::size_t k = 0; k < d.inputs.size(); ++k)
        d.inputs[k] = shown_->inputs[k].toStdU16String();
    d.separator = shown_->separator;
    d.rebar_ratio = shown_->rebar_ratio.toStdU16String();
    d.capacities = shown_->capacities;
    d.axial_forces = axial_forces.values();
    d.moments = moments.values();
    d.step_count = step_count;
    d.listed_steps = shown_->listed_steps;
    // The version set on the application wins; the one built in as PMM_VERSION is used when that
    // is empty.
    d.version =
        (QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(PMM_VERSION)
                                                          : QCoreApplication::applicationVersion())
            .toStdU16String();
    d.made = worksheet::sheet_time();
    d.title = report_title;
    if (loads_dialog_ != nullptr) {
        // The checked loads of "Check Loads...", named as its table names them. After a
        // calculation that failed without touching the store the table checks nothing, while
        // the sheet is still that of the section shown: its loads are checked against it.
        const ui::loads_model& model = loads_dialog_->model();
        std::optional<calc::load_check> own;
        // Filled only while the table has no section. When it has one, a load without a result
        // there stays without one and is left out of the report.
        if (!model.has_section())
            own = shown_->check;
        for (std::size_t i = 0; i < model.loads().size(); ++i) {
            const ui::load_entry& load = model.loads()[i];
            std::optional<calc::load_result> r = model.result(i);
            // The fallback check passes over a row whose N and M are both empty, so a row that has
            // just a name does not appear in the report. A row with one of the two filled in is
            // still checked.
            if (!r && own && !(load.N.isEmpty() && load.M.isEmpty()))
                r = own->check({load.N.toStdU16String(), load.M.toStdU16String()},
                               shown_->separator);
            if (r)
                d.loads.push_back({model.shown_name(i).toStdU16String(), load.N.toStdU16String(),
                                   load.M.toStdU16String(), *r});
        }
    }
    return picture::report_pdf(d);
}

QByteArray TForm1::list_csv() const {
    if (!shown_)
        return {};
    std::string out = formats::csv_header(false, formats::csv_delimiter(shown_->separator));
    formats::section_writer writer(formats::output_format::csv, shown_->separator, out);
    writer.begin();
    // One list line for step i: the point is taken from the two stores by its index, written as
    // text with the separator of the shown results, and passed on to the CSV writer with its
    // numbers.
    const auto write = [&](std::int32_t i) {
        const calc::point p{axial_forces[std::size_t(i)], moments[std::size_t(i)]};
        std::u16string line;
        calc::append_line(line, p, shown_->separator);
        writer.point(i, p, line);
    };
    writer.list_emptied();
    // An empty list of steps stands for all of them, with both ends included: a step_count of 100
    // gives 101 lines, 0 to 100. Otherwise just the listed steps are written, in their listed
    // order.
    if (shown_->listed_steps.empty()) {
        for (std::int32_t i = 0; i <= step_count; ++i)
            write(i);
    } else {
        for (const std::int32_t i : shown_->listed_steps)
            write(i);
    }
    writer.end(std::nullopt);
    return QByteArray(out.data(), qsizetype(out.size()));
}

namespace {

QString section_file_name(const std::array<QString, 7>& inputs, const char* suffix) {
    return ui::export_file_name(inputs[0], inputs[1], QString::fromLatin1(suffix));
}

// The extension of a file dialog's filter: "PNG image (*.png)" -> ".png".
QString extension_of(const QString& filter) {
    // In "PNG image (*.png)" the star is at 11; the text after it is ".png)", and chopping the
    // bracket leaves ".png". With several patterns the last one counts, and a filter without a
    // star gives an empty extension.
    const qsizetype star = filter.lastIndexOf(QLatin1Char('*'));
    return star < 0 ? QString() : filter.mid(star + 1).chopped(1);
}

struct chosen_file {
    QString path;    // as typed; empty when the user cancelled
    QString filter;  // the filter chosen (the first one when the dialog tells none)
};

// Asks where to save the shown results, proposing the section's file name with `suffix`.
chosen_file ask_file(QWidget* parent, const QString& title, const std::array<QString, 7>& inputs,
                     const char* suffix, const QStringList& filters) {
    chosen_file c;
    c.path =
        ui::ask_save_path(parent, title, section_file_name(inputs, suffix), filters, &c.filter);
    // Replaces an empty or unknown filter by the first, so callers can compare c.filter with their
    // own texts. The list must not be empty, as front() needs an element.
    if (!filters.contains(c.filter))
        c.filter = filters.front();
    return c;
}

// The path of a file of one kind: a name typed without an extension gets the filter's.
QString with_extension(const chosen_file& c) {
    // Any suffix counts as an extension, not just the filter's: "c1" becomes "c1.pdf" here, while
    // "c1.txt" stays as typed.
    return QFileInfo(c.path).suffix().isEmpty() ? c.path + extension_of(c.filter) : c.path;
}

}  // namespace

void TForm1::save_picture_as() {
    if (!shown_)
        return;
    const QString png = QStringLiteral("PNG image (*.png)");
    const QString svg = QStringLiteral("SVG drawing (*.svg)");
    const chosen_file c =
        ask_file(this, QStringLiteral("Save Picture As"), shown_->inputs, "png", {png, svg});
    if (c.path.isEmpty())
        return;
    // The typed path and the chosen filter are settled together into one path and one format. The
    // bytes below follow the format returned, not the filter, so they agree with that choice.
    const ui::picture_file_choice file = ui::picture_file(
        c.path, c.filter == svg ? ui::picture_format::svg : ui::picture_format::png);
    ui::save_or_report(file.path,
                       file.format == ui::picture_format::svg ? picture_svg() : picture_png());
}

void TForm1::save_report_as() {
    if (!shown_)
        return;
    // The title block first, filled in as the last report had it, with today's date.
    formats::title_block title = report_title;
    title.date = picture::report_time().toString(QStringLiteral("yyyy-MM-dd")).toStdU16String();
    if (!ui::ask_title_block(this, title))
        return;
    // Taken over before the file is asked for, so the title block is kept even when the file
    // dialog is cancelled. It also has to be set before report_pdf, which reads report_title, and
    // update_title follows because the title block is part of what the worksheet compares for
    // changes.
    report_title = title;
    ui::remember_title_block(title);
    update_title();
    const chosen_file c = ask_file(this, QStringLiteral("Save Report As PDF"), shown_->inputs,
                                   "pdf", {QStringLiteral("PDF document (*.pdf)")});
    if (!c.path.isEmpty())
        ui::save_or_report(with_extension(c), report_pdf());
}

void TForm1::save_list_as() {
    if (!shown_)
        return;
    const chosen_file c = ask_file(this, QStringLiteral("Save List As CSV"), shown_->inputs, "csv",
                                   {QStringLiteral("CSV table (*.csv)")});
    if (!c.path.isEmpty())
        ui::save_or_report(with_extension(c), list_csv());
}

// Takes a position in Image1's coordinates and uses it directly as a pixel of the bitmap. The
// result is empty without results, outside the bitmap or when nearest_point finds no point, and
// eventFilter then hides the tip.
QString TForm1::readout_at(QPoint at) const {
    if (!shown_)
        return {};
    const QImage& bitmap = Image1->bitmap();
    if (!bitmap.rect().contains(at))
        return {};
    const std::optional<std::int32_t> i =
        plot::nearest_point(bitmap.width(), bitmap.height(), moments.values(),
                            axial_forces.values(), step_count, at.x(), at.y(), 12);
    if (!i)
        return {};
    return qtext::to_qstring(formats::readout_text(*i, axial_forces[std::size_t(*i)],
                                                   moments[std::size_t(*i)], shown_->separator));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The edit boxes are filtered too, by set_up_worksheet. A dragged worksheet file is taken from
    // them here, before they could insert it as text; other drags go on to the box.
    if (watched != Image1 && watched->isWidgetType() && worksheet_drag(event))
        return true;
    if (watched == Image1 && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = readout_at(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, Image1);
        // The event counts as handled even when there is no text, so no other tool tip handling
        // follows.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
