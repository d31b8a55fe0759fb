// The window's worksheet: Open Worksheet... and Save Worksheet As... from every control and the
// menus, filling the window from a file, files that do not read, the question before unsaved
// loads are left behind, and the round trips through pmmcurve-cli.
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <string>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/check_loads.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "ui/program.h"
#include "window_fixture.h"
#include "window_test_support.h"
#include "worksheet/file.h"

using ui::load_entry;

namespace {

// Answers every modal dialog that opens while it lives, as a user would, and tells what it
// saw, in order: "file: CAPTION" (a file dialog: the next of `files` chosen in it, a name in its
// folder or a whole path; none left or an empty one: cancelled), "question: TEXT" (answered
// with `button`), "box: TEXT" (any other message box: OK, or Yes to replace a file).
class modal_answers {
  public:
    // The timer fires inside the nested event loop that a modal dialog runs, so dialogs are
    // answered while the test is still blocked in the call that opened them. The object must
    // therefore be made before that call. `files` and `button` are captured by value, so
    // temporaries will do as arguments.
    explicit modal_answers(const QStringList& files = {},
                           QMessageBox::StandardButton button = QMessageBox::Cancel) {
        // Each tick answers at most one dialog. When answering one opens another, such as a
        // question followed by a file dialog, a later tick finds the new one and handles it in
        // turn.
        poll_.setInterval(2);
        QObject::connect(&poll_, &QTimer::timeout, [this, files, button] {
            // No modal widget, or one not yet visible, is left for a later tick, so a dialog still
            // being set up is not answered early.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible())
                return;
            if (auto* d = qobject_cast<QFileDialog*>(modal)) {
                seen << QStringLiteral("file: ") + d->windowTitle();
                // value() gives an empty string past the end of the list, so a list used up
                // cancels the dialog. With {"first", "/tmp/next.pmmcurve"} the first file dialog
                // gets "first", the second the whole path, and a third would be cancelled.
                const QString file = files.value(next_file_++);
                if (file.isEmpty()) {
                    d->reject();
                    return;
                }
                // A bare name is resolved in the folder the dialog stands in at that moment, so
                // the test also depends on which folder the window proposes. An absolute path
                // ignores that folder.
                d->selectFile(QDir::isAbsolutePath(file) ? file
                                                         : QDir(d->directory()).filePath(file));
                // QFileDialog declares accept() protected while QDialog has it public. The cast
                // makes the call possible, and as the function is virtual QFileDialog's own
                // version still runs.
                static_cast<QDialog*>(d)->accept();  // as its Save or Open button does
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Zero-width spaces are dropped from the text, so the tests can compare with plain
                // strings and paths.
                const QString text = box->text().remove(QChar(0x200B));
                // The icon alone tells a question from the other boxes. A window that put its
                // question in a box with another icon would be answered with Yes or OK here, and
                // the test's `button` would not be used.
                if (box->icon() == QMessageBox::Question) {
                    seen << QStringLiteral("question: ") + text;
                    // The question must have this standard button, because button() returns null
                    // for one the box does not hold. The tests pass Save, Discard or Cancel.
                    box->button(button)->click();
                } else {
                    seen << QStringLiteral("box: ") + text;
                    // Yes is looked for first and OK is the fallback, so one branch serves both a
                    // question about replacing a file and a plain notice.
                    QAbstractButton* b = box->button(QMessageBox::Yes);
                    (b != nullptr ? b : box->button(QMessageBox::Ok))->click();
                }
            }
        });
        poll_.start();
    }
    // For the common case of one file dialog. An empty name makes a list of one empty entry, which
    // cancels the dialog just as an empty list does.
    explicit modal_answers(const QString& file,
                           QMessageBox::StandardButton button = QMessageBox::Cancel)
        : modal_answers(QStringList{file}, button) {}
    // The timer's lambda holds this object's address, so the object has to stay where it was made.
    modal_answers(const modal_answers&) = delete;
    modal_answers& operator=(const modal_answers&) = delete;

    // Read after the call under test has returned. An empty list means that no dialog was
    // answered, which several tests check as their result.
    QStringList seen;

  private:
    // A member, so the polling ends with the object. The tests put it in an inner scope where
    // later steps must run without answers being given.
    QTimer poll_;
    // Moves on with each file dialog only; message boxes in between do not use up a name.
    qsizetype next_file_ = 0;
};

// The length is passed along, so the copy does not stop at a zero byte.
QByteArray bytes_of(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// WriteOnly empties a file that is already there. True means that the file opened and took every
// byte; the rest of the buffer is written out when `f` is destroyed on return.
bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty bytes as an empty one, so a caller that must
// tell them apart has to check for the file itself.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One "name|N|M" string for each load in row order, holding the texts as typed and not their
// numbers. An unnamed load begins with the bar, as in "|abc|1".
QStringList loads_of(const ui::loads_model& m) {
    QStringList out;
    for (const load_entry& l : m.loads())
        out << l.name + QLatin1Char('|') + l.N + QLatin1Char('|') + l.M;
    return out;
}

// A worksheet of its own: no text as the window starts with it, named and unnamed loads,
// one of them not a number, a title block.
worksheet::worksheet sample_sheet() {
    // The texts stand in the order of calc::inputs: the first is Edit2's, the last Edit8's number
    // of steps. The blank in " 700" is deliberate test data: the tests expect it to come back
    // unchanged, so a trimmed text would show.
    worksheet::worksheet w;
    w.texts = {u"450", u" 700", u"40", u"3000", u"20.5", u"360", u"12"};
    // The order matters to the tests: "C3" has index 2 and is named as loads[2] in a warning, and
    // tests that empty the table remove rows 0 to 3.
    w.loads = {{u"C1", u"1000", u"200"},
               {u"", u"abc", u"1"},
               {u"C3", u"3000", u"900"},
               {u"", u"-100", u"10"}};
    // The title test finds the member's line edit by its text "C1" and types "C2" over it, so no
    // other field of the title block may hold "C1".
    w.title.project = u"Depot";
    w.title.member = u"C1";
    w.title.revision = u"B";
    return w;
}

QString qs(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// An exit code of -1 stands for a run with no code of its own: the tool did not start, did not
// finish in time or crashed. The tests expect 0 or 3, so each of these fails them.
struct tool_run {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

tool_run run_tool(const QStringList& args) {
    QProcess cli;
    // The arguments go to the process as a list with no shell between, so "1000;200" or a path
    // with blanks arrives as one argument and needs no quoting.
    cli.start(QStringLiteral(PMM_CLI_PATH), args);
    tool_run r;
    // Waits up to 60 seconds. On a timeout or a failed start the result keeps its -1 and empty
    // outputs, and the QProcess destructor ends a process still running.
    if (!cli.waitForFinished(60000))
        return r;
    // After a crash exitCode() has no meaning, so it is read for a normal exit only.
    r.exit_code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    r.out = cli.readAllStandardOutput();
    r.err = cli.readAllStandardError();
    return r;
}

}  // namespace

// Qt Test runs init and cleanup around every test function, and around each row of its _data
// function, so every row starts with a new window. The scratch folder belongs to the test object
// and spans the whole run. A test usually goes through the window's public controls, actions and
// methods and then compares what the window states with a file or a worksheet.
class tst_window_worksheet : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // One folder for all tests, so a test whose result depends on a file being absent has to
    // remove it first, as the closing test does with "kept.pmmcurve".
    QTemporaryDir dir;

    // The mouse events are handled before this returns, so the tests read the list, the ratio and
    // the diagram directly afterwards.
    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A worksheet file in the scratch folder.
    QString sheet_file(const char* name, const worksheet::worksheet& w) {
        // The text comes from the program's own writer, so a test that needs a damaged file has to
        // change the bytes itself. A failed write gives an empty path instead of the file's.
        const QString p = path(name);
        if (!write_bytes(p, bytes_of(worksheet::to_file_text(w))))
            return {};
        return p;
    }

    // Loads typed into the table (the dialog made as Check Loads... makes it), unsaved.
    void add_loads(const std::vector<load_entry>& loads) {
        // check_loads() makes the dialog if there is none yet and shows it. Until it or the
        // opening of a worksheet has made one, loads_dialog() is null.
        form->check_loads();
        // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its
        // caller runs on.
        QVERIFY(form->loads_dialog()->model().append(loads));
        // Only hidden, so its model keeps the loads and stays in reach while the main window can
        // be the active one again.
        form->loads_dialog()->hide();
    }

    // Gives `w` the focus in its active window.
    static bool focus(QWidget* w) {
        // The order matters: a window has to be on screen before it can become active, and active
        // before a control in it really holds the focus. Either wait can time out, which gives
        // false.
        if (!QTest::qWaitForWindowExposed(w->window()))
            return false;
        w->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(w->window()))
            return false;
        w->setFocus();
        // setFocus() reports nothing, so the result is checked here. A control that is disabled or
        // hands its focus to another one gives false.
        return QApplication::focusWidget() == w;
    }

  private slots:
    void initTestCase() {
        ui_test::quiet_offscreen_notes();
        // Done once and before init makes the first window, so no window is created ahead of it.
        ui_test::keep_settings_in(dir);
    }

    void init() {
        // A new window for each row, so boxes, loads, title block and worksheet path left by one
        // row cannot reach the next.
        form = ui_test::new_window(dir.path());
        form->activateWindow();
        // A Qt::WindowShortcut fires only while its window is active, so the key tests depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() {
        // The dialog is null in tests that never made one. The undo stack has to be marked clean
        // before the window is destroyed on the next step.
        if (form != nullptr && form->loads_dialog() != nullptr)
            form->loads_dialog()->model().undo_stack().setClean();  // nothing asks at the end
        form.reset();
    }

    // Ctrl+O and Ctrl+S work whatever control has the focus, in the Check Loads dialog too, and
    // type nothing: Ctrl+S saves what the window states, Ctrl+O opens a file and calculates.
    void keys_work_from_every_control_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        // Twelve controls with two keys each make 24 rows. "loads_table" is no object name but a
        // marker for the table in the Check Loads dialog, which the test fetches in its own way.
        for (const char* c : {"Memo1", "Button1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                              "Edit7", "Edit8", "Edit9", "Image1", "loads_table"}) {
            QTest::addRow("%s, Ctrl+O", c) << QString::fromLatin1(c) << int(Qt::Key_O);
            QTest::addRow("%s, Ctrl+S", c) << QString::fromLatin1(c) << int(Qt::Key_S);
        }
    }
    void keys_work_from_every_control() {
        QFETCH(QString, control);
        QFETCH(int, key);
        click();  // the diagram takes the focus once drawn
        // The load is left unsaved on purpose: it gives Ctrl+S something to save and makes Ctrl+O
        // ask its question.
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")}});
        QWidget* w = nullptr;
        if (control == QLatin1String("loads_table")) {
            // Shows the dialog that add_loads hid, since a hidden table cannot take the focus.
            form->check_loads();
            w = form->loads_dialog()->table;
        } else {
            w = form->findChild<QWidget*>(control);
        }
        QVERIFY(w != nullptr);
        QVERIFY(focus(w));
        // Taken after the calculation, so the Ctrl+S branch can check that the list stayed and the
        // Ctrl+O branch that it changed.
        const QString memo_before = form->Memo1->toPlainText();
        if (key == Qt::Key_S) {
            // Made before the key press, because keyClick does not return until the dialog opened
            // by the shortcut has closed. The name has no extension, and the file is read back as
            // "by_key.pmmcurve", so the added extension is checked too.
            const modal_answers answers(QStringLiteral("by_key"));
            QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(answers.seen, QStringList{QStringLiteral("file: Save Worksheet As")});
            const worksheet::read_result saved =
                worksheet::from_file_text(read_all(path("by_key.pmmcurve")).toStdString());
            QVERIFY2(saved.sheet.has_value(), saved.error.c_str());
            // The whole worksheet is compared, boxes, loads and title block at once, so a part
            // left out of the file would show.
            QVERIFY(*saved.sheet == form->stated_worksheet());
            QCOMPARE(saved.sheet->loads.size(), std::size_t(1));
            QVERIFY(!form->loads_unsaved());
            QCOMPARE(form->Edit2->text(), QStringLiteral("500"));  // the key typed nothing
            QCOMPARE(form->Memo1->toPlainText(), memo_before);
        } else {
            worksheet::worksheet other;
            // The first text is Edit2's, whose starting value is 500, so 400 shows that the file
            // was read and not merely chosen.
            other.texts[0] = u"400";
            const QString file = sheet_file("other.pmmcurve", other);
            // The unsaved load is asked about first; Discard lets the worksheet open.
            const modal_answers answers(file, QMessageBox::Discard);
            QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(answers.seen.size(), 2);
            QVERIFY(answers.seen[0].startsWith(QStringLiteral("question: ")));
            QCOMPARE(answers.seen[1], QStringLiteral("file: Open Worksheet"));
            QCOMPARE(form->Edit2->text(), QStringLiteral("400"));
            QVERIFY(form->Memo1->toPlainText() != memo_before);  // calculated
            QCOMPARE(form->Memo1->line_count(), std::size_t(31));
            // The opened worksheet has no loads, so C1 must be gone: opening replaces the loads
            // and does not add to them.
            QVERIFY(form->loads_dialog()->model().loads().empty());
        }
    }

    // A load being typed when Ctrl+S is pressed in the table is saved with its text as typed.
    void ctrl_s_saves_the_cell_being_typed() {
        click();
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")}});
        form->check_loads();
        ui::check_loads_dialog* d = form->loads_dialog();
        // The dialog has to be the active window here, or F2 and the typed text would not reach an
        // editor in its table.
        QVERIFY(focus(d->table));
        d->table->setCurrentIndex(d->model().index(0, ui::loads_model::M_column));
        QTest::keyClick(d->table, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        // An item view places its cell editor inside the viewport. The visibility check picks the
        // one in use and passes over a hidden editor.
        for (QLineEdit* e : d->table->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                editor = e;
        }
        QVERIFY(editor != nullptr);
        editor->selectAll();
        // No Enter follows, so the cell is still being edited when Ctrl+S arrives. Saving has to
        // take over the open editor's text first; otherwise the file would hold the old 200.
        QTest::keyClicks(editor, QStringLiteral("250"));
        const modal_answers answers(QStringLiteral("typing"));
        // Sent to the editor and not the table, as the editor has the keyboard while a cell is
        // typed. A line edit that swallowed the key would keep the save dialog from opening.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(answers.seen, QStringList{QStringLiteral("file: Save Worksheet As")});
        const worksheet::read_result saved =
            worksheet::from_file_text(read_all(path("typing.pmmcurve")).toStdString());
        QVERIFY(saved.sheet.has_value());
        QCOMPARE(saved.sheet->loads.size(), std::size_t(1));
        QVERIFY(saved.sheet->loads[0].M == u"250");
        QVERIFY(!form->loads_unsaved());
    }

    // Closing the window while a load's cell is being typed counts the typed text as a change.
    void closing_while_a_cell_is_typed_asks() {
        click();
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")}});
        // Saving first makes the loads clean, so the text typed into the cell is the one thing
        // left that can make closing ask.
        QVERIFY(form->save_worksheet_file(path("typed_then.pmmcurve")));
        form->check_loads();
        ui::check_loads_dialog* d = form->loads_dialog();
        QVERIFY(focus(d->table));
        d->table->setCurrentIndex(d->model().index(0, ui::loads_model::M_column));
        QTest::keyClick(d->table, Qt::Key_F2);
        // The open editor holds the focus after F2. The cast gives null if no editor opened, and
        // the check that follows then ends the test.
        QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("250"));
        const modal_answers answers(QString(), QMessageBox::Cancel);
        // close() returns false when the window refuses the close event, which is what Cancel must
        // lead to.
        QVERIFY(!form->close());
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen[0].startsWith(QStringLiteral("question: ")));
        // The typed text was moved into the model before the question and is still there after
        // Cancel, so the user loses nothing by staying.
        QCOMPARE(d->model().loads()[0].M, QStringLiteral("250"));
    }

    // The keys are the actions' own, shown in the menus: the Worksheet submenu of the boxes', the
    // list's and the diagram's context menus.
    void worksheet_items_are_in_every_menu_with_their_keys_data() {
        QTest::addColumn<QString>("control");
        for (const char* c : {"Edit2", "Edit8", "Edit9", "Memo1", "Image1"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void worksheet_items_are_in_every_menu_with_their_keys() {
        QFETCH(QString, control);
        // The same three actions serve every menu, so their keys are checked once on the actions
        // and the menus are then compared by what they show.
        for (const auto& [action, key] :
             {std::pair{form->open_worksheet_action, "Ctrl+O"},
              std::pair{form->save_worksheet_action, "Ctrl+S"},
              std::pair{form->save_worksheet_as_action, "Ctrl+Shift+W"}}) {
            QCOMPARE(action->shortcut().toString(QKeySequence::PortableText),
                     QString::fromLatin1(key));
            QVERIFY(action->isShortcutVisibleInContextMenu());
            // With this context the key works whichever control of the active window has the
            // focus, and no control needs a key handler of its own.
            QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        }
        click();
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY(w != nullptr);
        QStringList items;
        QTimer poll;
        poll.setInterval(2);
        // A context menu may run its own event loop inside sendEvent, which would block the test.
        // The timer still fires in that loop, reads the menu and closes it.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            // Stopped before reading, so the items are collected once. The stopped timer is also
            // the signal the test waits for.
            poll.stop();
            // Entries without a submenu are skipped, so the menu's other items do not matter. A
            // second submenu beside Worksheet would add lines and fail the comparison.
            for (QAction* a : menu->actions()) {
                if (a->menu() == nullptr)
                    continue;
                items << a->text();
                for (QAction* sub : a->menu()->actions())
                    items << sub->text() + QLatin1Char('\t') +
                                 sub->shortcut().toString(QKeySequence::PortableText);
            }
            menu->close();
        });
        poll.start();
        const QPoint at(10, 10);
        // The event is made by hand with the keyboard as its reason and sent straight to the
        // control, so the test needs neither a real right click nor the platform's menu key.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        // Covers both ways a menu can open: by the time sendEvent returns the menu may have been
        // read already, or it may still be waiting for the event loop.
        QTRY_VERIFY(!poll.isActive());
        // "Open &Recent" ends in a bare tab because a submenu has no key of its own. Its entries
        // are not listed, as the reading goes one level down only.
        QCOMPARE(items,
                 (QStringList{
                     QStringLiteral("&Worksheet"), QStringLiteral("&Open Worksheet...\tCtrl+O"),
                     QStringLiteral("Open &Recent\t"), QStringLiteral("&Save Worksheet\tCtrl+S"),
                     QStringLiteral("Save Worksheet &As...\tCtrl+Shift+W")}));
    }

    // Opening fills the seven boxes, the loads (the dialog made, not shown) and the title block,
    // then calculates as Calculation does: the list, the ratio, the diagram and every load's
    // verdict are the worksheet's.
    void opening_fills_the_window_and_calculates() {
        const worksheet::worksheet w = sample_sheet();
        const QString file = sheet_file("sample.pmmcurve", w);
        // Shows that the dialog found later was made by opening the worksheet.
        QVERIFY(form->loads_dialog() == nullptr);
        QVERIFY(form->open_worksheet_file(file));
        // Pairs each text with its box through calc::inputs, the same order the worksheet's texts
        // have. The box's name is passed with its length, so no terminating zero is needed.
        for (std::size_t k = 0; k < calc::inputs.size(); ++k)
            QCOMPARE(form
                         ->findChild<widgets::edit_box*>(QString::fromLatin1(
                             calc::inputs[k].box.data(), qsizetype(calc::inputs[k].box.size())))
                         ->text(),
                     qs(w.texts[k]));
        QVERIFY(form->loads_dialog() != nullptr);
        QVERIFY(!form->loads_dialog()->isVisible());
        const ui::loads_model& m = form->loads_dialog()->model();
        // The texts are kept as they are in the file, so the load whose N is "abc" is still there
        // and not dropped or turned into a zero.
        QCOMPARE(loads_of(m),
                 (QStringList{QStringLiteral("C1|1000|200"), QStringLiteral("|abc|1"),
                              QStringLiteral("C3|3000|900"), QStringLiteral("|-100|10")}));
        QVERIFY(form->report_title == w.title);
        QVERIFY(form->stated_worksheet() == w);
        QVERIFY(!form->loads_unsaved());

        // What Calculation gives for the same texts, and the worksheet's own result.
        const worksheet::result r = worksheet::compute(w);
        QVERIFY(r.finished());
        QCOMPARE(form->Edit9->text(), qs(r.rebar_ratio));
        // The sheet's last text asks for 12 steps, which gives 12 + 1 = 13 lines.
        QCOMPARE(form->Memo1->line_count(), std::size_t(13));
        QVERIFY(form->save_report_action->isEnabled());
        QVERIFY(m.has_section());
        for (std::size_t i = 0; i < w.loads.size(); ++i) {
            // Every load has a result, the one that is not a number included; its verdict says
            // that it failed.
            QVERIFY(m.result(i).has_value());
            QVERIFY(m.result(i)->v == r.loads[i].v);
        }
        // Calculation is pressed again on the same texts. An equal list and an equal picture show
        // that opening had already done all that the button does.
        const QString list = form->Memo1->toPlainText();
        const QImage bitmap = form->Image1->bitmap();
        click();
        QCOMPARE(form->Memo1->toPlainText(), list);
        QCOMPARE(form->Image1->bitmap(), bitmap);
    }

    // A worksheet written with another decimal separator opens with the window's: its separators
    // and the window's exchanged in every number's text, so each reads as it did.
    void numbers_take_the_windows_separator() {
        // Set before the file is opened, because the exchange goes from the file's separator to
        // the one the window has at that time.
        text::set_decimal_separator(u',');
        worksheet::worksheet w;  // "14.3"
        // The exchange works both ways: "." becomes "," and "," becomes ".". So "1,5E2" turns into
        // "1.5E2" and stays unreadable, while one-way replacement would leave "1,5E2", which the
        // window would suddenly read as 150.
        w.texts[0] = u"1,5E2";   // no number with the file's "."
        w.loads = {{u"a", u"2434.8", u"1084.936031"}};
        {
            // "1.5E2" reads no more with "," than "1,5E2" did with ".".
            const modal_answers answers;
            QVERIFY(form->open_worksheet_file(sheet_file("point.pmmcurve", w)));
            QCOMPARE(answers.seen.size(), 1);
            QVERIFY2(answers.seen[0].startsWith(QStringLiteral("box: '1.5E2'")),
                     qPrintable(answers.seen[0]));
        }
        QCOMPARE(form->Edit6->text(), QStringLiteral("14,3"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("1.5E2"));
        QCOMPARE(loads_of(form->loads_dialog()->model()),
                 QStringList{QStringLiteral("a|2434,8|1084,936031")});
        // The window states its worksheet with its own separator and not with that of the file it
        // came from.
        QVERIFY(form->stated_worksheet().separator == u',');
        // Puts a readable number in place of the one that stopped the calculation, so the other
        // exchanged texts can be checked through a result.
        form->Edit2->setText(QStringLiteral("500"));
        click();
        // The comma is both the separator between the two values and the one inside them: the line
        // begins with 0,000000E+000, and 7,988160E+002 follows, which is 798,816.
        QVERIFY(
            form->Memo1->toPlainText().startsWith(QStringLiteral("0,000000E+000,7,988160E+002")));
        QCOMPARE(form->loads_dialog()->model().verdict_text(0), QStringLiteral("ok"));
    }

    // A file that does not read is named with why in the failure box, and nothing changes: the
    // boxes, the list, the loads, the title block, and whether the loads are saved.
    void a_file_that_does_not_read_changes_nothing_data() {
        QTest::addColumn<QByteArray>("bytes");  // the file's; "<dir>": a folder; "<none>": none
        QTest::addColumn<QString>("why");
        // Each bad file is this good one with a single change, so a row can fail to read for one
        // reason only. A replace whose pattern is not found changes nothing; the file would then
        // open and the row would fail, which shows when the writer's layout has changed.
        const QByteArray good = bytes_of(worksheet::to_file_text(worksheet::worksheet{}));
        QByteArray wrong_type = good;
        wrong_type.replace("\"B\": \"500\"", "\"B\": 500");
        QByteArray missing = good;
        // The comma goes with the key, so the text stays valid JSON and the missing key is what
        // gets reported.
        missing.replace("\"fcu\": \"14.3\",", "");
        QByteArray newer = good;
        newer.replace("\"format_version\": 1", "\"format_version\": 2");
        QByteArray not_utf8 = good;
        // The byte 0xFF occurs nowhere in valid UTF-8, so the reader has to refuse the file before
        // its JSON is of interest.
        not_utf8.replace("\"600\"", "\"6\xff\"");
        QByteArray separator = good;
        separator.replace("\"separator\": \".\"", "\"separator\": \",,\"");
        QByteArray letter = good;
        // E is part of numbers such as 1.5E2. Exchanging it with the window's "." would change the
        // numbers themselves, so the file is refused although the separator is a single character.
        letter.replace("\"separator\": \".\"", "\"separator\": \"E\"");
        QByteArray many = good;
        {
            // The loop runs from 0 to 100000 inclusive and so makes 100001 loads, one more than is
            // read. The first goes in without a leading comma, and the closing bracket is added
            // afterwards.
            QByteArray loads = "\"loads\": [";
            for (int i = 0; i <= 100000; ++i)
                loads += i == 0 ? "{\"N\":\"1\",\"M\":\"1\"}" : ",{\"N\":\"1\",\"M\":\"1\"}";
            many.replace("\"loads\": []", loads + "]");
        }
        QByteArray large = good;
        // Pads with blanks up to the limit plus 10 bytes: 67108864 + 10 = 67108874, the number in
        // the message. Blanks after the end leave the JSON valid, so the size alone is at fault.
        large.append(QByteArray(qsizetype(worksheet::max_file_bytes) + 10 - good.size(), ' '));

        QTest::newRow("not JSON") << QByteArray("{\n  \"format_version\": 1,\n  oops\n}")
                                  << "line 3, column 3: not valid JSON: ";
        QTest::newRow("newer")
            << newer << "format_version 2 is newer than version 1, the newest this program reads";
        QTest::newRow("wrong type") << wrong_type << "inputs.B is a number; it must be a string";
        QTest::newRow("missing key") << missing << "inputs.fcu is missing";
        QTest::newRow("not UTF-8") << not_utf8 << "not valid UTF-8 at line 5, column 12";
        QTest::newRow("too many loads")
            << many << "loads holds 100001 loads; at most 100000 are read";
        QTest::newRow("too large")
            << large << "the file holds 67108874 bytes; at most 67108864 (64 MiB) are read";
        QTest::newRow("two-character separator")
            << separator << "separator \",,\" is not one character";
        QTest::newRow("a separator of the numbers")
            << letter
            << "its decimal separator \"E\" cannot stand for the window's \".\": it is a "
               "character of the numbers themselves";
        QTest::newRow("a folder") << QByteArray("<dir>") << "not a file";
        QTest::newRow("no file") << QByteArray("<none>") << "no such file";
    }
    void a_file_that_does_not_read_changes_nothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        // The boxes, the loads and the title block are all moved off their starting values first,
        // so a failed open that reset the window would show as a difference too.
        form->Edit2->setText(QStringLiteral("450"));
        click();
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")}});
        form->report_title.project = u"Before";
        const QString file = path("bad.pmmcurve");
        // The name must be free first: a file left there would stop the folder from being made and
        // would spoil the row with no file.
        QFile::remove(file);
        if (bytes == "<dir>")
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bad.pmmcurve")));
        else if (bytes != "<none>")
            QVERIFY(write_bytes(file, bytes));
        // The snapshot holds all that the window states; the list and the picture are results and
        // are kept beside it.
        const worksheet::worksheet before = form->stated_worksheet();
        const QString list = form->Memo1->toPlainText();
        const QImage bitmap = form->Image1->bitmap();

        const modal_answers answers;
        QVERIFY(!form->open_worksheet_file(file));
        // One box only, although the loads are unsaved: open_worksheet_file does not ask about
        // them. That question comes with the Open Worksheet action, the recent items and dropping
        // a file.
        QCOMPARE(answers.seen.size(), 1);
        const QString expected = QStringLiteral("box: Cannot open \"%1\": %2").arg(file, why);
        // Only the beginning is compared, since some reasons go on with more detail. The full stop
        // at the end is checked by itself.
        QVERIFY2(answers.seen[0].startsWith(expected), qPrintable(answers.seen[0]));
        QVERIFY2(answers.seen[0].endsWith(u'.'), qPrintable(answers.seen[0]));  // a sentence
        QVERIFY(form->stated_worksheet() == before);
        QCOMPARE(form->Memo1->toPlainText(), list);
        QCOMPARE(form->Image1->bitmap(), bitmap);
        QVERIFY(form->loads_unsaved());
        // Whichever of the two the row made is removed and the other call does nothing: rmdir
        // takes folders only, and the folder is empty.
        QDir(dir.path()).rmdir(QStringLiteral("bad.pmmcurve"));
        QFile::remove(file);
    }

    // Keys the program does not know are left out and named in a warning; the file opens.
    void unknown_keys_are_named_in_a_warning() {
        QByteArray bytes = bytes_of(worksheet::to_file_text(sample_sheet()));
        // One unknown key goes in at the top level and one inside the third load, so the warning
        // has to name nested keys by their path. Loads count from zero there, which makes the
        // third loads[2].
        bytes.replace("\"format_version\": 1,", "\"format_version\": 1, \"colour\": \"red\",");
        bytes.replace("\"name\": \"C3\",", "\"name\": \"C3\", \"unit\": \"kN\",");
        const QString file = path("extra.pmmcurve");
        QVERIFY(write_bytes(file, bytes));
        const modal_answers answers;
        QVERIFY(form->open_worksheet_file(file));
        QCOMPARE(answers.seen,
                 QStringList{QStringLiteral("box: \"%1\": unknown keys left out: colour, "
                                            "loads[2].unit.")
                                 .arg(file)});
        // The known keys were all read as if the unknown ones had not been there.
        QVERIFY(form->stated_worksheet() == sample_sheet());
    }

    // Closing the window asks whether to save the loads only while there are loads changed since
    // they were last saved or opened; Cancel, or a save that does not happen, keeps the window.
    void closing_asks_about_unsaved_loads_data() {
        QTest::addColumn<QString>("loads");  // what happened to the loads before closing
        QTest::addColumn<int>("answer");     // the question's button
        QTest::addColumn<QString>("file");   // the name typed in the save dialog ("": cancel)
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // Kept as int because the column is one; the test turns the number back into a button for
        // modal_answers.
        const int save = QMessageBox::Save, discard = QMessageBox::Discard,
                  cancel = QMessageBox::Cancel;
        // Rows that expect no question still carry Cancel as their answer, so a question that did
        // come up would keep the window open and fail the row.
        QTest::newRow("none") << "none" << cancel << "" << false << true;
        QTest::newRow("typed, Cancel") << "typed" << cancel << "" << true << false;
        QTest::newRow("typed, Discard") << "typed" << discard << "" << true << true;
        QTest::newRow("typed, Save") << "typed" << save << "kept" << true << true;
        QTest::newRow("typed, Save cancelled") << "typed" << save << "" << true << false;
        QTest::newRow("saved") << "saved" << cancel << "" << false << true;
        QTest::newRow("changed after saving") << "changed" << cancel << "" << true << false;
        QTest::newRow("change undone") << "undone" << cancel << "" << false << true;
        QTest::newRow("opened") << "opened" << cancel << "" << false << true;
        QTest::newRow("changed after opening")
            << "opened, changed" << cancel << "" << true << false;
        // With no worksheet open and every load removed there is nothing left to save, so closing
        // does not ask. In a worksheet opened from a file the same step counts as a change, which
        // the title test covers.
        QTest::newRow("all removed") << "removed" << cancel << "" << false << true;
    }
    void closing_asks_about_unsaved_loads() {
        QFETCH(QString, loads);
        QFETCH(int, answer);
        QFETCH(QString, file);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        // Matches "opened" and "opened, changed". Every other row but "none" starts from two loads
        // typed in and not yet saved.
        if (loads.startsWith(QLatin1String("opened"))) {
            QVERIFY(form->open_worksheet_file(sheet_file("opened.pmmcurve", sample_sheet())));
        } else if (loads != QLatin1String("none")) {
            add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")},
                       {QString(), QStringLiteral("2000"), QStringLiteral("300")}});
        }
        // Null in the "none" row alone, where no dialog was made. The steps that use it below
        // belong to rows that have one.
        ui::loads_model* m =
            form->loads_dialog() != nullptr ? &form->loads_dialog()->model() : nullptr;
        if (loads == QLatin1String("saved") || loads == QLatin1String("changed") ||
            loads == QLatin1String("undone"))
            QVERIFY(form->save_worksheet_file(path("before.pmmcurve")));
        // endsWith matches both "changed" and "opened, changed". The "undone" row makes the same
        // change and takes it back next.
        if (loads.endsWith(QLatin1String("changed")) || loads == QLatin1String("undone"))
            QVERIFY(m->setData(m->index(0, ui::loads_model::N_column), QStringLiteral("1500")));
        // Undoing leads back to the very state that was saved, so the loads count as unchanged
        // again although the user did something after saving.
        if (loads == QLatin1String("undone"))
            m->undo_stack().undo();
        if (loads == QLatin1String("removed"))
            m->remove({0, 1});

        // A file left by an earlier row would make the check for "kept.pmmcurve" pass or fail for
        // the wrong reason.
        QFile::remove(path("kept.pmmcurve"));
        bool was_closed = false;
        QStringList seen;
        {
            // An empty name cancels the save dialog. That is how "Save cancelled" differs from
            // "Save": the button is the same, but nothing gets written and the window has to stay.
            const modal_answers answers(file, QMessageBox::StandardButton(answer));
            was_closed = form->close();
            seen = answers.seen;
        }
        QCOMPARE(was_closed, closed);
        QCOMPARE(form->isVisible(), !closed);
        // The first dialog seen must be the question exactly when the row expects one; no dialog
        // at all counts as not asked.
        QCOMPARE(!seen.isEmpty() && seen[0].startsWith(QStringLiteral("question: ")), asked);
        if (asked) {
            QCOMPARE(seen[0], QStringLiteral("question: The loads have changes that are not saved "
                                             "in a worksheet. Save them before closing?"));
        }
        if (answer == QMessageBox::Save) {
            // value(1) gives an empty string when there was no second dialog, so this fails as a
            // comparison and not as an index out of range.
            QCOMPARE(seen.value(1), QStringLiteral("file: Save Worksheet As"));
            QCOMPARE(QFileInfo::exists(path("kept.pmmcurve")), !file.isEmpty());
        }
        if (!file.isEmpty()) {
            const worksheet::read_result kept =
                worksheet::from_file_text(read_all(path("kept.pmmcurve")).toStdString());
            QVERIFY(kept.sheet.has_value());
            QCOMPARE(kept.sheet->loads.size(), std::size_t(2));
        }
    }

    // Opening another worksheet asks the same first; Cancel opens nothing (no file dialog).
    void opening_asks_about_unsaved_loads_first() {
        const QString file = sheet_file("next.pmmcurve", sample_sheet());
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")}});
        {
            // The file is offered but must stay unused: after Cancel the question is all that was
            // seen, so no file dialog came up to take the name.
            const modal_answers answers(file, QMessageBox::Cancel);
            form->open_worksheet_action->trigger();
            QCOMPARE(answers.seen,
                     QStringList{QStringLiteral(
                         "question: The loads have changes that are not saved in a worksheet. "
                         "Save them before opening another worksheet?")});
        }
        QCOMPARE(form->Edit2->text(), QStringLiteral("500"));
        QCOMPARE(form->loads_dialog()->model().loads().size(), std::size_t(1));
        {
            // Saved first, then opened.
            const modal_answers answers(QStringList{QStringLiteral("first"), file},
                                        QMessageBox::Save);
            form->open_worksheet_action->trigger();
            QCOMPARE(answers.seen.size(), 3);
            QCOMPARE(answers.seen[1], QStringLiteral("file: Save Worksheet As"));
            QCOMPARE(answers.seen[2], QStringLiteral("file: Open Worksheet"));
        }
        QVERIFY(QFileInfo::exists(path("first.pmmcurve")));
        QCOMPARE(form->Edit2->text(), QStringLiteral("450"));
    }

    // Save Worksheet As... proposes the section's name in the session's folder, adds the
    // extension to a name typed without one, and writes through a temporary file (a file that
    // cannot be written leaves the one there and says why).
    void save_proposes_the_sections_name_and_adds_the_extension() {
        // A folder of its own, so the listing of its files further down can be compared with one
        // exact name.
        QTemporaryDir folder;
        ui::set_last_save_folder(folder.path());
        // Hides the member of the same name within this test, so each path here lies in `folder`
        // and not in the shared scratch folder.
        const auto path = [&](const char* name) {
            return folder.filePath(QString::fromUtf8(name));
        };
        form->Edit2->setText(QStringLiteral("450"));
        QString proposed;
        QTimer poll;
        poll.setInterval(2);
        // Not done with modal_answers, because the proposed name has to be read before another one
        // is chosen, and modal_answers does not record it.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            poll.stop();
            proposed = d->selectedFiles().value(0);
            QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("Worksheets (*.pmmcurve)")});
            d->selectFile(QDir(d->directory()).filePath(QStringLiteral("plain")));
            static_cast<QDialog*>(d)->accept();
        });
        poll.start();
        // Returns once the dialog has been closed by the timer, so `proposed` is filled in by the
        // next step. With no worksheet file yet, plain Save asks for a name too.
        form->save_worksheet_action->trigger();
        // The name is built from the boxes: 450 was typed above and 600 is the starting value of
        // the other side.
        QCOMPARE(proposed, path("pmm_B450_H600.pmmcurve"));
        QCOMPARE(read_all(path("plain.pmmcurve")),
                 bytes_of(worksheet::to_file_text(form->stated_worksheet())));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("plain.pmmcurve")});  // no temporary file stays

        // A folder already has the name, so no file can be written under it. This makes saving
        // fail without relying on file permissions.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("taken.pmmcurve")));
        const modal_answers answers;
        QVERIFY(!form->save_worksheet_file(path("taken.pmmcurve")));
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY2(answers.seen[0].startsWith(
                     QStringLiteral("box: Cannot save \"%1\": ").arg(path("taken.pmmcurve"))),
                 qPrintable(answers.seen[0]));
    }

    // Window -> file -> tool: pmmcurve-cli --worksheet writes the list the window shows and the
    // verdicts its table shows, with either separator.
    void the_windows_worksheet_gives_the_tool_the_same_result_data() {
        QTest::addColumn<QChar>("separator");
        QTest::newRow("point") << QChar(u'.');
        QTest::newRow("comma") << QChar(u',');
    }
    void the_windows_worksheet_gives_the_tool_the_same_result() {
        QFETCH(QChar, separator);
        // Set before the boxes are filled, so that the texts typed next are read with the same
        // separator they are written with.
        text::set_decimal_separator(separator.unicode());
        const QString sep(separator);
        form->Edit6->setText(QStringLiteral("20") + sep + QStringLiteral("5"));
        form->Edit8->setText(QStringLiteral("16"));
        click();
        // The loads cover different outcomes: one within the curve, one whose N is no number, one
        // that exceeds M_u, and one with a negative N and the row's separator in its M.
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")},
                   {QString(), QStringLiteral("abc"), QStringLiteral("1")},
                   {QStringLiteral("C3"), QStringLiteral("3000"), QStringLiteral("1300")},
                   {QStringLiteral("T"), QStringLiteral("-100"),
                    QStringLiteral("1") + sep + QStringLiteral("5")}});
        form->report_title.project = u"Depot";
        const QString file = path("window.pmmcurve");
        QVERIFY(form->save_worksheet_file(file));

        const tool_run list = run_tool({QStringLiteral("--worksheet"), file});
        // The tool ends with 3 when the list was computed but some load is not ok, which holds
        // here for the second and the third load. A run without loads ends with 0, as in the test
        // that follows.
        QVERIFY2(list.exit_code == 3, list.err.constData());  // not every load is ok
        // startsWith, because the tool's output goes on with the loads after the list. The
        // window's text has no line break at its end, so one is added to make the last line match
        // whole.
        QVERIFY(list.out.startsWith((form->Memo1->toPlainText() + QLatin1Char('\n')).toUtf8()));

        const tool_run json = run_tool({QStringLiteral("--worksheet"), file,
                                        QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(json.exit_code, 3);
        // A text that does not parse gives an empty object, and without this check the failure
        // would look like a wrong ratio.
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(json.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.value(QStringLiteral("rebar_ratio")).toString(), form->Edit9->text());
        const QJsonArray loads = doc.value(QStringLiteral("loads")).toArray();
        const ui::loads_model& m = form->loads_dialog()->model();
        QCOMPARE(loads.size(), qsizetype(m.loads().size()));
        // Both sides keep the loads in the order they were typed, so row i of the table belongs to
        // element i of the array. The values are compared as shown texts, which checks the
        // formatting along with the numbers.
        for (qsizetype i = 0; i < loads.size(); ++i) {
            const QJsonObject l = loads[i].toObject();
            const std::size_t row = std::size_t(i);
            QCOMPARE(l.value(QStringLiteral("name")).toString(), m.shown_name(row));
            QCOMPARE(l.value(QStringLiteral("M_u")).toString(), m.M_u_text(row));
            QCOMPARE(l.value(QStringLiteral("utilisation")).toString(), m.utilisation_text(row));
            QCOMPARE(l.value(QStringLiteral("ok")).toBool(), m.result(row)->ok());
            // A load whose texts do not read says why in words of each front end's own ("N: 'abc'
            // is not a number" in the table); every other has the same verdict.
            if (m.result(row)->v != calc::verdict::failed)
                QCOMPARE(l.value(QStringLiteral("verdict")).toString(), m.verdict_text(row));
            else
                QVERIFY(l.value(QStringLiteral("verdict"))
                            .toString()
                            .contains(QStringLiteral("'abc'")));
        }
        QCOMPARE(m.verdict_text(2), QStringLiteral("exceeds M_u"));
    }

    // Tool -> file -> window: the worksheet pmmcurve-cli --save-worksheet writes opens with the
    // texts, loads and title block it was given, and the window's list is the tool's; in a
    // window of the other separator too (the tool's list for the same numbers).
    void the_tools_worksheet_opens_in_the_window() {
        const QString file = path("tool.pmmcurve");
        // Each load is given as N;M with a semicolon, which leaves the comma free to be the
        // decimal separator here.
        const tool_run made =
            run_tool({QStringLiteral("--separator"), QStringLiteral(","), QStringLiteral("--B"),
                      QStringLiteral("450"), QStringLiteral("--fcu"), QStringLiteral("20,5"),
                      QStringLiteral("--steps"), QStringLiteral("16"), QStringLiteral("--load"),
                      QStringLiteral("1000;200"), QStringLiteral("--load"),
                      QStringLiteral("3000;1300"), QStringLiteral("--title-block"),
                      QStringLiteral("project=Depot"), QStringLiteral("--save-worksheet"), file});
        // 3 and not 0, because the second load exceeds M_u; the worksheet is written all the same.
        QVERIFY2(made.exit_code == 3, made.err.constData());

        text::set_decimal_separator(u',');
        QVERIFY(form->open_worksheet_file(file));
        QCOMPARE(form->Edit2->text(), QStringLiteral("450"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("20,5"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("16"));
        // The loads were given without names, so each string begins with the bar.
        QCOMPARE(loads_of(form->loads_dialog()->model()),
                 (QStringList{QStringLiteral("|1000|200"), QStringLiteral("|3000|1300")}));
        QVERIFY(form->report_title.project == u"Depot");
        QVERIFY(made.out.startsWith((form->Memo1->toPlainText() + QLatin1Char('\n')).toUtf8()));
        QCOMPARE(form->loads_dialog()->model().verdict_text(1), QStringLiteral("exceeds M_u"));

        // A window whose separator is "." shows the same numbers with it.
        form->loads_dialog()->model().undo_stack().setClean();
        // The assignment makes the new window first and destroys the old one after, so for a
        // moment there are two. This one is made directly and so has to be shown here.
        form = std::make_unique<TForm1>();
        form->show();
        // The file still has the comma. Opening it now has to turn 20,5 into 20.5.
        text::set_decimal_separator(u'.');
        QVERIFY(form->open_worksheet_file(file));
        QCOMPARE(form->Edit6->text(), QStringLiteral("20.5"));
        // The same section is given to the tool with points and without loads, so its whole output
        // is the list and can be compared in full, with exit code 0.
        const tool_run point =
            run_tool({QStringLiteral("--B"), QStringLiteral("450"), QStringLiteral("--fcu"),
                      QStringLiteral("20.5"), QStringLiteral("--steps"), QStringLiteral("16")});
        QCOMPARE(point.exit_code, 0);
        QCOMPARE(point.out, (form->Memo1->toPlainText() + QLatin1Char('\n')).toUtf8());
    }

    // The title names the worksheet last opened or saved and marks it while what the window
    // states differs from the file: a box typed into (typed back: no mark), a load changed
    // (undone: no mark), the title block; saving clears the mark. Without a file the title is
    // the caption alone.
    void title_names_the_worksheet_and_its_changes_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("marked");
        QTest::newRow("none") << "none" << false;
        QTest::newRow("a box typed into") << "box" << true;
        QTest::newRow("a box typed back") << "box back" << false;
        QTest::newRow("a load changed") << "load" << true;
        QTest::newRow("a load's change undone") << "load undone" << false;
        // Counts as a change because the file on disk still has its four loads.
        QTest::newRow("the loads all removed") << "loads removed" << true;
        QTest::newRow("the title block") << "title block" << true;
        QTest::newRow("a box, then saved with Ctrl+S") << "saved" << false;
    }
    void title_names_the_worksheet_and_its_changes() {
        QFETCH(QString, change);
        QFETCH(bool, marked);
        const QString caption = QStringLiteral("Rect Section PMM Curve(hand Calc)");
        // The title is taken from the QWindow, which has it as shown. QWidget::windowTitle() would
        // give the text as it was set, with a [*] placeholder for the mark still in it.
        QCOMPARE(form->windowHandle()->title(), caption);
        const QString file = sheet_file("c1.pmmcurve", sample_sheet());
        QVERIFY(form->open_worksheet_file(file));
        QCOMPARE(form->worksheet_path(), file);
        QCOMPARE(form->windowHandle()->title(), QStringLiteral("c1.pmmcurve \u2014 ") + caption);
        ui::loads_model& m = form->loads_dialog()->model();
        if (change.startsWith(QLatin1String("box")) || change == QLatin1String("saved")) {
            QVERIFY(focus(form->Edit3));
            // Moves the cursor to the end first, so that the 5 is appended: " 700" becomes "
            // 7005". The backspace of the "box back" row then gives exactly the file's text again.
            QTest::keyClick(form->Edit3, Qt::Key_End);
            QTest::keyClicks(form->Edit3, QStringLiteral("5"));
            if (change == QLatin1String("box back"))
                QTest::keyClick(form->Edit3, Qt::Key_Backspace);
        } else if (change.startsWith(QLatin1String("load"))) {
            // The sample has four loads, rows 0 to 3. The other two rows change the first load's N
            // to 1500, and "load undone" takes that back.
            if (change == QLatin1String("loads removed"))
                m.remove({0, 1, 2, 3});
            else
                QVERIFY(m.setData(m.index(0, ui::loads_model::N_column), QStringLiteral("1500")));
            if (change == QLatin1String("load undone"))
                m.undo_stack().undo();
        } else if (change == QLatin1String("title block")) {
            // Save Report As PDF... with its title block: the member typed anew, then the file
            // dialog cancelled.
            bool typed = false;
            QTimer poll;
            poll.setInterval(2);
            // Handles two dialogs one after the other: the title block's, in which the member is
            // changed, and then the file dialog, which is cancelled so that no report is written.
            connect(&poll, &QTimer::timeout, this, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal == nullptr || !modal->isVisible())
                    return;
                if (auto* d = qobject_cast<QFileDialog*>(modal)) {
                    d->reject();
                    poll.stop();
                    return;
                }
                // The first dialog may still be the active one on the next tick. Without this
                // check Return would be sent to it again.
                if (typed)
                    return;
                for (QLineEdit* e : modal->findChildren<QLineEdit*>()) {
                    if (e->text() == QLatin1String("C1")) {
                        e->setText(QStringLiteral("C2"));
                        typed = true;
                    }
                }
                // Return presses the dialog's default button, which closes it and lets the report
                // go on to its file dialog.
                QTest::keyClick(modal, Qt::Key_Return);
            });
            poll.start();
            form->save_report_action->trigger();
            QVERIFY(typed);
            // The new member is kept although the report itself was cancelled, which is why the
            // worksheet now counts as changed.
            QVERIFY(form->report_title.member == u"C2");
        }
        if (change == QLatin1String("saved")) {
            // No file is offered, so a file dialog would be cancelled and noted. The empty list
            // shows that Ctrl+S wrote to the opened file without asking.
            const modal_answers answers;
            QTest::keyClick(form->Edit3, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(answers.seen, QStringList());  // no dialog: the opened file
            QCOMPARE(read_all(file), bytes_of(worksheet::to_file_text(form->stated_worksheet())));
            QCOMPARE(form->Edit3->text(), QStringLiteral(" 7005"));
        }
        QCOMPARE(form->isWindowModified(), marked);
        QCOMPARE(
            form->windowHandle()->title(),
            QStringLiteral("c1.pmmcurve%1 \u2014 ").arg(marked ? QStringLiteral("*") : QString()) +
                caption);
        // Closing asks only while there are changes.
        bool closed = false;
        QStringList seen;
        {
            // Cancel keeps the window open when the question comes, so the result of close() alone
            // tells whether it came.
            const modal_answers answers(QStringList{}, QMessageBox::Cancel);
            closed = form->close();
            seen = answers.seen;
        }
        QCOMPARE(closed, !marked);
        QCOMPARE(seen.size(), marked ? 1 : 0);
        // This wording is for changes outside the loads. Changed loads are asked about with the
        // question of the closing test, even when the worksheet came from a file, so the load rows
        // are not compared here.
        if (change == QLatin1String("box") || change == QLatin1String("title block")) {
            QCOMPARE(seen.value(0), QStringLiteral("question: The worksheet \"c1.pmmcurve\" has "
                                                   "changes that are not saved. Save them "
                                                   "before closing?"));
        }
        m.undo_stack().setClean();
    }

    // Save (Ctrl+S) writes to the worksheet's file once there is one, and asks as Save As does
    // before; Save As (Ctrl+Shift+W) proposes the worksheet's own file, and the file saved to
    // becomes the worksheet's.
    void save_and_save_as() {
        form->Edit2->setText(QStringLiteral("450"));
        {
            const modal_answers answers(QStringLiteral("save_1.pmmcurve"));
            QVERIFY(focus(form->Edit2));
            QTest::keyClick(form->Edit2, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(answers.seen, QStringList{QStringLiteral("file: Save Worksheet As")});
        }
        QCOMPARE(form->worksheet_path(), path("save_1.pmmcurve"));
        // Makes the window differ from the file just saved, so an equal file after the next Ctrl+S
        // shows that it was written again.
        form->Edit2->setText(QStringLiteral("460"));
        {
            const modal_answers answers;
            QVERIFY(focus(form->Edit2));
            QTest::keyClick(form->Edit2, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(answers.seen, QStringList());
        }
        QCOMPARE(read_all(path("save_1.pmmcurve")),
                 bytes_of(worksheet::to_file_text(form->stated_worksheet())));
        // Read by a timer of its own, as the name proposed on opening the dialog is part of the
        // result.
        QString proposed;
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            poll.stop();
            proposed = d->selectedFiles().value(0);
            d->selectFile(path("save_2.pmmcurve"));
            static_cast<QDialog*>(d)->accept();
        });
        poll.start();
        QVERIFY(focus(form->Edit2));
        QTest::keyClick(form->Edit2, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(proposed, path("save_1.pmmcurve"));
        QCOMPARE(form->worksheet_path(), path("save_2.pmmcurve"));
        // Nothing was typed between the two saves, so both files hold the same bytes. Saving under
        // the new name leaves the old file as it was.
        QCOMPARE(read_all(path("save_2.pmmcurve")), read_all(path("save_1.pmmcurve")));
        QVERIFY(form->windowHandle()->title().startsWith(QStringLiteral("save_2.pmmcurve \u2014")));
    }

    // Open Recent lists the worksheets last opened or saved, newest first, at most eight, kept
    // between runs; its items open them (asking about unsaved changes first), Clear List
    // empties it.
    void recent_worksheets() {
        // The list as the earlier tests left it, emptied.
        QSettings(QStringLiteral("pmmcurve"), QStringLiteral("pmmcurve"))
            .remove(QStringLiteral("worksheets/recent"));
        // Each worksheet gets its own first text, so Edit2 later shows which of them a menu item
        // opened.
        for (const auto& [name, B] :
             {std::pair{"r1.pmmcurve", u"451"}, std::pair{"r2.pmmcurve", u"452"},
              std::pair{"r3.pmmcurve", u"453"}}) {
            worksheet::worksheet w = sample_sheet();
            w.texts[0] = B;
            QVERIFY(form->open_worksheet_file(sheet_file(name, w)));
        }
        // Opening left the order r3, r2, r1. Saving moves r1 to the front without listing it
        // twice, which gives r1, r3, r2.
        QVERIFY(form->save_worksheet_file(path("r1.pmmcurve")));  // r1 to the top again
        QCOMPARE(TForm1::recent_worksheets(),
                 (QStringList{path("r1.pmmcurve"), path("r3.pmmcurve"), path("r2.pmmcurve")}));
        // A new window (the next run) lists them too.
        form->loads_dialog()->model().undo_stack().setClean();
        // The list is empty of anything this new window opened itself, so what it shows must come
        // from the stored settings.
        form = ui_test::new_window(dir.path());
        QStringList items;
        for (QAction* a : form->recent_worksheets_menu->actions())
            items << a->text();
        // The empty string is the separator, whose action has no text. The numbers with & in front
        // are the keys that choose an item in the open menu.
        QCOMPARE(items,
                 (QStringList{QStringLiteral("&1 r1.pmmcurve"), QStringLiteral("&2 r3.pmmcurve"),
                              QStringLiteral("&3 r2.pmmcurve"), QString(),
                              QStringLiteral("&Clear List")}));
        // Index 2 is the third item, r2, whose first text is 452.
        form->recent_worksheets_menu->actions()[2]->trigger();
        QCOMPARE(form->Edit2->text(), QStringLiteral("452"));
        QCOMPARE(form->worksheet_path(), path("r2.pmmcurve"));
        // Nine files: the oldest leaves the list.
        for (int i = 0; i < 9; ++i) {
            const QByteArray name = QByteArray("n") + QByteArray::number(i) + ".pmmcurve";
            QVERIFY(form->open_worksheet_file(sheet_file(name.constData(), sample_sheet())));
        }
        QCOMPARE(TForm1::recent_worksheets().size(), 8);
        QCOMPARE(TForm1::recent_worksheets().front(), path("n8.pmmcurve"));
        QVERIFY(!TForm1::recent_worksheets().contains(path("n0.pmmcurve")));
        // Clear List is the last action, after the separator, however many worksheets are listed.
        form->recent_worksheets_menu->actions().back()->trigger();  // Clear List
        QCOMPARE(TForm1::recent_worksheets(), QStringList());
        QVERIFY(!form->recent_worksheets_menu->isEnabled());
        form->loads_dialog()->model().undo_stack().setClean();
    }

    // A worksheet's file dropped on the window, a box or the list opens it, asking about unsaved
    // loads first as Open does; any other file is not taken.
    void dropping_a_worksheet_opens_it_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("taken");
        for (const char* t : {"window", "Edit2", "Memo1", "Image1"}) {
            QTest::addRow("on %s", t) << QString::fromLatin1(t) << "dropped.pmmcurve" << true;
        }
        // The file holds a valid worksheet too, so it is its name and not its contents that gets
        // it refused.
        QTest::newRow("another kind of file") << "Edit2"
                                              << "dropped.txt" << false;
    }
    void dropping_a_worksheet_opens_it() {
        QFETCH(QString, target);
        QFETCH(QString, file);
        QFETCH(bool, taken);
        const QString dropped = sheet_file(file.toUtf8().constData(), sample_sheet());
        // Left unsaved, so that dropping a file has a question to ask.
        add_loads({{QStringLiteral("C1"), QStringLiteral("1000"), QStringLiteral("200")}});
        // The window is not a child of itself, so findChild could not give it; the word "window"
        // stands for it instead.
        QWidget* w =
            target == QLatin1String("window") ? form.get() : form->findChild<QWidget*>(target);
        QVERIFY(w != nullptr);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dropped)});
        const QPoint at(5, 5);
        // The events are sent by hand in the order of a real drag, enter, move and drop, because a
        // control that refuses the enter event gets no drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        // For a refused file the test ends here, as the platform would send no drop either. Edit2
        // still has its starting value.
        if (!taken) {
            QCOMPARE(form->Edit2->text(), QStringLiteral("500"));
            return;
        }
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        {
            // Has to live through the wait below and not just through the drop, since the question
            // may come up after the event has been handled.
            const modal_answers answers(QStringList{}, QMessageBox::Discard);
            QApplication::sendEvent(w, &drop);
            // Waits for the text, so the window may open the file during the drop or later from
            // the event loop.
            QTRY_COMPARE(form->Edit2->text(), QStringLiteral("450"));
            QCOMPARE(answers.seen,
                     QStringList{QStringLiteral(
                         "question: The loads have changes that are not saved in a worksheet. "
                         "Save them before opening another worksheet?")});
        }
        QCOMPARE(form->worksheet_path(), dropped);
        QCOMPARE(form->Edit3->text(), QStringLiteral(" 700"));  // not the path typed into a box
    }

    // The one argument the program takes: the worksheet to open, among Qt's own options.
    void worksheet_argument_data() {
        QTest::addColumn<QStringList>("arguments");
        // An empty string stands for no worksheet among the arguments. The lists hold no program
        // name in front.
        QTest::addColumn<QString>("sheet");
        QTest::newRow("none") << QStringList{} << "";
        QTest::newRow("a file") << QStringList{"c1.pmmcurve"} << "c1.pmmcurve";
        // -reverse stands alone while -style takes the next argument as its value. Without that
        // distinction "fusion" would be opened as a worksheet.
        QTest::newRow("after Qt's options")
            << QStringList{"-reverse", "-style", "fusion", "a.pmmcurve"} << "a.pmmcurve";
        // Each value looks like an argument of its own, and one is even a path, so all of them
        // have to be passed over with their options.
        QTest::newRow("Qt's options and their values only")
            << QStringList{"-qwindowtitle",    "Hello",         "-stylesheet", "/t/red.qss",
                           "-qwindowgeometry", "500x300+10+10", "-reverse"}
            << "";
        QTest::newRow("double dashes")
            << QStringList{"--platform", "xcb", "b.pmmcurve"} << "b.pmmcurve";
        // The value is part of the option here, so the next argument is not used up by it and is
        // the worksheet.
        QTest::newRow("an option's value joined")
            << QStringList{"-style=fusion", "c.pmmcurve"} << "c.pmmcurve";
        // After a bare -- nothing is an option any more, so a file name that begins with a dash
        // can be opened.
        QTest::newRow("after --") << QStringList{"--", "-b.pmmcurve"} << "-b.pmmcurve";
        // A second file is passed over. The blank in the first name shows that the name is used
        // whole.
        QTest::newRow("the first of two")
            << QStringList{"a b.pmmcurve", "c.pmmcurve"} << "a b.pmmcurve";
    }
    void worksheet_argument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, sheet);
        QCOMPARE(ui::worksheet_argument(arguments), sheet);
    }
};

// The class is defined in a .cpp file and uses Q_OBJECT, so moc's output for it is included after
// this point, where the class is complete.
PMM_OFFSCREEN_TEST_MAIN(tst_window_worksheet)

#include "tst_window_worksheet.moc"
