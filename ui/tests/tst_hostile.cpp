// Whatever is typed into the seven boxes ends either in the exact result or in the documented
// failure box, and the window goes on working.
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <random>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "window_test_support.h"

namespace {

using ui_test::box_seen;
using ui_test::run_expecting_box;

// The first two are tails for quoted(), which puts the refused text in front of them; the other
// four are whole messages.
const QString not_float = QStringLiteral(" is not a valid floating point value.");
const QString not_integer = QStringLiteral(" is not a valid integer value.");
const QString overflow = QStringLiteral("Floating point overflow.");
const QString zero_divide = QStringLiteral("Floating point division by zero.");
const QString invalid_op = QStringLiteral("Invalid floating point operation.");
const QString range_error = QStringLiteral("Range check error.");

QString quoted(const QString& t, const QString& tail) {
    return QLatin1Char('\'') + t + QLatin1Char('\'') + tail;
}

}  // namespace

// One window, made in initTestCase(), serves the tests that calculate, so each calculation starts
// with whatever the previous one left in the boxes. Both calculating tests therefore write all
// seven inputs before relying on a result, and finish by calculating the default section in that
// same window.
class tst_hostile : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    // The index is the number in the control's name, so only 2 to 8 may be passed: 0 and 1 give
    // null, and nothing checks the upper bound.
    widgets::edit_box* box(int edit) const {
        widgets::edit_box* edits[] = {nullptr,     nullptr,     form->Edit2,
                                      form->Edit3, form->Edit4, form->Edit5,
                                      form->Edit6, form->Edit7, form->Edit8};
        return edits[edit];
    }
    void click() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

  private slots:
    void initTestCase() {
        ui_test::quiet_offscreen_notes();
        // The texts below write fractions with a dot, as in 14.3, so the separator is fixed before
        // the window is made.
        text::set_decimal_separator(u'.');
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanupTestCase() { form.reset(); }

    void hostile_text_in_one_box_data() {
        QTest::addColumn<int>("edit");  // 2..8
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // empty: the calculation finishes
        QTest::addColumn<int>("lines");        // lines listed when it finishes or fails in a step
        const QString million_ones(1000000, QLatin1Char('1'));
        // This is 10^-999999 written out in 1,000,001 characters: a valid number, unlike the
        // odd-character texts below, but far too small for any floating-point type used here.
        const QString million_digit_tiny =
            QStringLiteral("0.") + QString(999998, QLatin1Char('0')) + QLatin1Char('1');
        const QString controls[] = {
            QStringLiteral("\t5"),        QStringLiteral("5\n"),
            QString(QChar(0)) + "5",      QStringLiteral("5\u00A0"),
            QString(QChar(0xD800)) + "5", QStringLiteral("5") + QChar(0xDFFF),
            QStringLiteral("\u200F5"),    QStringLiteral("\u202E500"),
            QStringLiteral("\uFF15"),     QStringLiteral("\u0665"),
            QStringLiteral("5\uFEFF")};
        for (int e = 2; e <= 8; ++e) {
            const bool integer = e == 8;
            const QString refused = integer ? not_integer : not_float;
            const QString name = QStringLiteral("Edit%1 ").arg(e);
            QTest::newRow(qPrintable(name + "million digits"))
                << e << million_ones << quoted(million_ones, refused) << 0;
            for (const QString& c : controls) {
                // The row is named by the odd character's code, since a NUL or a lone surrogate
                // would not print. The first character is taken unless it is the digit 5, then the
                // last: a 5 followed by U+00A0 gives "a0".
                QTest::newRow(qPrintable(
                    name + "odd character U+" +
                    QString::number(c[0].unicode() == '5' ? c.back().unicode() : c[0].unicode(),
                                    16)))
                    << e << c << quoted(c, refused) << 0;
            }
            if (integer) {
                // Real-number notation is refused in the integer box even where the value is
                // whole, as in 30.0 and 1e1.
                for (const char* t : {"1E4932", "1E-4951", "4.9E-324", "1E400", "30.0", "1e1"}) {
                    QTest::newRow(qPrintable(name + t))
                        << e << QString::fromLatin1(t) << quoted(QString::fromLatin1(t), refused)
                        << 0;
                }
                QTest::newRow("Edit8 0x7FFFFFFF") << 8 << "0x7FFFFFFF" << range_error << 0;
                // The 32 bits are read as signed, giving -1. The calculation then finishes without
                // a message and lists nothing, whereas $0000001E is 30 and lists 31 lines.
                QTest::newRow("Edit8 $FFFFFFFF is -1") << 8 << "$FFFFFFFF" << QString() << 0;
                QTest::newRow("Edit8 $0000001E") << 8 << "$0000001E" << QString() << 31;
                continue;
            }
            // 1E4932 still fits the 80-bit format, whose limit is about 1.19E4932, but not a
            // double, whose limit is about 1.8E308. It is thus accepted as a number and overflows,
            // while 1E4933 fits neither and is refused as text.
            QTest::newRow(qPrintable(name + "1E4932")) << e << "1E4932" << overflow << 0;
            QTest::newRow(qPrintable(name + "1E400")) << e << "1E400" << overflow << 0;
            QTest::newRow(qPrintable(name + "-1E400")) << e << "-1E400" << overflow << 0;
            QTest::newRow(qPrintable(name + "1E4933"))
                << e << "1E4933" << quoted("1E4933", refused) << 0;
            // A value that reads as zero (below the smallest 80-bit number, or a million
            // characters long) fails where a zero fails and passes where a zero passes.
            const QString zero_outcome = e == 6               ? invalid_op
                                         : (e == 2 || e == 3) ? zero_divide
                                                              : QString();
            // The default 30 in Edit8 lists 31 lines. A 0 beside a message switches the line count
            // off in the test below.
            const int zero_lines = zero_outcome.isEmpty() ? 31 : 0;
            // The smallest 80-bit number is about 3.6E-4951; 1E-4951 is less than half of it and
            // so rounds to zero.
            QTest::newRow(qPrintable(name + "1E-4951"))
                << e << "1E-4951" << zero_outcome << zero_lines;
            QTest::newRow(qPrintable(name + "million-character zero"))
                << e << million_digit_tiny << zero_outcome << zero_lines;
            // The smallest double: a ratio beyond the double range where it divides by B or H.
            const QString tiny_outcome = (e == 2 || e == 3) ? overflow : QString();
            // Edit6 passes here although a zero fails in it, because this value is still nonzero
            // as a double.
            QTest::newRow(qPrintable(name + "4.9E-324"))
                << e << "4.9E-324" << tiny_outcome << (tiny_outcome.isEmpty() ? 31 : 0);
        }
    }
    void hostile_text_in_one_box() {
        QFETCH(int, edit);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(int, lines);
        const QStringList defaults = {"500", "600", "35", "5024", "14.3", "300", "30"};
        // The defaults start at Edit2, hence the offset: Edit2 gets 500 and Edit8 gets 30.
        for (int e = 2; e <= 8; ++e)
            box(e)->setText(defaults[e - 2]);
        box(edit)->setText(typed);
        const box_seen seen = run_expecting_box([&] { click(); }, true);
        if (message.isEmpty()) {
            // The box may quote a million characters, so only the first 200 go into the test log.
            QVERIFY2(!seen.shown, qPrintable(seen.text.left(200)));
        } else {
            QVERIFY(seen.shown);
            QCOMPARE(seen.text, ui::shown_failure_text(message));
            // The shown text may be shortened, but the copied text must hold the whole message.
            QVERIFY(seen.copied.contains(message));
        }
        const QString memo = form->Memo1->toPlainText();
        // Lines are separated, not ended, by newlines: 30 of them make 31 lines, and an empty memo
        // needs its own case to count as 0. When a message is expected with 0 lines, the memo's
        // contents are not compared.
        if (lines > 0 || message.isEmpty())
            QCOMPARE(memo.isEmpty() ? 0 : int(memo.count(QLatin1Char('\n'))) + 1, lines);
        // The window goes on working.
        for (int e = 2; e <= 8; ++e)
            box(e)->setText(defaults[e - 2]);
        QVERIFY(!run_expecting_box([&] { click(); }).shown);
        QCOMPARE(form->Edit9->text(), QStringLiteral("3.349"));
        // Sections count from zero, so 30 is the last of the 31 lines.
        QCOMPARE(form->Memo1->toPlainText().section(QLatin1Char('\n'), 30, 30),
                 QStringLiteral("7.304400E+003,9.530441E-001"));
    }

    void shown_text_keeps_long_texts_short() {
        QCOMPARE(ui::shown_failure_text(QStringLiteral("abc")), QStringLiteral("abc"));
        const QString long_text = QString(600, QLatin1Char('a')) + QString(500, QLatin1Char('b')) +
                                  QString(300, QLatin1Char('c'));
        // The 1400 characters become 901: the first 600, an ellipsis and the last 300.
        QCOMPARE(ui::shown_failure_text(long_text),
                 QString(600, QLatin1Char('a')) + QChar(0x2026) + QString(300, QLatin1Char('c')));
        // A surrogate pair at the cut stays whole.
        const QString pair = QString(599, QLatin1Char('a')) + QChar(0xD83D) + QChar(0xDE00) +
                             QString(1000, QLatin1Char('b'));
        // The pair occupies characters 600 and 601, so a plain cut after 600 would leave its first
        // half alone at the end of the head. That half must be absent.
        QVERIFY(!ui::shown_failure_text(pair).contains(QChar(0xD83D)));
    }

    // Thousands of clicks, valid and invalid mixed: the window still works, the last result is
    // exact, and the heap holds no more than the last result.
    void soak() {
        // An unset, unreadable or non-positive variable gives 10000. The first 100 runs happen
        // even when fewer are asked for.
        const int runs = qEnvironmentVariableIntValue("PMM_SOAK_RUNS") > 0
                             ? qEnvironmentVariableIntValue("PMM_SOAK_RUNS")
                             : 10000;
        // The fixed seed repeats the same sequence of inputs each time, so a failure can be
        // reproduced.
        std::mt19937 rng(42);
        const char* pool[] = {"500", "600",    "35",   "5024", "14.3",   "300", "0",
                              "-1",  "1E400",  "abc",  "",     "1e-300", "2.5", "7",
                              "-3",  "1E4932", "0x10", "40",   "12,5",   " 8 "};
        auto random_run = [&] {
            // The modulus must equal the number of texts in the pool, which is 20.
            for (int e = 2; e <= 8; ++e)
                box(e)->setText(QString::fromLatin1(pool[rng() % 20]));
            if (rng() % 2) {  // half the runs are valid
                const QStringList defaults = {"500", "600", "35", "5024", "14.3", "300", "30"};
                for (int e = 2; e <= 8; ++e)
                    box(e)->setText(defaults[e - 2]);
                // Between 1 and 60 steps, which bounds the last result at the 61 entries allowed
                // for below.
                box(8)->setText(QString::number(1 + rng() % 60));
            }
            // The handler is called directly, without a mouse event, and the outcome is ignored
            // because either a result or a failure box is acceptable here.
            run_expecting_box([&] { form->Button1Click(); });
        };
        // These runs come before the first measurement so that memory allocated once and then kept
        // is not counted as growth.
        for (int i = 0; i < 100; ++i)
            random_run();
        malloc_trim(0);
        const std::size_t heap_before = mallinfo2().uordblks;
        for (int i = 100; i < runs; ++i)
            random_run();
        // A known calculation comes last, so the result is predictable and the second measurement
        // does not depend on the last random input.
        const QStringList defaults = {"500", "600", "35", "5024", "14.3", "300", "30"};
        for (int e = 2; e <= 8; ++e)
            box(e)->setText(defaults[e - 2]);
        QVERIFY(!run_expecting_box([&] { form->Button1Click(); }).shown);
        QCOMPARE(form->Memo1->toPlainText().section(QLatin1Char('\n'), 1, 1),
                 QStringLiteral("2.434800E+002,8.677144E+002"));
        malloc_trim(0);
        // The figure is the allocator's bytes in use, not the size of the process. With 10000
        // runs, 9900 lie between the measurements, so a steady loss of about 27 bytes a run
        // already exceeds the 256 KiB allowed.
        const std::size_t heap_after = mallinfo2().uordblks;
        // The last result: 61 entries of the store and at most 61 lines of text, well under 64 kB.
        QVERIFY2(
            heap_after <= heap_before + 256 * 1024,
            qPrintable(
                QStringLiteral("heap grew from %1 to %2 bytes").arg(heap_before).arg(heap_after)));
    }
};

// The class has Q_OBJECT in a .cpp file, so its generated moc source must be included after it for
// the test to link.
PMM_OFFSCREEN_TEST_MAIN(tst_hostile)

#include "tst_hostile.moc"
