// Check Loads... without the mouse and with a screen reader: its key from every control, the
// diagram in the Tab chain with its menu and description, the keys of the loads' table, undo and
// redo of every change to the loads, Delete after a changed selection, the dialog's scaling and
// texts, the loads off the diagram, and the accessible names, roles and states of the window.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <set>

#include "plot/diagram.h"
#include "plot/load_marks.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/check_loads.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "ui/title_block_dialog.h"
#include "window_fixture.h"
#include "window_test_support.h"

using ui::load_entry;
using ui::loads_model;

namespace {

// Runs `trigger`; every modal dialog it opens (a file dialog, the title block) is cancelled.
void cancelling_modal_dialogs(const std::function<void()>& trigger) {
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    poll.start();
    trigger();
    poll.stop();
}

// Runs `trigger`, which opens a popup menu, and reads the texts of its items.
QStringList menu_items(const std::function<void()>& trigger) {
    QStringList items;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        poll.stop();
        // Each item as the menu writes it: its text, then its key column; and the key a
        // screen reader hears as its accelerator must be the same.
        QAccessibleInterface* m = QAccessible::queryAccessibleInterface(menu);
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            QAction* a = actions[i];
            if (a->isSeparator())
                continue;
            QString written = a->text();
            QAccessibleInterface* item = m != nullptr ? m->child(i) : nullptr;
            const QString key = item != nullptr ? item->text(QAccessible::Accelerator) : QString();
            if (!key.isEmpty())
                written += QLatin1Char('\t') + key;
            items << written;
        }
        menu->close();
    });
    poll.start();
    trigger();
    (void)QTest::qWaitFor([&] { return !items.isEmpty(); }, 2000);
    poll.stop();
    return items;
}

QStringList loads_of(const loads_model& m) {
    QStringList out;
    for (const load_entry& l : m.loads())
        out << l.name + QLatin1Char('|') + l.N + QLatin1Char('|') + l.M;
    return out;
}

// The labels of an accessible interface's Label relations.
QStringList label_relations(QAccessibleInterface* a) {
    QStringList out;
    for (const auto& [other, relation] : a->relations(QAccessible::Label)) {
        if (relation.testFlag(QAccessible::Label))
            out << other->text(QAccessible::Name);
    }
    return out;
}

}  // namespace

class tst_loads_keyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;

    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

    // The dialog opened with its key from the window.
    ui::check_loads_dialog* open_by_key(QWidget* from) {
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        from->setFocus();
        QTest::keyClick(from, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        ui::check_loads_dialog* d = form->loads_dialog();
        if (d != nullptr)
            (void)QTest::qWaitForWindowExposed(d);
        return d;
    }

    // Loads pasted into the table as a spreadsheet copies them ("N\tM" lines).
    static void paste_rows(ui::check_loads_dialog* d, const QString& lines) {
        QApplication::clipboard()->setText(lines);
        d->table->setFocus();
        QTest::keyClick(d->table, Qt::Key_V, Qt::ControlModifier);
    }

    static QLineEdit* open_editor(ui::check_loads_dialog* d) {
        for (QLineEdit* e : d->table->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    static void type_cell(ui::check_loads_dialog* d, int row, int column, const QString& text) {
        d->table->setFocus();
        d->table->setCurrentIndex(d->model().index(row, column));
        QTest::keyClick(d->table, Qt::Key_F2);
        QLineEdit* editor = open_editor(d);
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        const QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(open.isNull() || !open->isVisible());
    }

  private slots:
    void initTestCase() {
        ui_test::quiet_offscreen_notes();
        ui_test::keep_settings_in(dir);
        QAccessible::setActive(true);
    }

    void init() {
        form = ui_test::new_window(dir.path());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    // Ctrl+Shift+K opens the dialog whatever control has the focus, the diagram included once
    // it is drawn; the menu shows the key.
    void ctrl_shift_k_opens_check_loads_from_every_control_data() {
        QTest::addColumn<QString>("control");
        for (const char* c : {"Memo1", "Button1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                              "Edit7", "Edit8", "Edit9", "Image1"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void ctrl_shift_k_opens_check_loads_from_every_control() {
        QFETCH(QString, control);
        click();
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY(w != nullptr);
        w->setFocus();
        QCOMPARE(QApplication::focusWidget(), w);
        ui::check_loads_dialog* d = open_by_key(w);
        QVERIFY(d != nullptr);
        QVERIFY(d->isVisible());
        QCOMPARE(form->Edit2->text(), QStringLiteral("500"));  // the key typed nothing
        QCOMPARE(form->check_loads_action->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    }

    // Once drawn, Tab goes from Edit9 to the diagram and on to Memo1; it shows a focus frame,
    // Shift+F10 and the Menu key open its menu (with Check Loads... and its key), and a screen
    // reader finds it focused with its description. Without the focus its pixels are the
    // bitmap's.
    void tab_reaches_the_diagram_and_its_menu() {
        click();
        form->Edit9->setFocus();
        QTest::keyClick(form->Edit9, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Image1);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form->Image1);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::Graphic);
        QVERIFY(a->state().focusable);
        QVERIFY(a->state().focused);
        QVERIFY(a->text(QAccessible::Description)
                    .startsWith(QStringLiteral("Interaction curve through 31 points.")));
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
            form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QCOMPARE(QApplication::focusWidget(), form->Image1);
            const QStringList items =
                menu_items([&, k = key, m = modifiers] { QTest::keyClick(form->Image1, k, m); });
            QVERIFY2(items.contains(QStringLiteral("Chec&k Loads...\tCtrl+Shift+K")),
                     qPrintable(items.join(QLatin1Char('|'))));
            QVERIFY(items.contains(QStringLiteral("&Copy Picture\tCtrl+Shift+C")));
        }
        // The focus frame: drawn over the edge only while focused.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        const QImage focused = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage bitmap = form->Image1->bitmap().convertToFormat(QImage::Format_RGB32);
        QVERIFY(focused != bitmap);
        const QRect inner = bitmap.rect().adjusted(2, 2, -2, -2);
        QCOMPARE(focused.copy(inner), bitmap.copy(inner));
        const QColor highlight = form->Image1->palette().color(QPalette::Highlight);
        for (const QPoint p : {QPoint(0, 0), QPoint(1, 300), QPoint(623, 522), QPoint(300, 521)})
            QCOMPARE(focused.pixelColor(p), highlight);
        QTest::keyClick(form->Image1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        QCOMPARE(form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32), bitmap);
        QTest::keyClick(form->Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->Image1);
    }

    // Tab and Shift+Tab leave the table, its last cell included; the arrows move between cells.
    void tab_leaves_the_loads_table() {
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        paste_rows(d, QStringLiteral("2434.8\t1084.936031\n2191.32\t1200\n"));
        const QModelIndex last = d->model().index(1, loads_model::verdict_column);
        d->table->setCurrentIndex(last);
        QTest::keyClick(d->table, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != d->table);
        QCOMPARE(QApplication::focusWidget()->window(), d);
        d->table->setFocus();
        d->table->setCurrentIndex(d->model().index(0, 0));
        QTest::keyClick(d->table, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != d->table);
        d->table->setFocus();
        d->table->setCurrentIndex(d->model().index(0, loads_model::N_column));
        QTest::keyClick(d->table, Qt::Key_Right);
        QCOMPARE(d->table->currentIndex(), d->model().index(0, loads_model::M_column));
        QTest::keyClick(d->table, Qt::Key_Down);
        QCOMPARE(d->table->currentIndex(), d->model().index(1, loads_model::M_column));
        QTest::keyClick(d->table, Qt::Key_Left);
        QCOMPARE(d->table->currentIndex(), d->model().index(1, loads_model::N_column));
        QTest::keyClick(d->table, Qt::Key_Up);
        QCOMPARE(d->table->currentIndex(), d->model().index(0, loads_model::N_column));
        QCOMPARE(d->model().rowCount(), 2);  // no key changed the loads
    }

    // Every button has its access key, each letter once; Alt+C closes the dialog.
    void dialog_buttons_have_distinct_access_keys() {
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        std::set<QChar> keys;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0, qPrintable(b->text()));
            QVERIFY2(keys.insert(b->text()[amp + 1].toLower()).second, qPrintable(b->text()));
        }
        QCOMPARE(d->close_button->text(), QStringLiteral("&Close"));
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->table->setFocus();
        QTest::keyClick(d->table, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!d->isVisible());  // the button's animated click
    }

    // The window's keys work while the dialog has the focus.
    void window_keys_work_in_the_dialog_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("action");
        QTest::newRow("Ctrl+Shift+C") << int(Qt::Key_C) << "copy";
        QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << "save picture";
        QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << "save report";
        QTest::newRow("Ctrl+Shift+L") << int(Qt::Key_L) << "save list";
        QTest::newRow("Ctrl+Shift+K") << int(Qt::Key_K) << "check loads";
    }
    void window_keys_work_in_the_dialog() {
        QFETCH(int, key);
        QFETCH(QString, action);
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->table->setFocus();
        QAction* const actions[] = {form->copy_picture_action, form->save_picture_action,
                                    form->save_report_action, form->save_list_action,
                                    form->check_loads_action};
        const QStringList names{"copy", "save picture", "save report", "save list", "check loads"};
        QAction* expected = actions[names.indexOf(action)];
        int triggered = 0;
        QAction* seen = nullptr;
        for (QAction* a : actions) {
            connect(a, &QAction::triggered, this, [&, a] {
                ++triggered;
                seen = a;
            });
        }
        QApplication::clipboard()->clear();
        cancelling_modal_dialogs([&] {
            QTest::keyClick(d->table, Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
        });
        QCOMPARE(triggered, 1);
        QCOMPARE(seen, expected);
        if (expected == form->copy_picture_action)
            QVERIFY(QApplication::clipboard()->mimeData()->hasImage());
        QVERIFY(d->isVisible());
    }

    // Ctrl+Z undoes and Ctrl+Y (or Ctrl+Shift+Z) redoes each kind of change to the loads.
    void undo_and_redo_every_change_data() {
        QTest::addColumn<QString>("change");
        for (const char* c : {"typing", "paste", "paste into a cell", "import", "remove",
                              "remove scattered rows", "add"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void undo_and_redo_every_change() {
        QFETCH(QString, change);
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        paste_rows(d, QStringLiteral("2434.8\t1084.936031\n2191.32\t1200\n500\t300\n8000\t5\n"));
        const QStringList before = loads_of(d->model());
        const QString verdict_before =
            d->model().data(d->model().index(1, loads_model::verdict_column)).toString();
        QCOMPARE(verdict_before, QStringLiteral("exceeds M_u"));
        if (change == QLatin1String("typing")) {
            type_cell(d, 1, loads_model::M_column, QStringLiteral("100"));
        } else if (change == QLatin1String("paste")) {
            paste_rows(d, QStringLiteral("C9\t1\t2\n"));
        } else if (change == QLatin1String("paste into a cell")) {
            QApplication::clipboard()->setText(QStringLiteral("7"));
            d->table->setCurrentIndex(d->model().index(1, loads_model::M_column));
            QTest::keyClick(d->table, Qt::Key_V, Qt::ControlModifier);
        } else if (change == QLatin1String("import")) {
            QFile f(dir.filePath(QStringLiteral("loads.csv")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("name,N,M\nA,1,2\nB,3,4\n");
            f.close();
            d->import_file(f.fileName());
        } else if (change == QLatin1String("remove")) {
            d->table->setCurrentIndex(d->model().index(1, loads_model::N_column));
            QTest::keyClick(d->table, Qt::Key_Delete);
        } else if (change == QLatin1String("remove scattered rows")) {
            d->table->selectionModel()->select(d->model().index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
            d->table->selectionModel()->select(d->model().index(2, 1), QItemSelectionModel::Select);
            QTest::keyClick(d->table, Qt::Key_Delete);
        } else if (change == QLatin1String("add")) {
            QTest::keyClick(d->table, Qt::Key_Insert);
        }
        const QStringList after = loads_of(d->model());
        QVERIFY(after != before);
        if (QLineEdit* e = open_editor(d))
            QTest::keyClick(e, Qt::Key_Escape);  // the new row's editor, if any, closed
        d->table->setFocus();
        QTest::keyClick(d->table, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(loads_of(d->model()), before);
        // The results follow: row 2 is checked again.
        QCOMPARE(d->model().data(d->model().index(1, loads_model::verdict_column)).toString(),
                 verdict_before);
        QTest::keyClick(d->table, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(loads_of(d->model()), after);
        QTest::keyClick(d->table, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(loads_of(d->model()), before);
        QTest::keyClick(d->table, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(loads_of(d->model()), after);
        // A button with the focus: the keys still work.
        d->add_button->setFocus();
        QTest::keyClick(d->add_button, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(loads_of(d->model()), before);
    }

    // An earlier selection left out of sight does not go with Delete: Ctrl+V (Ctrl held) used
    // to add the pasted rows' first cell to the selection instead of selecting it alone, and
    // scrolled the old selection away; one Delete then removed the rows selected before too.
    void delete_after_a_changed_selection() {
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        QString lines;
        for (int i = 1; i <= 40; ++i)
            lines += QStringLiteral("%1\t100\n").arg(i * 10);
        paste_rows(d, lines);
        QCOMPARE(d->model().rowCount(), 40);
        // Rows 1 to 4 selected with the mouse: a click, then Shift and a click.
        d->table->scrollToTop();
        const auto cell_centre = [&](int row) {
            return d->table->visualRect(d->model().index(row, loads_model::N_column)).center();
        };
        QTest::mouseClick(d->table->viewport(), Qt::LeftButton, {}, cell_centre(0));
        QTest::mouseClick(d->table->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell_centre(3));
        QCOMPARE(d->table->selectionModel()->selectedRows(loads_model::N_column).size(), 0);
        QCOMPARE(d->table->selectionModel()->selectedIndexes().size(), 4);
        // More loads pasted with Ctrl+V: the new first row's cell is selected alone.
        paste_rows(d, QStringLiteral("9991\t1\n9992\t2\n"));
        QCOMPARE(d->model().rowCount(), 42);
        const QModelIndexList selected = d->table->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.front(), d->model().index(40, loads_model::N_column));
        QTest::keyClick(d->table, Qt::Key_Delete);
        QCOMPARE(d->model().rowCount(), 41);
        QCOMPARE(d->model().loads()[0].N, QStringLiteral("10"));
        QCOMPARE(d->model().loads()[40].N, QStringLiteral("9992"));
        // The same after Insert and after a move with Ctrl and an arrow... (Insert: a new row
        // selected alone.)
        d->table->selectAll();
        QTest::keyClick(d->table, Qt::Key_Insert, Qt::NoModifier);
        if (QLineEdit* e = open_editor(d))
            QTest::keyClick(e, Qt::Key_Escape);
        QCOMPARE(d->table->selectionModel()->selectedIndexes().size(), 1);
        d->table->setFocus();
        QTest::keyClick(d->table, Qt::Key_Delete);
        QCOMPARE(d->model().rowCount(), 41);
    }

    // The dialog scales as the main window: the 96-dpi design doubled at 192 dpi, whether the
    // window was scaled before the dialog was made or after; the numbers' columns hold the
    // governing row's bold M_u whole.
    void dialog_scales_with_the_window_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("before");  // the window scaled before the dialog is made
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("font");
        QTest::newRow("96") << 96 << true << QSize(720, 420) << 11;
        QTest::newRow("192, scaled first") << 192 << true << QSize(1440, 840) << 22;
        QTest::newRow("192, scaled with the dialog open") << 192 << false << QSize(1440, 840) << 22;
        QTest::newRow("144") << 144 << true << QSize(1080, 630) << 17;
    }
    void dialog_scales_with_the_window() {
        QFETCH(int, dpi);
        QFETCH(bool, before);
        QFETCH(QSize, size);
        QFETCH(int, font);
        if (before)
            form->apply_dpi(dpi);
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        if (!before)
            form->apply_dpi(dpi);
        QCOMPARE(d->size(), size);
        QCOMPARE(d->font().pixelSize(), font);
        QCOMPARE(d->table->font().pixelSize(), font);
        paste_rows(d, QStringLiteral("2434.8\t1084.936031\n500\t300\n"));
        const QModelIndex M_u = d->model().index(0, loads_model::M_u_column);
        QCOMPARE(d->model().data(M_u).toString(), QStringLiteral("1.084936E+003"));
        QVERIFY(d->model().data(M_u, Qt::FontRole).value<QFont>().bold());  // governing
        QFont bold = d->table->font();
        bold.setBold(true);
        for (const int c : {int(loads_model::N_column), int(loads_model::M_column),
                            int(loads_model::M_u_column)}) {
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(QStringLiteral("-1.084936E+003")) + 8 <=
                         d->table->columnWidth(c),
                     qPrintable(QString::number(c)));
        }
        // The cell draws the text whole: the view's elided text is the text itself.
        const int M_u_width = d->table->columnWidth(loads_model::M_u_column);
        QCOMPARE(QFontMetrics(bold).elidedText(QStringLiteral("1.084936E+003"), Qt::ElideRight,
                                               M_u_width - 8),
                 QStringLiteral("1.084936E+003"));
        // Every column but the verdicts' fits beside the row numbers at the designed width.
        int columns = d->table->verticalHeader()->width();
        for (int c = 0; c < loads_model::verdict_column; ++c)
            columns += d->table->columnWidth(c);
        QVERIFY2(columns < d->table->viewport()->width() + d->table->verticalHeader()->width(),
                 qPrintable(QString::number(columns)));
        QCOMPARE(d->table->verticalHeader()->defaultSectionSize(),
                 d->table->fontMetrics().height() + picture_scaled(6, dpi));
    }
    static int picture_scaled(int v, int dpi) { return (v * dpi * 2 + 96) / (2 * 96); }

    // A very long name neither widens the dialog nor its labels: the cell and the governing
    // label elide it, the tool tips give it whole; a kept size wider than the screen is fitted
    // to it when the dialog opens again.
    void long_names_are_elided_and_a_kept_place_fits_the_screen() {
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        const QSize designed = d->size();
        const QString name(150, QLatin1Char('W'));  // shown whole in the cell's text (200)
        paste_rows(d, name + QStringLiteral("\t2191.32\t1200\n"));
        QCoreApplication::processEvents();
        QCOMPARE(d->size(), designed);
        QVERIFY(d->minimumSizeHint().width() < designed.width());
        QVERIFY(d->governing_label->text().contains(name));
        QCOMPARE(d->governing_label->toolTip(), d->governing_label->text());
        const QModelIndex cell = d->model().index(0, loads_model::name_column);
        QCOMPARE(d->model().data(cell, Qt::ToolTipRole).toString(), name);
        QVERIFY(d->table->columnWidth(loads_model::name_column) <
                d->table->fontMetrics().horizontalAdvance(name));
        // A size kept from a wider screen.
        const QRect room = d->screen()->availableGeometry();
        d->resize(room.width() + 1185, room.height() + 100);
        QTest::keyClick(d->table, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        open_by_key(form->Memo1);
        QVERIFY(d->isVisible());
        QVERIFY2(d->frameGeometry().width() <= room.width(),
                 qPrintable(QString::number(d->frameGeometry().width())));
        QVERIFY(d->frameGeometry().height() <= room.height());
        QVERIFY(room.contains(d->frameGeometry().topLeft()));
    }

    // A load off the diagram is drawn at the bitmap's edge with an arrow pointing out, in its
    // mark's colour, and the description names it; the axes stay the curve's.
    void loads_off_the_diagram_at_its_edge() {
        form->Edit5->setText(QStringLiteral("3000"));
        click();
        const QImage plain = form->Image1->bitmap().copy();
        const QString plain_description = form->diagram_description();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        paste_rows(d, QStringLiteral("inside\t1000\t100\nfar\t1000\t3000\nhigh\t20000\t100\n"));
        const QImage& bitmap = form->Image1->bitmap();
        const plot::marker_placement place(bitmap.width(), bitmap.height(), moments.values(),
                                           axial_forces.values(), std::size_t(step_count) + 1);
        // "far": beyond the right edge, not ok: the arrow's tip on the last column.
        const int y = place.y(1000e3);
        const QColor magenta(160, 0, 160), green(0, 128, 0);
        QCOMPARE(bitmap.pixelColor(bitmap.width() - 1, y), magenta);
        QCOMPARE(bitmap.pixelColor(bitmap.width() - 1 - 14, y), magenta);  // the cross's centre
        // "high": above the top edge: the tip on the first row.
        const int x = place.x(100e6);
        QCOMPARE(bitmap.pixelColor(x, 0), magenta);
        // "inside": its diamond where the load lies.
        QCOMPARE(bitmap.pixelColor(place.x(100e6), place.y(1000e3) - 4), green);
        const QString description = form->diagram_description();
        QVERIFY2(
            description.endsWith(QStringLiteral(" Outside the diagram, drawn at its edge with an "
                                                "arrow: loads \u2068far\u2069, \u2068high\u2069.")),
            qPrintable(description));
        // The axes' words are the curve's as before.
        QCOMPARE(description.section(QStringLiteral("Control points"), 0, 0),
                 plain_description.section(QStringLiteral("Control points"), 0, 0));
        // Every load removed: the bitmap of the curve alone, pixel for pixel.
        d->table->selectAll();
        QTest::keyClick(d->table, Qt::Key_Delete);
        QCOMPARE(form->Image1->bitmap(), plain);
    }

    // To a screen reader: the window is a window; the result box is read-only and keeps its
    // text against a write through its interface, while the input boxes stay editable; each
    // box is labelled by its label alone (not also by the group box's title).
    void accessible_roles_states_and_labels() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Window);
        click();
        QAccessibleInterface* ratio = QAccessible::queryAccessibleInterface(form->Edit9);
        QVERIFY(ratio != nullptr);
        QVERIFY(ratio->state().readOnly);
        QVERIFY(!ratio->state().editable);
        ratio->setText(QAccessible::Value, QStringLiteral("99"));
        ratio->editableTextInterface()->insertText(0, QStringLiteral("9"));
        ratio->editableTextInterface()->deleteText(0, 1);
        ratio->editableTextInterface()->replaceText(0, 1, QStringLiteral("9"));
        QCOMPARE(form->Edit9->text(), QStringLiteral("3.349"));
        QVERIFY(!form->Edit9->isReadOnly());  // the keyboard still edits it
        QAccessibleInterface* B = QAccessible::queryAccessibleInterface(form->Edit2);
        QVERIFY(B->state().editable && !B->state().readOnly);
        for (QWidget* box :
             {static_cast<QWidget*>(form->Edit2), static_cast<QWidget*>(form->Edit5),
              static_cast<QWidget*>(form->Edit9), static_cast<QWidget*>(form->Memo1)}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
            // Its own label, once; the group box it sits in is its container, not a label.
            QCOMPARE(label_relations(a), QStringList{a->text(QAccessible::Name)});
        }
    }

    // The summary below the table: the overall verdict and the counts of calc::summarize_loads,
    // the governing load (the worst checked one, never an unchecked one), an unreadable load's
    // problem in words as its verdict.
    void summary_of_the_loads_data() {
        QTest::addColumn<QString>("loads");  // pasted lines, "N\tM"
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("governing");
        QTest::addColumn<QString>("last_verdict");  // the last row's verdict cell
        QTest::newRow("tension only") << "-0.001\t0\n"
                                      << "Overall: not verified (1 not checked: tension)."
                                      << ""
                                      << "tension";
        QTest::newRow("tension and an exceedance")
            << "2434.8\t1084.936031\n2191.32\t1200\n500\t300\n-100\t10\n"
            << "Overall: not ok (2 ok, 1 exceeds M_u, 1 not checked: tension)."
            << "Governing load: \u20682\u2069 (utilisation 1.071, exceeds M_u)"
            << "tension";
        QTest::newRow("exceeds N0 first")
            << "2434.8\t1084.936031\n2191.32\t1200\n500\t300\n-100\t10\n8000\t5\n"
            << "Overall: not ok (2 ok, 1 exceeds M_u, 1 exceeds N0, 1 not checked: tension)."
            << "Governing load: \u20685\u2069 (exceeds N0)"
            << "exceeds N0";
        QTest::newRow("all ok") << "2434.8\t1084.936031\n500\t300\n"
                                << "Overall: ok (2 ok)."
                                << "Governing load: \u20681\u2069 (utilisation 1.000, ok)"
                                << "ok";
        QTest::newRow("unreadable texts") << "500\t300\nabc\t1\n1\t1e99999\n"
                                          << "Overall: not verified (1 ok, 2 not checked: failed)."
                                          << "Governing load: \u20681\u2069 (utilisation 0.322, ok)"
                                          << "M: 1e99999 is too large";
    }
    void summary_of_the_loads() {
        QFETCH(QString, loads);
        QFETCH(QString, verdict);
        QFETCH(QString, governing);
        QFETCH(QString, last_verdict);
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        paste_rows(d, loads);
        QCOMPARE(d->verdict_label->text(), verdict);
        QCOMPARE(d->governing_label->text(), governing);
        const int last = d->model().rowCount() - 1;
        QCOMPARE(d->model().data(d->model().index(last, loads_model::verdict_column)).toString(),
                 last_verdict);
    }

    // The warnings of the section and of its loads, below the table; none for the default
    // section with loads whose compression bars have yielded.
    void warnings_of_the_section_and_its_loads_data() {
        QTest::addColumn<QString>("Fy");
        QTest::addColumn<QString>("loads");
        QTest::addColumn<QStringList>("starts");  // the warning lines' beginnings
        QTest::newRow("default section") << "300"
                                         << "2434.8\t1000\n"
                                         << QStringList{};
        QTest::newRow("Fy 360") << "360"
                                << "2434.8\t1000\n"
                                << QStringList{"Warning: xi_b = 0.55 belongs to Fy = 300 MPa"};
        QTest::newRow("compression bars not yielded")
            << "300"
            << "a\t100\t100\nC2\t200\t100\nc\t300\t100\nd\t400\t100\ne\t450\t100\n"
            << QStringList{"Warning: \u2068a\u2069: the compression zone",
                           "Warning: \u2068C2\u2069: ", "Warning: \u2068c\u2069: ",
                           "Warning: 2 more loads as above."};
    }
    void warnings_of_the_section_and_its_loads() {
        QFETCH(QString, Fy);
        QFETCH(QString, loads);
        QFETCH(QStringList, starts);
        form->Edit7->setText(Fy);
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        paste_rows(d, loads);
        const QString text = d->warnings_label->text();
        const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), starts.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(starts[i]), qPrintable(lines[i]));
        QCOMPARE(d->warnings_label->isVisibleTo(d), !starts.isEmpty());
    }

    // A calculation that fails after changing the store takes the section away; the dialog
    // says which failure, and no load reads as checked.
    void a_failed_calculation_is_named() {
        click();
        ui::check_loads_dialog* d = open_by_key(form->Memo1);
        QVERIFY(d != nullptr);
        paste_rows(d, QStringLiteral("2434.8\t1084.936031\n"));
        form->Edit2->setText(QStringLiteral("0"));
        QVERIFY(ui_test::run_expecting_box([&] { click(); }).shown);
        QVERIFY2(d->overall_label->text().startsWith(
                     QStringLiteral("Not checked: the section's calculation failed (E")),
                 qPrintable(d->overall_label->text()));
        QVERIFY(d->verdict_label->text().isEmpty());
        QVERIFY(d->governing_label->text().isEmpty());
        QVERIFY(
            d->model().data(d->model().index(0, loads_model::verdict_column)).toString().isEmpty());
        form->Edit2->setText(QStringLiteral("500"));
        click();
        QCOMPARE(d->verdict_label->text(), QStringLiteral("Overall: ok (1 ok)."));
    }

    // The title block's fields and buttons: one access key each, no letter twice.
    void title_block_access_keys_are_distinct() {
        ui::title_block_dialog dialog(formats::title_block{});
        std::set<QChar> keys;
        QStringList texts;
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            if (l->buddy() != nullptr)
                texts << l->text();
        }
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            texts << b->text();
        QCOMPARE(texts.size(), 8);
        for (const QString& t : texts) {
            const qsizetype amp = t.indexOf(QLatin1Char('&'));
            if (amp < 0)
                continue;  // a button of the style without an access key
            QVERIFY2(keys.insert(t[amp + 1].toLower()).second, qPrintable(texts.join('|')));
        }
        QVERIFY(keys.size() >= 6);
    }
};

// A screen of 2560 x 1600 pixels, so that the dialog's 192-dpi size fits on it.
int main(int argc, char** argv) {
    return ui_test::run_on_screen<tst_loads_keyboard>(argc, argv, 2560, 1600, 96);
}

#include "tst_loads_keyboard.moc"
