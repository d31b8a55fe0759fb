// The point list box on a real widget, offscreen: text in and out, keys, mouse, clipboard,
// scrolling and what it paints.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "ui/memo.h"
#include "window_test_support.h"

namespace {

constexpr QSize memo_size(233, 236);  // the size of the point list in the window

// Copies the 16-bit units as they are: QChar has the size and layout of char16_t, and the length
// is passed, so no terminator is needed. Embedded nulls and unpaired surrogates survive, which the
// round-trip comparisons rely on.
QString qs(std::u16string_view s) {
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

// The reverse of qs(), again unit by unit. A detour through UTF-8 would replace unpaired
// surrogates and spoil the rows that test them.
std::u16string u16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<std::size_t>(s.size()));
}

// `count` lines "line 0" ... joined by '\n', without a final break.
std::u16string numbered_lines(int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            s += u'\n';
        s += u16(QStringLiteral("line %1").arg(i));
    }
    return s;
}

// `count` point-list lines as the calculation writes them.
std::u16string point_lines(int count) {
    std::u16string s;
    // Each line has 27 characters and a break, so 28 units per line hold the whole text in one
    // allocation. The count is widened before the multiplication.
    s.reserve(std::size_t(count) * 28);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            s += u'\n';
        s += u"2.434800E+002,8.677144E+002";
    }
    return s;
}

// A shown window holding one memo at the window's size of the point list.
struct shown_memo {
    // Declared before the memo because the memo's constructor takes its address. As the parent it
    // also owns the memo and deletes it, so m is a plain pointer and must not be deleted.
    QWidget window;
    ui::memo* m;

    // The size is set before the text, so the first layout already has the final width. The text
    // goes in here, before a test can attach a signal spy, so this change is never counted by one.
    explicit shown_memo(std::u16string text = {}) : m(new ui::memo(&window)) {
        m->setGeometry(QRect(QPoint(8, 8), memo_size));
        // The 8-pixel offset on the left and top is matched on the right and bottom: 233 + 16 by
        // 236 + 16 gives a window of 249 by 252.
        window.resize(memo_size + QSize(16, 16));
        m->set_text(std::move(text));
        window.show();
        // A window that does not appear only gives a warning; the test goes on and its own checks
        // decide the result.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        // Focus matters for painting: the caret is drawn while the memo has focus and is gone
        // after clearFocus(), as paints_selection_and_caret() checks.
        m->setFocus();
    }
};

// Looks for an exact match, so a colour blended by antialiasing does not count. It is meant for
// flat areas such as a selection background.
bool has_colour(const QImage& image, QColor colour) {
    // In this format each scan line is an array of QRgb, which the cast below depends on. The top
    // byte is masked off in the comparison because it carries no colour.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRgb want = colour.rgb();
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == (want & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// Whether any pixel of `rect` differs from `background`.
bool has_ink(const QImage& image, QRect rect, QColor background) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    // Clipping keeps pixel() inside the image when a caller's rectangle reaches past an edge. A
    // rectangle wholly outside becomes empty and the answer is false.
    rect &= img.rect();
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if ((img.pixel(x, y) & 0xFFFFFF) != (background.rgb() & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// Fixed colours make the pixel checks independent of the platform theme: has_ink() is called with
// white as the background, and pure red can only come from the selection.
QPalette plain_palette() {
    QPalette p;
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, QColor(255, 0, 0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

}  // namespace

// Qt Test runs the private slots in order. A slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row. Tests build their own widgets, so text,
// caret and scroll position do not carry over, but the clipboard is shared by the whole process,
// so tests put known text there before they depend on it. Positions count UTF-16 units from 0,
// with a break as one unit.
class tst_memo : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this slot by its name, once, before the first test function.
    void initTestCase() { ui_test::quiet_offscreen_notes(); }

    void round_trip_data() {
        // Breaks separate lines, so n breaks make n + 1 lines and even an empty text has one:
        // "\n\n" gives three, the last of them empty. A carriage return set this way is an
        // ordinary character, unlike one that is pasted.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("last_line");
        QTest::newRow("empty") << QString() << 1 << QString();
        QTest::newRow("one line") << QStringLiteral("Memo1") << 1 << QStringLiteral("Memo1");
        QTest::newRow("two lines") << QStringLiteral("a\nb") << 2 << QStringLiteral("b");
        QTest::newRow("final break") << QStringLiteral("a\n") << 2 << QString();
        QTest::newRow("only breaks") << QStringLiteral("\n\n") << 3 << QString();
        QTest::newRow("carriage return kept")
            << QStringLiteral("a\r\nb\r") << 2 << QStringLiteral("b\r");
        // A high surrogate followed by "x", and a low one alone on the second line. Neither forms
        // a character, yet both must come back unchanged.
        const QString lone = QString(QChar(0xD800)) + QStringLiteral("x\n") + QChar(0xDC00);
        QTest::newRow("unpaired surrogates") << lone << 2 << QString(QChar(0xDC00));
        const QString wide = QString(100000, QLatin1Char('x'));
        QTest::newRow("long line") << wide << 1 << wide;
    }
    void round_trip() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QString, last_line);
        shown_memo s;
        // The spy starts after the box is built, so the counts below cover only the calls made in
        // this function.
        QSignalSpy changed(s.m, &ui::memo::textChanged);
        s.m->set_text(u16(text));
        QCOMPARE(s.m->toPlainText(), text);
        QCOMPARE(qs(s.m->text()), text);
        QCOMPARE(s.m->line_count(), std::size_t(lines));
        QCOMPARE(qs(s.m->line(std::size_t(lines - 1))), last_line);
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
        // Expected in the "empty" row as well: setting a text signals once even when it equals the
        // old one.
        QCOMPARE(changed.count(), 1);
        // A different text in between forces the second call to bring the content back instead of
        // finding it already there. Together the two calls add two signals, which makes three.
        s.m->setPlainText(QStringLiteral("other"));
        s.m->setPlainText(text);
        QCOMPARE(s.m->toPlainText(), text);
        QCOMPARE(changed.count(), 3);
    }

    void million_lines_round_trip() {
        // The text is 1,000,000 * 28 - 1 = 27,999,999 units long, as the last line has no break.
        // The memo is never shown, so this covers storage and the line index, not painting.
        const std::u16string text = point_lines(1000000);
        ui::memo m;
        m.set_text(text);
        QCOMPARE(m.line_count(), std::size_t(1000000));
        QCOMPARE(m.toPlainText().size(), qsizetype(text.size()));
        QVERIFY(m.toPlainText() == qs(text));
        // Lines are numbered from 0, so this is the last one. It ends at the end of the text and
        // not at a break.
        QVERIFY(m.line(999999) == u"2.434800E+002,8.677144E+002");
    }

    void clear_empties() {
        shown_memo s(u"a\nb\nc");
        // Position 3 is after "b" on the second line, so the caret has to be moved by clear() to
        // pass the check for 0.
        s.m->set_cursor_position(3);
        QSignalSpy changed(s.m, &ui::memo::textChanged);
        s.m->clear();
        QCOMPARE(s.m->toPlainText(), QString());
        QCOMPARE(s.m->line_count(), std::size_t(1));
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
        QCOMPARE(s.m->verticalScrollBar()->maximum(), 0);
        QCOMPARE(changed.count(), 1);
        // Typing into the cleared box shows that caret and line data still fit the empty text.
        QTest::keyClicks(s.m, "ok");
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ok"));
    }

    // Each row starts with the caret at `cursor` and a selection reaching back to `anchor`, none
    // if they are equal. `keys` is sent first, then `typed`. `changes` counts textChanged signals:
    // typing "XY" gives 2, while a key that finds nothing to do gives 0.
    void editing_keys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expected_cursor");
        QTest::addColumn<int>("changes");
        // One character made of two units. In "a" + pair + "b" the pair covers units 1 and 2 and
        // "b" is unit 3, so a caret at 3 is right after the pair and 2 would be inside it.
        const QString pair = QString::fromUtf16(u"\U0001F600");
        const QKeySequence none;
        QTest::newRow("type at start") << "abc" << 0 << 0 << none << "XY"
                                       << "XYabc" << 2 << 2;
        QTest::newRow("type inside") << "abc" << 1 << 1 << none << "XY"
                                     << "aXYbc" << 3 << 2;
        QTest::newRow("type at end") << "abc" << 3 << 3 << none << "d"
                                     << "abcd" << 4 << 1;
        // Units 1 to 3, "bcd", give way to "Z". Removing and inserting must count as one change,
        // not two.
        QTest::newRow("type over selection") << "abcdef" << 1 << 4 << none << "Z"
                                             << "aZef" << 2 << 1;
        QTest::newRow("type over backward selection") << "abcdef" << 4 << 1 << none << "Z"
                                                      << "aZef" << 2 << 1;
        QTest::newRow("type on second line") << "ab\ncd" << 4 << 4 << none << "!"
                                             << "ab\nc!d" << 5 << 1;
        QTest::newRow("Return at end") << "ab" << 2 << 2 << QKeySequence(Qt::Key_Return) << ""
                                       << "ab\n"
                                       << 3 << 1;
        QTest::newRow("Enter inside") << "ab" << 1 << 1 << QKeySequence(Qt::Key_Enter) << ""
                                      << "a\nb" << 2 << 1;
        QTest::newRow("Shift+Return")
            << "ab" << 1 << 1 << QKeySequence(Qt::SHIFT | Qt::Key_Return) << ""
            << "a\nb" << 2 << 1;
        QTest::newRow("Return over selection")
            << "abc" << 0 << 3 << QKeySequence(Qt::Key_Return) << ""
            << "\n"
            << 1 << 1;
        // The break takes the caret from 5 to 6 and "x" takes it to 7, one signal for each.
        QTest::newRow("Return then type")
            << "Memo1" << 5 << 5 << QKeySequence(Qt::Key_Return) << "x"
            << "Memo1\nx" << 7 << 2;
        QTest::newRow("Backspace inside")
            << "abc" << 2 << 2 << QKeySequence(Qt::Key_Backspace) << ""
            << "ac" << 1 << 1;
        // With nothing before the caret there is nothing to remove, and no change may be
        // signalled. "Delete at end" is the same case at the other end.
        QTest::newRow("Backspace at start")
            << "abc" << 0 << 0 << QKeySequence(Qt::Key_Backspace) << ""
            << "abc" << 0 << 0;
        QTest::newRow("Backspace joins lines")
            << "a\nb" << 2 << 2 << QKeySequence(Qt::Key_Backspace) << ""
            << "ab" << 1 << 1;
        // The caret goes from 3 to 1 in a single change. Removing one unit at a time would leave
        // an unpaired surrogate behind.
        QTest::newRow("Backspace removes a pair")
            << "a" + pair + "b" << 3 << 3 << QKeySequence(Qt::Key_Backspace) << ""
            << "ab" << 1 << 1;
        QTest::newRow("Backspace removes selection")
            << "abcdef" << 1 << 4 << QKeySequence(Qt::Key_Backspace) << ""
            << "aef" << 1 << 1;
        QTest::newRow("Delete inside") << "abc" << 1 << 1 << QKeySequence(Qt::Key_Delete) << ""
                                       << "ac" << 1 << 1;
        QTest::newRow("Delete at end") << "abc" << 3 << 3 << QKeySequence(Qt::Key_Delete) << ""
                                       << "abc" << 3 << 0;
        QTest::newRow("Delete joins lines")
            << "a\nb" << 1 << 1 << QKeySequence(Qt::Key_Delete) << ""
            << "ab" << 1 << 1;
        QTest::newRow("Delete removes a pair")
            << "a" + pair + "b" << 1 << 1 << QKeySequence(Qt::Key_Delete) << ""
            << "ab" << 1 << 1;
        // The cursor is before the anchor here. The caret must end at the start of the removed
        // range, 1, whichever end it was on.
        QTest::newRow("Delete removes selection")
            << "abcdef" << 4 << 1 << QKeySequence(Qt::Key_Delete) << ""
            << "aef" << 1 << 1;
        QTest::newRow("Delete the final break") << "a\n"
                                                << 1 << 1 << QKeySequence(Qt::Key_Delete) << ""
                                                << "a" << 1 << 1;
        QTest::newRow("Ctrl+letter inserts nothing")
            << "abc" << 1 << 1 << QKeySequence(Qt::CTRL | Qt::Key_Q) << ""
            << "abc" << 1 << 0;
        QTest::newRow("Escape inserts nothing")
            << "abc" << 1 << 1 << QKeySequence(Qt::Key_Escape) << ""
            << "abc" << 1 << 0;
        // From this row on, a "-" typed after the key marks where the caret landed, so the
        // expected cursor is one more than that place. Here Right goes from 0 to 1 and the dash
        // leaves the caret at 2. The single change comes from the dash, as moving signals nothing.
        QTest::newRow("Right then type") << "abc" << 0 << 0 << QKeySequence(Qt::Key_Right) << "-"
                                         << "a-bc" << 2 << 1;
        QTest::newRow("Right over the break")
            << "ab\ncd" << 2 << 2 << QKeySequence(Qt::Key_Right) << "-"
            << "ab\n-cd" << 4 << 1;
        // With a selection, Left goes to its start and does not step on: the caret lands at 1, not
        // at 3. In the next row Right goes to the end, 4, although the cursor itself was at 1.
        QTest::newRow("Left collapses selection")
            << "abcdef" << 1 << 4 << QKeySequence(Qt::Key_Left) << "-"
            << "a-bcdef" << 2 << 1;
        QTest::newRow("Right collapses selection")
            << "abcdef" << 4 << 1 << QKeySequence(Qt::Key_Right) << "-"
            << "abcd-ef" << 5 << 1;
        QTest::newRow("Left over a pair")
            << "a" + pair << 3 << 3 << QKeySequence(Qt::Key_Left) << "-"
            << "a-" + pair << 2 << 1;
        // Column 1 is kept: the second line starts at 4, so the caret lands at 5 and the dash
        // makes it 6.
        QTest::newRow("Down keeps the column")
            << "abc\ndef" << 1 << 1 << QKeySequence(Qt::Key_Down) << "-"
            << "abc\nd-ef" << 6 << 1;
        // Line "x" starts at 7 and has one character, so a caret coming from column 5 stops at its
        // end, 8. The dash makes it 9.
        QTest::newRow("Down to a shorter line")
            << "abcdef\nx\nabcdef" << 5 << 5 << QKeySequence(Qt::Key_Down) << "-"
            << "abcdef\nx-\nabcdef" << 9 << 1;
        QTest::newRow("Up on the first line goes to the start")
            << "abc" << 2 << 2 << QKeySequence(Qt::Key_Up) << "-"
            << "-abc" << 1 << 1;
        QTest::newRow("Down on the last line goes to the end")
            << "abc" << 1 << 1 << QKeySequence(Qt::Key_Down) << "-"
            << "abc-" << 4 << 1;
        QTest::newRow("Home") << "ab\ncd" << 4 << 4 << QKeySequence(Qt::Key_Home) << "-"
                              << "ab\n-cd" << 4 << 1;
        QTest::newRow("End") << "ab\ncd\nef" << 3 << 3 << QKeySequence(Qt::Key_End) << "-"
                             << "ab\ncd-\nef" << 6 << 1;
        QTest::newRow("Ctrl+Home")
            << "ab\ncd" << 4 << 4 << QKeySequence(Qt::CTRL | Qt::Key_Home) << "-"
            << "-ab\ncd" << 1 << 1;
        QTest::newRow("Ctrl+End") << "ab\ncd" << 1 << 1 << QKeySequence(Qt::CTRL | Qt::Key_End)
                                  << "-"
                                  << "ab\ncd-" << 6 << 1;
        // Ctrl+Right skips the blank as well and lands at the start of "two", 4. Ctrl+Left from
        // the end lands on the same place.
        QTest::newRow("Ctrl+Right")
            << "one two" << 0 << 0 << QKeySequence(Qt::CTRL | Qt::Key_Right) << "-"
            << "one -two" << 5 << 1;
        QTest::newRow("Ctrl+Left")
            << "one two" << 7 << 7 << QKeySequence(Qt::CTRL | Qt::Key_Left) << "-"
            << "one -two" << 5 << 1;
        // The first PgDn keeps the column on the last line, 1 to 4 here. When the caret is already
        // on the last line, as in the next row, it goes to the end of the text.
        QTest::newRow("PgDn on a short text goes to the last line")
            << "ab\ncd" << 1 << 1 << QKeySequence(Qt::Key_PageDown) << "-"
            << "ab\nc-d" << 5 << 1;
        QTest::newRow("PgDn on the last line goes to the end")
            << "ab\ncd" << 4 << 4 << QKeySequence(Qt::Key_PageDown) << "-"
            << "ab\ncd-" << 6 << 1;
        QTest::newRow("PgUp on a short text goes to the first line")
            << "ab\ncd" << 4 << 4 << QKeySequence(Qt::Key_PageUp) << "-"
            << "a-b\ncd" << 2 << 1;
    }
    void editing_keys() {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, cursor);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(int, expected_cursor);
        QFETCH(int, changes);
        shown_memo s(u16(text));
        // The first call puts anchor and cursor together; the second, with true, moves the cursor
        // and leaves the anchor, which makes the selection. The order cannot be swapped.
        s.m->set_cursor_position(std::size_t(anchor));
        s.m->set_cursor_position(std::size_t(cursor), true);
        // Attached after the caret is placed and the text is set, so only the keys below are
        // counted.
        QSignalSpy changed(s.m, &ui::memo::textChanged);
        if (!keys.isEmpty())
            QTest::keySequence(s.m, keys);
        if (!typed.isEmpty())
            QTest::keyClicks(s.m, typed);
        QCOMPARE(s.m->toPlainText(), expected);
        QCOMPARE(s.m->cursor_position(), std::size_t(expected_cursor));
        // No selection may be left over: whatever the row did, anchor and cursor end at the same
        // place.
        QCOMPARE(s.m->anchor_position(), std::size_t(expected_cursor));
        QCOMPARE(changed.count(), changes);
    }

    // In "abc\ndef" the break is unit 3 and "d" is unit 4. The copied text must hold the break as
    // '\n', however the selection was made.
    void shift_keys_select_and_copy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("copied");
        const QString two = QStringLiteral("abc\ndef");
        const auto shift = [](Qt::Key k) { return Qt::SHIFT | k; };
        const auto ctrl_shift = [](Qt::Key k) { return Qt::CTRL | Qt::SHIFT | k; };
        QTest::newRow("Shift+Right twice")
            << two << 1 << QKeySequence(shift(Qt::Key_Right), shift(Qt::Key_Right)) << "bc";
        QTest::newRow("Shift+Right over the break")
            << two << 2 << QKeySequence(shift(Qt::Key_Right), shift(Qt::Key_Right)) << "c\n";
        // Three steps from 5 lead to 2, so units 2 to 4 are selected: "c", the break and "d".
        QTest::newRow("Shift+Left three times")
            << two << 5
            << QKeySequence(shift(Qt::Key_Left), shift(Qt::Key_Left), shift(Qt::Key_Left))
            << "c\nd";
        QTest::newRow("Shift+Down") << two << 1 << QKeySequence(shift(Qt::Key_Down)) << "bc\nd";
        // From 6, column 2 of the second line, Up leads to column 2 of the first, so the selection
        // runs from 2 to 6.
        QTest::newRow("Shift+Up") << two << 6 << QKeySequence(shift(Qt::Key_Up)) << "c\nde";
        QTest::newRow("Shift+Home") << two << 6 << QKeySequence(shift(Qt::Key_Home)) << "de";
        QTest::newRow("Shift+End") << two << 4 << QKeySequence(shift(Qt::Key_End)) << "def";
        QTest::newRow("Ctrl+Shift+End")
            << two << 1 << QKeySequence(ctrl_shift(Qt::Key_End)) << "bc\ndef";
        QTest::newRow("Ctrl+Shift+Home")
            << two << 5 << QKeySequence(ctrl_shift(Qt::Key_Home)) << "abc\nd";
        QTest::newRow("Ctrl+Shift+Right")
            << "one two" << 0 << QKeySequence(ctrl_shift(Qt::Key_Right)) << "one ";
        // The cursor goes 2, 3, 2, 1 while the anchor stays at 2. It crosses the anchor, and the
        // selection becomes "b" on the other side of it.
        QTest::newRow("back and forth")
            << two << 2
            << QKeySequence(shift(Qt::Key_Right), shift(Qt::Key_Left), shift(Qt::Key_Left)) << "b";
        QTest::newRow("Shift+PgDn") << two << 1 << QKeySequence(shift(Qt::Key_PageDown)) << "bc\nd";
        QTest::newRow("Ctrl+A") << two << 2 << QKeySequence(Qt::CTRL | Qt::Key_A) << two;
    }
    void shift_keys_select_and_copy() {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, copied);
        shown_memo s(u16(text));
        s.m->set_cursor_position(std::size_t(start));
        QTest::keySequence(s.m, keys);
        QCOMPARE(s.m->selected_text(), copied);
        // Known text on the clipboard makes a copy that does nothing fail, instead of passing on
        // what an earlier row left there.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), copied);
        QCOMPARE(s.m->toPlainText(), text);
    }

    // Neither copy nor cut may replace the clipboard with an empty string when nothing is
    // selected, and cut must leave the text alone.
    void copy_without_selection_keeps_the_clipboard() {
        shown_memo s(u"abc");
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(s.m->toPlainText(), QStringLiteral("abc"));
    }

    void select_all_copies_a_long_list() {
        // The added break makes an empty last line. Select all has to include it, so the copy is
        // 100,000 * 28 = 2,800,000 units long.
        const std::u16string text = point_lines(100000) + u"\n";
        shown_memo s(text);
        QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text() == qs(text));
        // Select all does not scroll; typing replaces everything and shows the caret.
        QCOMPARE(s.m->first_visible_line(), std::size_t(0));
        QTest::keyClicks(s.m, "z");
        QCOMPARE(s.m->toPlainText(), QStringLiteral("z"));
        QCOMPARE(s.m->line_count(), std::size_t(1));
    }

    // Both common pairs of shortcuts have to do the same thing, so they share one test body.
    void cut_and_paste_data() {
        QTest::addColumn<QKeySequence>("cut_key");
        QTest::addColumn<QKeySequence>("paste_key");
        QTest::newRow("Ctrl+X, Ctrl+V")
            << QKeySequence(Qt::CTRL | Qt::Key_X) << QKeySequence(Qt::CTRL | Qt::Key_V);
        QTest::newRow("Shift+Delete, Shift+Insert")
            << QKeySequence(Qt::SHIFT | Qt::Key_Delete) << QKeySequence(Qt::SHIFT | Qt::Key_Insert);
    }
    void cut_and_paste() {
        QFETCH(QKeySequence, cut_key);
        QFETCH(QKeySequence, paste_key);
        shown_memo s(u"one\ntwo\nthree");
        s.m->set_cursor_position(2);
        // Units 2 to 5 of "one\ntwo\nthree" are "e\ntw". Cutting them joins "on" and "o", which
        // leaves "ono\nthree" with 9 units in two lines.
        s.m->set_cursor_position(6, true);
        QTest::keySequence(s.m, cut_key);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("e\ntw"));
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ono\nthree"));
        QCOMPARE(s.m->line_count(), std::size_t(2));
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        // Pastes what the cut above left on the clipboard. Four units go in at the end, 9, so the
        // caret comes to 13, and the pasted break makes a third line.
        QTest::keySequence(s.m, paste_key);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ono\nthreee\ntw"));
        QCOMPARE(s.m->cursor_position(), std::size_t(13));
        QCOMPARE(s.m->line_count(), std::size_t(3));
        QCOMPARE(qs(s.m->line(2)), QStringLiteral("tw"));
    }

    // When pasting, CR LF counts as one break, and so does a single CR or LF. LF CR is no such
    // pair and gives two. "\r\r\n" is read as CR and then CR LF, so it gives two breaks and three
    // lines.
    void paste_turns_breaks_into_newlines_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("lines");
        QTest::newRow("CR LF") << "x\r\ny"
                               << "[x\ny]" << 2;
        QTest::newRow("CR") << "x\ry"
                            << "[x\ny]" << 2;
        QTest::newRow("LF") << "x\ny"
                            << "[x\ny]" << 2;
        QTest::newRow("LF CR") << "x\n\ry"
                               << "[x\n\ny]" << 3;
        QTest::newRow("CR CR LF") << "\r\r\n"
                                  << "[\n\n]" << 3;
        QTest::newRow("final CR") << "x\r"
                                  << "[x\n]" << 2;
        // Low before high, the wrong order, so the two units do not form a character. Pasting must
        // keep both.
        const QString lone = QString(QChar(0xDC00)) + QChar(0xD800);
        QTest::newRow("unpaired surrogates") << lone << "[" + lone + "]" << 1;
    }
    void paste_turns_breaks_into_newlines() {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QFETCH(int, lines);
        shown_memo s(u"[]");
        // The caret stands between the brackets, so the result shows that nothing around the
        // pasted text is touched.
        s.m->set_cursor_position(1);
        QApplication::clipboard()->setText(clipboard);
        QTest::keyClick(s.m, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), expected);
        QCOMPARE(s.m->line_count(), std::size_t(lines));
        // Right before the closing bracket, the end of the pasted text. For "[x\ny]", 5 units
        // long, that is 4.
        QCOMPARE(s.m->cursor_position(), std::size_t(expected.size() - 1));
        // Grabbing makes the box paint what was pasted, the unpaired surrogates included.
        QVERIFY(!s.m->grab().isNull());
    }

    void tab_moves_focus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("next");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so that is what has to be
        // sent.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 2;
    }
    void tab_moves_focus() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, next);
        QWidget window;
        // Children enter the tab order as they are created: memo, first, second. Forward from the
        // memo comes `first`; backward the order wraps round to `second`. Creating them in another
        // order would change the expected results.
        auto* m = new ui::memo(&window);
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        m->setGeometry(0, 0, 200, 100);
        first->setGeometry(0, 110, 200, 20);
        second->setGeometry(0, 140, 200, 20);
        m->setPlainText(QStringLiteral("Memo1"));
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() names a widget only while its window is active, so the test
        // must wait before it asks for focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        m->setFocus();
        QCOMPARE(QApplication::focusWidget(), m);
        QCOMPARE(m->focusPolicy(), Qt::StrongFocus);
        QTest::keyClick(m, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget(), next == 1 ? first : second);
        // The key moves the focus and must not also put a tab character into the text.
        QCOMPARE(m->toPlainText(), QStringLiteral("Memo1"));
    }

    void scroll_bars_always_shown_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("Memo1");
        // A line much wider than the box wraps, so the horizontal range stays 0. The vertical
        // range stays 0 too, because it counts lines of text and not the rows they wrap into.
        QTest::newRow("long line") << QString(5000, QLatin1Char('w'));
    }
    void scroll_bars_always_shown() {
        QFETCH(QString, text);
        shown_memo s(u16(text));
        QVERIFY(s.m->verticalScrollBar()->isVisible());
        QVERIFY(s.m->horizontalScrollBar()->isVisible());
        QCOMPARE(s.m->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(s.m->verticalScrollBar()->maximum(), 0);
        QCOMPARE(s.m->frameShape(), QFrame::StyledPanel);
        QCOMPARE(s.m->frameShadow(), QFrame::Sunken);
    }

    void vertical_range_follows_line_count() {
        shown_memo s(numbered_lines(1000));
        QScrollBar* bar = s.m->verticalScrollBar();
        const int full = bar->maximum();
        // 1000 lines must need scrolling, or the page size worked out from the maximum would mean
        // nothing.
        QVERIFY(full > 0 && full < 1000);
        // The largest scroll value is the line count less one full page. If 985 were the maximum,
        // a page would be 15 lines, and 500 lines would then give 485. This holds because these
        // short lines take one row each.
        const int page = 1000 - full;  // lines of a full page
        s.m->set_text(numbered_lines(500));
        QCOMPARE(bar->maximum(), 500 - page);
        s.m->set_text(numbered_lines(page));
        QCOMPARE(bar->maximum(), 0);
        // One line more than fits is the smallest text that scrolls.
        s.m->set_text(numbered_lines(page + 1));
        QCOMPARE(bar->maximum(), 1);
        // Typed and removed lines count at once.
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_Return);
        // Two breaks after page + 1 lines make page + 3, so the maximum is 3. The Backspace below
        // takes one line away again.
        QTest::keyClick(s.m, Qt::Key_Return);
        QCOMPARE(bar->maximum(), 3);
        QTest::keyClick(s.m, Qt::Key_Backspace);
        QCOMPARE(bar->maximum(), 2);
        s.m->clear();
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->value(), 0);
        // A taller box holds more lines.
        s.m->set_text(numbered_lines(1000));
        s.m->resize(memo_size.width(), memo_size.height() * 2);
        QVERIFY(bar->maximum() < full);
    }

    // The end of the text, reached in any way, looks exactly like a box that holds only the
    // lines of the last page.
    void scrolled_to_the_end_shows_the_last_lines_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ctrl+End") << "Ctrl+End";
        QTest::newRow("scroll bar to the bottom") << "bar";
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("PgDn") << "PgDn";
        QTest::newRow("Down held") << "Down";
    }
    void scrolled_to_the_end_shows_the_last_lines() {
        QFETCH(QString, how);
        constexpr int count = 300;
        shown_memo s(numbered_lines(count));
        s.m->setPalette(plain_palette());
        QScrollBar* bar = s.m->verticalScrollBar();
        // Read before anything is scrolled. It is the top line that each way of getting to the end
        // has to reach.
        const int last_top = bar->maximum();
        if (how == "Ctrl+End") {
            QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        } else if (how == "bar") {
            bar->setValue(bar->maximum());
        } else if (how == "wheel") {
            // As many notches as there are lines, enough even if one notch moved by a single line.
            // Notches past the end must leave the view where it is.
            for (int i = 0; i < count; ++i) {
                // An angle delta of -120 is one notch of an ordinary wheel, turned towards the
                // user. The event goes to the viewport, so the local position is in its
                // coordinates.
                QWheelEvent wheel(QPointF(20, 20), s.m->viewport()->mapToGlobal(QPointF(20, 20)),
                                  QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(s.m->viewport(), &wheel);
            }
        } else {
            const Qt::Key key = how == "PgDn" ? Qt::Key_PageDown : Qt::Key_Down;
            for (int i = 0; i < count; ++i)
                QTest::keyClick(s.m, key);
        }
        QCOMPARE(s.m->first_visible_line(), std::size_t(last_top));
        QCOMPARE(bar->value(), last_top);

        std::u16string tail;
        // Rebuilds the lines from last_top to 299 with their original numbers, so both boxes
        // should paint the same characters.
        for (int i = last_top; i < count; ++i) {
            if (i > last_top)
                tail += u'\n';
            tail += u16(QStringLiteral("line %1").arg(i));
        }
        shown_memo reference(tail);
        reference.m->setPalette(plain_palette());
        // The comparison needs a reference that fits without scrolling. A range of 0 also confirms
        // that last_top leaves no more than one page.
        QCOMPARE(reference.m->verticalScrollBar()->maximum(), 0);
        // The carets stand at different places in the two texts. Without focus they are not
        // painted and cannot make the images differ.
        s.m->clearFocus();
        reference.m->clearFocus();
        const QImage got = s.m->viewport()->grab().toImage();
        const QImage want = reference.m->viewport()->grab().toImage();
        // Two blank images would be equal as well, so the reference must first be shown to contain
        // text.
        QVERIFY(has_ink(want, want.rect(), Qt::white));
        QCOMPARE(got, want);
    }

    void scrolling_back_to_the_top() {
        shown_memo s(numbered_lines(300));
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(s.m->first_visible_line() > 0);
        QTest::keyClick(s.m, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(s.m->first_visible_line(), std::size_t(0));
        QCOMPARE(s.m->verticalScrollBar()->value(), 0);
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
    }

    void caret_stays_in_view_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("repeat");
        QTest::newRow("Down") << QKeySequence(Qt::Key_Down) << 100;
        QTest::newRow("PgDn") << QKeySequence(Qt::Key_PageDown) << 7;
        QTest::newRow("Ctrl+End") << QKeySequence(Qt::CTRL | Qt::Key_End) << 1;
        QTest::newRow("Ctrl+End, Up")
            << QKeySequence(Qt::CTRL | Qt::Key_End, QKeyCombination(Qt::Key_Up)) << 1;
        // One repetition sends all three keys, so the caret changes direction again and again
        // instead of running one way.
        QTest::newRow("Down, PgUp")
            << QKeySequence(Qt::Key_Down, Qt::Key_Down, Qt::Key_PageUp) << 40;
        QTest::newRow("Return") << QKeySequence(Qt::Key_Return) << 60;
    }
    void caret_stays_in_view() {
        QFETCH(QKeySequence, keys);
        QFETCH(int, repeat);
        shown_memo s(numbered_lines(200));
        for (int i = 0; i < repeat; ++i)
            QTest::keySequence(s.m, keys);
        const QRect caret = s.m->cursor_rect();
        // The caret's whole rectangle must be inside the view, so a caret cut off at an edge fails
        // too. On failure its position is printed.
        QVERIFY2(s.m->viewport()->rect().contains(caret),
                 qPrintable(QStringLiteral("%1,%2").arg(caret.x()).arg(caret.y())));
    }

    void click_places_the_caret_data() {
        QTest::addColumn<int>("scroll_to");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("far_right");
        QTest::addColumn<int>("expected");
        // Lines "line 0", "line 1", ...: line i starts at 7 * i for i < 10.
        QTest::newRow("first line, left") << 0 << 0 << false << 0;
        QTest::newRow("third line, left") << 0 << 2 << false << 14;
        QTest::newRow("third line, right") << 0 << 2 << true << 20;
        QTest::newRow("scrolled, first row") << 100 << 0 << false << 70 + 8 * 90;
        QTest::newRow("scrolled, fifth row, right") << 100 << 4 << true << 70 + 8 * 90 + 9 * 4 + 8;
    }
    void click_places_the_caret() {
        QFETCH(int, scroll_to);
        QFETCH(int, row);
        QFETCH(bool, far_right);
        QFETCH(int, expected);
        shown_memo s(numbered_lines(300));
        // Taken before scrolling, with the caret at 0: it gives the place and height of the top
        // row, from which the other rows are worked out.
        const QRect first = s.m->cursor_rect();
        s.m->verticalScrollBar()->setValue(scroll_to);
        QCOMPARE(s.m->first_visible_line(), std::size_t(scroll_to));
        const int y = first.center().y() + row * first.height();
        // Near the right edge, past the end of these short lines, a click must go to the end of
        // its row's line.
        const int x = far_right ? s.m->viewport()->width() - 2 : 1;
        QTest::mouseClick(s.m->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QCOMPARE(s.m->cursor_position(), std::size_t(expected));
        QCOMPARE(s.m->anchor_position(), std::size_t(expected));
        QCOMPARE(s.m->line_of(s.m->cursor_position()), std::size_t(scroll_to + row));
        // The clicked row was already in view, so placing the caret there must not scroll.
        QCOMPARE(s.m->first_visible_line(), std::size_t(scroll_to));
    }

    void shift_click_and_drag_select() {
        shown_memo s(u"alpha\nbravo\ncharlie");
        const QRect first = s.m->cursor_rect();
        const QPoint line0_start(1, first.center().y());
        const QPoint line1_end(s.m->viewport()->width() - 2, first.center().y() + first.height());
        QTest::mouseClick(s.m->viewport(), Qt::LeftButton, Qt::NoModifier, line0_start);
        // The plain click put the anchor at 0. The Shift click moves only the cursor, to the end
        // of "bravo", so the break between the lines is selected too.
        QTest::mouseClick(s.m->viewport(), Qt::LeftButton, Qt::ShiftModifier, line1_end);
        QCOMPARE(s.m->selected_text(), QStringLiteral("alpha\nbravo"));

        // Drops the first selection, so the equal result below has to come from the drag.
        s.m->set_cursor_position(0);
        // Drags backwards, from the end of the second line to the start of the first. The selected
        // text is the same, but the cursor ends at the moving end, 0.
        QTest::mousePress(s.m->viewport(), Qt::LeftButton, Qt::NoModifier, line1_end);
        QTest::mouseMove(s.m->viewport(), line0_start);
        QTest::mouseRelease(s.m->viewport(), Qt::LeftButton, Qt::NoModifier, line0_start);
        QCOMPARE(s.m->selected_text(), QStringLiteral("alpha\nbravo"));
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
    }

    void double_click_selects_a_word_data() {
        QTest::addColumn<int>("column");  // in characters of the first line
        QTest::addColumn<QString>("word");
        QTest::newRow("first word") << 1 << "one";
        QTest::newRow("middle word") << 5 << "two";
        QTest::newRow("last word") << 9 << "three";
    }
    void double_click_selects_a_word() {
        QFETCH(int, column);
        QFETCH(QString, word);
        shown_memo s(u"one two three\nfour");
        // Takes the caret's x before and after one character and clicks halfway between, so the
        // test needs no font metrics. Column 5 of "one two three" is the "w" of "two". The first
        // rectangle must be kept before the caret moves.
        s.m->set_cursor_position(std::size_t(column));
        const QRect at = s.m->cursor_rect();
        s.m->set_cursor_position(std::size_t(column + 1));
        const int x = (at.x() + s.m->cursor_rect().x()) / 2;
        QTest::mouseDClick(s.m->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(x, at.center().y()));
        // The word alone: neither the blank next to it nor the break after "three" belongs to the
        // selection.
        QCOMPARE(s.m->selected_text(), word);
    }

    void long_line_wraps_data() {
        QTest::addColumn<QString>("text");
        QString words;
        for (int i = 0; i < 200; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        QTest::newRow("words") << words;
        // With no blank to wrap at, the line has to be broken inside the word.
        QTest::newRow("one word") << QString(3000, QLatin1Char('x'));
    }
    void long_line_wraps() {
        QFETCH(QString, text);
        shown_memo s(u16(text));
        s.m->setPalette(plain_palette());
        s.m->clearFocus();
        // Wrapping makes more rows, not more lines.
        QCOMPARE(s.m->line_count(), std::size_t(1));
        const QRect first = s.m->cursor_rect();
        // The second and the last visual row of the view carry text.
        const QImage image = s.m->viewport()->grab().toImage();
        // The caret's rectangle is moved down one row and widened by 100 pixels, because on its
        // own it is too narrow to be sure to meet a letter.
        QVERIFY(
            has_ink(image, first.translated(0, first.height()).adjusted(0, 0, 100, 0), Qt::white));
        // The number, from 0, of a row low in the view. With a height of 208 and rows of 16 this
        // is 200 / 16 - 1 = 11, the division rounding down so that the row is not cut off.
        const int last_row = (s.m->viewport()->height() - 8) / first.height() - 1;
        QVERIFY(has_ink(image,
                        QRect(0, first.y() + last_row * first.height(), s.m->viewport()->width(),
                              first.height()),
                        Qt::white));
        // Down stays in the line; the end of the line is reached by scrolling within it.
        QTest::keyClick(s.m, Qt::Key_Down);
        // Down moves by one row on the screen, although the caret stays in the same line of text.
        QCOMPARE(s.m->cursor_rect().y(), first.y() + first.height());
        QVERIFY(s.m->cursor_position() > 0);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s.m->cursor_position(), std::size_t(text.size()));
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        // The text takes many more rows than fit, so with its end in view the caret must be below
        // the top row.
        QVERIFY(s.m->cursor_rect().y() > first.y());
        QCOMPARE(s.m->toPlainText(), text);
    }

    // Long lines are laid out in pieces of about ui::memo::piece_length characters; the caret
    // must cross their boundaries like any other place.
    void long_line_pieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("piece_start");  // where the second piece of line 0 begins
        const QString run = QString(1300, QLatin1Char('x'));
        // With no blank to cut at, the first piece takes the full 512 characters and the second
        // begins at 512.
        QTest::newRow("no blank") << run << 512;
        // The cut comes after the blank at 400, so the second piece begins at 401 although the
        // first is not full.
        QTest::newRow("blank in the first piece") << QString(run).replace(400, 1, u' ') << 401;
        // The pair fills units 511 and 512, and a cut at 512 would split it. The piece ends one
        // unit earlier and the pair opens the next one.
        QTest::newRow("surrogate pair across the cut")
            << QString(run).replace(511, 2, QString::fromUtf16(u"\U0001F600")) << 511;
        // The line starts at 3, after "ab" and its break. Pieces are counted from the start of the
        // line, not of the text.
        QTest::newRow("second line") << "ab\n" + run << 3 + 512;
    }
    void long_line_pieces() {
        QFETCH(QString, text);
        QFETCH(int, piece_start);
        shown_memo s(u16(text));
        // The second piece starts a row of its own.
        const int row_x = s.m->cursor_rect().x();
        // At the boundary the caret belongs to the start of the new row, at the same x as the
        // start of the text. One position earlier it is still further right, in the row above.
        s.m->set_cursor_position(std::size_t(piece_start));
        QCOMPARE(s.m->cursor_rect().x(), row_x);
        s.m->set_cursor_position(std::size_t(piece_start - 1));
        QVERIFY(s.m->cursor_rect().x() > row_x);

        // Right visits every position in order, Down every row, up to the end.
        s.m->set_cursor_position(0);
        std::size_t steps = 0;
        for (std::size_t last = 0; s.m->cursor_position() < std::size_t(text.size()); ++steps) {
            QTest::keyClick(s.m, Qt::Key_Right);
            // Besides checking the order, this ends the loop if the caret gets stuck, since a
            // failed QVERIFY returns from the function.
            QVERIFY(s.m->cursor_position() > last);
            last = s.m->cursor_position();
            QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        }
        // The pair is two units but one step, so each high surrogate takes one off the count. The
        // row with the pair has 1300 units and needs 1299 steps.
        QCOMPARE(steps, std::size_t(text.size() - text.count(QChar(0xD83D))));
        QTest::keyClick(s.m, Qt::Key_Home, Qt::ControlModifier);
        int rows = 0;
        for (std::size_t last = 0; s.m->cursor_position() < std::size_t(text.size()); ++rows) {
            QTest::keyClick(s.m, Qt::Key_Down);
            QVERIFY(s.m->cursor_position() > last);
            last = s.m->cursor_position();
            // A bound on the loop: there cannot be more rows than characters.
            QVERIFY(rows < text.size());
        }
        // 2 * 1300 / 512 is 5, so more than 5 rows are needed. Three pieces that each took a
        // single row would not be enough.
        QVERIFY(rows > 2 * text.size() / 512);
        QCOMPARE(s.m->toPlainText(), text);

        // Typing at the boundary lands there.
        s.m->set_cursor_position(std::size_t(piece_start));
        QTest::keyClicks(s.m, "|");
        // The character must go in once, at the cut, with nothing lost on either side of it.
        QCOMPARE(s.m->toPlainText(), QString(text).insert(piece_start, u'|'));
    }

    void million_character_line() {
        QString words;
        // Adds 28 characters at a time until the length is at least 1,000,000, so it stops at
        // 1,000,020. The first line has no blanks and this second one has many, so both ways of
        // cutting a line are used.
        while (words.size() < 1000000)
            words += QStringLiteral("2.434800E+002,8.677144E+002 ");
        const QString text = QString(1000000, QLatin1Char('x')) + "\n" + words;
        shown_memo s(u16(text));
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        // The end is far down inside the second line, and the view starts within that line, so the
        // first visible line is 1 and not 0.
        QCOMPARE(s.m->first_visible_line(), std::size_t(1));
        QTest::keyClick(s.m, Qt::Key_PageUp);
        QTest::keyClick(s.m, Qt::Key_Up);
        // An edit in the middle of the long line, undone at once by Backspace. The copy at the end
        // is compared with the original text, so both steps have to be exact.
        QTest::keyClicks(s.m, "y");
        QTest::keyClick(s.m, Qt::Key_Backspace);
        s.m->verticalScrollBar()->setValue(0);
        QTest::mouseClick(s.m->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        QCOMPARE(s.m->line_of(s.m->cursor_position()), std::size_t(0));
        QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(QApplication::clipboard()->text() == text);
    }

    void paints_selection_and_caret() {
        // The caret goes after blanks, where no glyph has ink.
        shown_memo s(u"Memo1    \nsecond line");
        s.m->setPalette(plain_palette());
        s.m->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.m->window()));
        s.m->setFocus();
        // "Memo1" and four blanks are 9 units, so this is the end of the first line.
        s.m->set_cursor_position(9);
        const QRect caret = s.m->cursor_rect();
        QImage image = s.m->viewport()->grab().toImage();
        // Nothing is selected yet, so the highlight red must be absent. Without this check,
        // finding red at the end would prove little.
        QVERIFY(!has_colour(image, QColor(255, 0, 0)));
        QVERIFY(has_ink(image, caret, Qt::white));
        s.m->clearFocus();
        image = s.m->viewport()->grab().toImage();
        // The same rectangle, now blank: what was found in it before was the caret and not part of
        // a letter.
        QVERIFY(!has_ink(image, caret, Qt::white));

        s.m->setFocus();
        QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
        image = s.m->viewport()->grab().toImage();
        QVERIFY(has_colour(image, QColor(255, 0, 0)));
    }

    // `key` is the letter that picks the entry in the open menu. The other columns give the state
    // afterwards, starting from "abc def" with "abc" selected and "Q" on the clipboard. Delete
    // differs from Cut in that it leaves the "Q".
    void context_menu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Cut") << int(Qt::Key_T) << " def"
                             << "abc"
                             << "";
        QTest::newRow("Copy") << int(Qt::Key_C) << "abc def"
                              << "abc"
                              << "abc";
        QTest::newRow("Paste") << int(Qt::Key_P) << "Q def"
                               << "Q"
                               << "";
        QTest::newRow("Delete") << int(Qt::Key_D) << " def"
                                << "Q"
                                << "";
        QTest::newRow("Select All") << int(Qt::Key_A) << "abc def"
                                    << "Q"
                                    << "abc def";
    }
    void context_menu() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        QFETCH(QString, selected);
        shown_memo s(u"abc def");
        // A new box has its caret at 0, so extending to 3 selects "abc".
        s.m->set_cursor_position(3, true);
        QApplication::clipboard()->setText(QStringLiteral("Q"));
        bool seen = false;
        // The menu has to be answered while sendEvent() is still running, so the timer is started
        // before it. It looks every 5 ms until a popup is open.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            // Stopped before the key is sent, so that the handler does not run a second time for
            // the same menu.
            poll.stop();
            seen = true;
            QTest::keyClick(menu, Qt::Key(key));
        });
        poll.start();
        const QPoint at(10, 10);
        // The same point in viewport and in screen coordinates; the two have to agree.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, s.m->viewport()->mapToGlobal(at));
        QApplication::sendEvent(s.m->viewport(), &event);
        poll.stop();
        // Without a menu the Copy and Select All rows could fail for unclear reasons; this names
        // the cause first.
        QVERIFY(seen);
        QCOMPARE(s.m->toPlainText(), text);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(s.m->selected_text(), selected);
    }

    void font_change_relays_the_text() {
        shown_memo s(numbered_lines(300));
        const int before = s.m->verticalScrollBar()->maximum();
        const int row = s.m->cursor_rect().height();
        QFont f = s.m->font();
        // Twice the height of the old row, in pixels, so rows surely get taller and fewer fit. The
        // scroll range must then grow with the text unchanged.
        f.setPixelSize(row * 2);
        s.m->setFont(f);
        QVERIFY(s.m->cursor_rect().height() > row);
        QVERIFY(s.m->verticalScrollBar()->maximum() > before);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        // Scrolling to the end must use the new row height; with the old one the caret would come
        // to lie outside the view.
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
    }

    void no_room_is_harmless_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("no break") << QStringLiteral("Memo1");
        QTest::newRow("final break") << QStringLiteral("a\nb\n");
        QTest::newRow("million-character line") << QString(1000000, QLatin1Char('x'));
    }
    void no_room_is_harmless() {
        QFETCH(QString, text);
        shown_memo s;
        // With no width or height there is no room for even one row, yet setting text, painting,
        // moving and typing must all still work.
        s.m->resize(0, 0);
        s.m->setPlainText(text);
        // Makes the box paint at this size. The result is not checked here, as an image of nothing
        // may be null.
        s.m->grab();
        const QKeySequence keys(Qt::CTRL | Qt::Key_End, QKeyCombination(Qt::Key_PageUp),
                                QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_Home));
        QTest::keySequence(s.m, keys);
        QTest::keyClicks(s.m, "ab");
        // Two characters were typed, so two Backspaces bring the text back, wherever the keys
        // above left the caret.
        QTest::keyClick(s.m, Qt::Key_Backspace);
        QTest::keyClick(s.m, Qt::Key_Backspace);
        QCOMPARE(s.m->toPlainText(), text);
        // Back at the usual size, the layout must recover and be able to show the caret at the
        // end.
        s.m->resize(memo_size);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        QVERIFY(!s.m->grab().isNull());
        // Too small for text, and barely big enough for some.
        for (const int side : {20, 30}) {
            s.m->resize(side, side);
            QVERIFY(!s.m->grab().isNull());
        }
        QCOMPARE(s.m->toPlainText(), text);
    }
};

// The slots are found through the meta-object that moc generates. Since the class is declared in a
// source file and not in a header, moc's output has to be included after it, as done below.
PMM_OFFSCREEN_TEST_MAIN(tst_memo)
#include "tst_memo.moc"
