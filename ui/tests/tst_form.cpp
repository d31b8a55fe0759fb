// The main window on real widgets: layout, focus, the calculation and its failures.
#include <dlfcn.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "calc/memory.h"
#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/image_control.h"
#include "ui/scaling.h"
#include "window_test_support.h"

namespace {

using ui_test::box_seen;
using ui_test::run_expecting_box;

// Splitting an empty text would give one empty line, so an empty memo is returned as an empty list
// and a size of 0 means that nothing was listed.
QStringList memo_lines(const TForm1& f) {
    const QString t = f.Memo1->toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// Fills the seven input boxes in the order B, H, as1, As, fcu, Fy, number of steps. The list needs
// at least seven entries; the result box Edit9 is not touched.
void set_inputs(TForm1& f, const QStringList& v) {
    widgets::edit_box* edits[] = {f.Edit2, f.Edit3, f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit8};
    for (int i = 0; i < 7; ++i)
        edits[i]->setText(v[i]);
}

}  // namespace

// Each test drives a fresh window by mouse and keys, then checks both what the widgets show and
// the global store behind them (axial_forces, moments, step_count). The store and the decimal
// separator outlive a window, so init() resets them before each test and cleanup() removes the
// memory probe after it.
class tst_form : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> form;

    // Returns when the calculation has ended. If that opens a failure box, the call stays inside
    // the box's modal loop until something closes it, which is why failing runs go through
    // run_expecting_box or a timer.
    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }
    void init() {
        // These are globals that an earlier test may have changed; without the reset the results
        // would depend on the order of the tests.
        text::set_decimal_separator(u'.');
        axial_forces.release();
        moments.release();
        step_count = 0;
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // tests of focus and keys need this wait.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() {
        form.reset();
        // Probes set by the tests capture their local variables by reference, so none may stay
        // installed after the test returns. This also runs when a check has failed and ended the
        // test early.
        calc::set_memory_probe({});
    }

    void initial_state() {
        QCOMPARE(Form1, form.get());
        QCOMPARE(form->windowTitle(), QStringLiteral("Rect Section PMM Curve(hand Calc)"));
        QCOMPARE(form->size(), QSize(896, 580));
        // The memo starts with its own name as text. Other tests use that text as the sign that no
        // calculation has run.
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Memo1"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("500"));
        QCOMPARE(form->Edit3->text(), QStringLiteral("600"));
        QCOMPARE(form->Edit4->text(), QStringLiteral("35"));
        QCOMPARE(form->Edit5->text(), QStringLiteral("5024"));
        QCOMPARE(form->Edit6->text(), QStringLiteral("14.3"));
        QCOMPARE(form->Edit7->text(), QStringLiteral("300"));
        QCOMPARE(form->Edit8->text(), QStringLiteral("30"));
        QCOMPARE(form->Edit9->text(), QString());
        // There is no bitmap until the first calculation draws one.
        QVERIFY(form->Image1->bitmap().isNull());
        QCOMPARE(QApplication::focusWidget(), form->Memo1);
        QCOMPARE(form->Button1->text(), QStringLiteral("Calculation"));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral("Rect Section PMM Curve"));
        QVERIFY(!form->Edit9->isReadOnly());
        QCOMPARE(form->Panel1->frameShadow(), QFrame::Sunken);
        QCOMPARE(form->Panel1->lineWidth(), 1);
        QCOMPARE(step_count, 0);
        QCOMPARE(axial_forces.size(), std::size_t(0));
    }

    void geometry_at_96_dpi_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("caption");
        // Positions are relative to the parent widget, as QWidget::geometry() gives them. Image1
        // fills Panel1 inside its one-pixel frame: 1 + 624 + 1 = 626 across and 1 + 523 + 1 = 525
        // down.
        const struct {
            const char* name;
            int x, y, w, h;
            const char* caption;
        } rows[] = {
            {"Label9", 8, 272, 51, 13, "PMM Data"},
            {"Memo1", 8, 296, 233, 236, nullptr},
            {"Button1", 798, 539, 75, 25, "Calculation"},
            {"GroupBox1", 8, 8, 233, 257, nullptr},
            {"Label1", 49, 32, 68, 13, "Section B(mm)"},
            {"Label2", 48, 58, 69, 13, "Section H(mm)"},
            {"Label3", 47, 84, 70, 13, "Cover as1(mm)"},
            {"Label4", 20, 112, 97, 13, "Rebar Area As(mm2)"},
            {"Label5", 28, 139, 89, 13, "Concrete fcu(MPa)"},
            {"Label6", 19, 168, 98, 13, "Steel Grade Fy(MPa)"},
            {"Label7", 40, 192, 77, 13, "Axial Force Step"},
            {"Label8", 46, 219, 71, 13, "Rebar Ratio(%)"},
            {"Edit2", 127, 24, 82, 21, nullptr},
            {"Edit3", 128, 51, 82, 21, nullptr},
            {"Edit4", 128, 78, 82, 21, nullptr},
            {"Edit5", 127, 106, 82, 21, nullptr},
            {"Edit6", 128, 133, 82, 21, nullptr},
            {"Edit7", 127, 160, 82, 21, nullptr},
            {"Edit8", 128, 187, 82, 21, nullptr},
            {"Edit9", 128, 214, 82, 21, nullptr},
            {"Panel1", 247, 8, 626, 525, nullptr},
            {"Image1", 1, 1, 624, 523, nullptr},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QRect(r.x, r.y, r.w, r.h)
                                  << (r.caption ? QString::fromLatin1(r.caption) : QString());
        }
    }
    void geometry_at_96_dpi() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, caption);
        // The search goes by object name through all levels of children, so renaming a control's
        // object breaks its row here.
        auto* w = form->findChild<QWidget*>(name);
        QVERIFY(w != nullptr);
        QCOMPARE(w->geometry(), rect);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QCOMPARE(label->text(), caption);
            // The caption fits its box: nothing is clipped and it ends left of its edit box.
            QVERIFY2(label->fontMetrics().horizontalAdvance(caption) <= rect.width(),
                     qPrintable(caption));
            // pixelSize() is -1 for a font set in points, so this also requires a size given in
            // pixels.
            QCOMPARE(label->font().pixelSize(), 11);
        }
    }

    void tab_cycle() {
        // Memo1 stands at both ends to close the cycle: ten controls, eleven entries.
        const QWidget* order[] = {form->Memo1, form->Button1, form->Edit2, form->Edit3,
                                  form->Edit4, form->Edit5,   form->Edit6, form->Edit7,
                                  form->Edit8, form->Edit9,   form->Memo1};
        QCOMPARE(QApplication::focusWidget(), order[0]);
        for (int i = 1; i < 11; ++i) {
            // The key goes to whatever has the focus now, so each step builds on the one before
            // it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
        // The forward loop ended on Memo1, entry 10, so the first step back must reach Edit9,
        // entry 9.
        for (int i = 9; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    // The memo tells whether a calculation ran, since each run replaces its text. The keys in the
    // edit boxes must leave "Memo1" standing, while Enter and Space on the focused button must
    // each list the 31 lines of the default 30 steps.
    void enter_in_edit_box_starts_nothing_on_the_button_it_calculates() {
        for (widgets::edit_box* e : {form->Edit2, form->Edit8, form->Edit9}) {
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Return);
            QTest::keyClick(e, Qt::Key_Enter);
            QTest::keyClick(e, Qt::Key_Escape);
        }
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Memo1"));
        form->Button1->setFocus();
        QTest::keyClick(form->Button1, Qt::Key_Escape);
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Memo1"));
        QTest::keyClick(form->Button1, Qt::Key_Return);
        QCOMPARE(memo_lines(*form).size(), 31);
        // Cleared first, so that the 31 lines below can come only from the Space key.
        form->Memo1->clear();
        QTest::keyClick(form->Button1, Qt::Key_Space);
        QCOMPARE(memo_lines(*form).size(), 31);
    }

    void memo_takes_enter_and_passes_tab() {
        form->Memo1->setFocus();
        // The cursor is moved to the end so that the new line and the "x" land after the existing
        // text.
        form->Memo1->set_cursor_position(form->Memo1->text().size());
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        QTest::keyClicks(form->Memo1, "x");
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("Memo1\nx"));
        // Tab must leave the memo for the next control instead of being typed into it.
        QTest::keyClick(form->Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Button1);
    }

    // Screen readers name each box by its label (the label's buddy), not by the group box's
    // title, through the boxes' and the list's own accessible interfaces.
    void controls_are_named_by_their_labels_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("label");
        // The rows come from calc::inputs, so a box or label changed there is checked against the
        // window without an edit here. Edit9 and Memo1 are added by hand below.
        for (const calc::input_rule& r : calc::inputs) {
            QTest::newRow(r.box.data())
                << QString::fromLatin1(r.box.data(), qsizetype(r.box.size()))
                << QString::fromLatin1(r.label.data(), qsizetype(r.label.size()));
        }
        QTest::newRow("Edit9") << "Edit9"
                               << "Rebar Ratio(%)";
        QTest::newRow("Memo1") << "Memo1"
                               << "PMM Data";
    }
    void controls_are_named_by_their_labels() {
        QFETCH(QString, control);
        QFETCH(QString, label);
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY(w != nullptr);
        // The interface belongs to Qt, which keeps it for the widget; the test must not delete it.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QCOMPARE(a->text(QAccessible::Name), label);
        QVERIFY(a->textInterface() != nullptr);  // still the box's own interface
        // The label is the box's labelling relation, as assistive technologies follow it.
        bool labelled = false;
        // Each entry pairs another control's interface with the relations it has to this box. One
        // entry that is a label and carries the expected text is enough.
        for (const auto& [other, relation] : a->relations(QAccessible::Label)) {
            labelled = labelled || (relation.testFlag(QAccessible::Label) &&
                                    other->text(QAccessible::Name) == label);
        }
        QVERIFY(labelled);
    }

    // The diagram is a picture to assistive technologies, named and described in words: the
    // number of points, the axes and their ranges as the end labels write them (what else the
    // diagram shows may follow).
    void diagram_is_a_described_picture() {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(form->Image1);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::Graphic);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("P-M interaction diagram"));
        // The text before the first calculation, when there is no curve to describe.
        const QString none = QStringLiteral("No diagram: press Calculation to draw one.");
        QCOMPARE(a->text(QAccessible::Description), none);
        click();
        // Compares the start alone, because more may follow, and then the whole text with the
        // form's own, so the picture's interface must give the current description after each run.
        const auto described_as = [&](const QString& start) {
            const QString d = a->text(QAccessible::Description);
            QVERIFY2(d.startsWith(start), qPrintable(d));
            QCOMPARE(d, form->diagram_description());
        };
        // The numbers are those of the memo, rounded to whole units: the largest moment 1120.416
        // gives 1120, the smallest 0.953 gives 1, and the last axial force 7304.4 gives 7304.
        // Thirty steps make 31 points.
        described_as(
            QStringLiteral("Interaction curve through 31 points. Moment M in "
                           "kN\u00b7m across, from 1 to 1120; axial force N in kN up, "
                           "from 0 to 7304."));
        set_inputs(*form, {"400", "700", "40", "3000", "19,1", "360", "4"});
        // The separator must change before the click, because "19,1" is read then. The expected
        // 7508 kN agrees with 19.1 * 400 * 700 + 2 * 360 * 3000 = 7508000 N.
        text::set_decimal_separator(u',');
        click();
        described_as(
            QStringLiteral("Interaction curve through 5 points. Moment M in kN\u00b7m "
                           "across, from 1 to 1096; axial force N in kN up, from 0 to 7508."));
        // A failing calculation that changed the store leaves the diagram before it on screen:
        // the description says whose it is.
        form->Edit2->setText(QStringLiteral("0"));
        // B = 0 makes the calculation fail with a division by zero while the earlier curve stays
        // on screen.
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        const QString after = a->text(QAccessible::Description);
        QVERIFY2(after.startsWith(QStringLiteral(
                     "Interaction curve through 5 points. Moment M in kN\u00b7m across, from 1 "
                     "to 1096; axial force N in kN up, from 0 to 7508.")),
                 qPrintable(after));
        // The start and the end are checked separately, which leaves room for other sentences
        // between them.
        QVERIFY2(after.endsWith(QStringLiteral(
                     " The last calculation failed (EZeroDivide: Floating point division by "
                     "zero.); this is the diagram of the calculation before it, and no load is "
                     "checked against it.")),
                 qPrintable(after));
        QCOMPARE(after, form->diagram_description());
    }

    // Reference values for the inputs the window opens with. The memo lists kN and kN·m, while the
    // store holds N and N·mm: 7304400.0 there is 7.304400E+003 in the list, and 798816000.0 is
    // 7.988160E+002.
    void default_calculation() {
        click();
        // Agrees with 2 * 5024 / (500 * 600) = 0.03349, shown in percent.
        QCOMPARE(form->Edit9->text(), QStringLiteral("3.349"));
        const QStringList lines = memo_lines(*form);
        QCOMPARE(lines.size(), 31);
        QCOMPARE(lines.first(), QStringLiteral("0.000000E+000,7.988160E+002"));
        QCOMPARE(lines[1], QStringLiteral("2.434800E+002,8.677144E+002"));
        QCOMPARE(lines[9], QStringLiteral("2.191320E+003,1.120416E+003"));
        QCOMPARE(lines.last(), QStringLiteral("7.304400E+003,9.530441E-001"));
        // Steps and points differ by one: both ends are listed, so 30 steps store 31 entries.
        QCOMPARE(step_count, 30);
        QCOMPARE(axial_forces.size(), std::size_t(31));
        QCOMPARE(moments.size(), std::size_t(31));
        // Agrees with 14.3 * 500 * 600 + 2 * 300 * 5024 = 4290000 + 3014400.
        QCOMPARE(axial_forces[30], 7304400.0);
        // Agrees with 300 * 5024 * (600 - 35 - 35), the moment at zero axial force.
        QCOMPARE(moments[0], 798816000.0);
        QVERIFY(!form->Image1->bitmap().isNull());
    }

    void comma_locale() {
        // The window already exists here, so this also shows that the separator is looked up at
        // the click and not fixed when the form is made.
        text::set_decimal_separator(u',');
        form->Edit6->setText(QStringLiteral("14.3"));
        const box_seen refused = run_expecting_box([&] { click(); });
        QVERIFY(refused.shown);
        QCOMPARE(refused.text, QStringLiteral("'14.3' is not a valid floating point value."));
        form->Edit6->setText(QStringLiteral("14,3"));
        click();
        QCOMPARE(form->Edit9->text(), QStringLiteral("3,349"));
        // The comma between the two numbers of a line does not change with the locale, so the line
        // now holds three commas.
        QCOMPARE(memo_lines(*form)[1], QStringLiteral("2,434800E+002,8,677144E+002"));
    }

    void locale_change_reads_the_separator_again() {
        ui::start_services(*qApp);
        const char16_t system = ui::separator_from_locale(QLocale::system());
        // A separator that differs from the system's is set first. Otherwise the last check would
        // pass even if the event did nothing.
        text::set_decimal_separator(system == u',' ? u'.' : u',');
        QEvent change(QEvent::LocaleChange);
        // sendEvent() delivers at once, so the separator can be checked right after it.
        QCoreApplication::sendEvent(qApp, &change);
        QCOMPARE(text::decimal_separator(), system);
    }

    void closing_asks_nothing_and_ends_the_loop_with_0() {
        bool asked = false;
        // The zero timer fires once exec() is running. Closing the window before that would leave
        // the loop without the event that ends it.
        QTimer::singleShot(0, form.get(), [&] {
            QVERIFY(form->close());
            asked = QApplication::activeModalWidget() != nullptr;
        });
        // The loop ends because the last window has closed; 0 becomes the exit code.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!asked);
        QVERIFY(!form->isVisible());
    }

    void startup_failure_box() {
        // The address is the place the failure was raised, as an offset into this executable.
        const void* raised_at = nullptr;
        try {
            // A real throw supplies an address that lies inside this executable, as a real startup
            // failure would.
            arith::throw_out_of_memory();
        } catch (const arith::Exception& e) {
            raised_at = e.raised_at();
        }
        QVERIFY(raised_at != nullptr);
        Dl_info info{};
        // dladdr() finds the module that holds the address and its load base. The base can differ
        // from run to run, so the expected text is worked out from the offset and not written as a
        // constant.
        QVERIFY(dladdr(raised_at, &info) != 0);
        const auto offset = reinterpret_cast<std::uintptr_t>(raised_at) -
                            reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        // At least eight hexadecimal digits, padded with zeros and in capitals: an offset of
        // 0x1a2b3 reads 0001A2B3.
        const QString address =
            QStringLiteral("%1").arg(quint64(offset), 8, 16, QLatin1Char('0')).toUpper();

        const box_seen seen = run_expecting_box([&] {
            ui::report_startup_failure("EOutOfMemory", QStringLiteral("Out of memory"), raised_at);
        });
        QCOMPARE(seen.title, QStringLiteral("Application Error"));
        // The message is passed without a full stop and shown with one, the rule that
        // failure_text() follows.
        QCOMPARE(seen.text, QStringLiteral("Exception EOutOfMemory in module ui_tests at ") +
                                address + QStringLiteral(".\nOut of memory."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // An address in no module is shown as it is, with the program's name.
        QCOMPARE(ui::startup_failure_head("Exception", nullptr),
                 QStringLiteral("Exception Exception in module ui_tests at 00000000."));
    }

    // A quoted text of 1501 characters wraps inside the box, at no more than 2/3 of a
    // 1024-pixel-wide screen, and Ctrl+C still copies it whole.
    void long_failure_text_wraps_inside_the_box() {
        // The final "x" matters: digits alone would form a number beyond the range of a double and
        // give the overflow message, which does not quote the text.
        const QString digits = QString(1500, QLatin1Char('7')) + QLatin1Char('x');
        form->Edit2->setText(digits);
        int box_width = 0, label_right = 0, label_lines = 0;
        QTimer poll;
        poll.setInterval(1);
        // click() does not return while the box is open, so the box is measured from a timer that
        // runs inside its modal loop. Ticks before the box and its label are visible do nothing.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label == nullptr)
                return;
            // Stopped at the first good measurement, so that the sizes are taken once.
            poll.stop();
            // Brings pending layout work up to date before the sizes are read.
            box->layout()->activate();
            box_width = box->width();
            label_right = label->geometry().right();
            // The height divided by the line spacing gives the number of wrapped lines, to the
            // accuracy needed here.
            label_lines = label->height() / label->fontMetrics().lineSpacing();
        });
        poll.start();
        // The last argument asks the helper to copy the box's text, which fills seen.copied.
        const box_seen seen = run_expecting_box([&] { click(); }, true);
        poll.stop();
        QVERIFY(seen.shown);
        // A width above 0 proves that the timer measured the box before it closed.
        QVERIFY2(box_width > 0 && box_width <= 1000, qPrintable(QString::number(box_width)));
        QVERIFY(label_right < box_width);
        QVERIFY2(label_lines > 5, qPrintable(QStringLiteral("%1 lines, box %2, label right %3")
                                                 .arg(label_lines)
                                                 .arg(box_width)
                                                 .arg(label_right)));
        // The 1500 digits must come out in one unbroken run, so no wrapping character may be left
        // in the copied text.
        QVERIFY(seen.copied.contains(QLatin1Char('\'') + digits +
                                     QStringLiteral("' is not a valid floating point value.")));
    }

    void separator_follows_the_locale() {
        QCOMPARE(ui::separator_from_locale(QLocale(QLocale::German, QLocale::Germany)), u',');
        QCOMPARE(ui::separator_from_locale(QLocale(QLocale::English, QLocale::UnitedStates)), u'.');
        // The separator is a full UTF-16 character and not just a choice between point and comma.
        QCOMPARE(ui::separator_from_locale(QLocale(QLocale::Arabic, QLocale::Egypt)), u'\u066B');
    }

    void application_title_and_failure_text() {
        // The name is cut at its first dot, as "My.Tool.bin" shows, and a name in capitals keeps
        // only its first one. A name in small letters stays as it is.
        QCOMPARE(ui::title_from_file_name(QStringLiteral("SAMPLE.EXE")), QStringLiteral("Sample"));
        QCOMPARE(ui::title_from_file_name(QStringLiteral("pmmcurve")), QStringLiteral("pmmcurve"));
        QCOMPARE(ui::title_from_file_name(QStringLiteral("My.Tool.bin")), QStringLiteral("My"));
        QCOMPARE(ui::application_title(), QStringLiteral("ui_tests"));
        // A full stop is added after a letter, but not after a text that ends in "." or "-", and
        // an empty text stays empty.
        QCOMPARE(ui::failure_text(QStringLiteral("Range check error")),
                 QStringLiteral("Range check error."));
        QCOMPARE(ui::failure_text(QStringLiteral("done.")), QStringLiteral("done."));
        QCOMPARE(ui::failure_text(QStringLiteral("x-")), QStringLiteral("x-"));
        QCOMPARE(ui::failure_text(QString()), QString());
    }

    // Each failure: the box, and what the window shows afterwards.
    void failures_data() {
        QTest::addColumn<QStringList>("inputs");  // Edit2..Edit8
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("step_count_after");
        QTest::addColumn<QString>("ratio_after");
        QTest::addColumn<int>("lines_after");  // -1: memo untouched
        // The text failures() puts into Edit9 before the failing run. Finding it again means the
        // failure came before the ratio was shown.
        const QString prev_ratio = QStringLiteral("prev");
        // 7 is the step count of the earlier run: a box that cannot be read stops the calculation
        // before the new count is stored.
        QTest::newRow("fcu not a number")
            << QStringList{"500", "600", "35", "5024", "abc", "300", "30"}
            << "'abc' is not a valid floating point value." << 7 << prev_ratio << -1;
        // The box reported is the first one read, not the first on screen: fcu in Edit6 is read
        // before B in Edit2.
        QTest::newRow("first bad box wins")
            << QStringList{"x", "600", "35", "5024", "y", "300", "z"}
            << "'y' is not a valid floating point value." << 7 << prev_ratio << -1;
        QTest::newRow("empty B") << QStringList{"", "600", "35", "5024", "14.3", "300", "30"}
                                 << "'' is not a valid floating point value." << 7 << prev_ratio
                                 << -1;
        // The message quotes the text as typed, with its blanks.
        QTest::newRow("blanks kept")
            << QStringList{"500", "600", "35", " 1,5 ", "14.3", "300", "30"}
            << "' 1,5 ' is not a valid floating point value." << 7 << prev_ratio << -1;
        // 1E400 is a well-formed number but larger than a double can hold, so the failure is an
        // overflow and not a bad text.
        QTest::newRow("beyond double")
            << QStringList{"500", "1E400", "35", "5024", "14.3", "300", "30"}
            << "Floating point overflow." << 7 << prev_ratio << -1;
        // The step count is read as an integer, so even a whole number written with a decimal
        // point is refused.
        QTest::newRow("steps not an integer")
            << QStringList{"500", "600", "35", "5024", "14.3", "300", "30.0"}
            << "'30.0' is not a valid integer value." << 7 << prev_ratio << -1;
        // The count is already 30 here but the ratio is still the old one: the division by B * H =
        // 0 fails in between.
        QTest::newRow("B zero") << QStringList{"0", "600", "35", "5024", "14.3", "300", "30"}
                                << "Floating point division by zero." << 30 << prev_ratio << -1;
        // With As = 0 as well the ratio is 0 / 0, which is an invalid operation and not a division
        // by zero.
        QTest::newRow("B zero, As zero")
            << QStringList{"0", "600", "35", "0", "14.3", "300", "30"}
            << "Invalid floating point operation." << 30 << prev_ratio << -1;
        // n + 1 entries would be -1. The ratio has been written and the memo cleared by then, but
        // the store is not resized.
        QTest::newRow("n = -2") << QStringList{"500", "600", "35", "5024", "14.3", "300", "-2"}
                                << "Range check error." << -2 << "3.349" << 0;
        // One more than the largest count that passes the range check, 268435453, which the memory
        // tests use.
        QTest::newRow("n too large")
            << QStringList{"500", "600", "35", "5024", "14.3", "300", "268435454"}
            << "Range check error." << 268435454 << "3.349" << 0;
        // n + 1 does not fit a 32-bit integer here; the count must be refused and not wrap round
        // to a negative size.
        QTest::newRow("n largest integer")
            << QStringList{"500", "600", "35", "5024", "14.3", "300", "2147483647"}
            << "Range check error." << 2147483647 << "3.349" << 0;
        // Zero is a valid size, one entry, so the store is resized; the failure follows in the
        // first step, where the step's share is 0 / 0.
        QTest::newRow("n = 0") << QStringList{"500", "600", "35", "5024", "14.3", "300", "0"}
                               << "Invalid floating point operation." << 0 << "3.349" << 0;
        // The ratio does not depend on fcu and is shown; the failure comes before the first line
        // is listed.
        QTest::newRow("fcu zero") << QStringList{"500", "600", "35", "5024", "0", "300", "30"}
                                  << "Invalid floating point operation." << 30 << "3.349" << 0;
    }
    void failures() {
        QFETCH(QStringList, inputs);
        QFETCH(QString, message);
        QFETCH(int, step_count_after);
        QFETCH(QString, ratio_after);
        QFETCH(int, lines_after);
        // A known earlier state: a finished run with n = 7.
        form->Edit8->setText(QStringLiteral("7"));
        click();
        form->Edit9->setText(QStringLiteral("prev"));
        const QStringList before = memo_lines(*form);
        QCOMPARE(before.size(), 8);
        // A copy, since the store itself may be resized or overwritten by the failing run.
        const std::vector<double> forces_before(axial_forces.values().begin(),
                                                axial_forces.values().end());
        // QImage shares its pixels until one side is written to, so this keeps the old picture
        // even if the control paints over its own.
        const QImage image_before = form->Image1->bitmap();

        set_inputs(*form, inputs);
        const box_seen seen = run_expecting_box([&] { click(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("ui_tests"));
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(step_count, step_count_after);
        QCOMPARE(form->Edit9->text(), ratio_after);
        if (lines_after < 0) {
            QCOMPARE(memo_lines(*form), before);
        } else {
            QCOMPARE(memo_lines(*form).size(), lines_after);
        }
        // These rows fail before the resize. The others, n = 0 and fcu zero, have resized the
        // store by the time they fail, so they are left out of this comparison.
        if (lines_after < 0 || step_count_after < -1 || step_count_after > 268435453) {
            // The store is as before, and so is the diagram.
            const std::vector<double> forces_after(axial_forces.values().begin(),
                                                   axial_forces.values().end());
            QCOMPARE(forces_after, forces_before);
            QCOMPARE(form->Image1->bitmap(), image_before);
        }
        // The window goes on working.
        set_inputs(*form, {"500", "600", "35", "5024", "14.3", "300", "30"});
        text::set_decimal_separator(u'.');
        click();
        QCOMPARE(memo_lines(*form).size(), 31);
    }

    // The store shrinks from four entries to one before the division by n fails, so entry 0 is
    // neither cleared nor written by the second run.
    void n_zero_leaves_one_entry_with_its_old_value() {
        form->Edit8->setText(QStringLiteral("3"));
        click();
        const double old0 = axial_forces[0];
        form->Edit8->setText(QStringLiteral("0"));
        QVERIFY(run_expecting_box([&] { click(); }).shown);
        QCOMPARE(axial_forces.size(), std::size_t(1));
        QCOMPARE(moments.size(), std::size_t(1));
        QCOMPARE(axial_forces[0], old0);
        QCOMPARE(form->Memo1->toPlainText(), QString());
    }

    void failing_step_keeps_earlier_lines() {
        // D = 0 at the first small-eccentricity step: h0 = 0 (H = as1) with As = 0.
        set_inputs(*form, {"500", "35", "35", "0", "14.3", "300", "4"});
        const box_seen seen = run_expecting_box([&] { click(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Floating point division by zero."));
        // Step 0 has no axial force and, with As = 0, no moment. Its line is written before the
        // next step fails, and a failure does not take it back.
        QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("0.000000E+000,0.000000E+000"));
        // All n + 1 = 5 entries are made before the first step, so the size does not tell how many
        // steps were finished.
        QCOMPARE(axial_forces.size(), std::size_t(5));
    }

    // The box wraps long words at zero-width spaces; screen readers are given its text as
    // shown, without them (as the box is read: its label's name, every text of its parts).
    void message_box_reads_clean_to_assistive_technology_data() {
        QTest::addColumn<QString>("B");
        QTest::addColumn<bool>("wrapped");  // the label shows break opportunities
        QTest::newRow("short words") << "abc" << false;
        // Longer than a line of the box, with no place where it could break by itself.
        QTest::newRow("a long word") << QString(85, QLatin1Char('a')) << true;
        QTest::newRow("a long path")
            << QStringLiteral(
                   "/home/user/Documents/projects/depot/columns/C1/worksheets/"
                   "pmm_B500_H600_final_revision_B.pmmcurve")
            << true;
        QTest::newRow("a thousand digits, cut")
            << QString(2000, QLatin1Char('1')) + QLatin1Char('x') << true;
        // Each of these characters takes two UTF-16 units, so sixty of them make a text of 120
        // units in which a break must not split a pair.
        QTest::newRow("astral characters")
            << QString::fromUtf8("\xf0\x9d\x90\x80").repeated(60) << true;
    }
    void message_box_reads_clean_to_assistive_technology() {
        QFETCH(QString, B);
        QFETCH(bool, wrapped);
        // This setting holds for the whole application, so it is switched off again once the box
        // is closed.
        QAccessible::setActive(true);
        form->Edit2->setText(B);
        QString label_text, label_name, box_text;
        QStringList heard;
        QTimer poll;
        poll.setInterval(1);
        // The parts of the box can be read only while it is open, so this timer does the reading
        // from within the modal loop and then presses OK itself. Without that press click() would
        // never return.
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            // Stopped before the walk, so that a later tick cannot start it a second time.
            poll.stop();
            box_text = box->text();
            // Collects the texts of an interface and of everything below it. It is a std::function
            // because the lambda has to call itself by name.
            std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
                for (const QAccessible::Text t :
                     {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                    heard << a->text(t);
                if (QAccessibleTextInterface* text = a->textInterface())
                    heard << text->text(0, text->characterCount());
                for (int i = 0; i < a->childCount(); ++i)
                    walk(a->child(i));
            };
            walk(QAccessible::queryAccessibleInterface(box));
            // The box has other labels, such as the one with the icon; the one that shows the
            // message is found by its text.
            for (QLabel* l : box->findChildren<QLabel*>()) {
                if (l->text() == box->text()) {
                    label_text = l->text();
                    label_name = QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name);
                }
            }
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        click();
        poll.stop();
        QAccessible::setActive(false);
        // U+200B is the zero-width space that marks where a long word may break.
        const QString clean = QString(box_text).remove(QChar(0x200B));
        QVERIFY(clean.contains(QLatin1String("is not a valid floating point value.")));
        QCOMPARE(box_text.contains(QChar(0x200B)), wrapped);  // the wrapping stays on screen
        // The label keeps the break marks for the screen, while its accessible name must be the
        // same text without them.
        QCOMPARE(label_text, box_text);
        QCOMPARE(label_name, clean);
        QVERIFY(heard.contains(clean));
        // No part of the box may pass on a break mark, not even one that is not the message label.
        for (const QString& h : heard)
            QVERIFY2(!h.contains(QChar(0x200B)), qPrintable(h));
    }

    void message_box_text_can_be_copied() {
        form->Edit2->setText(QStringLiteral("abc"));
        const box_seen seen = run_expecting_box([&] { click(); }, true);
        // The copy holds the title of the box as well as its message.
        QVERIFY(seen.copied.contains(QStringLiteral("ui_tests")));
        QVERIFY(seen.copied.contains(QStringLiteral("'abc' is not a valid floating point value.")));
    }

    // The store has to follow the step count both ways, from 31 entries to 3 and then to 5, with
    // no entries of a longer run left behind.
    void second_run_with_smaller_and_larger_n() {
        click();
        form->Edit8->setText(QStringLiteral("2"));
        click();
        QCOMPARE(memo_lines(*form).size(), 3);
        QCOMPARE(axial_forces.size(), std::size_t(3));
        // The last entry is the full axial force whatever the number of steps; with n = 4 below,
        // entry 1 is a quarter of it.
        QCOMPARE(axial_forces[2], 7304400.0);
        form->Edit8->setText(QStringLiteral("4"));
        click();
        QCOMPARE(memo_lines(*form).size(), 5);
        QCOMPARE(axial_forces[1], 7304400.0 / 4);
    }

    void negative_capacity_lists_only_the_last_step() {
        form->Edit8->setText(QStringLiteral("5"));
        click();
        // The negative fcu outweighs the steel: -14.3 * 500 * 600 + 2 * 300 * 5024 = -1275600. The
        // same n as before keeps the store at six entries.
        set_inputs(*form, {"500", "600", "35", "5024", "-14.3", "300", "5"});
        click();
        QCOMPARE(memo_lines(*form).size(), 1);
        // A step that is not listed does not write its entry either, so entry 1 still holds
        // 7304400 / 5 = 1460880 from the first run.
        QCOMPARE(axial_forces[1], 7304400.0 / 5);  // kept from the earlier run
    }

    // n = -1 asks for n + 1 = 0 entries, which is a valid size. No step runs, so nothing is
    // divided by n and no box appears, unlike n = 0 and n = -2.
    void step_count_minus_one_empties_store_and_diagram() {
        click();
        form->Edit8->setText(QStringLiteral("-1"));
        const box_seen seen = run_expecting_box([&] { click(); });
        QVERIFY(!seen.shown);
        QCOMPARE(step_count, -1);
        QCOMPARE(axial_forces.size(), std::size_t(0));
        QCOMPARE(form->Memo1->toPlainText(), QString());
        QCOMPARE(form->Edit9->text(), QStringLiteral("3.349"));
        // Only the background is left: white inside a black border.
        const QImage& img = form->Image1->bitmap();
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(img.pixelColor(300, 300), QColor(Qt::white));
        QCOMPARE(img.pixelColor(62, 300), QColor(Qt::white));
    }

    void memory_that_cannot_be_had_fails_before_the_resize_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<quint64>("available");
        QTest::newRow("1000 steps in 1 kB") << "1000" << quint64(1000);
        // The shift is done in 64 bits, because 2 << 30 does not fit an int.
        QTest::newRow("5e7 steps in 2 GB") << "50000000" << (quint64(2) << 30);
        QTest::newRow("largest count in 16 GB") << "268435453" << (quint64(16) << 30);
    }
    void memory_that_cannot_be_had_fails_before_the_resize() {
        QFETCH(QString, steps);
        QFETCH(quint64, available);
        click();
        // Stands in for the machine's real figure, so the rows behave alike on any computer and
        // allocate nothing large.
        calc::set_memory_probe([&] { return std::uint64_t(available); });
        form->Edit8->setText(steps);
        const box_seen seen = run_expecting_box([&] { click(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("Out of memory."));
        // The new count is stored, the ratio shown and the memo cleared before memory is checked,
        // but both arrays still have the 31 entries of the first run.
        QCOMPARE(step_count, steps.toInt());
        QCOMPARE(form->Edit9->text(), QStringLiteral("3.349"));
        QCOMPARE(form->Memo1->toPlainText(), QString());
        QCOMPARE(axial_forces.size(), std::size_t(31));
        QCOMPARE(moments.size(), std::size_t(31));
        // The small figure must go before the next click, or the closing run would be judged by
        // it.
        calc::set_memory_probe({});
        form->Edit8->setText(QStringLiteral("30"));
        click();
        QCOMPARE(memo_lines(*form).size(), 31);
    }

    void largest_step_count_on_this_machine() {
        // The entries for the largest count, n + 1, with an eighth on top. The cast comes first so
        // that the product is formed in 64 bits.
        const std::uint64_t needed = std::uint64_t(268435454) * calc::bytes_per_step * 9 / 8;
        // This test uses the real probe. Where the memory and a margin of 256 MiB are there, the
        // calculation would really start, so the test is skipped.
        if (calc::available_memory() >= needed + (std::uint64_t(256) << 20))
            QSKIP("this machine has the memory for it; not run here");
        form->Edit8->setText(QStringLiteral("268435453"));
        const box_seen seen = run_expecting_box([&] { click(); });
        QCOMPARE(seen.text, QStringLiteral("Out of memory."));
    }

    void long_calculation_shows_the_wait_cursor() {
        std::vector<int> shapes;
        // The probe serves as a spy: it is called in the middle of each calculation and notes the
        // cursor at that moment, -1 for none.
        calc::set_memory_probe([&] {
            const QCursor* c = QApplication::overrideCursor();
            shapes.push_back(c ? int(c->shape()) : -1);
            // 2^40 bytes, enough for the memory check to pass in both runs.
            return std::uint64_t(1) << 40;
        });
        form->Edit8->setText(QStringLiteral("30"));
        click();
        const QStringList small = memo_lines(*form);
        form->Edit8->setText(QStringLiteral("50000"));
        click();
        // Two entries mean one call per calculation: no wait cursor at 30 steps, and one at 50000.
        QCOMPARE(shapes, (std::vector<int>{-1, int(Qt::WaitCursor)}));
        // The cursor is application-wide, so it must be taken back when the calculation ends.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The same points as at n = 30 read exactly the same: i / n is the same quotient.
        const QStringList large = memo_lines(*form);
        QCOMPARE(large.size(), 50001);
        for (int i : {0, 3, 6, 15, 21, 30})
            QCOMPARE(large[i * 50000 / 30], small[i]);
    }

    void scaling_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("font");
        QTest::addColumn<QRect>("button");
        // The edges are scaled and the size follows from them. At 120 dpi the left edge is 798 *
        // 1.25 = 997.5, so 998, and the right edge 873 * 1.25 = 1091.25, so 1091. The width is 93,
        // where scaling 75 by itself would give 94.
        QTest::newRow("120") << 120 << QSize(1120, 725) << 14 << QRect(998, 674, 93, 31);
        QTest::newRow("144") << 144 << QSize(1344, 870) << 17 << QRect(1197, 809, 113, 37);
        QTest::newRow("192") << 192 << QSize(1792, 1160) << 22 << QRect(1596, 1078, 150, 50);
    }
    void scaling() {
        QFETCH(int, dpi);
        QFETCH(QSize, client);
        QFETCH(int, font);
        QFETCH(QRect, button);
        form->apply_dpi(dpi);
        QCOMPARE(form->size(), client);
        QCOMPARE(form->font().pixelSize(), font);
        // Checked on a label too, since the new size has to reach the child controls.
        QCOMPARE(form->Label1->font().pixelSize(), font);
        QCOMPARE(form->Button1->geometry(), button);
        QCOMPARE(form->Edit2->geometry(), ui::scale_rect(QRect(127, 24, 82, 21), 96, dpi));
        // The picture follows the inside of the panel's frame and is not scaled by itself, so no
        // gap or overlap can come from rounding.
        QCOMPARE(form->Image1->geometry(), form->Panel1->contentsRect());
        // Back to 96 gives the designed layout again where the rounding allows.
        form->apply_dpi(96);
        QCOMPARE(form->Button1->geometry(), QRect(798, 539, 75, 25));
    }

    void bitmap_keeps_its_first_size() {
        click();
        const QSize first = form->Image1->bitmap().size();
        QCOMPARE(first, QSize(624, 523));
        // The control doubles in size, but the next calculation still draws on a bitmap of 624 by
        // 523.
        form->apply_dpi(192);
        click();
        QCOMPARE(form->Image1->bitmap().size(), first);
    }

    void mul_div_rounds_halves_away_from_zero() {
        // 798 * 120 / 96 is exactly 997.5 and goes up to 998; the negative value below goes to
        // -998, away from zero. 873 gives 1091.25 and goes down to 1091, so values that are not
        // halves go to the nearest integer.
        QCOMPARE(ui::mul_div(798, 120, 96), 998);
        QCOMPARE(ui::mul_div(873, 120, 96), 1091);
        QCOMPARE(ui::mul_div(-798, 120, 96), -998);
        QCOMPARE(ui::mul_div(11, 120, 96), 14);
        QCOMPARE(ui::mul_div(1, 1, 2), 1);
        QCOMPARE(ui::mul_div(-1, 1, 2), -1);
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_form)

#include "tst_form.moc"
