// The design-load check on the real window: "Check Loads..." from Image1's context menu, loads
// typed, pasted and imported into the dialog's table, their results against the section behind
// the diagram, and their marks on Image1's bitmap and in the pictures taken out.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "plot/diagram.h"
#include "plot/load_marks.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/check_loads.h"
#include "ui/exports.h"
#include "ui/image_control.h"
#include "window_fixture.h"
#include "window_test_support.h"

using ui::loads_model;
using ui_test::box_seen;
using ui_test::run_expecting_box;

namespace {

const QColor ok_green(0, 128, 0);
const QColor not_ok_magenta(160, 0, 160);

// Runs `trigger`, which opens a popup menu, and clicks the menu's item `text` with the mouse.
void click_menu_item(const std::function<void()>& trigger, const QString& text, bool* found) {
    *found = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        poll.stop();
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                *found = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        menu->close();
    });
    poll.start();
    trigger();
    poll.stop();
}

// Runs `trigger`, which opens the file dialog, and chooses `path` in it.
void choose_file(const std::function<void()>& trigger, const QString& path) {
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d == nullptr)
            return;
        poll.stop();
        d->selectFile(path);
        static_cast<QDialog*>(d)->accept();  // the dialog's own accept, as Open does
    });
    poll.start();
    trigger();
    poll.stop();
}

using ui_test::png_image;

}  // namespace

class tst_check_loads : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    QTemporaryDir dir;

    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

    // The dialog, opened as the user does: a right click on the diagram, then the menu item.
    ui::check_loads_dialog* open_dialog() {
        bool found = false;
        click_menu_item(
            [&] {
                // A right click as the window system hands it on: the press, then the
                // context menu event.
                const QPoint at(100, 100);
                QTest::mousePress(form->Image1, Qt::RightButton, {}, at);
                QContextMenuEvent menu(QContextMenuEvent::Mouse, at, form->Image1->mapToGlobal(at));
                QApplication::sendEvent(form->Image1, &menu);
                QTest::mouseRelease(form->Image1, Qt::RightButton, {}, at);
            },
            QStringLiteral("Chec&k Loads..."), &found);
        if (!found)
            return nullptr;
        ui::check_loads_dialog* d = form->loads_dialog();
        if (d != nullptr)
            (void)QTest::qWaitForWindowExposed(d);
        return d;
    }

    // Types `text` into a cell: F2 opens its editor, Return ends the edit.
    static void type_cell(ui::check_loads_dialog* d, int row, int column, const QString& text) {
        d->table->setCurrentIndex(d->model().index(row, column));
        QTest::keyClick(d->table, Qt::Key_F2);
        // The open editor; those of earlier edits may wait hidden for their deletion.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : d->table->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                editor = e;
        }
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        const QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes the editor once the key's event is done.
        QTRY_VERIFY(open.isNull() || !open->isVisible());
    }

    // A new row by the Add button, its N and M typed.
    static void add_load(ui::check_loads_dialog* d, const QString& N, const QString& M) {
        QTest::mouseClick(d->add_button, Qt::LeftButton);
        const int row = d->model().rowCount() - 1;
        type_cell(d, row, loads_model::N_column, N);
        type_cell(d, row, loads_model::M_column, M);
    }

    static QString cell(ui::check_loads_dialog* d, int row, int column) {
        return d->model().data(d->model().index(row, column)).toString();
    }

    static QStringList row_texts(ui::check_loads_dialog* d, int row) {
        QStringList out;
        for (int c = 0; c < loads_model::column_count; ++c)
            out << cell(d, row, c);
        return out;
    }

    // The ok load and the not-ok load of calc/loads.h's worked example.
    ui::check_loads_dialog* two_loads() {
        ui::check_loads_dialog* d = open_dialog();
        if (d == nullptr)
            return nullptr;
        add_load(d, QStringLiteral("2434.8"), QStringLiteral("1084.936031"));
        add_load(d, QStringLiteral("2191.32"), QStringLiteral("1200"));
        return d;
    }

    QPoint place_of(double N_kN, double M_kNm) const {
        const QImage& bitmap = form->Image1->bitmap();
        const plot::marker_placement place(bitmap.width(), bitmap.height(), moments.values(),
                                           axial_forces.values(), std::size_t(step_count) + 1);
        return {place.x(M_kNm * 1e6), place.y(N_kN * 1e3)};
    }

    // The pixels that tell each mark: the diamond's corners, the cross's centre.
    void expect_marks(const QImage& image) const {
        const QPoint ok = place_of(2434.8, 1084.936031);
        for (const QPoint corner : {QPoint(0, -4), QPoint(4, 0), QPoint(0, 4), QPoint(-4, 0)})
            QCOMPARE(image.pixelColor(ok + corner), ok_green);
        const QPoint not_ok = place_of(2191.32, 1200);
        for (const QPoint p : {QPoint(0, 0), QPoint(-4, -4), QPoint(4, 4), QPoint(4, -4)})
            QCOMPARE(image.pixelColor(not_ok + p), not_ok_magenta);
    }

  private slots:
    void initTestCase() {
        ui_test::quiet_offscreen_notes();
        ui_test::keep_settings_in(dir);
    }

    void init() {
        form = ui_test::new_window(dir.path());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    // calc/loads.h's worked example and its neighbours, typed in the window's separator, against
    // the default section typed in the same one.
    void loads_are_checked_against_the_shown_section_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("N");
        QTest::addColumn<QString>("M");
        QTest::addColumn<QString>("M_u");
        QTest::addColumn<QString>("utilisation");
        QTest::addColumn<QString>("verdict");
        const QString exceeds = QStringLiteral("exceeds M_u");
        QTest::newRow("on the curve") << QChar('.') << "2434.8"
                                      << "1084.936031"
                                      << "1.084936E+003"
                                      << "1.000"
                                      << "ok";
        QTest::newRow("beyond it") << QChar('.') << "2191.32"
                                   << "1200"
                                   << "1.120416E+003"
                                   << "1.071" << exceeds;
        QTest::newRow("sign of M does not matter") << QChar('.') << "2191.32"
                                                   << "-1200"
                                                   << "1.120416E+003"
                                                   << "1.071" << exceeds;
        QTest::newRow("tension") << QChar('.') << "-10"
                                 << "0"
                                 << ""
                                 << ""
                                 << "tension";
        QTest::newRow("above N0") << QChar('.') << "7304.5"
                                  << "0"
                                  << ""
                                  << ""
                                  << "exceeds N0";
        QTest::newRow("text that is no number") << QChar('.') << "x"
                                                << "1"
                                                << ""
                                                << ""
                                                << "N: 'x' is not a number";
        QTest::newRow("decimal comma") << QChar(',') << "2434,8"
                                       << "1084,936031"
                                       << "1,084936E+003"
                                       << "1,000"
                                       << "ok";
        QTest::newRow("point under a decimal comma") << QChar(',') << "2434.8"
                                                     << "1"
                                                     << ""
                                                     << ""
                                                     << "N: '2434.8' is not a number";
    }
    void loads_are_checked_against_the_shown_section() {
        QFETCH(QChar, separator);
        QFETCH(QString, N);
        QFETCH(QString, M);
        QFETCH(QString, M_u);
        QFETCH(QString, utilisation);
        QFETCH(QString, verdict);
        text::set_decimal_separator(separator.unicode());
        form->Edit6->setText(QStringLiteral("14") + separator + QStringLiteral("3"));
        click();
        ui::check_loads_dialog* d = open_dialog();
        QVERIFY(d != nullptr);
        QVERIFY(d->isVisible() && !d->isModal());
        add_load(d, N, M);
        QCOMPARE(row_texts(d, 0), (QStringList{"1", N, M, M_u, utilisation, verdict}));
    }

    // Rows are checked one by one: a failing row leaves the others as they are; the labels
    // name the governing load and count the loads not ok.
    void failing_row_and_governing_load() {
        click();
        ui::check_loads_dialog* d = two_loads();
        QVERIFY(d != nullptr);
        QCOMPARE(d->overall_label->text(), QStringLiteral("1 of 2 loads not ok."));
        QCOMPARE(d->governing_label->text(),
                 QStringLiteral("Governing load: \u20682\u2069 (utilisation 1.071, exceeds M_u)"));
        add_load(d, QStringLiteral("x"), QStringLiteral("1"));
        QCOMPARE(cell(d, 0, loads_model::verdict_column), QStringLiteral("ok"));
        QCOMPARE(cell(d, 1, loads_model::verdict_column), QStringLiteral("exceeds M_u"));
        QCOMPARE(cell(d, 2, loads_model::verdict_column), QStringLiteral("N: 'x' is not a number"));
        // A load whose text does not read is not checked: it never governs.
        QCOMPARE(d->governing_label->text(),
                 QStringLiteral("Governing load: \u20682\u2069 (utilisation 1.071, exceeds M_u)"));
        QCOMPARE(d->overall_label->text(), QStringLiteral("2 of 3 loads not ok."));
        // Named rows go by their names; not-ok rows are coloured, the ok one is not.
        type_cell(d, 1, loads_model::name_column, QStringLiteral("C2 top"));
        QCOMPARE(
            d->governing_label->text(),
            QStringLiteral("Governing load: \u2068C2 top\u2069 (utilisation 1.071, exceeds M_u)"));
        type_cell(d, 2, loads_model::N_column, QStringLiteral("2191.32"));
        QCOMPARE(cell(d, 2, loads_model::verdict_column), QStringLiteral("ok"));
        QCOMPARE(
            d->governing_label->text(),
            QStringLiteral("Governing load: \u2068C2 top\u2069 (utilisation 1.071, exceeds M_u)"));
        const QModelIndex ok = d->model().index(0, loads_model::verdict_column);
        const QModelIndex not_ok = d->model().index(1, loads_model::verdict_column);
        QVERIFY(!d->model().data(ok, Qt::BackgroundRole).isValid());
        QVERIFY(d->model().data(not_ok, Qt::BackgroundRole).isValid());
        QCOMPARE(d->model().data(not_ok, Qt::ForegroundRole).value<QColor>(), not_ok_magenta);
        QCOMPARE(d->model().data(ok, Qt::ForegroundRole).value<QColor>(), ok_green);
        // Removed with Delete: the rows after are named by their new positions.
        d->table->setCurrentIndex(d->model().index(1, loads_model::N_column));
        QTest::keyClick(d->table, Qt::Key_Delete);
        QCOMPARE(d->model().rowCount(), 2);
        QCOMPARE(cell(d, 1, loads_model::name_column), QStringLiteral("2"));
        QCOMPARE(d->overall_label->text(), QStringLiteral("All 2 loads ok."));
        QCOMPARE(d->governing_label->text(),
                 QStringLiteral("Governing load: \u20681\u2069 (utilisation 1.000, ok)"));
    }

    // Before any drawing there is nothing to check against; a calculation that changed the
    // store and failed takes the results away, the next one that draws brings them back.
    void results_follow_the_diagram() {
        ui::check_loads_dialog* d = open_dialog();
        QVERIFY(d != nullptr);
        add_load(d, QStringLiteral("2434.8"), QStringLiteral("1084.936031"));
        QCOMPARE(row_texts(d, 0), (QStringList{"1", "2434.8", "1084.936031", "", "", ""}));
        QVERIFY(d->governing_label->text().isEmpty());
        QVERIFY(form->Image1->bitmap().isNull());  // nothing drawn
        click();
        QCOMPARE(cell(d, 0, loads_model::verdict_column), QStringLiteral("ok"));
        form->Edit2->setText(QStringLiteral("0"));
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        QCOMPARE(cell(d, 0, loads_model::verdict_column), QString());
        QVERIFY(d->overall_label->text().startsWith(QStringLiteral("Not checked")));
        // Another section: B 400 gives another M_u.
        form->Edit2->setText(QStringLiteral("400"));
        click();
        QVERIFY(!cell(d, 0, loads_model::M_u_column).isEmpty());
        QVERIFY(cell(d, 0, loads_model::M_u_column) != QStringLiteral("1.084936E+003"));
    }

    // The marks are drawn after the curve, ok and not ok told apart; removing every load gives
    // back the bitmap of the diagram without loads, byte for byte; what the window shows is
    // the bitmap.
    void marks_on_the_diagram() {
        click();
        const QImage plain = form->Image1->bitmap().copy();
        ui::check_loads_dialog* d = two_loads();
        QVERIFY(d != nullptr);
        expect_marks(form->Image1->bitmap());
        expect_marks(form->Image1->grab().toImage());
        // Another calculation of the same section draws the same picture, marks included.
        const QImage with_marks = form->Image1->bitmap().copy();
        click();
        QCOMPARE(form->Image1->bitmap(), with_marks);
        // An edit moves a mark: the old one goes.
        type_cell(d, 1, loads_model::M_column, QStringLiteral("100"));
        QCOMPARE(form->Image1->bitmap().pixelColor(place_of(2191.32, 1200)),
                 plain.pixelColor(place_of(2191.32, 1200)));
        QCOMPARE(form->Image1->bitmap().pixelColor(place_of(2191.32, 100) + QPoint(0, -4)),
                 ok_green);
        d->table->selectAll();
        QTest::mouseClick(d->remove_button, Qt::LeftButton);
        QCOMPARE(d->model().rowCount(), 0);
        QCOMPARE(form->Image1->bitmap(), plain);
        QCOMPARE(form->Image1->bitmap().sizeInBytes(), plain.sizeInBytes());
        QVERIFY(std::equal(plain.constBits(), plain.constBits() + plain.sizeInBytes(),
                           form->Image1->bitmap().constBits()));
        // A blank row is no load: no mark, no count.
        QTest::mouseClick(d->add_button, Qt::LeftButton);
        QCOMPARE(form->Image1->bitmap(), plain);
        QCOMPARE(d->overall_label->text(), QStringLiteral("No load typed yet."));
    }

    // Copy Picture, the PNG and the SVG carry the marks.
    void pictures_taken_out_carry_the_marks() {
        click();
        const QByteArray plain_svg = form->picture_svg();
        ui::check_loads_dialog* d = two_loads();
        QVERIFY(d != nullptr);
        expect_marks(png_image(form->picture_png()));
        form->copy_picture_action->trigger();
        expect_marks(qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData())
                         .convertToFormat(QImage::Format_RGB32));
        const QByteArray svg = form->picture_svg();
        QVERIFY(svg.contains("stroke=\"#008000\""));
        QVERIFY(svg.contains("stroke=\"#a000a0\""));
        QVERIFY(!plain_svg.contains("#008000") && !plain_svg.contains("#a000a0"));
        // The ok mark's diamond, between pixel centres.
        const QPoint ok = place_of(2434.8, 1084.936031);
        QVERIFY(svg.contains(QStringLiteral("M%1.5 %2.5L%3.5 %4.5")
                                 .arg(ok.x())
                                 .arg(ok.y() - 4)
                                 .arg(ok.x() + 4)
                                 .arg(ok.y())
                                 .toUtf8()));
        d->table->selectAll();
        QTest::keyClick(d->table, Qt::Key_Delete);
        QCOMPARE(form->picture_svg(), plain_svg);
    }

    // Ctrl+V in the table: spreadsheet lines appended, refusals in a box with nothing changed.
    void paste_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("added");  // name, N, M of each row added
        QTest::addColumn<QString>("refusal");    // the box's text, "" when pasted (no box)
        QTest::newRow("N and M") << "2434.8\t1084.936031\n2191.32\t1200\n"
                                 << QStringList{"", "2434.8", "1084.936031", "", "2191.32", "1200"}
                                 << "";
        QTest::newRow("name, N, M with CR LF")
            << "C1\t2434.8\t1084.936031\r\nC2\t2191.32\t1200"
            << QStringList{"C1", "2434.8", "1084.936031", "C2", "2191.32", "1200"} << "";
        QTest::newRow("header in another order, with units")
            << "Name\tM (kN\u00b7m)\tN (kN)\nC1\t5\t10\n"
            << QStringList{"C1", "10", "5"} << "";
        QTest::newRow("blank lines")
            << "\n\nN\tM\n1\t2\n\n3\t4" << QStringList{"", "1", "2", "", "3", "4"} << "";
        QTest::newRow("quoted field with a tab") << "\"a\tb\"\t1\t2\n"
                                                 << QStringList{"a\tb", "1", "2"} << "";
        QTest::newRow("four fields")
            << "1\t2\t3\t4\n"
            << QStringList{}
            << "Nothing was pasted: line 1 has 4 fields: a load is name, N and M, or N and M, "
               "separated by tabs.";
        QTest::newRow("a short line")
            << "1\t2\n3\n"
            << QStringList{} << "Nothing was pasted: line 2: 1 field where the header has 2.";
        QTest::newRow("a quote left open")
            << "\n1\t\"2\n"
            << QStringList{} << "Nothing was pasted: line 2: a quoted field that is not closed.";
        QTest::newRow("binary")
            << QString::fromLatin1("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << QStringList{}
            << "Nothing was pasted: line 2 holds control characters: the pasted text is not a "
               "table of loads.";
    }
    void paste() {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, added);
        QFETCH(QString, refusal);
        click();
        ui::check_loads_dialog* d = open_dialog();
        QVERIFY(d != nullptr);
        add_load(d, QStringLiteral("2434.8"), QStringLiteral("1084.936031"));
        const QStringList before = row_texts(d, 0);
        QApplication::clipboard()->setText(clipboard);
        d->table->setCurrentIndex(d->model().index(0, loads_model::verdict_column));
        const box_seen seen =
            run_expecting_box([&] { QTest::keyClick(d->table, Qt::Key_V, Qt::ControlModifier); });
        QCOMPARE(seen.shown ? seen.text : QString(), refusal);
        QCOMPARE(row_texts(d, 0), before);
        QCOMPARE(d->model().rowCount(), 1 + int(added.size() / 3));
        for (int k = 0; k < int(added.size() / 3); ++k) {
            const ui::load_entry& l = d->model().loads()[std::size_t(k + 1)];
            QCOMPARE((QStringList{l.name, l.N, l.M}), added.mid(k * 3, 3));
            QVERIFY(!cell(d, k + 1, loads_model::verdict_column).isEmpty());
        }
    }

    // One field pasted with a cell pointed at goes into that cell.
    void paste_one_field_into_a_cell() {
        click();
        ui::check_loads_dialog* d = open_dialog();
        QVERIFY(d != nullptr);
        add_load(d, QStringLiteral("2434.8"), QStringLiteral("1"));
        QApplication::clipboard()->setText(QStringLiteral("1084.936031\n"));
        d->table->setCurrentIndex(d->model().index(0, loads_model::M_column));
        QTest::keyClick(d->table, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d->model().rowCount(), 1);
        QCOMPARE(row_texts(d, 0),
                 (QStringList{"1", "2434.8", "1084.936031", "1.084936E+003", "1.000", "ok"}));
    }

    // Many rows at once: ten thousand are taken and checked; more than the table takes are
    // refused whole, with the line where it is full.
    void paste_many_rows() {
        click();
        ui::check_loads_dialog* d = open_dialog();
        QVERIFY(d != nullptr);
        QString lines;
        for (int i = 0; i < 10000; ++i)
            lines += QStringLiteral("L%1\t2434.8\t1000\n").arg(i);
        d->paste_text(lines);
        QCOMPARE(d->model().rowCount(), 10000);
        QCOMPARE(d->overall_label->text(), QStringLiteral("All 10000 loads ok."));
        QCOMPARE(cell(d, 9999, loads_model::name_column), QStringLiteral("L9999"));
        QVERIFY(form->load_check_description().endsWith(
            QStringLiteral(" 10000 design loads: 10000 ok; governing load \u2068L0\u2069.")));

        QString too_many;
        const std::size_t room = ui::max_loads - 10000;
        for (std::size_t i = 0; i <= room; ++i)
            too_many += QStringLiteral("1\t2\n");
        const box_seen seen = run_expecting_box([&] { d->paste_text(too_many); });
        QCOMPARE(seen.text, QStringLiteral("Nothing was pasted: line %1: the table has room for "
                                           "%2 more loads (%3 in all)")
                                .arg(room + 1)
                                .arg(room)
                                .arg(ui::max_loads));
        QCOMPARE(d->model().rowCount(), 10000);
    }

    // The header's examples of read_pasted_loads.
    void pasted_text_examples() {
        using ui::load_entry;
        QCOMPARE(
            ui::read_pasted_loads(QStringLiteral("2434.8\t1084.936031\n2191.32\t1200\n"), 9).loads,
            (std::vector<load_entry>{{"", "2434.8", "1084.936031"}, {"", "2191.32", "1200"}}));
        QCOMPARE(
            ui::read_pasted_loads(QStringLiteral("Name\tM (kN\u00b7m)\tN (kN)\r\nC1\t5\t10\r\n"), 9)
                .loads,
            (std::vector<load_entry>{{"C1", "10", "5"}}));
        QCOMPARE(ui::read_pasted_loads(QStringLiteral("1\t2\t3\t4\n"), 9).refusal,
                 QStringLiteral("line 1 has 4 fields: a load is name, N and M, or N and M, "
                                "separated by tabs"));
        QCOMPARE(ui::read_pasted_loads(QStringLiteral("1\t\x01\n"), 9).refusal,
                 QStringLiteral("line 1 holds control characters: the pasted text is not a table "
                                "of loads"));
    }

    // Import CSV...: the file dialog, then the table's rows, or the reader's failure with its
    // line and the table as it was.
    void import_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("refusal");  // after "Cannot import \"PATH\": "
        QTest::newRow("loads") << QByteArray("name,N,M\nA,2434.8,1084.936031\nB,2191.32,1200\n")
                               << 2 << "";
        QTest::newRow("semicolons, no name")
            << QByteArray("\xEF\xBB\xBFM;N\r\n1084.936031;2434.8\r\n") << 1 << "";
        QTest::newRow("a short row")
            << QByteArray("name,N,M\nA,1\n") << 0 << "line 2: 2 fields where the header has 3.";
        QTest::newRow("no M column") << QByteArray("name,N\nA,1\n") << 0
                                     << "line 1: a table of loads needs a column N and a column M.";
        QTest::newRow("not UTF-8")
            << QByteArray("N,M\n1,\xff\n") << 0
            << "line 2: bytes that are not UTF-8 (a table must be UTF-8)";  // no "." after ")"
        QByteArray many("N,M\n");
        for (std::size_t i = 0; i <= ui::max_loads; ++i)
            many += "1,2\n";
        QTest::newRow("too many rows")
            << many << 0
            << QStringLiteral("line %1: the table holds more than %2 loads.")
                   .arg(ui::max_loads + 2)
                   .arg(ui::max_loads);
    }
    void import() {
        QFETCH(QByteArray, contents);
        QFETCH(int, added);
        QFETCH(QString, refusal);
        click();
        ui::check_loads_dialog* d = open_dialog();
        QVERIFY(d != nullptr);
        add_load(d, QStringLiteral("1"), QStringLiteral("1"));
        const QString path = dir.filePath(QStringLiteral("loads.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
        f.close();
        const box_seen seen = run_expecting_box([&] {
            choose_file([&] { QTest::mouseClick(d->import_button, Qt::LeftButton); }, path);
        });
        QCOMPARE(seen.shown ? seen.text : QString(),
                 refusal.isEmpty() ? QString()
                                   : QStringLiteral("Cannot import \"%1\": ").arg(path) + refusal);
        QCOMPARE(d->model().rowCount(), 1 + added);
        QCOMPARE(d->model().loads()[0], (ui::load_entry{"", "1", "1"}));
        if (added > 0) {
            QCOMPARE(cell(d, 1, loads_model::verdict_column), QStringLiteral("ok"));
            QCOMPARE(cell(d, 1, loads_model::M_u_column), QStringLiteral("1.084936E+003"));
        }
    }

    // After a failed calculation of whatever kind, no mark and no verdict stands for a section
    // that failed: the marks come off the picture that stays, every verdict is withdrawn with
    // the failure named (also for loads typed afterwards), and the diagram's description says
    // what the picture is. The next calculation that draws brings them back.
    void failure_takes_marks_and_verdicts_away_data() {
        QTest::addColumn<QStringList>("inputs");  // Edit2..Edit8
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("earlier_diagram_stays");  // else: a drawing that failed
        const QString zero = QStringLiteral("EZeroDivide: Floating point division by zero.");
        QTest::newRow("B 0") << QStringList{"0", "600", "35", "5024", "14.3", "300", "30"} << zero
                             << true;
        QTest::newRow("fcu 0") << QStringList{"500", "600", "35", "5024", "0", "300", "30"}
                               << "EInvalidOp: Invalid floating point operation." << true;
        QTest::newRow("steps beyond the store")
            << QStringList{"500", "600", "35", "5024", "14.3", "300", "2147483647"}
            << "ERangeError: Range check error." << true;
        QTest::newRow("no step") << QStringList{"500", "600", "35", "5024", "14.3", "300", "0"}
                                 << "EInvalidOp: Invalid floating point operation." << true;
        QTest::newRow("B not a number")
            << QStringList{"abc", "600", "35", "5024", "14.3", "300", "30"}
            << "EConvertError: 'abc' is not a valid floating point value." << true;
        QTest::newRow("equal moments, the drawing fails")
            << QStringList{"1", "2", "1", "0", "1", "300", "1"} << zero << false;
    }
    void failure_takes_marks_and_verdicts_away() {
        QFETCH(QStringList, inputs);
        QFETCH(QString, failure);
        QFETCH(bool, earlier_diagram_stays);
        click();
        const QImage plain = form->Image1->bitmap().copy();
        const QString description = form->diagram_description();
        ui::check_loads_dialog* d = two_loads();
        QVERIFY(d != nullptr);
        expect_marks(form->Image1->grab().toImage());
        QCOMPARE(d->verdict_label->text(),
                 QStringLiteral("Overall: not ok (1 ok, 1 exceeds M_u)."));

        const auto type_inputs = [&](const QStringList& texts) {
            widgets::edit_box* const boxes[] = {form->Edit2, form->Edit3, form->Edit4, form->Edit5,
                                                form->Edit6, form->Edit7, form->Edit8};
            for (int k = 0; k < 7; ++k)
                boxes[k]->setText(texts[k]);
        };
        type_inputs(inputs);
        const box_seen seen = run_expecting_box([&] { click(); });
        QVERIFY(seen.shown);

        // The picture shown: the earlier diagram without its marks, or what the failed drawing
        // left; no pixel of a mark either way.
        const QImage shown = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (earlier_diagram_stays)
            QCOMPARE(form->Image1->bitmap(), plain);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c == ok_green || c == not_ok_magenta)
                    QFAIL(qPrintable(QStringLiteral("a mark's pixel at %1, %2").arg(x).arg(y)));
            }
        }
        // No verdict, the failure named; a load typed now is not checked either.
        const QString not_checked =
            QStringLiteral(
                "Not checked: the section's calculation failed (%1); no load is "
                "verified.")
                .arg(failure);
        QCOMPARE(d->overall_label->text(), not_checked);
        QCOMPARE(d->verdict_label->text(), QString());
        QCOMPARE(d->governing_label->text(), QString());
        add_load(d, QStringLiteral("500"), QStringLiteral("300"));
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(cell(d, row, loads_model::verdict_column), QString());
            QCOMPARE(cell(d, row, loads_model::utilisation_column), QString());
        }
        QCOMPARE(d->overall_label->text(), not_checked);
        if (earlier_diagram_stays)
            QCOMPARE(form->Image1->bitmap(), plain);
        // What a screen reader hears of the picture.
        QAccessibleInterface* image = QAccessible::queryAccessibleInterface(form->Image1);
        QVERIFY(image != nullptr);
        const QString heard = image->text(QAccessible::Description);
        if (earlier_diagram_stays) {
            QVERIFY2(heard.startsWith(
                         description.left(description.indexOf(QLatin1String(" Control points")))),
                     qPrintable(heard));
            QVERIFY2(heard.endsWith(
                         QStringLiteral(" The last calculation failed (%1); this is the diagram "
                                        "of the calculation before it, and no load is checked "
                                        "against it.")
                             .arg(failure)),
                     qPrintable(heard));
            QVERIFY(heard.contains(QLatin1String("Control points: N_b 2.221863E+003 kN")));
            QVERIFY(!heard.contains(QLatin1String("design load")));
        } else {
            QCOMPARE(heard, QStringLiteral("No diagram: its drawing failed (%1); the picture "
                                           "holds only what was drawn before.")
                                .arg(failure));
        }

        // The next calculation that draws: verdicts, marks and the plain description again.
        type_inputs({"500", "600", "35", "5024", "14.3", "300", "30"});
        click();
        expect_marks(form->Image1->grab().toImage());
        QCOMPARE(cell(d, 0, loads_model::verdict_column), QStringLiteral("ok"));
        QCOMPARE(d->verdict_label->text(),
                 QStringLiteral("Overall: not ok (2 ok, 1 exceeds M_u)."));
        QVERIFY(!form->diagram_description().contains(QLatin1String("failed")));
    }

    // The control points and the loads in the diagram's description, as load_check_description
    // writes them.
    void description_tells_control_points_and_loads() {
        QVERIFY(form->load_check_description().isEmpty());
        click();
        const QString points = QStringLiteral(
            "Control points: N_b 2.221863E+003 kN, M_b 1.120153E+003 kN\u00b7m; M0 7.988160E+002 "
            "kN\u00b7m; N_max 2.145000E+003 kN, M_max 1.120566E+003 kN\u00b7m; N0 7.304400E+003 "
            "kN, M_u(N0) 9.530441E-001 kN\u00b7m.");
        QCOMPARE(form->load_check_description(), points);
        QVERIFY(two_loads() != nullptr);
        QCOMPARE(
            form->load_check_description(),
            points + QStringLiteral(
                         " 2 design loads: 1 ok, 1 exceeds M_u; governing load \u20682\u2069."));
        QVERIFY(form->diagram_description().endsWith(form->load_check_description()));
    }

    // The dialog is made once and kept: closed and opened again, its loads and its place stay;
    // its place is kept for the next run too.
    void dialog_is_kept_with_its_loads_and_geometry() {
        click();
        ui::check_loads_dialog* d = two_loads();
        QVERIFY(d != nullptr);
        d->resize(800, 500);
        d->move(40, 30);
        const QRect where = d->geometry();
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        QCOMPARE(open_dialog(), d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->geometry(), where);
        QCOMPARE(d->model().rowCount(), 2);

        // The next run's dialog opens where this one was left (its loads live for a run only).
        QTest::keyClick(d, Qt::Key_Escape);
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        click();
        ui::check_loads_dialog* next = open_dialog();
        QVERIFY(next != nullptr);
        QCOMPARE(next->geometry(), where);
        QCOMPARE(next->model().rowCount(), 0);
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_check_loads)

#include "tst_check_loads.moc"
