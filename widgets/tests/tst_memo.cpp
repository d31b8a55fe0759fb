// The point list box on a real widget, offscreen: text in and out, keys, mouse, clipboard,
// scrolling and what it paints.
#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "calc/curve.h"
#include "failing_allocations.h"
#include "qtext/utf16.h"
#include "text/number_forms.h"
#include "widgets/memo.h"
#include "window_test_support.h"

namespace {

constexpr QSize memo_size(233, 236);  // the size of the point list in the window
// Taken off twice in layout_rows to get the width that text wraps at, and once in
// rows_of_first_line to turn a caret x into an x within the row. It must equal the margin the memo
// itself leaves. With another value the reference layout would wrap at a different width and
// long_line_wraps_at_word_boundaries would fail.
constexpr int text_margin = 4;        // pixels between the memo's frame and its text

QString qs(std::u16string_view s) {
    return qtext::to_qstring(s);
}

// Returns an owning string, so the argument may be a temporary, as in u16(QStringLiteral("line
// %1").arg(i)).
std::u16string u16(const QString& s) {
    return std::u16string(qtext::utf16_of(s));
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
    // 27 characters and a break make 28 units a line, so the whole text takes 28 * count - 1
    // units. A million lines are 27,999,999 units, built without growing the string.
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
    // Parent of the memo, so it deletes the memo when a shown_memo goes out of scope. It is
    // declared before `m` because members are initialised in this order and the memo's constructor
    // takes the window's address.
    QWidget window;
    widgets::memo* m;

    explicit shown_memo(std::u16string text = {}) : m(new widgets::memo(&window)) {
        m->setGeometry(QRect(QPoint(8, 8), memo_size));
        // The memo sits at (8, 8) and the window is 16 pixels larger each way, which leaves 8
        // pixels around the memo on every side.
        window.resize(memo_size + QSize(16, 16));
        // The text goes in here, before a test can attach a QSignalSpy, so the textChanged of this
        // call is not in the counts the tests compare. It also leaves the undo history empty, so
        // can_undo() speaks only of what the test itself does.
        m->set_text(std::move(text));
        window.show();
        // A constructor cannot end the running test the way QVERIFY does in a slot, so a window
        // that stays hidden gives a warning and the test's own checks decide.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        m->setFocus();
    }
};

// Looks for one pixel of exactly this colour. Blended pixels at the edges of glyphs do not match,
// so it suits flat areas such as the background of a selection.
bool has_colour(const QImage& image, QColor colour) {
    // In this format a pixel is one 32-bit word, which is what allows a scan line to be read as an
    // array of QRgb below. The top byte carries no colour in RGB32, so the comparison masks it
    // out.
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
    // Clipping keeps pixel() inside the image. A rectangle wholly outside becomes empty, neither
    // loop runs and the answer is false, the same as for a blank area.
    rect &= img.rect();
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if ((img.pixel(x, y) & 0xFFFFFF) != (background.rgb() & 0xFFFFFF))
                return true;
        }
    }
    return false;
}

// The row starts of `text` laid out as one QTextLayout at the width of the memo's text, with the
// memo's font: what the memo must show for a line of that text.
std::vector<int> layout_rows(const widgets::memo& m, const QString& text,
                             std::vector<qreal>* ends = nullptr) {
    const int width = m.viewport()->width() - 2 * text_margin;
    // The viewport is passed as the paint device so that the font is measured at the resolution
    // the memo draws with. Other metrics would move the wraps.
    QTextLayout layout(text, m.font(), m.viewport());
    QTextOption option;
    // A row breaks after a blank where it can and inside a word only when the word alone is wider
    // than the row. Both cases occur in the tests: words with blanks, and runs of a thousand or
    // more x.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<int> rows;
    for (;;) {
        // createLine gives an invalid line once the text is used up, which ends the loop. The
        // width has to be set on each line before the next one is created, because it decides how
        // much text the line takes and so where the next begins.
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        rows.push_back(l.textStart());
    }
    layout.endLayout();
    if (ends != nullptr) {
        // Where each row's last character ends, blanks at a wrap left out.
        for (int r = 0; r < layout.lineCount(); ++r) {
            const QTextLine l = layout.lineAt(r);
            int end = l.textStart() + l.textLength();
            // Blanks at a wrap may hang over the right edge, so they are not part of a row's
            // width: a row "word word " ends after its second "word". The last row is not wrapped
            // and keeps its blanks. The test against textStart() stops a row made of nothing but
            // blanks at its own start. rows_of_first_line uses the same rule, which makes the two
            // lists comparable.
            while (r + 1 < layout.lineCount() && end > l.textStart() && text.at(end - 1).isSpace())
                --end;
            ends->push_back(l.cursorToX(end));
        }
    }
    return rows;
}

// The point list of the program's worked example (default section, n = 30): 31 lines,
// "0.000000E+000,7.988160E+002" first.
std::u16string worked_example() {
    const calc::section sec{14.3, 500, 600, 35, 5024, 300};
    const double h0 = calc::form_h0(sec.H, sec.as1);
    const calc::setup su{sec, h0, calc::form_capacities(sec, h0)};
    calc::stepper steps(su, 30);
    std::u16string lines;
    // Both ends count, so 30 intervals give 31 steps. A step without a point is skipped and adds
    // no line.
    for (std::int32_t i = 0; i <= 30; ++i) {
        const auto p = steps.step(i);
        if (!p)
            continue;
        // Asks whether a line has been written, not whether i is 0, so the text would not begin
        // with a break if the first step gave no point.
        if (!lines.empty())
            lines += u'\n';
        // N is divided by 1,000 and M by 1,000,000 before they are written, N first. The first
        // line, "0.000000E+000,7.988160E+002", therefore stands for an N of 0 and an M of about
        // 798,816,000. The separator is passed as '.', so the text does not hang on the decimal
        // sign of the locale.
        text::append_point_line(lines, arith::xf(static_cast<long double>(p->N) / 1000.0L),
                                arith::xf(static_cast<long double>(p->M) / 1000000.0L), u'.');
    }
    return lines;
}

// Opens the memo's context menu at `at` and hands it to `act` while it is shown; false when no
// menu showed.
bool with_context_menu(widgets::memo* m, const std::function<void(QMenu*)>& act,
                       QPoint at = QPoint(10, 10)) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        // Stopped before `act` runs: `act` may process events itself, and another timeout would
        // then call it a second time on the same menu.
        poll.stop();
        seen = true;
        act(menu);
        // A menu that `act` left open would keep sendEvent from returning, so it is closed here.
        if (menu->isVisible())
            menu->close();
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, m->viewport()->mapToGlobal(at));
    QApplication::sendEvent(m->viewport(), &event);
    poll.stop();
    return seen;
}

// The rows of the memo's line 0 as the caret finds them: the positions where the caret's row
// changes, and for each row the caret's x after its last character (blanks at a wrap left out).
struct caret_rows {
    std::vector<int> starts;
    std::vector<int> ends;
};

caret_rows rows_of_first_line(widgets::memo& m) {
    caret_rows out;
    // A view into the memo's text. It stays usable through both loops because they move the caret
    // and change no text.
    const std::u16string_view line = m.line(0);
    // No row of the view has this y, so position 0 is recorded as the first row start.
    int y = -1;
    for (std::size_t p = 0; p <= line.size(); ++p) {
        m.set_cursor_position(p);
        const int row_y = m.cursor_rect().y();
        if (row_y != y)
            out.starts.push_back(int(p));
        y = row_y;
    }
    for (std::size_t r = 0; r < out.starts.size(); ++r) {
        // A row ends where the next one starts; the last row ends with the line. The loop below
        // then steps back over blanks at a wrap, as layout_rows does.
        std::size_t end = r + 1 < out.starts.size() ? std::size_t(out.starts[r + 1]) : line.size();
        while (r + 1 < out.starts.size() && end > std::size_t(out.starts[r]) &&
               QChar(line[end - 1]).isSpace())
            --end;
        m.set_cursor_position(end);
        // The caret's x counts from the edge of the viewport, while the widths from layout_rows
        // count from the start of the row. Taking the margin off brings both to the same origin.
        out.ends.push_back(m.cursor_rect().x() - text_margin);
    }
    return out;
}

// What an accessibility event said, for comparing.
struct heard {
    explicit heard(QAccessible::Event t, int at = -1, QString out = {}, QString in = {})
        : type(t), position(at), removed(std::move(out)), inserted(std::move(in)) {}
    QAccessible::Event type;
    // The place of the change for text events, the caret for TextCaretMoved, the start of the
    // selection for TextSelectionChanged. It stays -1 for events that hear() does not unpack.
    int position;
    QString removed;
    // Also carries the end of a selection, written as a decimal number, since an expected event
    // has no other field for it: a selection from 0 to 27 is position 0 with "27" here.
    QString inserted;
    // Compares all four fields, so recorder::has finds an event only when type, place and both
    // texts agree.
    bool operator==(const heard&) const = default;
};

// Copies what the tests compare out of the event, which need not outlive the call. The event's
// type tells which class it is, and that is what the static_casts rest on.
heard hear(QAccessibleEvent& e) {
    heard h(e.type());
    switch (e.type()) {
        case QAccessible::TextInserted: {
            auto& t = static_cast<QAccessibleTextInsertEvent&>(e);
            h.position = t.changePosition();
            h.inserted = t.textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            auto& t = static_cast<QAccessibleTextRemoveEvent&>(e);
            h.position = t.changePosition();
            h.removed = t.textRemoved();
            break;
        }
        case QAccessible::TextUpdated: {
            auto& t = static_cast<QAccessibleTextUpdateEvent&>(e);
            h.position = t.changePosition();
            h.removed = t.textRemoved();
            h.inserted = t.textInserted();
            break;
        }
        case QAccessible::TextCaretMoved:
            h.position = static_cast<QAccessibleTextCursorEvent&>(e).cursorPosition();
            break;
        case QAccessible::TextSelectionChanged: {
            auto& t = static_cast<QAccessibleTextSelectionEvent&>(e);
            h.position = t.selectionStart();
            h.inserted = QString::number(t.selectionEnd());
            break;
        }
        // ValueChanged and the other types keep just their type, so
        // heard(QAccessible::ValueChanged) matches any such event whatever value it brings.
        default:
            break;
    }
    return h;
}

// Records the memo's accessibility events while it lives.
struct recorder {
    std::vector<heard> events;
    // The hook holds `this`, so a recorder has to stay where it was built and must not be copied
    // or moved. Events for other objects, or for none, are passed over. The destructor puts in an
    // empty function, without which the next event would be written to a recorder that is gone.
    recorder() {
        widgets::set_memo_accessibility_recorder([this](QAccessibleEvent& e) {
            if (e.object() != nullptr && qobject_cast<widgets::memo*>(e.object()) != nullptr)
                events.push_back(hear(e));
        });
    }
    ~recorder() { widgets::set_memo_accessibility_recorder({}); }
    bool has(const heard& h) const {
        return std::find(events.begin(), events.end(), h) != events.end();
    }
    int count(QAccessible::Event type) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const heard& h) { return h.type == type; }));
    }
};

// Fixed colours make the painted pixels independent of the platform's theme: has_ink takes white
// for the background and has_colour looks for the pure red of the highlight. setColor without a
// colour group sets the active, inactive and disabled groups alike, so a memo in an inactive
// window paints the same.
QPalette plain_palette() {
    QPalette p;
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, QColor(255, 0, 0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

}  // namespace

// Qt Test runs each private slot as a test. Where a slot has a twin named with _data, the twin
// runs first to fill a table and the test then runs once for each row, reading its columns with
// QFETCH. Tests build their own memo and share no widget, but they do share the application's
// clipboard, so a test that reads the clipboard first writes it, directly or by a copy or cut.
// Most checks go through real key and mouse events and then compare text, caret, signals and
// painted pixels.
class tst_memo : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { ui_test::quiet_offscreen_notes(); }

    void round_trip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("last_line");
        QTest::newRow("empty") << QString() << 1 << QString();
        QTest::newRow("one line") << QStringLiteral("Memo1") << 1 << QStringLiteral("Memo1");
        QTest::newRow("two lines") << QStringLiteral("a\nb") << 2 << QStringLiteral("b");
        // A break at the end opens one more line, which is empty: "a\n" has 2 lines and two breaks
        // alone make 3.
        QTest::newRow("final break") << QStringLiteral("a\n") << 2 << QString();
        QTest::newRow("only breaks") << QStringLiteral("\n\n") << 3 << QString();
        QTest::newRow("carriage return kept")
            << QStringLiteral("a\r\nb\r") << 2 << QStringLiteral("b\r");
        // A high surrogate without its partner and a low one on its own. Neither survives a detour
        // through UTF-8, so the row fails if the text is converted on its way in or out.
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
        QSignalSpy changed(s.m, &widgets::memo::textChanged);
        s.m->set_text(u16(text));
        QCOMPARE(s.m->toPlainText(), text);
        QCOMPARE(qs(s.m->text()), text);
        QCOMPARE(s.m->line_count(), std::size_t(lines));
        QCOMPARE(qs(s.m->line(std::size_t(lines - 1))), last_line);
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
        // One signal for one call, also in the row "empty", where an empty text replaces an empty
        // text. The two setPlainText calls below bring the count to 3.
        QCOMPARE(changed.count(), 1);
        // A different text in between, so that the second call has something to replace and the
        // comparison cannot pass on what set_text left behind.
        s.m->setPlainText(QStringLiteral("other"));
        s.m->setPlainText(text);
        QCOMPARE(s.m->toPlainText(), text);
        QCOMPARE(changed.count(), 3);
    }

    void million_lines_round_trip() {
        const std::u16string text = point_lines(1000000);
        // Has no window and is never shown, so this covers the text and its line index apart from
        // any painting.
        widgets::memo m;
        m.set_text(text);
        QCOMPARE(m.line_count(), std::size_t(1000000));
        // Comparing the sizes first gives a failure two short numbers to print. The text itself is
        // checked with QVERIFY, because QCOMPARE would try to print strings of 28 million
        // characters.
        QCOMPARE(m.toPlainText().size(), qsizetype(text.size()));
        QVERIFY(m.toPlainText() == qs(text));
        QVERIFY(m.line(999999) == u"2.434800E+002,8.677144E+002");
    }

    void clear_empties() {
        shown_memo s(u"a\nb\nc");
        s.m->set_cursor_position(3);
        QSignalSpy changed(s.m, &widgets::memo::textChanged);
        s.m->clear();
        QCOMPARE(s.m->toPlainText(), QString());
        QCOMPARE(s.m->line_count(), std::size_t(1));
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
        QCOMPARE(s.m->verticalScrollBar()->maximum(), 0);
        QCOMPARE(changed.count(), 1);
        // Typing afterwards shows that the emptied memo still takes text at its caret.
        QTest::keyClicks(s.m, "ok");
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ok"));
    }

    void editing_keys_data() {
        // The rows share one scheme: select from anchor to cursor, press `keys`, type `typed`,
        // then compare the text, the caret and the number of textChanged signals. Positions count
        // UTF-16 units, breaks included.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expected_cursor");
        QTest::addColumn<int>("changes");
        // One character in two UTF-16 units. In "a" + pair + "b" the pair takes positions 1 and 2
        // and "b" stands at 3, so a Backspace from 3 has to land on 1 and not between the halves.
        const QString pair = QString::fromUtf16(u"\U0001F600");
        const QKeySequence none;
        // Two typed letters are two changes: the signal comes per key, even though undo takes such
        // a run back as one step.
        QTest::newRow("type at start") << "abc" << 0 << 0 << none << "XY"
                                       << "XYabc" << 2 << 2;
        QTest::newRow("type inside") << "abc" << 1 << 1 << none << "XY"
                                     << "aXYbc" << 3 << 2;
        QTest::newRow("type at end") << "abc" << 3 << 3 << none << "d"
                                     << "abcd" << 4 << 1;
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
        // Taking the selection out and putting the break in is one change, so the signal comes
        // once and not twice.
        QTest::newRow("Return over selection")
            << "abc" << 0 << 3 << QKeySequence(Qt::Key_Return) << ""
            << "\n"
            << 1 << 1;
        QTest::newRow("Return then type")
            << "Memo1" << 5 << 5 << QKeySequence(Qt::Key_Return) << "x"
            << "Memo1\nx" << 7 << 2;
        QTest::newRow("Backspace inside")
            << "abc" << 2 << 2 << QKeySequence(Qt::Key_Backspace) << ""
            << "ac" << 1 << 1;
        // Nothing stands before the caret, so the text stays as it is and no signal is sent.
        // "Delete at end" is the same case at the other side.
        QTest::newRow("Backspace at start")
            << "abc" << 0 << 0 << QKeySequence(Qt::Key_Backspace) << ""
            << "abc" << 0 << 0;
        QTest::newRow("Backspace joins lines")
            << "a\nb" << 2 << 2 << QKeySequence(Qt::Key_Backspace) << ""
            << "ab" << 1 << 1;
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
        QTest::newRow("Delete removes selection")
            << "abcdef" << 4 << 1 << QKeySequence(Qt::Key_Delete) << ""
            << "aef" << 1 << 1;
        QTest::newRow("Delete the final break") << "a\n"
                                                << 1 << 1 << QKeySequence(Qt::Key_Delete) << ""
                                                << "a" << 1 << 1;
        QTest::newRow("Ctrl+Backspace removes the word before")
            << "one two" << 7 << 7 << QKeySequence(Qt::CTRL | Qt::Key_Backspace) << ""
            << "one " << 4 << 1;
        // The blank after the word goes with it: the word step from 0 leads to 4, the start of
        // "two". Ctrl+Right and Ctrl+Shift+Right stop at the same place.
        QTest::newRow("Ctrl+Delete removes the word after")
            << "one two" << 0 << 0 << QKeySequence(Qt::CTRL | Qt::Key_Delete) << ""
            << "two" << 0 << 1;
        QTest::newRow("Ctrl+letter inserts nothing")
            << "abc" << 1 << 1 << QKeySequence(Qt::CTRL | Qt::Key_Q) << ""
            << "abc" << 1 << 0;
        QTest::newRow("Escape inserts nothing")
            << "abc" << 1 << 1 << QKeySequence(Qt::Key_Escape) << ""
            << "abc" << 1 << 0;
        // Rows for keys that only move the caret type a '-' afterwards. Its place in the text
        // shows where the key led, the expected caret is one past it, and the single change is the
        // '-' itself. This row starts at 0, Right leads to 1, and the '-' leaves the caret at 2.
        QTest::newRow("Right then type") << "abc" << 0 << 0 << QKeySequence(Qt::Key_Right) << "-"
                                         << "a-bc" << 2 << 1;
        QTest::newRow("Right over the break")
            << "ab\ncd" << 2 << 2 << QKeySequence(Qt::Key_Right) << "-"
            << "ab\n-cd" << 4 << 1;
        // With a selection, Left goes to its start and Right to its end, whichever end the caret
        // was at, and neither moves a character further. Here Left from 4 goes to 1; in the next
        // row Right from 1 goes to 4.
        QTest::newRow("Left collapses selection")
            << "abcdef" << 1 << 4 << QKeySequence(Qt::Key_Left) << "-"
            << "a-bcdef" << 2 << 1;
        QTest::newRow("Right collapses selection")
            << "abcdef" << 4 << 1 << QKeySequence(Qt::Key_Right) << "-"
            << "abcd-ef" << 5 << 1;
        QTest::newRow("Left over a pair")
            << "a" + pair << 3 << 3 << QKeySequence(Qt::Key_Left) << "-"
            << "a-" + pair << 2 << 1;
        QTest::newRow("Down keeps the column")
            << "abc\ndef" << 1 << 1 << QKeySequence(Qt::Key_Down) << "-"
            << "abc\nd-ef" << 6 << 1;
        // Column 5 does not exist in line "x", so the caret stops at that line's end, position 8,
        // and the '-' takes it to 9.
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
        QTest::newRow("Ctrl+Right")
            << "one two" << 0 << 0 << QKeySequence(Qt::CTRL | Qt::Key_Right) << "-"
            << "one -two" << 5 << 1;
        QTest::newRow("Ctrl+Left")
            << "one two" << 7 << 7 << QKeySequence(Qt::CTRL | Qt::Key_Left) << "-"
            << "one -two" << 5 << 1;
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
        s.m->set_cursor_position(std::size_t(anchor));
        // The second argument keeps the anchor where the first call put it. With anchor 4 and
        // cursor 1 this makes a selection whose caret is at its front.
        s.m->set_cursor_position(std::size_t(cursor), true);
        QSignalSpy changed(s.m, &widgets::memo::textChanged);
        // Rows that only type pass an empty sequence.
        if (!keys.isEmpty())
            QTest::keySequence(s.m, keys);
        if (!typed.isEmpty())
            QTest::keyClicks(s.m, typed);
        QCOMPARE(s.m->toPlainText(), expected);
        QCOMPARE(s.m->cursor_position(), std::size_t(expected_cursor));
        // Anchor and caret agree after every row, so no selection is left behind by an edit or by
        // a plain movement key.
        QCOMPARE(s.m->anchor_position(), std::size_t(expected_cursor));
        QCOMPARE(changed.count(), changes);
    }

    void shift_keys_select_and_copy_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("copied");
        // Positions: a 0, b 1, c 2, the break 3, d 4, e 5, f 6. Shift+Down from 1 goes to column 1
        // of the next line, position 5, and so selects "bc\nd".
        const QString two = QStringLiteral("abc\ndef");
        const auto shift = [](Qt::Key k) { return Qt::SHIFT | k; };
        const auto ctrl_shift = [](Qt::Key k) { return Qt::CTRL | Qt::SHIFT | k; };
        QTest::newRow("Shift+Right twice")
            << two << 1 << QKeySequence(shift(Qt::Key_Right), shift(Qt::Key_Right)) << "bc";
        QTest::newRow("Shift+Right over the break")
            << two << 2 << QKeySequence(shift(Qt::Key_Right), shift(Qt::Key_Right)) << "c\n";
        QTest::newRow("Shift+Left three times")
            << two << 5
            << QKeySequence(shift(Qt::Key_Left), shift(Qt::Key_Left), shift(Qt::Key_Left))
            << "c\nd";
        QTest::newRow("Shift+Down") << two << 1 << QKeySequence(shift(Qt::Key_Down)) << "bc\nd";
        QTest::newRow("Shift+Up") << two << 6 << QKeySequence(shift(Qt::Key_Up)) << "c\nde";
        QTest::newRow("Shift+Home") << two << 6 << QKeySequence(shift(Qt::Key_Home)) << "de";
        QTest::newRow("Shift+End") << two << 4 << QKeySequence(shift(Qt::Key_End)) << "def";
        QTest::newRow("Ctrl+Shift+End")
            << two << 1 << QKeySequence(ctrl_shift(Qt::Key_End)) << "bc\ndef";
        QTest::newRow("Ctrl+Shift+Home")
            << two << 5 << QKeySequence(ctrl_shift(Qt::Key_Home)) << "abc\nd";
        QTest::newRow("Ctrl+Shift+Right")
            << "one two" << 0 << QKeySequence(ctrl_shift(Qt::Key_Right)) << "one ";
        // From 2 the caret goes to 3, back to 2 and on to 1. The anchor stays at 2 throughout, so
        // the selection turns over to the other side of it and holds "b".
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
        // A known text goes in first, so that a Ctrl+C which does nothing cannot pass on what an
        // earlier row copied.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), copied);
        QCOMPARE(s.m->toPlainText(), text);
    }

    void copy_without_selection_keeps_the_clipboard() {
        shown_memo s(u"abc");
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+X with nothing selected has to leave both the clipboard and the text alone too.
        QTest::keyClick(s.m, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(s.m->toPlainText(), QStringLiteral("abc"));
    }

    void select_all_copies_a_long_list() {
        // The break at the end makes a last, empty line, and the copy has to include that break.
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
        // Selects positions 2 to 6 of "one\ntwo\nthree", that is "e\ntw". Cutting it joins the
        // rest of the first two lines into "ono" and leaves two lines.
        s.m->set_cursor_position(6, true);
        QTest::keySequence(s.m, cut_key);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("e\ntw"));
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ono\nthree"));
        QCOMPARE(s.m->line_count(), std::size_t(2));
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QTest::keySequence(s.m, paste_key);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ono\nthreee\ntw"));
        // The text was 9 units long after the cut and the 4 pasted ones follow, so the caret ends
        // at 13. The break in the pasted text brings the third line back.
        QCOMPARE(s.m->cursor_position(), std::size_t(13));
        QCOMPARE(s.m->line_count(), std::size_t(3));
        QCOMPARE(qs(s.m->line(2)), QStringLiteral("tw"));
    }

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
        // CR LF counts as one break only in that order. LF followed by CR is two breaks, with an
        // empty line between them.
        QTest::newRow("LF CR") << "x\n\ry"
                               << "[x\n\ny]" << 3;
        // The first CR is a break of its own and the CR LF after it another, hence three lines.
        QTest::newRow("CR CR LF") << "\r\r\n"
                                  << "[\n\n]" << 3;
        QTest::newRow("final CR") << "x\r"
                                  << "[x\n]" << 2;
        const QString lone = QString(QChar(0xDC00)) + QChar(0xD800);
        QTest::newRow("unpaired surrogates") << lone << "[" + lone + "]" << 1;
    }
    void paste_turns_breaks_into_newlines() {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QFETCH(int, lines);
        // The paste goes between the brackets, which shows that the text on both sides is kept and
        // that a break at either end of the clipboard survives. The caret ends before the closing
        // bracket, at expected.size() - 1.
        shown_memo s(u"[]");
        s.m->set_cursor_position(1);
        QApplication::clipboard()->setText(clipboard);
        QTest::keyClick(s.m, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), expected);
        QCOMPARE(s.m->line_count(), std::size_t(lines));
        QCOMPARE(s.m->cursor_position(), std::size_t(expected.size() - 1));
        // Paints the result once, which matters most for the unpaired surrogates, as no glyph
        // belongs to them.
        QVERIFY(!s.m->grab().isNull());
    }

    void tab_moves_focus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("next");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 2;
    }
    void tab_moves_focus() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, next);
        QWidget window;
        // The focus chain follows the order of creation: memo, first, second. Tab therefore goes
        // to `first`, and Shift+Tab goes backwards round the end of the chain to `second`.
        auto* m = new widgets::memo(&window);
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        m->setGeometry(0, 0, 200, 100);
        first->setGeometry(0, 110, 200, 20);
        second->setGeometry(0, 140, 200, 20);
        m->setPlainText(QStringLiteral("Memo1"));
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() speaks of the active window, so the checks need the window
        // to be active and not merely shown.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        m->setFocus();
        QCOMPARE(QApplication::focusWidget(), m);
        QCOMPARE(m->focusPolicy(), Qt::StrongFocus);
        QTest::keyClick(m, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget(), next == 1 ? first : second);
        // The key has moved the focus and must not have put a tab into the text as well.
        QCOMPARE(m->toPlainText(), QStringLiteral("Memo1"));
    }

    void scroll_bars_always_shown_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("Memo1");
        QTest::newRow("long line") << QString(5000, QLatin1Char('w'));
    }
    void scroll_bars_always_shown() {
        QFETCH(QString, text);
        shown_memo s(u16(text));
        QVERIFY(s.m->verticalScrollBar()->isVisible());
        QVERIFY(s.m->horizontalScrollBar()->isVisible());
        // A line of 5000 letters wraps instead of widening the text, so there is nothing to scroll
        // sideways.
        QCOMPARE(s.m->horizontalScrollBar()->maximum(), 0);
        // The vertical bar counts lines and not rows. The long line fills many rows but is still
        // one line, and the maximum stays 0.
        QCOMPARE(s.m->verticalScrollBar()->maximum(), 0);
        QCOMPARE(s.m->frameShape(), QFrame::StyledPanel);
        QCOMPARE(s.m->frameShadow(), QFrame::Sunken);
    }

    void vertical_range_follows_line_count() {
        shown_memo s(numbered_lines(1000));
        QScrollBar* bar = s.m->verticalScrollBar();
        const int full = bar->maximum();
        QVERIFY(full > 0 && full < 1000);
        // The bar's maximum is the number of lines less those of a full page, so one measured
        // value gives the page and the checks below follow for any font: 500 lines end at 500 -
        // page, `page` lines at 0 and one more at 1.
        const int page = 1000 - full;  // lines of a full page
        s.m->set_text(numbered_lines(500));
        QCOMPARE(bar->maximum(), 500 - page);
        s.m->set_text(numbered_lines(page));
        QCOMPARE(bar->maximum(), 0);
        s.m->set_text(numbered_lines(page + 1));
        QCOMPARE(bar->maximum(), 1);
        // Typed and removed lines count at once.
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_Return);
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
        const int last_top = bar->maximum();
        if (how == "Ctrl+End") {
            QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        } else if (how == "bar") {
            bar->setValue(bar->maximum());
        } else if (how == "wheel") {
            // One notch down for each line is more than the list needs, so this also shows that
            // the view stops at its end. The 300 presses of PgDn or Down below serve the same
            // purpose.
            for (int i = 0; i < count; ++i) {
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

        // Builds the lines from the one now at the top to the last, the text that a memo without
        // any scrolling has to paint the same way.
        std::u16string tail;
        for (int i = last_top; i < count; ++i) {
            if (i > last_top)
                tail += u'\n';
            tail += u16(QStringLiteral("line %1").arg(i));
        }
        shown_memo reference(tail);
        reference.m->setPalette(plain_palette());
        // The tail fits exactly on one page. If it did not, the reference could scroll and the
        // pictures would not be comparable.
        QCOMPARE(reference.m->verticalScrollBar()->maximum(), 0);
        // Focus goes from both so that no caret is painted; the two memos have theirs at different
        // places.
        s.m->clearFocus();
        reference.m->clearFocus();
        const QImage got = s.m->viewport()->grab().toImage();
        const QImage want = reference.m->viewport()->grab().toImage();
        // Two blank pictures would also be equal, so the reference must first be shown to contain
        // some text.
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
        // Two steps down and a page up, forty times over, so the view also has to follow the caret
        // upwards.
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
        // The whole caret rectangle has to lie in the viewport, not just a corner of it. On
        // failure the message gives its x and y.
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
        // Taken while the caret is at position 0 and nothing is scrolled, so it gives the middle
        // of the top row and the height of a row. The click's y is worked out from these two.
        const QRect first = s.m->cursor_rect();
        s.m->verticalScrollBar()->setValue(scroll_to);
        QCOMPARE(s.m->first_visible_line(), std::size_t(scroll_to));
        const int y = first.center().y() + row * first.height();
        // Neither x is on a character: 1 lies left of the text and the other beyond the end of
        // these short lines. The click must go to the nearer end of the line in its row.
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
        QTest::mouseClick(s.m->viewport(), Qt::LeftButton, Qt::ShiftModifier, line1_end);
        QCOMPARE(s.m->selected_text(), QStringLiteral("alpha\nbravo"));

        s.m->set_cursor_position(0);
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
        s.m->set_cursor_position(std::size_t(column));
        const QRect at = s.m->cursor_rect();
        s.m->set_cursor_position(std::size_t(column + 1));
        // Halfway between the caret's places before and after the character, so the click falls on
        // the character itself and not on a border between two.
        const int x = (at.x() + s.m->cursor_rect().x()) / 2;
        QTest::mouseDClick(s.m->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(x, at.center().y()));
        QCOMPARE(s.m->selected_text(), word);
    }

    void long_line_wraps_data() {
        QTest::addColumn<QString>("text");
        QString words;
        for (int i = 0; i < 200; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        QTest::newRow("words") << words;
        QTest::newRow("one word") << QString(3000, QLatin1Char('x'));
    }
    void long_line_wraps() {
        QFETCH(QString, text);
        shown_memo s(u16(text));
        s.m->setPalette(plain_palette());
        s.m->clearFocus();
        QCOMPARE(s.m->line_count(), std::size_t(1));
        const QRect first = s.m->cursor_rect();
        // The second and the last visual row of the view carry text.
        const QImage image = s.m->viewport()->grab().toImage();
        // A strip one row below the caret, widened by 100 pixels because the caret rectangle alone
        // is too narrow to be sure of meeting a glyph.
        QVERIFY(
            has_ink(image, first.translated(0, first.height()).adjusted(0, 0, 100, 0), Qt::white));
        // The 8 pixels taken off the height are twice text_margin. What remains, divided by the
        // height of a row, is the number of whole rows, and one less is the index of the last.
        const int last_row = (s.m->viewport()->height() - 8) / first.height() - 1;
        QVERIFY(has_ink(image,
                        QRect(0, first.y() + last_row * first.height(), s.m->viewport()->width(),
                              first.height()),
                        Qt::white));
        // Down stays in the line; the end of the line is reached by scrolling within it.
        QTest::keyClick(s.m, Qt::Key_Down);
        // There is only one line, so Down has to go to its next row, one row height further down,
        // and not to the end of the text.
        QCOMPARE(s.m->cursor_rect().y(), first.y() + first.height());
        QVERIFY(s.m->cursor_position() > 0);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s.m->cursor_position(), std::size_t(text.size()));
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        QVERIFY(s.m->cursor_rect().y() > first.y());
        QCOMPARE(s.m->toPlainText(), text);
    }

    // Long lines are laid out in pieces (see lines/line_store.h); the caret must cross their
    // boundaries like any other place.
    void long_line_pieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("piece_start");  // where the second piece of line 0 begins
        // 1300 units are more than two pieces of 512, so the caret crosses two boundaries, at 512
        // and 1024 when there is no blank.
        const QString run = QString(1300, QLatin1Char('x'));
        // A word longer than a piece is cut every piece_length units.
        QTest::newRow("no blank") << run << 512;
        // The pair stands at 511 and 512, and a cut after 512 units would part its halves. The
        // first piece has to end one unit earlier.
        QTest::newRow("surrogate pair across the cut")
            << QString(run).replace(511, 2, QString::fromUtf16(u"\U0001F600")) << 511;
        // Pieces count from the start of their line while the test uses positions in the text, so
        // the 3 units of "ab\n" are added.
        QTest::newRow("second line") << "ab\n" + run << 3 + 512;
        // Otherwise the next piece starts at the last row of the first 512 units laid out.
        QTest::newRow("blank in the first piece") << QString(run).replace(400, 1, u' ') << -1;
    }
    void long_line_pieces() {
        QFETCH(QString, text);
        QFETCH(int, piece_start);
        shown_memo s(u16(text));
        if (piece_start < 0) {
            // Lays out the first 512 units alone. Their last row may have room for units that come
            // after them, so it cannot be settled within the piece and goes over to the next; the
            // piece starts where that row does. It must lie past 401, the first x after the blank,
            // or the row would only be testing a break at that blank.
            const std::vector<int> rows = layout_rows(*s.m, text.left(512));
            piece_start = rows.back();
            QVERIFY(piece_start > 401);
        }
        // The second piece starts a row of its own.
        const int row_x = s.m->cursor_rect().x();
        s.m->set_cursor_position(std::size_t(piece_start));
        QCOMPARE(s.m->cursor_rect().x(), row_x);
        // One position earlier the caret is still in the row before, well to the right. Together
        // with the check above this shows that a row starts exactly at piece_start.
        s.m->set_cursor_position(std::size_t(piece_start - 1));
        QVERIFY(s.m->cursor_rect().x() > row_x);

        // Right visits every position in order, Down every row, up to the end.
        s.m->set_cursor_position(0);
        std::size_t steps = 0;
        // The loop ends when the caret reaches the end. A caret stuck at a boundary, or thrown
        // back by one, fails the check against `last` and so cannot make the loop run on.
        for (std::size_t last = 0; s.m->cursor_position() < std::size_t(text.size()); ++steps) {
            QTest::keyClick(s.m, Qt::Key_Right);
            QVERIFY(s.m->cursor_position() > last);
            last = s.m->cursor_position();
            QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        }
        // One press for each character: the pair takes two units but one step, and 0xD83D is its
        // first half. With the pair that is 1300 - 1 = 1299 steps, without it one for each unit.
        QCOMPARE(steps, std::size_t(text.size() - text.count(QChar(0xD83D))));
        QTest::keyClick(s.m, Qt::Key_Home, Qt::ControlModifier);
        int rows = 0;
        // On the last row Down goes to the end of the text, and that ends this loop.
        for (std::size_t last = 0; s.m->cursor_position() < std::size_t(text.size()); ++rows) {
            QTest::keyClick(s.m, Qt::Key_Down);
            QVERIFY(s.m->cursor_position() > last);
            last = s.m->cursor_position();
            QVERIFY(rows < text.size());
        }
        // Pieces are 512 units, so this asks for more than about two stops in each: for 1300
        // units, 2600 / 512 gives 5. A Down that jumped from piece to piece would make too few.
        QVERIFY(rows > 2 * text.size() / 512);
        QCOMPARE(s.m->toPlainText(), text);

        // Typing at the boundary lands there.
        s.m->set_cursor_position(std::size_t(piece_start));
        // An insertion exactly between two pieces must go in once and at this place, whichever
        // piece takes it.
        QTest::keyClicks(s.m, "|");
        QCOMPARE(s.m->toPlainText(), QString(text).insert(piece_start, u'|'));
    }

    void million_character_line() {
        QString words;
        while (words.size() < 1000000)
            words += QStringLiteral("2.434800E+002,8.677144E+002 ");
        // The first line has no blank at all and the second has one every 28 characters, so both
        // ways of cutting a long line are used at full size.
        const QString text = QString(1000000, QLatin1Char('x')) + "\n" + words;
        shown_memo s(u16(text));
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        QCOMPARE(s.m->first_visible_line(), std::size_t(1));
        QTest::keyClick(s.m, Qt::Key_PageUp);
        QTest::keyClick(s.m, Qt::Key_Up);
        // The letter typed deep inside the line is taken out again, so the copy at the end can be
        // compared with the original text.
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
        s.m->set_cursor_position(9);
        const QRect caret = s.m->cursor_rect();
        QImage image = s.m->viewport()->grab().toImage();
        QVERIFY(!has_colour(image, QColor(255, 0, 0)));
        QVERIFY(has_ink(image, caret, Qt::white));
        // Without the focus no caret may be painted, and the same rectangle has to be blank.
        s.m->clearFocus();
        image = s.m->viewport()->grab().toImage();
        QVERIFY(!has_ink(image, caret, Qt::white));

        s.m->setFocus();
        QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
        image = s.m->viewport()->grab().toImage();
        QVERIFY(has_colour(image, QColor(255, 0, 0)));
    }

    void context_menu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("selected");
        // The keys are the underlined letters of the menu's entries, the ones after '&' in
        // context_menu_undo_and_redo; Cut is "Cu&t", hence T. The clipboard starts as "Q" and
        // "abc" is selected, so the three results tell the entries apart: Delete leaves "Q" where
        // Cut leaves "abc".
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
        // The anchor of a new memo is at 0, so keeping it selects "abc".
        s.m->set_cursor_position(3, true);
        QApplication::clipboard()->setText(QStringLiteral("Q"));
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        // Polls as with_context_menu does, because sendEvent does not return while the menu is
        // open. The key picks an entry, which also closes the menu.
        connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            poll.stop();
            seen = true;
            QTest::keyClick(menu, Qt::Key(key));
        });
        poll.start();
        const QPoint at(10, 10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, s.m->viewport()->mapToGlobal(at));
        QApplication::sendEvent(s.m->viewport(), &event);
        poll.stop();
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
        // Twice the old row height in pixels surely makes rows taller. Fewer lines then fit on a
        // page, and the scroll bar's maximum, lines less a page, has to grow.
        f.setPixelSize(row * 2);
        s.m->setFont(f);
        QVERIFY(s.m->cursor_rect().height() > row);
        QVERIFY(s.m->verticalScrollBar()->maximum() > before);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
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
        // The room is taken away before the text arrives, so text, keys and painting are all
        // handled at a size where not a single row fits.
        s.m->resize(0, 0);
        s.m->setPlainText(text);
        s.m->grab();
        const QKeySequence keys(Qt::CTRL | Qt::Key_End, QKeyCombination(Qt::Key_PageUp),
                                QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_Home));
        QTest::keySequence(s.m, keys);
        // Two letters typed and two taken back leave the text as it was wherever the keys above
        // put the caret. The movement keys leave no selection, which the first letter would
        // otherwise replace.
        QTest::keyClicks(s.m, "ab");
        QTest::keyClick(s.m, Qt::Key_Backspace);
        QTest::keyClick(s.m, Qt::Key_Backspace);
        QCOMPARE(s.m->toPlainText(), text);
        s.m->resize(memo_size);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        // Once there is room again the caret has to be brought into view as if the memo had never
        // been small.
        QVERIFY(s.m->viewport()->rect().contains(s.m->cursor_rect()));
        QVERIFY(!s.m->grab().isNull());
        // Too small for text, and barely big enough for some.
        for (const int side : {20, 30}) {
            s.m->resize(side, side);
            QVERIFY(!s.m->grab().isNull());
        }
        QCOMPARE(s.m->toPlainText(), text);
    }

    // A line of words longer than a piece wraps exactly where one QTextLayout of the whole line
    // wraps it at the memo's width: the same rows, each as wide.
    void long_line_wraps_at_word_boundaries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pasted");
        QString words;
        // 120 times 5 characters are 600, enough to pass the 512 units of a first piece.
        for (int i = 0; i < 120; ++i)
            words += QStringLiteral("word ");
        QTest::newRow("\"word \" 120 times, set") << words << false;
        QTest::newRow("\"word \" 120 times, pasted") << words << true;
        QString mixed;
        for (int i = 0; mixed.size() < 600; ++i)
            mixed += QString(1 + (i * 7) % 11, QChar(u'a' + i % 26)) + QStringLiteral(" ");
        QTest::newRow("words of 1 to 11 letters") << mixed.left(600) << false;
        QString points;
        while (points.size() < 3000)
            points += QStringLiteral("2.434800E+002,8.677144E+002 ");
        QTest::newRow("3000 characters of point lines") << points << false;
    }
    void long_line_wraps_at_word_boundaries() {
        QFETCH(QString, text);
        QFETCH(bool, pasted);
        QWidget window;
        auto* m = new widgets::memo(&window);
        // Tall enough that moving the caret does not scroll, which rows_of_first_line needs to
        // tell rows apart by their y.
        m->setGeometry(0, 0, memo_size.width(), 1800);  // every row in view
        window.resize(memo_size.width(), 1800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A paste edits the text in place, while set_text replaces it. Both must come to the same
        // rows.
        if (pasted) {
            QApplication::clipboard()->setText(text);
            m->setFocus();
            QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
        } else {
            m->set_text(u16(text));
        }
        QCOMPARE(m->toPlainText(), text);
        QCOMPARE(m->line_count(), std::size_t(1));

        std::vector<qreal> widths;
        const std::vector<int> want = layout_rows(*m, text, &widths);
        const caret_rows got = rows_of_first_line(*m);
        // With only a row or two the comparison would say little about wrapping.
        QVERIFY(want.size() > 3);
        QCOMPARE(got.starts, want);
        for (std::size_t r = 0; r < want.size(); ++r)
            QCOMPARE(got.ends[r], qRound(widths[r]));
    }

    void undo_and_redo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("keys");  // letters typed; '<' Left, '>' Right, '#' Return,
                                            // 'B' Backspace, 'D' Delete, 'V' Ctrl+V, 'X' Ctrl+X,
                                            // 'S' Shift+Ctrl+Right
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("undone");  // the text after each Ctrl+Z, to the first
        QTest::newRow("typed run") << "" << 0 << "abc"
                                   << "abc" << QStringList{""};
        // The break belongs to the run it ends. The first undo therefore takes away "cd" alone,
        // and the second "ab" together with the break.
        QTest::newRow("a line break ends the run") << "" << 0 << "ab#cd"
                                                   << "ab\ncd" << QStringList{"ab\n", ""};
        QTest::newRow("a caret move starts a new run") << "" << 0 << "ab<x"
                                                       << "axb" << QStringList{"ab", ""};
        // The caret is back where the typing stopped, but having moved at all ends the run, so "c"
        // is a step of its own.
        QTest::newRow("moving away and back too") << "" << 0 << "ab<>c"
                                                  << "abc" << QStringList{"ab", ""};
        QTest::newRow("Backspace run") << "abcdef" << 6 << "BBB"
                                       << "abc" << QStringList{"abcdef"};
        QTest::newRow("Delete run") << "abcdef" << 1 << "DDD"
                                    << "aef" << QStringList{"abcdef"};
        // Three steps: typing "abc", the Backspace, and typing "d". Undo passes through "ab" and
        // "abc" on its way to the empty text.
        QTest::newRow("typing, then Backspace, then typing")
            << "" << 0 << "abcBd"
            << "abd" << QStringList{"ab", "abc", ""};
        QTest::newRow("each paste is a step") << "" << 0 << "aVVb"
                                              << "aPQPQb" << QStringList{"aPQPQ", "aPQ", "a", ""};
        QTest::newRow("cut") << "one two" << 0 << "SX"
                             << "two" << QStringList{"one two"};
        // S selects "one " and X cuts it. The letters typed after that make a step of their own,
        // so the first undo stops at "two".
        QTest::newRow("typing over a cut selection") << "one two" << 0 << "SXzz"
                                                     << "zztwo" << QStringList{"two", "one two"};
    }
    void undo_and_redo() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(QStringList, undone);
        shown_memo s(u16(text));
        s.m->set_cursor_position(std::size_t(caret));
        QApplication::clipboard()->setText(QStringLiteral("PQ"));
        for (const QChar k : keys) {
            switch (k.unicode()) {
                case u'<':
                    QTest::keyClick(s.m, Qt::Key_Left);
                    break;
                case u'>':
                    QTest::keyClick(s.m, Qt::Key_Right);
                    break;
                case u'#':
                    QTest::keyClick(s.m, Qt::Key_Return);
                    break;
                case u'B':
                    QTest::keyClick(s.m, Qt::Key_Backspace);
                    break;
                case u'D':
                    QTest::keyClick(s.m, Qt::Key_Delete);
                    break;
                case u'V':
                    QTest::keyClick(s.m, Qt::Key_V, Qt::ControlModifier);
                    break;
                case u'X':
                    QTest::keyClick(s.m, Qt::Key_X, Qt::ControlModifier);
                    break;
                case u'S':
                    QTest::keyClick(s.m, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
                    break;
                default:
                    QTest::keyClicks(s.m, QString(k));
                    break;
            }
        }
        QCOMPARE(s.m->toPlainText(), after);
        // Remembered here because the undo steps move the caret; redoing all of them has to bring
        // it back to this place.
        const std::size_t done_at = s.m->cursor_position();
        QVERIFY(!s.m->can_redo());
        for (const QString& t : undone) {
            QVERIFY(s.m->can_undo());
            QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(s.m->toPlainText(), t);
            // The line count is checked after each undo because the line index has to follow the
            // text backwards as well as forwards.
            QCOMPARE(s.m->line_count(), std::size_t(t.count(u'\n') + 1));
        }
        QVERIFY(!s.m->can_undo());
        // One press more than there are steps must change nothing.
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), undone.back());
        // Compares the anchor and not the caret. In the rows with S the undo also restores the
        // selection from 0 to 4, whose caret is at 4 while its anchor is where the test began.
        QCOMPARE(s.m->anchor_position(), std::size_t(caret));
        // Redo by both keys, in turn.
        for (int i = 0; s.m->can_redo(); ++i) {
            if (i % 2 == 0)
                QTest::keyClick(s.m, Qt::Key_Y, Qt::ControlModifier);
            else
                QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(s.m->toPlainText(), after);
        QCOMPARE(s.m->cursor_position(), done_at);
    }

    void undo_puts_back_the_selection() {
        shown_memo s(u"one two");
        s.m->set_cursor_position(0);
        QTest::keyClick(s.m, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
        // The first letter replaces the selection, and the blank joins the same step. One undo
        // therefore goes from "1 two" straight back to "one two" with "one " selected again.
        QTest::keyClicks(s.m, "1 ");
        QCOMPARE(s.m->toPlainText(), QStringLiteral("1 two"));
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("one two"));
        QCOMPARE(s.m->selected_text(), QStringLiteral("one "));
    }

    void undo_brings_back_a_deleted_list() {
        const std::u16string text = point_lines(100000);
        shown_memo s(text);
        // Scrolled to the end first, so deleting everything has to bring the view and the bar back
        // from far down the list.
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_Delete);
        QCOMPARE(s.m->line_count(), std::size_t(1));
        QCOMPARE(s.m->verticalScrollBar()->maximum(), 0);
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(s.m->text() == text);
        QCOMPARE(s.m->line_count(), std::size_t(100000));
        QCOMPARE(s.m->selected_text().size(), qsizetype(text.size()));
        // 100000 lines less one page. The exact value depends on the font, but a page is far below
        // a thousand lines.
        QVERIFY(s.m->verticalScrollBar()->maximum() > 99000);
    }

    void a_new_list_empties_the_history() {
        shown_memo s(u"Memo1");
        QTest::keyClick(s.m, Qt::Key_End);
        QTest::keyClicks(s.m, "abc");
        QVERIFY(s.m->can_undo());
        s.m->set_text(worked_example());
        QVERIFY(!s.m->can_undo());
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(s.m->text() == worked_example());
        // The history is empty after set_text, so this letter gives clear() a step to throw away.
        QTest::keyClicks(s.m, "x");
        s.m->clear();
        QVERIFY(!s.m->can_undo());
        QVERIFY(!s.m->can_redo());
    }

    void history_stays_within_its_budget() {
        // A paste of 128 KiB a hundred times, with a budget for eight of them.
        shown_memo s;
        s.m->set_history_budget(std::size_t(1) << 20);
        // 64 * 1024 characters of two bytes are 128 KiB, and the budget of 1 << 20 bytes is eight
        // times that.
        QApplication::clipboard()->setText(QString(64 * 1024, QLatin1Char('m')));
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(s.m, Qt::Key_V, Qt::ControlModifier);
        int undone = 0;
        while (s.m->can_undo()) {
            QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
            ++undone;
        }
        // A step may cost somewhat more than its text, so six or seven are allowed as well as
        // eight.
        QVERIFY(undone >= 6 && undone <= 8);
        // The steps that no longer fit are given up, but the text they put in stays. With 7
        // undone, 93 pastes remain, 6,094,848 characters.
        QCOMPARE(s.m->text().size(), std::size_t(100 - undone) * 64 * 1024);
    }

    void context_menu_undo_and_redo() {
        shown_memo s(u"abc");
        QTest::keyClick(s.m, Qt::Key_End);
        QTest::keyClicks(s.m, "xy");
        // Lists the entries in the menu's order with " (off)" after the disabled ones, so that one
        // comparison covers wording, order and state. Separators are left out.
        const auto texts = [](QMenu* menu) {
            QStringList out;
            for (const QAction* a : menu->actions()) {
                if (!a->isSeparator())
                    out << a->text() + (a->isEnabled() ? "" : " (off)");
            }
            return out;
        };
        // The key for redo differs between platforms, so its text is asked of Qt.
        const QString redo_key =
            QKeySequence(QKeySequence::Redo).toString(QKeySequence::NativeText);
        QStringList seen;
        QVERIFY(with_context_menu(s.m, [&](QMenu* menu) {
            // Read before the key is pressed, as the states have to be those the menu opened with:
            // after typing there is something to undo and nothing to redo.
            seen = texts(menu);
            QTest::keyClick(menu, Qt::Key_U);
        }));
        QCOMPARE(seen, (QStringList{"&Undo\tCtrl+Z", "&Redo\t" + redo_key + " (off)",
                                    "Cu&t\tCtrl+X (off)", "&Copy\tCtrl+C (off)", "&Paste\tCtrl+V",
                                    "&Delete\tDel (off)", "Select &All\tCtrl+A"}));
        QCOMPARE(s.m->toPlainText(), QStringLiteral("abc"));
        QVERIFY(with_context_menu(s.m, [&](QMenu* menu) {
            seen = texts(menu);
            QTest::keyClick(menu, Qt::Key_R);
        }));
        QVERIFY(seen.contains("&Undo\tCtrl+Z (off)"));
        QVERIFY(seen.contains("&Redo\t" + redo_key));
        QCOMPARE(s.m->toPlainText(), QStringLiteral("abcxy"));
    }

    void input_method_preedit_then_commit() {
        shown_memo s(u"ab\ncd");
        s.m->setPalette(plain_palette());
        s.m->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.m->window()));
        s.m->setFocus();
        s.m->set_cursor_position(1);
        QVERIFY(s.m->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(s.m->inputMethodQuery(Qt::ImEnabled).toBool(), true);
        QVERIFY(s.m->inputMethodQuery(Qt::ImHints).toInt() & static_cast<int>(Qt::ImhMultiLine));
        QCOMPARE(s.m->inputMethodQuery(Qt::ImFont).value<QFont>(), s.m->font());
        // The input method is told the caret's line and not the whole text, and the positions it
        // gets count from the start of that line.
        QCOMPARE(s.m->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
        QCOMPARE(s.m->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
        const QRect before = s.m->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The answer is in the memo's own coordinates while cursor_rect() is in the viewport's, so
        // the two differ by the viewport's place in the memo.
        QCOMPARE(before, s.m->cursor_rect().translated(s.m->viewport()->pos()));
        const QImage plain = s.m->viewport()->grab().toImage();
        QSignalSpy changed(s.m, &widgets::memo::textChanged);

        // Composing shows at the caret without entering the text.
        const QString preedit = QString::fromUtf16(u"\u306B\u3093");
        // The attribute puts the cursor after the second of the two composed characters and gives
        // it a length of 1, which makes it visible. That is why the caret's rectangle moves right
        // although cursor_position() stays at 1.
        QInputMethodEvent compose(preedit, {{QInputMethodEvent::Cursor, 2, 1, QVariant()}});
        QApplication::sendEvent(s.m, &compose);
        QCOMPARE(s.m->preedit_text(), preedit);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ab\ncd"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(s.m->cursor_position(), std::size_t(1));
        QVERIFY(s.m->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() > before.x());
        // The picture has to differ from the one taken before composing, since the composed text
        // is painted even though toPlainText() does not hold it.
        QVERIFY(s.m->viewport()->grab().toImage() != plain);

        // The commit goes in at the caret as one step; the preedit goes.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf16(u"\u4F60"));
        QApplication::sendEvent(s.m, &commit);
        QCOMPARE(s.m->preedit_text(), QString());
        QCOMPARE(s.m->toPlainText(), QString::fromUtf16(u"a\u4F60b\ncd"));
        QCOMPARE(s.m->cursor_position(), std::size_t(2));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(s.m->inputMethodQuery(Qt::ImSurroundingText).toString(),
                 QString::fromUtf16(u"a\u4F60b"));
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ab\ncd"));

        // A commit over a selection replaces it; the selection is told relative to the line.
        s.m->set_cursor_position(3);
        s.m->set_cursor_position(5, true);
        QCOMPARE(s.m->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
        QCOMPARE(s.m->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
        QCOMPARE(s.m->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("cd"));
        QInputMethodEvent over;
        over.setCommitString(QStringLiteral("X"));
        QApplication::sendEvent(s.m, &over);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ab\nX"));
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ab\ncd"));
        QCOMPARE(s.m->selected_text(), QStringLiteral("cd"));

        // A click ends a composition the input method does not take back: nothing goes in.
        QInputMethodEvent again(QStringLiteral("zz"), {});
        QApplication::sendEvent(s.m, &again);
        QCOMPARE(s.m->preedit_text(), QStringLiteral("zz"));
        QTest::mouseClick(s.m->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(s.m->preedit_text(), QString());
        QCOMPARE(s.m->toPlainText(), QStringLiteral("ab\ncd"));
        QCOMPARE(s.m->viewport()->grab().toImage(), s.m->viewport()->grab().toImage());
    }

    void input_method_sees_a_window_of_a_long_line() {
        QString line;
        for (int i = 0; line.size() < 5000; ++i)
            line += QStringLiteral("w%1 ").arg(i);
        shown_memo s(u16("top\n" + line));
        // "top" and its break take 4 units, so the caret stands at 2500 within the long line.
        s.m->set_cursor_position(4 + 2500);
        const QString around = s.m->inputMethodQuery(Qt::ImSurroundingText).toString();
        // The input method gets up to 1000 characters on each side of the caret, here 1500 to 3500
        // of the line, so a long line is not copied for each query. The caret is then at 1000
        // within that part, while ImAbsolutePosition still counts from the start of the text.
        QCOMPARE(around, line.mid(1500, 2000));
        QCOMPARE(s.m->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1000);
        QCOMPARE(s.m->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), line.mid(1500, 1000));
        QCOMPARE(s.m->inputMethodQuery(Qt::ImAbsolutePosition).toLongLong(), 4 + 2500);
    }

    // The program's worked example, as an assistive technology reads it.
    void accessible_text_of_the_worked_example() {
        const std::u16string list = worked_example();
        const QString text = qs(list);
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 31);
        QCOMPARE(lines.first(), QStringLiteral("0.000000E+000,7.988160E+002"));
        shown_memo s(list);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(s.m);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::EditableText);
        QVERIFY(a->state().multiLine);
        QVERIFY(a->state().editable);
        QVERIFY(a->state().focusable);
        QAccessibleTextInterface* t = a->textInterface();
        QVERIFY(t != nullptr);
        QVERIFY(a->editableTextInterface() != nullptr);
        QCOMPARE(a->text(QAccessible::Value), text);

        QCOMPARE(t->characterCount(), int(text.size()));
        QCOMPARE(t->text(0, 27), lines[0]);
        QCOMPARE(t->text(28, 55), lines[1]);
        int start = -1;
        int end = -1;
        // Every line fits in a row; a row runs to the start of the next.
        QCOMPARE(t->textAtOffset(30, QAccessible::LineBoundary, &start, &end), lines[1] + "\n");
        QCOMPARE(std::pair(start, end), std::pair(28, 56));
        QCOMPARE(t->textBeforeOffset(30, QAccessible::LineBoundary, &start, &end), lines[0] + "\n");
        QCOMPARE(std::pair(start, end), std::pair(0, 28));
        QCOMPARE(t->textAfterOffset(30, QAccessible::LineBoundary, &start, &end), lines[2] + "\n");
        QCOMPARE(std::pair(start, end), std::pair(56, 84));
        // The last row has no break after it, so the answer ends with the text and has no '\n'.
        QCOMPARE(t->textAtOffset(int(text.size()) - 1, QAccessible::LineBoundary, &start, &end),
                 lines[30]);
        QCOMPARE(t->textAtOffset(29, QAccessible::CharBoundary, &start, &end), QStringLiteral("."));
        QCOMPARE(std::pair(start, end), std::pair(29, 30));
        QCOMPARE(t->textAtOffset(27, QAccessible::CharBoundary, &start, &end),
                 QStringLiteral("\n"));
        // Offset 33 lies in "2.434800E", which runs from 28 to 37. The word ends before the sign
        // of the exponent, and the '+' is the next word by itself.
        QCOMPARE(t->textAtOffset(28 + 5, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("2.434800E"));
        QCOMPARE(std::pair(start, end), std::pair(28, 37));
        QCOMPARE(t->textAfterOffset(28 + 5, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("+"));
        QCOMPARE(t->textAtOffset(40, QAccessible::ParagraphBoundary, &start, &end),
                 lines[1] + "\n");

        // Caret and selection, both ways.
        t->setCursorPosition(56);
        QCOMPARE(s.m->cursor_position(), std::size_t(56));
        QCOMPARE(t->cursorPosition(), 56);
        QCOMPARE(t->selectionCount(), 0);
        t->setSelection(0, 28, 55);
        QCOMPARE(s.m->selected_text(), lines[1]);
        QCOMPARE(t->selectionCount(), 1);
        t->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(28, 55));
        QCOMPARE(t->cursorPosition(), 55);
        // Removing the selection keeps the text and leaves the caret at the end it had, 55.
        t->removeSelection(0);
        QCOMPARE(t->selectionCount(), 0);
        QCOMPARE(s.m->cursor_position(), std::size_t(55));
        t->addSelection(0, 27);
        QCOMPARE(s.m->selected_text(), lines[0]);
        QTest::keyClick(s.m, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(t->cursorPosition(), int(text.size()));

        // Geometry: characters of the first rows, on screen, row under row.
        QTest::keyClick(s.m, Qt::Key_Home, Qt::ControlModifier);
        // Character rectangles are in screen coordinates, hence the mapToGlobal and mapFromGlobal
        // in the checks below.
        const QRect first = t->characterRect(0);
        const QRect below = t->characterRect(28);
        QVERIFY(first.width() > 0 && first.height() > 0);
        QVERIFY(
            QRect(s.m->viewport()->mapToGlobal(QPoint()), s.m->viewport()->size()).contains(first));
        QCOMPARE(below.x(), first.x());
        QCOMPARE(below.y(), first.y() + first.height());
        // There and back: the centre of a character has to lead to that same character. A point
        // outside the text gives -1.
        QCOMPARE(t->offsetAtPoint(t->characterRect(30).center()), 30);
        QCOMPARE(t->offsetAtPoint(QPoint(-1000, -1000)), -1);
        // Scrolling to the last line moves the view, not the caret.
        t->scrollToSubstring(int(text.size()) - 27, int(text.size()));
        QVERIFY(s.m->first_visible_line() > 0);
        QCOMPARE(s.m->cursor_position(), std::size_t(0));
        QVERIFY(s.m->viewport()->rect().contains(
            s.m->viewport()->mapFromGlobal(t->characterRect(int(text.size()) - 1).center())));

        // Editing through the interface is undone like typing.
        QAccessibleEditableTextInterface* e = a->editableTextInterface();
        e->replaceText(0, 1, QStringLiteral("9"));
        QVERIFY(s.m->toPlainText().startsWith(QStringLiteral("9.000000E+000")));
        // The replacement above swapped one character for one, so the old length is still the end
        // of the text. The break in "\nend" makes a 32nd line.
        e->insertText(int(text.size()), QStringLiteral("\nend"));
        QCOMPARE(s.m->line_count(), std::size_t(32));
        // Takes out the first line together with its break, which brings the count back to 31.
        e->deleteText(0, 28);
        QCOMPARE(s.m->line_count(), std::size_t(31));
        // Three edits were made through the interface, and each has to be one undo step.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.m->toPlainText(), text);
    }

    void accessibility_hears_changes() {
        shown_memo s(u"Memo1");
        // Made after the memo has its first text, so the events of that setup are not in the list.
        recorder r;
        const std::u16string list = worked_example();
        s.m->set_text(list);
        QVERIFY(r.has(heard(QAccessible::TextUpdated, 0, QStringLiteral("Memo1"), qs(list))));
        QVERIFY(r.has(heard(QAccessible::ValueChanged)));
        QVERIFY(r.has(heard(QAccessible::TextCaretMoved, 0)));

        r.events.clear();
        QTest::keyClick(s.m, Qt::Key_End);
        QTest::keyClicks(s.m, "x");
        QCOMPARE(r.events.front(), heard(QAccessible::TextCaretMoved, 27));
        QVERIFY(r.has(heard(QAccessible::TextInserted, 27, QString(), QStringLiteral("x"))));
        QVERIFY(r.has(heard(QAccessible::TextCaretMoved, 28)));
        QTest::keyClick(s.m, Qt::Key_Backspace);
        QVERIFY(r.has(heard(QAccessible::TextRemoved, 27, QStringLiteral("x"), QString())));
        QTest::keyClick(s.m, Qt::Key_Home, Qt::ShiftModifier);
        // Shift+Home from 27 selects 0 to 27. hear() puts the end into `inserted`, hence the "27".
        QVERIFY(
            r.has(heard(QAccessible::TextSelectionChanged, 0, QString(), QStringLiteral("27"))));
        QApplication::clipboard()->setText(QStringLiteral("P"));
        QTest::keyClick(s.m, Qt::Key_V, Qt::ControlModifier);
        // Replacing a selection is told as one update with both texts, not as a removal and an
        // insertion. The undo below tells the same update with the texts exchanged.
        QVERIFY(r.has(heard(QAccessible::TextUpdated, 0, qs(list).left(27), QStringLiteral("P"))));
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(r.has(heard(QAccessible::TextUpdated, 0, QStringLiteral("P"), qs(list).left(27))));
        // Typing, Backspace, paste and undo since the list was cleared. The caret and selection
        // moves in between change no value and add none.
        QCOMPARE(r.count(QAccessible::ValueChanged), 4);

        // A new list of a million lines is told without its text.
        r.events.clear();
        // An update would have to carry 28 million characters. A ValueChanged and the caret's move
        // tell the listener that the text is new.
        s.m->set_text(point_lines(1000000));
        QCOMPARE(r.count(QAccessible::TextUpdated), 0);
        QCOMPARE(r.count(QAccessible::ValueChanged), 1);
        QVERIFY(r.has(heard(QAccessible::TextCaretMoved, 0)));
        // So is removing all of it.
        r.events.clear();
        QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.m, Qt::Key_Delete);
        QCOMPARE(s.m->text().size(), std::size_t(0));
        QCOMPARE(r.count(QAccessible::TextRemoved), 0);
        QCOMPARE(r.count(QAccessible::ValueChanged), 1);
        QVERIFY(r.has(heard(QAccessible::TextCaretMoved, 0)));
    }

    // Running out of memory in set_text leaves the old list whole and tells the caller.
    void set_text_out_of_memory_keeps_the_old_list() {
        if (!ui_test::allocation_failures_work())
            QSKIP("a sanitizer owns malloc in this build");
        const std::u16string old = point_lines(1000);
        shown_memo s(old);
        s.m->set_cursor_position(500);
        // Selects 500 to 900, which the typed "x" below replaces. This leaves an undo step, a
        // caret at 501 and a text unlike `old`, so a half-done set_text would show in one of the
        // checks.
        s.m->set_cursor_position(900, true);
        s.m->verticalScrollBar()->setValue(20);
        QTest::keyClicks(s.m, "x");
        const std::u16string before(s.m->text());
        QSignalSpy changed(s.m, &widgets::memo::textChanged);
        // Built before allocations are refused and then moved in, so it is the line index that
        // runs out of memory and not the making of the text.
        std::u16string bigger = point_lines(200000);  // a line index of 1.6 MB
        bool threw = false;
        {
            // Refuses requests from 1 MiB up for as long as it lives. The inner block ends before
            // the checks, which need memory of their own.
            ui_test::refused_from refuse(1 << 20);
            try {
                s.m->set_text(std::move(bigger));
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        QVERIFY(threw);
        QVERIFY(s.m->text() == before);
        // Counted from the text, because the replaced selection held breaks: 15 of them lie
        // between 500 and 900, so 985 lines remain.
        const auto lines = std::size_t(std::count(before.begin(), before.end(), u'\n') + 1);
        QCOMPARE(s.m->line_count(), lines);
        QVERIFY(s.m->line(lines - 1) == u"2.434800E+002,8.677144E+002");
        QCOMPARE(s.m->cursor_position(), std::size_t(501));
        QCOMPARE(s.m->anchor_position(), std::size_t(501));
        // The bar and the view are both moved by a new text, and neither may have gone ahead of
        // the other.
        QCOMPARE(s.m->first_visible_line(), std::size_t(s.m->verticalScrollBar()->value()));
        QVERIFY(s.m->can_undo());
        QCOMPARE(changed.count(), 0);
        // The step made before the failed call still works and leads back to the first list.
        QTest::keyClick(s.m, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(s.m->text() == old);
    }

    void user_actions_out_of_memory_change_nothing_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Ctrl+A, Ctrl+C") << "copy";
        QTest::newRow("typing into a full buffer") << "type";
        QTest::newRow("Ctrl+A, Delete (the undo step needs a copy)") << "delete";
        QTest::newRow("paste") << "paste";
        QTest::newRow("context menu Select All, Copy") << "menu";
    }
    void user_actions_out_of_memory_change_nothing() {
        if (!ui_test::allocation_failures_work())
            QSKIP("a sanitizer owns malloc in this build");
        QFETCH(QString, action);
        const std::u16string list = point_lines(100000);  // 5.6 MB of text
        // The braces matter: with parentheses the line would declare a function named `s` that
        // takes a parameter named `list`.
        shown_memo s{std::u16string(list)};               // the copy's buffer is exactly full
        int told = 0;
        s.m->on_out_of_memory = [&] { ++told; };
        s.m->set_cursor_position(28);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // 2 << 20 characters are 4 MiB of UTF-16, so inserting them is refused. They go to the
        // clipboard while memory is still to be had.
        if (action == "paste")
            QApplication::clipboard()->setText(QString(2 << 20, QLatin1Char('p')));
        const QString clipboard = QApplication::clipboard()->text();
        {
            ui_test::refused_from refuse(1 << 20);
            if (action == "copy") {
                // Selecting everything needs no large block, so it succeeds and the failure comes
                // from the copy or the removal that follows.
                QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(s.m, Qt::Key_C, Qt::ControlModifier);
            } else if (action == "type") {
                QTest::keyClicks(s.m, "x");
            } else if (action == "delete") {
                QTest::keyClick(s.m, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(s.m, Qt::Key_Delete);
            } else if (action == "paste") {
                QTest::keyClick(s.m, Qt::Key_V, Qt::ControlModifier);
            } else {
                QVERIFY(
                    with_context_menu(s.m, [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_A); }));
                QVERIFY(
                    with_context_menu(s.m, [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_C); }));
            }
        }
        // The callback has to come exactly once for the whole action, also where that takes two
        // keys or two menus.
        QCOMPARE(told, 1);
        QVERIFY(s.m->text() == list);
        QCOMPARE(s.m->line_count(), std::size_t(100000));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QVERIFY(!s.m->can_undo());
        // These actions select everything before they fail. The selection stays, with the caret at
        // the end of the list, while the other two leave the caret at 28.
        const bool all = action == "copy" || action == "delete" || action == "menu";
        QCOMPARE(s.m->cursor_position(), all ? list.size() : std::size_t(28));
        // With memory again the same action works.
        QTest::keyClicks(s.m, "y");
        // Where everything is still selected the letter replaces it and one line is left.
        // Otherwise it goes in at 28 and the number of lines stays.
        QCOMPARE(s.m->line_count(), all ? std::size_t(1) : std::size_t(100000));
        QCOMPARE(told, 1);
    }
};

PMM_OFFSCREEN_TEST_MAIN(tst_memo)
#include "tst_memo.moc"
