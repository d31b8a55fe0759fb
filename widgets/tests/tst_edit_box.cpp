// The input boxes (widgets::edit_box) on the real window: the same pixels and the same editing as a
// QLineEdit in the same place, input methods, accessibility, and a text of 10^6 characters that
// stays light and is read exactly.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>
#include <climits>
#include <memory>
#include <vector>

#include "text/number_forms.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "widgets/edit_box.h"
#include "window_test_support.h"

namespace {

using ui_test::box_seen;
using ui_test::run_expecting_box;

// One step done alike to an edit box and to a QLineEdit.
struct step {
    // What `a` and `b` mean depends on the kind: `a` is the caret for caret, the start for select
    // and the repeat count for press, and `b` is the length for select. The enumerators are scoped
    // to the struct, so the builder functions below can bear the same names.
    enum kind {
        set_text,
        caret,
        select,
        select_all,
        focus_click,
        focus_tab,
        press,
        type,
        whole_pixels
    } what;
    // Used by set_text, which replaces the content through the program's interface, and by type,
    // which sends one key click for each character.
    QString text = {};
    int a = 0;
    int b = 0;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// The builders fill the leading fields of the aggregate; those left out keep the defaults declared
// above.
step set_text(const QString& t) {
    return {step::set_text, t};
}
step caret(int pos) {
    return {step::caret, {}, pos};
}
// Takes a length, not an end, as setSelection() does: select(1, 4) covers [1, 5).
step select(int start, int length) {
    return {step::select, {}, start, length};
}
// The focus reason is what matters here: focus by mouse leaves the caret where it is, while focus
// by Tab selects the whole text.
step focus_click() {
    return {step::focus_click};
}
step focus_tab() {
    return {step::focus_tab};
}
// Leaves the repeat count at 0, which apply() turns into one press.
step key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return {step::press, {}, 0, 0, k, m};
}
step type(const QString& t) {
    return {step::type, t};
}
// A font hinted to whole pixels: a long text's windows start where the whole line has them.
step whole_pixels() {
    return {step::whole_pixels};
}
// All the presses make one step, so the two widgets are compared after the last of them and not in
// between. Use separate key() steps where the states in between matter.
step keys(Qt::Key k, int times, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return {step::press, {}, times, 0, k, m};
}

// The edit box and QLineEdit are driven by method names they have in common, so one template body
// serves both and neither can get a different treatment.
template <class Box>
void apply(Box* b, const step& s) {
    switch (s.what) {
        case step::set_text:
            b->setText(s.text);
            break;
        case step::caret:
            b->setCursorPosition(s.a);
            break;
        case step::select:
            b->setSelection(s.a, s.b);
            break;
        case step::select_all:
            b->selectAll();
            break;
        case step::focus_click:
            b->setFocus(Qt::MouseFocusReason);
            break;
        case step::focus_tab:
            b->setFocus(Qt::TabFocusReason);
            break;
        case step::press:
            // A count of 0, as key() leaves it, still means one press.
            for (int i = 0; i < std::max(1, s.a); ++i)
                QTest::keyClick(b, s.key, s.mods);
            break;
        case step::type:
            QTest::keyClicks(b, s.text);
            break;
        case step::whole_pixels: {
            // font() gives a copy, so the changed font has to be set again to take effect.
            QFont f = b->font();
            f.setHintingPreference(QFont::PreferFullHinting);
            b->setFont(f);
            break;
        }
    }
}

// Where two pictures differ, empty when they do not; both are saved for a look.
QString pixel_difference(QImage a, QImage b, const QString& name) {
    // Pictures are brought to one format first, so that equality and pixel() speak of colours and
    // not of how each image happens to be stored.
    a = a.convertToFormat(QImage::Format_ARGB32);
    b = b.convertToFormat(QImage::Format_ARGB32);
    if (a == b)
        return {};
    // Checked before the loop, which walks the first picture's size and would read outside a
    // smaller second one.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    int count = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                // `where` starts empty and is united with each differing pixel, so it ends as the
                // bounding rectangle of the differences. Two pixels at (3, 4) and (10, 6) give 3,4
                // 8x3.
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    QString file = name;
    // Row names hold blanks and commas that do not belong in a file name. Each run of such
    // characters becomes one underscore: "Edit2 typing, Backspace" gives "Edit2_typing_Backspace".
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    const QString base = QDir::temp().filePath(QStringLiteral("edit_box_") + file);
    // The pictures go to the temporary directory under a name made from the script and the step,
    // so a later run overwrites the pair of an earlier one.
    a.save(base + QStringLiteral("_mine.png"));
    b.save(base + QStringLiteral("_qlineedit.png"));
    return QStringLiteral("%1 pixels differ within (%2,%3 %4x%5); see %6_*.png")
        .arg(count)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height())
        .arg(base);
}

struct script {
    std::string name;
    // The number in the box's name on the form; tst_edit_box::box() turns it into the widget.
    int edit;  // 2..9
    std::vector<step> steps;
};

// The list is built once and kept. The data function names rows by index and the test looks the
// index up again, so both have to see the same list in the same order.
const std::vector<script>& looks_scripts() {
    static const std::vector<script> scripts = [] {
        std::vector<script> s;
        // Three rows for each of the eight boxes, 24 in all, cover the loaded text without focus,
        // with a caret, and wholly selected.
        for (int e = 2; e <= 9; ++e) {
            const std::string name = "Edit" + std::to_string(e);
            s.push_back({name + " as loaded", e, {}});
            s.push_back({name + " clicked into", e, {focus_click()}});
            s.push_back({name + " entered by Tab", e, {focus_tab()}});
        }
        // Hebrew letters between Latin letters and digits, so the visual order differs from the
        // order in the string and the caret jumps where the direction changes.
        const QString ltr_rtl = QStringLiteral("abc \u05E9\u05DC\u05D5\u05DD 123");
        // Arabic-Indic digits followed by Arabic letters, a text whose letters run from right to
        // left while its digits run from left to right.
        const QString rtl = QStringLiteral("\u0661\u0662\u0663 \u0645\u0631\u062D\u0628\u0627");
        s.push_back({"Edit2 typing, Backspace, Left",
                     2,
                     {focus_click(), type("12"), key(Qt::Key_Backspace), key(Qt::Key_Left)}});
        s.push_back({"Edit6 a long number scrolls with the caret",
                     6,
                     {focus_click(), type("1234567890123456789012345"), key(Qt::Key_Home),
                      keys(Qt::Key_Right, 3), key(Qt::Key_End),
                      keys(Qt::Key_Left, 2, Qt::ShiftModifier), key(Qt::Key_Backspace)}});
        s.push_back({"Edit3 selection by Shift",
                     3,
                     {focus_click(), keys(Qt::Key_Left, 2, Qt::ShiftModifier), key(Qt::Key_Left)}});
        s.push_back({"Edit4 right-to-left text",
                     4,
                     {set_text(rtl), focus_click(), key(Qt::Key_Home), key(Qt::Key_Right)}});
        s.push_back({"Edit5 both directions",
                     5,
                     {set_text(ltr_rtl), focus_click(), key(Qt::Key_Left),
                      key(Qt::Key_Left, Qt::ShiftModifier)}});
        // Tab, line feed, carriage return and the Unicode line and paragraph separators could each
        // break or widen a line. The picture shows that the box keeps them on one line just as
        // QLineEdit does.
        s.push_back({"Edit7 control characters shown as blanks",
                     7,
                     {set_text(QStringLiteral("\t5\n6\r\u2028\u20297")), focus_click(),
                      key(Qt::Key_Home)}});
        // Here a letter and its accent are two units but one character on screen, so Left and
        // Right have to step over both at once.
        s.push_back({"Edit3 combining marks",
                     3,
                     {set_text(QStringLiteral("e\u0301a\u0308 500")), focus_click(),
                      key(Qt::Key_Left), key(Qt::Key_Home), key(Qt::Key_Right)}});
        // The text is set before the focus comes, because Tab selects what is in the box at that
        // moment.
        s.push_back({"Edit9 the ratio written, then entered", 9, {set_text("3.349"), focus_tab()}});
        s.push_back(
            {"Edit2 blanks selected", 2, {set_text("  1 500  "), focus_click(), select(1, 4)}});
        // Each group of three units is a word of two digits and a blank, so caret 1500 stands at
        // the start of a group (1500 = 3 x 500). Ctrl+Left steps back over one group, and
        // Ctrl+Shift+Right selects it again.
        s.push_back({"Edit8 3000 characters laid out whole",
                     8,
                     {set_text(QStringLiteral("12 ").repeated(1000)), focus_click(), caret(1500),
                      key(Qt::Key_Left, Qt::ControlModifier),
                      key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier), key(Qt::Key_End),
                      key(Qt::Key_Home)}});
        // The font is changed before the text is set, so each later picture is made with it. The
        // caret then visits the start, the middle and the end, so that the view is compared at
        // both edges of the text and well inside it.
        s.push_back({"Edit8 5000 digits laid out in windows",
                     8,
                     {whole_pixels(), set_text(QString(5000, QLatin1Char('7'))), focus_click(),
                      key(Qt::Key_Home), caret(2500), key(Qt::Key_Right), key(Qt::Key_End),
                      key(Qt::Key_Left), keys(Qt::Key_Left, 3, Qt::ShiftModifier), type("5")}});
        // Typing at the very front moves all the digits by one, and the Backspace at the end
        // shortens the text; after both the view has to match a line that is laid out afresh.
        s.push_back({"Edit6 10^5 digits",
                     6,
                     {whole_pixels(), set_text(QString(100000, QLatin1Char('9'))), focus_click(),
                      caret(50000), key(Qt::Key_End), key(Qt::Key_Home), type("1"),
                      key(Qt::Key_End), key(Qt::Key_Backspace)}});
        return s;
    }();
    return scripts;
}

// One step of keys done alike to both, and what is compared after it.
struct state {
    QString text;
    int cursor;
    QString selected;
    bool undo;
    bool redo;
    QString clipboard;
    // Signals counted from the start of the steps, so a signal that is sent twice or not at all
    // shows as a difference even when the text agrees.
    int changed;
    int edited;
    // Compares every field, in full; describe() shortens the texts only for the message.
    bool operator==(const state&) const = default;
};

// Texts are cut to 80 characters to keep a failure message readable. Two states can therefore
// print alike and still differ further on.
QString describe(const state& s) {
    return QStringLiteral(
               "text '%1' cursor %2 selected '%3' undo %4 redo %5 clipboard '%6' "
               "textChanged %7 textEdited %8")
        .arg(s.text.left(80))
        .arg(s.cursor)
        .arg(s.selected.left(80))
        .arg(s.undo)
        .arg(s.redo)
        .arg(s.clipboard.left(80))
        .arg(s.changed)
        .arg(s.edited);
}

template <class Box>
std::vector<state> run_keys(Box* b, const QString& text, int cursor, const QString& clipboard,
                            const std::vector<step>& steps) {
    // The caret is placed after the text, since setText() moves it to the end.
    b->setText(text);
    b->setCursorPosition(cursor);
    // The clipboard is shared by the whole process. It is set anew for each run, or the second
    // widget would start with what the first one had copied.
    QGuiApplication::clipboard()->setText(clipboard);
    // The spies are made after the preparation, so the signals of setText() above are not counted
    // and both widgets start from zero.
    QSignalSpy changed(b, &Box::textChanged);
    QSignalSpy edited(b, &Box::textEdited);
    std::vector<state> seen;
    const auto note = [&] {
        seen.push_back({b->text(), b->cursorPosition(), b->selectedText(), b->isUndoAvailable(),
                        b->isRedoAvailable(), QGuiApplication::clipboard()->text(),
                        int(changed.count()), int(edited.count())});
    };
    // The state before the first step is noted too, so the result has one entry more than there
    // are steps and entry i is the state after i steps.
    note();
    for (const step& s : steps) {
        apply(b, s);
        note();
    }
    return seen;
}

struct key_script {
    const char* name;
    QString text;
    // Where the caret stands before the first step, counted in UTF-16 units.
    int cursor;
    QString clipboard;
    std::vector<step> steps;
};

const std::vector<key_script>& key_scripts() {
    using K = Qt::Key;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // No expected results are written here: a QLineEdit going through the same steps supplies
    // them, including which keys the platform binds. As an example, "500" with the caret at 1
    // becomes "5700", "57x00" and "57x 00" in the first row, which gives four states with the one
    // before typing.
    static const std::vector<key_script> scripts = {
        {"typing inserts at the caret", "500", 1, "", {type("7"), type("x"), type(" ")}},
        {"arrows, Home, End and Shift",
         "12345",
         2,
         "",
         {key(K::Key_Right), key(K::Key_Right, shift), key(K::Key_Right, shift), key(K::Key_Left),
          key(K::Key_Home, shift), key(K::Key_Right), key(K::Key_End), key(K::Key_Left, shift),
          key(K::Key_Left, shift), key(K::Key_Right), key(K::Key_Left), key(K::Key_Home)}},
        {"word steps",
         "a bc, def.ghi  jk -5e+3",
         0,
         "",
         {keys(K::Key_Right, 9, ctrl), keys(K::Key_Left, 9, ctrl),
          keys(K::Key_Right, 2, ctrl | shift), key(K::Key_Left, ctrl | shift)}},
        {"characters, surrogate pairs and marks",
         QStringLiteral("a\U0001F600e\u0301b\U0001F600"),
         0,
         "",
         {keys(K::Key_Right, 5), keys(K::Key_Left, 2), key(K::Key_Delete), key(K::Key_Backspace),
          key(K::Key_Backspace), key(K::Key_End), key(K::Key_Backspace)}},
        {"words removed",
         "one two, three four",
         8,
         "",
         {key(K::Key_Backspace, ctrl), key(K::Key_Delete, ctrl), key(K::Key_Z, ctrl),
          key(K::Key_Delete, ctrl), key(K::Key_Home), key(K::Key_Delete, ctrl), key(K::Key_End),
          key(K::Key_Backspace, ctrl), key(K::Key_Left, shift), key(K::Key_Backspace, ctrl)}},
        {"clipboard keys",
         "12.5e3",
         6,
         "777",
         {key(K::Key_A, ctrl), key(K::Key_C, ctrl), key(K::Key_End), key(K::Key_V, ctrl),
          key(K::Key_Home, shift), key(K::Key_X, ctrl), key(K::Key_V, ctrl), key(K::Key_V, ctrl),
          key(K::Key_Left, shift), key(K::Key_Delete, shift), key(K::Key_Insert, shift),
          key(K::Key_Left, shift), key(K::Key_Insert, ctrl), key(K::Key_End),
          key(K::Key_Insert, shift), key(K::Key_X, ctrl)}},
        {"undo of typing comes in groups",
         "",
         0,
         "",
         {type("abc"), key(K::Key_Left), type("d"), key(K::Key_Z, ctrl), key(K::Key_Z, ctrl),
          key(K::Key_Y, ctrl), key(K::Key_Z, ctrl | shift), key(K::Key_Z, ctrl),
          key(K::Key_Z, ctrl), key(K::Key_Z, ctrl), type("q"), key(K::Key_Y, ctrl),
          key(K::Key_Z, ctrl)}},
        {"undo of Backspace and Delete",
         "abcdef",
         6,
         "",
         {keys(K::Key_Backspace, 2), key(K::Key_Home), keys(K::Key_Delete, 2), key(K::Key_Z, ctrl),
          key(K::Key_Z, ctrl), key(K::Key_Y, ctrl), key(K::Key_Z, ctrl), type("x"),
          key(K::Key_Backspace), key(K::Key_Z, ctrl), key(K::Key_Z, ctrl)}},
        {"undo of typing over a selection",
         "12345",
         5,
         "",
         {key(K::Key_Home, shift), type("9"), type("8"), key(K::Key_Z, ctrl), key(K::Key_Y, ctrl),
          key(K::Key_Z, ctrl), key(K::Key_Left), key(K::Key_Z, ctrl)}},
        {"undo of a paste and a cut",
         "abc",
         1,
         "XY",
         {type("1"), key(K::Key_V, ctrl), type("2"), key(K::Key_Home, shift), key(K::Key_X, ctrl),
          key(K::Key_Z, ctrl), key(K::Key_Z, ctrl), key(K::Key_Z, ctrl), key(K::Key_Z, ctrl),
          keys(K::Key_Y, 4, ctrl)}},
        {"keys the box leaves alone",
         "500",
         1,
         "",
         {key(K::Key_Return), key(K::Key_Enter), key(K::Key_Escape), key(K::Key_Up),
          key(K::Key_Down), key(K::Key_PageUp), key(K::Key_F2), key(K::Key_Home, ctrl),
          key(K::Key_End, ctrl | shift)}},
        {"line keys where the platform binds them",
         "abc def",
         3,
         "",
         {key(K::Key_K, ctrl), key(K::Key_Z, ctrl), key(K::Key_U, ctrl), key(K::Key_Z, ctrl),
          key(K::Key_E, ctrl)}},
        {"keypad and AltGr text",
         "1",
         1,
         "",
         {key(K::Key_5, Qt::KeypadModifier), key(K::Key_Period, Qt::KeypadModifier),
          key(K::Key_A, Qt::ControlModifier | Qt::AltModifier), key(K::Key_A, ctrl)}},
        {"right-to-left text",
         QStringLiteral("\u0645\u0631\u062D\u0628\u0627 123"),
         2,
         "",
         {key(K::Key_Right), key(K::Key_Left), key(K::Key_Right, shift), key(K::Key_Home),
          key(K::Key_End), key(K::Key_Right, ctrl), key(K::Key_Left, ctrl)}},
    };
    return scripts;
}

// Accessibility events seen while the handler is installed.
struct a11y_event {
    QAccessible::Event type;
    // Where the change starts, the caret for a caret move, or the start of a selection.
    int position;
    // The inserted or removed text. For a selection it holds the end as a decimal number, and for
    // a caret move it stays empty.
    QString text;
};
// Global because Qt takes the update handler as a plain function pointer, which cannot carry an
// object along. Clear it before a recording.
std::vector<a11y_event> a11y_seen;

// Copies what is needed out of the event, which is only valid during the call. The event's type
// decides which subclass it is cast to.
void record_a11y(QAccessibleEvent* e) {
    a11y_event r{e->type(), -1, {}};
    switch (e->type()) {
        case QAccessible::TextInserted: {
            auto* t = static_cast<QAccessibleTextInsertEvent*>(e);
            r.position = t->changePosition();
            r.text = t->textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            auto* t = static_cast<QAccessibleTextRemoveEvent*>(e);
            r.position = t->changePosition();
            r.text = t->textRemoved();
            break;
        }
        // An update is a removal and an insertion in one; only the new text is kept, as that is
        // what the test looks for.
        case QAccessible::TextUpdated: {
            auto* t = static_cast<QAccessibleTextUpdateEvent*>(e);
            r.position = t->changePosition();
            r.text = t->textInserted();
            break;
        }
        case QAccessible::TextCaretMoved:
            r.position = static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition();
            break;
        case QAccessible::TextSelectionChanged: {
            auto* t = static_cast<QAccessibleTextSelectionEvent*>(e);
            r.position = t->selectionStart();
            // Turned into text so that one record shape fits all events: a selection [4, 5) is
            // kept as position 4 and text "5".
            r.text = QString::number(t->selectionEnd());
            break;
        }
        // Other events, such as focus changes, are dropped so that the record holds text changes,
        // caret moves and selections only.
        default:
            return;
    }
    a11y_seen.push_back(r);
}

// Puts single quotes round the text and appends the tail: 12 and " is bad" give '12' is bad.
QString quoted(const QString& t, const char* tail) {
    return QLatin1Char('\'') + t + QLatin1Char('\'') + QLatin1String(tail);
}

// Paint events of a widget and the rectangles they cover.
class paint_recorder : public QObject {
  public:
    std::vector<QRect> rects;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // An event filter sees each event before the widget does. The rectangle is noted and the
        // base class's answer passed on, so the widget still paints.
        if (e->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(e)->rect());
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

// Each test gets a fresh form from init(), so the boxes hold their loaded texts and an empty
// history whatever the test before did. Where a QLineEdit is compared, it is driven through the
// same actions and its results are the expected ones.
class tst_edit_box : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    // The application's caret blink time, read once before the tests and put back after each,
    // because a test shortens it.
    int flash_time_ = 1000;

    // Expects 2 to 9, and box 2 is at index 0: 9 gives index 7, the last. There is no check for
    // other numbers.
    widgets::edit_box* box(int edit) const {
        widgets::edit_box* boxes[] = {form->Edit2, form->Edit3, form->Edit4, form->Edit5,
                                      form->Edit6, form->Edit7, form->Edit8, form->Edit9};
        return boxes[edit - 2];
    }
    // A QLineEdit in the box's place, as the window had them.
    static QLineEdit* twin_of(const widgets::edit_box* b) {
        // The same parent gives the twin the font and palette that the box inherits. The caller
        // holds it in a unique_ptr declared inside the test, so it is gone before cleanup()
        // destroys the form.
        auto* t = new QLineEdit(b->parentWidget());
        // QLineEdit stops at 32767 characters by default and would cut the long texts of these
        // tests.
        t->setMaxLength(INT_MAX);
        t->setGeometry(b->geometry());
        t->setText(b->text());
        // A child added to a window that is already visible stays hidden until it is shown itself.
        t->show();
        return t;
    }

  private slots:
    void initTestCase() {
        ui_test::quiet_offscreen_notes();
        flash_time_ = QGuiApplication::styleHints()->cursorFlashTime();
    }
    void init() {
        // The separator is a setting of the whole program, so it is fixed before the form is made;
        // "14.3" then reads the same under any locale.
        text::set_decimal_separator(u'.');
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        // Only an active window gives its children keyboard focus, and with it a visible caret and
        // selection colours. The tests must not begin before that.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Qt Test runs this after a failed test too, so a form or a blink time cannot leak into the
    // next one.
    void cleanup() {
        form.reset();
        QGuiApplication::styleHints()->setCursorFlashTime(flash_time_);
    }

    // The seven input boxes and the ratio box as loaded and after a few edits, grabbed as
    // pixels after every step, against a QLineEdit of the same place, font and palette.
    void looks_like_a_line_edit_data() {
        QTest::addColumn<int>("index");
        const std::vector<script>& all = looks_scripts();
        // The row carries only the index, and the test fetches the script from the shared list.
        for (std::size_t i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name.c_str()) << int(i);
    }
    void looks_like_a_line_edit() {
        QFETCH(int, index);
        const script& sc = looks_scripts()[std::size_t(index)];
        widgets::edit_box* b = box(sc.edit);
        std::unique_ptr<QLineEdit> twin(twin_of(b));
        // Picture 0 is taken before any step, so picture i shows the state after i steps and
        // "after step 0" in a message means as loaded.
        std::vector<QImage> mine{b->grab().toImage()};
        // The box goes through its whole script before the twin begins. Focus can be in one widget
        // at a time, so taking turns step by step would keep removing the caret and the selection
        // from the other.
        for (const step& s : sc.steps) {
            apply(b, s);
            mine.push_back(b->grab().toImage());
        }
        // Read before the twin takes the focus, because a box that loses it drops its selection.
        const QString text = b->text();
        const int cursor = b->cursorPosition();
        const QString selected = b->selectedText();
        std::vector<QImage> theirs{twin->grab().toImage()};
        for (const step& s : sc.steps) {
            apply(twin.get(), s);
            theirs.push_back(twin->grab().toImage());
        }
        for (std::size_t i = 0; i < mine.size(); ++i) {
            // The step number is added to the name, so pictures of different steps do not
            // overwrite each other.
            const QString d = pixel_difference(
                mine[i], theirs[i], QString::fromStdString(sc.name) + QString::number(i));
            QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("after step %1: %2").arg(i).arg(d)));
        }
        // Compared without QCOMPARE, which would print both texts on failure; some have 10^5
        // characters.
        QVERIFY(text == twin->text());
        QCOMPARE(cursor, twin->cursorPosition());
        QCOMPARE(selected, twin->selectedText());
    }

    void sizes_like_a_line_edit() {
        std::unique_ptr<QLineEdit> twin(twin_of(form->Edit2));
        // Layouts place a widget by these hints and policies, so equal values let the box stand
        // where a QLineEdit stood without moving its neighbours.
        QCOMPARE(form->Edit2->sizeHint(), twin->sizeHint());
        QCOMPARE(form->Edit2->minimumSizeHint(), twin->minimumSizeHint());
        QCOMPARE(form->Edit2->sizePolicy(), twin->sizePolicy());
        QCOMPARE(form->Edit2->focusPolicy(), twin->focusPolicy());
        QCOMPARE(form->Edit2->cursor().shape(), twin->cursor().shape());
        QCOMPARE(form->Edit2->maxLength(), INT_MAX);
    }

    // Keys done alike to a box and a QLineEdit: after every key the same text, caret,
    // selection, undo state, clipboard and signals.
    void edits_like_a_line_edit_data() {
        QTest::addColumn<int>("index");
        const std::vector<key_script>& all = key_scripts();
        for (std::size_t i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << int(i);
    }
    void edits_like_a_line_edit() {
        QFETCH(int, index);
        const key_script& sc = key_scripts()[std::size_t(index)];
        // A bare window instead of the form, so nothing else is connected to the boxes and the
        // signals counted come from the keys alone.
        QWidget host;
        auto* mine = new widgets::edit_box(&host);
        auto* theirs = new QLineEdit(&host);
        theirs->setMaxLength(INT_MAX);
        mine->setGeometry(0, 0, 120, 21);
        theirs->setGeometry(0, 30, 120, 21);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // QTest sends the keys straight to the widget it is given, so these scripts need no focus
        // step and the two runs do not disturb each other.
        const std::vector<state> a = run_keys(mine, sc.text, sc.cursor, sc.clipboard, sc.steps);
        const std::vector<state> b = run_keys(theirs, sc.text, sc.cursor, sc.clipboard, sc.steps);
        QCOMPARE(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i])
                continue;
            // The first difference may stem from an earlier step, so the message lists both
            // widgets' states from the start up to it.
            QString all;
            for (std::size_t j = 0; j <= i; ++j) {
                // The two descriptions are filled in by one call, so a '%' followed by a digit
                // inside a text is not taken for a placeholder.
                all += QStringLiteral("\n%1 box:       %2\n%1 QLineEdit: %3")
                           .arg(j)
                           .arg(describe(a[j]), describe(b[j]));
            }
            // Ends the test at the first difference, since the steps after it start from unlike
            // states.
            QFAIL(qPrintable(QStringLiteral("differ after step %1:").arg(i) + all));
        }
    }

    // Clicks, drags, double and triple clicks at the same places in a box and a QLineEdit.
    void mouse_like_a_line_edit() {
        QWidget host;
        auto* mine = new widgets::edit_box(&host);
        auto* theirs = new QLineEdit(&host);
        mine->setGeometry(0, 0, 160, 21);
        theirs->setGeometry(0, 30, 160, 21);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QString text = QStringLiteral("12.5 kN, 300 mm and 1E-3");
        mine->setText(text);
        theirs->setText(text);
        struct act {
            enum { click, shift_click, drag, double_click, triple_click } what;
            // Where the button goes down, in the widget's own pixels.
            int x;
            // Where a drag ends; the other actions leave it at 0 and do not use it.
            int to = 0;
        };
        // The actions build on each other: the Shift+click at 60 extends from where the click at 3
        // left the caret. 200 and 400 lie to the right of the 160 pixel box, and the drag from 90
        // to 10 runs backwards.
        const act acts[] = {
            {act::click, 20},        {act::click, 3},         {act::shift_click, 60},
            {act::click, 158},       {act::drag, 30, 90},     {act::drag, 90, 10},
            {act::double_click, 40}, {act::double_click, 70}, {act::double_click, 2},
            {act::triple_click, 50}, {act::click, 200},       {act::drag, 10, 400}};
        // The same sequence is run on one widget and then on the other, and after each action the
        // caret and the selected text are noted.
        const auto run = [&](QWidget* w) {
            std::vector<std::pair<int, QString>> seen;
            for (const act& a : acts) {
                const int y = 10;
                switch (a.what) {
                    case act::click:
                        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(a.x, y));
                        break;
                    case act::shift_click:
                        QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(a.x, y));
                        break;
                    case act::drag:
                        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(a.x, y));
                        // A stop halfway makes the drag a movement and not one jump: from 30 to 90
                        // it passes 60.
                        QTest::mouseMove(w, QPoint((a.x + a.to) / 2, y));
                        QTest::mouseMove(w, QPoint(a.to, y));
                        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(a.to, y));
                        break;
                    case act::double_click:
                        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(a.x, y));
                        break;
                    case act::triple_click:
                        // A third press soon after a double click is what makes a triple click, so
                        // no wait may stand between these two calls.
                        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(a.x, y));
                        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(a.x, y));
                        break;
                }
                // `run` takes a plain widget, so the type is found here; just one of the two
                // pointers is non-null.
                const auto* le = qobject_cast<QLineEdit*>(w);
                const auto* eb = qobject_cast<widgets::edit_box*>(w);
                seen.emplace_back(le ? le->cursorPosition() : eb->cursorPosition(),
                                  le ? le->selectedText() : eb->selectedText());
                // Lets the double-click interval pass. Without the wait the next press could count
                // as a further click of the same series.
                if (a.what == act::double_click || a.what == act::triple_click)
                    QTest::qWait(QApplication::doubleClickInterval() + 50);
            }
            return seen;
        };
        const auto a = run(mine);
        const auto b = run(theirs);
        for (std::size_t i = 0; i < a.size(); ++i) {
            QVERIFY2(a[i] == b[i], qPrintable(QStringLiteral("action %1: box %2 '%3', QLineEdit "
                                                             "%4 '%5'")
                                                  .arg(i)
                                                  .arg(a[i].first)
                                                  .arg(a[i].second)
                                                  .arg(b[i].first)
                                                  .arg(b[i].second)));
        }
    }

    // The context menu's entries, shortcuts and states, against QLineEdit's in the same states.
    void context_menu_like_a_line_edit() {
        QWidget host;
        auto* mine = new widgets::edit_box(&host);
        auto* theirs = new QLineEdit(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Turns a menu into comparable lines: "--" for a separator, otherwise the text with its
        // shortcut and a mark when it is disabled. The menu belongs to whoever asked for it, so it
        // is deleted here.
        const auto entries = [](QMenu* m) {
            QStringList out;
            for (const QAction* a : m->actions()) {
                out << (a->isSeparator() ? QStringLiteral("--")
                                         : a->text() + (a->isEnabled() ? "" : " (off)"));
            }
            delete m;
            return out;
        };
        // A generic lambda, because the two widgets are of different types and are used here by
        // the method names they share.
        const auto both = [&](auto f) {
            f(mine);
            f(theirs);
        };
        both([](auto* w) { w->setText(QString()); });
        // With no text and nothing to paste, the entries that need either are compared in their
        // disabled state.
        QGuiApplication::clipboard()->clear();
        QCOMPARE(entries(mine->createStandardContextMenu()),
                 entries(theirs->createStandardContextMenu()));
        QGuiApplication::clipboard()->setText(QStringLiteral("5"));
        both([](auto* w) {
            w->setText(QStringLiteral("14.3"));
            w->setSelection(1, 2);
        });
        const QStringList with_selection = entries(mine->createStandardContextMenu());
        QCOMPARE(with_selection, entries(theirs->createStandardContextMenu()));
        // Agreement alone would also hold if both menus lacked their shortcuts, so one entry is
        // checked in full: the label, a tab and the shortcut as the platform writes it.
        QVERIFY(with_selection.contains(
            QStringLiteral("Cu&t\t") +
            QKeySequence(QKeySequence::Cut).toString(QKeySequence::NativeText)));
        both([](auto* w) {
            w->setCursorPosition(4);
            // A typed key gives the history something to undo; the undo() further down turns that
            // into something to redo.
            QTest::keyClick(w, Qt::Key_7);
            w->selectAll();
        });
        QCOMPARE(entries(mine->createStandardContextMenu()),
                 entries(theirs->createStandardContextMenu()));
        both([](auto* w) { w->undo(); });
        QCOMPARE(entries(mine->createStandardContextMenu()),
                 entries(theirs->createStandardContextMenu()));
        // With editing switched off, the menus are compared once more on the same text and
        // history.
        both([](auto* w) { w->setReadOnly(true); });
        QCOMPARE(entries(mine->createStandardContextMenu()),
                 entries(theirs->createStandardContextMenu()));
    }

    void context_menu_actions_edit() {
        widgets::edit_box* b = form->Edit2;
        b->setFocus(Qt::MouseFocusReason);
        // The box is loaded with 500, so this selects "50" and Cut leaves "0".
        b->setSelection(0, 2);
        const auto trigger = [&](const QString& starts) {
            // Built anew for each action, because an entry is enabled or disabled by the state at
            // the time the menu is made, and a disabled action does nothing when triggered.
            std::unique_ptr<QMenu> m(b->createStandardContextMenu());
            for (QAction* a : m->actions()) {
                // Matched by its beginning, as the shortcut follows the label in the same text.
                if (a->text().startsWith(starts)) {
                    a->trigger();
                    return;
                }
            }
            QFAIL(qPrintable(starts));
        };
        trigger(QStringLiteral("Cu&t"));
        QCOMPARE(b->text(), QStringLiteral("0"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("50"));
        // The caret stands at 0 after the cut, so pasting "50" in front of "0" gives 500 again.
        trigger(QStringLiteral("&Paste"));
        QCOMPARE(b->text(), QStringLiteral("500"));
        trigger(QStringLiteral("&Undo"));
        QCOMPARE(b->text(), QStringLiteral("0"));
        trigger(QStringLiteral("&Redo"));
        QCOMPARE(b->text(), QStringLiteral("500"));
        trigger(QStringLiteral("Select All"));
        QCOMPARE(b->selectedText(), QStringLiteral("500"));
        trigger(QStringLiteral("Delete"));
        QCOMPARE(b->text(), QString());
        // The right button opens the menu where it was clicked, and Escape closes it.
        b->setText(QStringLiteral("500"));
        // Sent directly to the box, with the place given in its own coordinates and on the screen,
        // as the window system would deliver a right click.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(b, &e);
        // The popup may appear only after events have been handled, so the check is repeated until
        // it does.
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        QMenu* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(shown->objectName(), QStringLiteral("qt_edit_menu"));
        QTest::keyClick(shown, Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QCOMPARE(b->text(), QStringLiteral("500"));
    }

    // Preedit text is drawn at the caret as QLineEdit draws it; a commit inserts like typing.
    void input_method_like_a_line_edit() {
        widgets::edit_box* b = form->Edit6;
        std::unique_ptr<QLineEdit> twin(twin_of(b));
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        // The format covers both composed characters, and the cursor entry puts the caret between
        // them; its length of 1 means that the caret is visible.
        const QList<QInputMethodEvent::Attribute> attributes = {
            {QInputMethodEvent::TextFormat, 0, 2, underline},
            {QInputMethodEvent::Cursor, 1, 1, QVariant()}};
        // The same exchange with an input method for either widget: text is composed, looked at,
        // committed, and then a character before the caret is replaced.
        const auto compose = [&](QWidget* w) {
            w->setFocus(Qt::MouseFocusReason);
            QInputMethodEvent preedit(QStringLiteral("\u306B\u307B"), attributes);
            QApplication::sendEvent(w, &preedit);
            // The picture and the answers are taken while the text is still only composed and not
            // yet part of the box's content.
            const QImage during = w->grab().toImage();
            QVariantList queries;
            for (Qt::InputMethodQuery q :
                 {Qt::ImCursorRectangle, Qt::ImCursorPosition, Qt::ImSurroundingText,
                  Qt::ImAnchorPosition, Qt::ImCurrentSelection, Qt::ImFont}) {
                queries << w->inputMethodQuery(q);
            }
            QInputMethodEvent commit;
            // The commit carries no preedit text, so it ends the composition and inserts its own
            // text at the caret, after "14.3".
            commit.setCommitString(QStringLiteral("\u65E5"));
            QApplication::sendEvent(w, &commit);
            QInputMethodEvent replace;
            // Replaces one unit that starts two before the caret. With five units and the caret at
            // 5 that is unit 3, the '3', so the text ends as "14.7" and the committed character.
            replace.setCommitString(QStringLiteral("7"), -2, 1);
            QApplication::sendEvent(w, &replace);
            return std::make_pair(during, queries);
        };
        const auto mine = compose(b);
        const auto theirs = compose(twin.get());
        const QString d = pixel_difference(mine.first, theirs.first, QStringLiteral("preedit"));
        QVERIFY2(d.isEmpty(), qPrintable(d));
        QCOMPARE(mine.second, theirs.second);
        QCOMPARE(b->text(), twin->text());
        QCOMPARE(b->text(), QStringLiteral("14.7\u65E5"));
        QCOMPARE(b->cursorPosition(), twin->cursorPosition());
        // One undo step for the committed text, as for typing.
        b->undo();
        // Both are taken back by one step and compared with each other, so QLineEdit decides how
        // much one step covers.
        twin->undo();
        QCOMPARE(b->text(), twin->text());
    }

    // Chinese and Japanese come from a fallback font (fonts-droid-fallback) whose line is taller
    // than the box's font: the box centres the line, keeps the baseline and reports the caret's
    // rectangle to the input method as QLineEdit does, while composing and after the commit, at
    // sizes where the taller line moves the text and where it does not.
    void fallback_glyphs_like_a_line_edit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<int>("pixels");  // the font's size
        // Two Han characters, used by several rows both at sizes of the font and after a long
        // text.
        const QString han = QStringLiteral("\u4E2D\u6587");
        QTest::newRow("Han preedit, 11 px") << QStringLiteral("14.3") << han << 11;
        QTest::newRow("Han preedit, 13 px") << QStringLiteral("14.3") << han << 13;
        QTest::newRow("kana preedit, 15 px")
            << QStringLiteral("14.3") << QStringLiteral("\u306B\u307B") << 15;
        QTest::newRow("Han preedit in an empty box, 20 px")
            << QString() << QStringLiteral("\u6C49\u5B57") << 20;
        // The text already needs the fallback font before anything is composed, so the line is
        // tall from the start and the digits must not change its height.
        QTest::newRow("Han in the text, digits composed, 13 px")
            << QStringLiteral("\u6C49\u5B57 14.3") << QStringLiteral("25") << 13;
        // With an empty preedit both the composition and the commit add nothing, so the two
        // pictures show the plain text at this size.
        QTest::newRow("Han in the text, nothing composed, 15 px")
            << QStringLiteral("14.3 \u4E2D") << QString() << 15;
        QTest::newRow("Han preedit after 5000 digits laid out in windows, 13 px")
            << QString(5000, QLatin1Char('7')) << han << 13;
    }
    void fallback_glyphs_like_a_line_edit() {
        QFETCH(QString, text);
        QFETCH(QString, preedit);
        QFETCH(int, pixels);
        widgets::edit_box* b = form->Edit6;
        QFont f = b->font();
        f.setPixelSize(pixels);
        // A long text's windows start where the whole line has them with whole-pixel advances.
        if (text.size() > widgets::edit_box::whole_layout_limit)
            f.setHintingPreference(QFont::PreferFullHinting);
        // Set before the text and the twin, so that both widgets begin with the same font and the
        // same content.
        b->setFont(f);
        b->setText(text);
        std::unique_ptr<QLineEdit> twin(twin_of(b));
        // twin_of() copies place and text but not the font, so it is given here.
        twin->setFont(f);
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        const QList<QInputMethodEvent::Attribute> attributes = {
            {QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline},
            {QInputMethodEvent::Cursor, 1, 1, QVariant()}};
        // What is seen and told while composing and after the commit. QLineEdit places its
        // line when it paints, so each query follows a grab.
        struct seen {
            QImage composing;
            QRect cursor_composing;
            QRect anchor_composing;
            QImage committed;
            QRect cursor_committed;
        };
        // Both boxes start with the caret at the end, where setText() leaves it; focus by mouse
        // does not select, so the composed text is added and replaces nothing.
        const auto compose = [&](QWidget* w) {
            seen s;
            w->setFocus(Qt::MouseFocusReason);
            QInputMethodEvent start(preedit, attributes);
            QApplication::sendEvent(w, &start);
            // The grab comes first in each half.
            s.composing = w->grab().toImage();
            s.cursor_composing = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            s.anchor_composing = w->inputMethodQuery(Qt::ImAnchorRectangle).toRect();
            QInputMethodEvent commit;
            // Commits just what was composed, so the final text is the old one with the preedit
            // string behind it.
            commit.setCommitString(preedit);
            QApplication::sendEvent(w, &commit);
            s.committed = w->grab().toImage();
            s.cursor_committed = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            return s;
        };
        const seen mine = compose(b);
        const seen theirs = compose(twin.get());
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The letters a and b keep the saved pictures of the two moments apart within one row.
        QString d = pixel_difference(mine.composing, theirs.composing, tag + QStringLiteral("a"));
        QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("composing: ") + d));
        d = pixel_difference(mine.committed, theirs.committed, tag + QStringLiteral("b"));
        QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("committed: ") + d));
        // The rectangles are compared as well as the pixels, because an input method places its
        // candidate window by them and a wrong one would not show in the picture.
        QCOMPARE(mine.cursor_composing, theirs.cursor_composing);
        QCOMPARE(mine.anchor_composing, theirs.anchor_composing);
        QCOMPARE(mine.cursor_committed, theirs.cursor_committed);
        QCOMPARE(b->text(), twin->text());
        QCOMPARE(b->text(), text + preedit);
    }

    void input_method_sees_a_window_of_a_long_text() {
        widgets::edit_box* b = form->Edit6;
        QString t;
        // Each digit tells its own position modulo 10, so a window that is off by one or a few
        // units does not match.
        for (int i = 0; i < 100000; ++i)
            t += QChar(u'0' + i % 10);
        b->setText(t);
        b->setFocus(Qt::MouseFocusReason);
        b->setCursorPosition(50000);
        // Around the middle of 10^5 characters there is enough text on both sides, so the window
        // is expected to be full.
        const QString around = b->inputMethodQuery(Qt::ImSurroundingText).toString();
        const int at = b->inputMethodQuery(Qt::ImCursorPosition).toInt();
        QCOMPARE(around.size(), widgets::edit_box::surrounding_limit);
        QCOMPARE(around.left(at) + around.mid(at), around);
        // `at` is the caret's place within the window, so the window begins at 50000 - at. An `at`
        // of 500, for instance, would put its start at 49500.
        QVERIFY(t.mid(50000 - at, around.size()) == around);
        // This query counts from the start of the whole text, unlike the cursor position, which
        // counts from the start of the window.
        QCOMPARE(b->inputMethodQuery(Qt::ImAbsolutePosition).toInt(), 50000);
        QCOMPARE(b->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), around.left(at));
        // An input method that replaces the two characters before the caret.
        QInputMethodEvent replace;
        // The range is relative to the caret, which is why a method that sees only the window can
        // edit the right place: units 49998 and 49999 go, two come in, and the caret is at 50000
        // again.
        replace.setCommitString(QStringLiteral("ab"), -2, 2);
        QApplication::sendEvent(b, &replace);
        QVERIFY(b->text() == t.left(49998) + QStringLiteral("ab") + t.mid(50000));
        QCOMPARE(b->cursorPosition(), 50000);
        // A short text is given whole, as QLineEdit gives it.
        b->setText(QStringLiteral("14.3"));
        QCOMPARE(b->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("14.3"));
        QCOMPARE(b->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
    }

    // Assistive tools read the same text, caret and selection as from a QLineEdit, may edit, and
    // hear of every change.
    void accessibility() {
        widgets::edit_box* b = form->Edit5;
        std::unique_ptr<QLineEdit> twin(twin_of(b));
        // Qt keeps the interface for the widget and owns it, so it is not deleted here.
        QAccessibleInterface* mine = QAccessible::queryAccessibleInterface(b);
        QAccessibleInterface* theirs = QAccessible::queryAccessibleInterface(twin.get());
        QVERIFY(mine != nullptr && theirs != nullptr);
        QCOMPARE(mine->role(), QAccessible::EditableText);
        QCOMPARE(mine->role(), theirs->role());
        QVERIFY(mine->state().editable && mine->state().focusable && mine->state().selectableText);
        QVERIFY(mine->textInterface() != nullptr && mine->editableTextInterface() != nullptr);
        // Reads both interfaces and demands equal answers. `what` names the moment, since the same
        // lines run three times.
        const auto same = [&](const char* what) {
            QAccessibleTextInterface* a = mine->textInterface();
            QAccessibleTextInterface* e = theirs->textInterface();
            QVERIFY2(a->characterCount() == e->characterCount(), what);
            QVERIFY2(a->text(0, a->characterCount()) == e->text(0, e->characterCount()), what);
            QVERIFY2(a->cursorPosition() == e->cursorPosition(), what);
            QVERIFY2(a->selectionCount() == e->selectionCount(), what);
            // Set to 0 first, so the comparison does not depend on leftovers if a call leaves them
            // alone.
            int s0 = 0, e0 = 0, s1 = 0, e1 = 0;
            a->selection(0, &s0, &e0);
            e->selection(0, &s1, &e1);
            QVERIFY2(s0 == s1 && e0 == e1, what);
            QVERIFY2(mine->text(QAccessible::Value) == theirs->text(QAccessible::Value), what);
            // The box holds 5024, four characters, so the offsets fall on its start, inside it and
            // past its end.
            for (int offset : {0, 2, 5}) {
                int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
                QVERIFY2(a->textAtOffset(offset, QAccessible::WordBoundary, &a0, &a1) ==
                             e->textAtOffset(offset, QAccessible::WordBoundary, &b0, &b1),
                         what);
                QVERIFY2(a0 == b0 && a1 == b1, what);
            }
        };
        same("as loaded");
        // The casts give the two pointers one type, which the list in the loop needs.
        for (QWidget* w : {static_cast<QWidget*>(b), static_cast<QWidget*>(twin.get())}) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            // The last two numbers are offsets, start and end, so this selects "02".
            i->textInterface()->setSelection(0, 1, 3);
        }
        same("after a selection");
        for (QWidget* w : {static_cast<QWidget*>(b), static_cast<QWidget*>(twin.get())}) {
            QAccessible::queryAccessibleInterface(w)->textInterface()->setCursorPosition(2);
        }
        same("after a caret move");

        // Characters on screen have their rectangles, and a point finds its character.
        const QRect r = mine->textInterface()->characterRect(1);
        QVERIFY(!r.isEmpty());
        QVERIFY(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).contains(r));
        // A quarter of the width left of the centre is inside character 1 and clearly nearer to
        // its front edge, so a lookup that goes to the nearest gap also answers 1 and not 2.
        QCOMPARE(mine->textInterface()->offsetAtPoint(r.center() - QPoint(r.width() / 4, 0)), 1);

        // Editing through the interface is one undo step.
        mine->editableTextInterface()->insertText(4, QStringLiteral("0"));
        QCOMPARE(b->text(), QStringLiteral("50240"));
        // Takes out "50" and puts "7" in its place. A single undo has to bring both halves back
        // together.
        mine->editableTextInterface()->replaceText(0, 2, QStringLiteral("7"));
        QCOMPARE(b->text(), QStringLiteral("7240"));
        b->undo();
        QCOMPARE(b->text(), QStringLiteral("50240"));

        // Changes are announced.
        a11y_seen.clear();
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        // Qt passes no updates on while accessibility is inactive, as it is when no assistive tool
        // is running. The platform's own object, reached through a private header, switches it on.
        platform->setActive(true);
        // The old handler is kept and put back after the last change, so later tests are not
        // recorded.
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(record_a11y);
        b->setFocus(Qt::MouseFocusReason);
        // From 50240 with the caret at 5, the key inserts at 5 and moves the caret to 6, Backspace
        // removes at 5, Shift+Left selects [4, 5), and setText() replaces everything from 0.
        b->setCursorPosition(5);
        QTest::keyClick(b, Qt::Key_7);
        QTest::keyClick(b, Qt::Key_Backspace);
        QTest::keyClick(b, Qt::Key_Left, Qt::ShiftModifier);
        b->setText(QStringLiteral("30"));
        QAccessible::installUpdateHandler(previous);
        platform->setActive(false);
        // Looks for one matching event anywhere in the record, so neither the order nor additional
        // events matter.
        const auto has = [&](QAccessible::Event type, int position, const QString& text) {
            for (const a11y_event& e : a11y_seen) {
                if (e.type == type && e.position == position && e.text == text)
                    return true;
            }
            return false;
        };
        QVERIFY(has(QAccessible::TextInserted, 5, QStringLiteral("7")));
        QVERIFY(has(QAccessible::TextCaretMoved, 6, QString()));
        QVERIFY(has(QAccessible::TextRemoved, 5, QStringLiteral("7")));
        QVERIFY(has(QAccessible::TextSelectionChanged, 4, QStringLiteral("5")));
        QVERIFY(has(QAccessible::TextUpdated, 0, QStringLiteral("30")));
    }

    // The examples in widgets/edit_box.h, line for line.
    void header_examples() {
        widgets::edit_box b;
        b.setText(QStringLiteral("12"));
        b.setCursorPosition(1);
        QTest::keyClicks(&b, "7");
        QCOMPARE(b.text(), QStringLiteral("172"));
        QCOMPARE(b.cursorPosition(), 2);

        // Starts the second example with an empty text and an empty history.
        b.setText(QString());
        QTest::keyClicks(&b, "abc");
        // Moving the caret ends the group of typed keys, so "d" is undone alone, and the next undo
        // takes "abc" as a whole.
        QTest::keyClick(&b, Qt::Key_Left);
        QTest::keyClicks(&b, "d");
        QTest::keyClick(&b, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.text(), QStringLiteral("abc"));
        QTest::keyClick(&b, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.text(), QString());

        b.setText(QStringLiteral("1234"));
        // Covers "23". The first key replaces it and the second joins the same group, so one undo
        // brings back the text and the selection with it.
        b.setSelection(1, 2);
        QTest::keyClicks(&b, "x");
        QTest::keyClicks(&b, "y");
        QCOMPARE(b.text(), QStringLiteral("1xy4"));
        QTest::keyClick(&b, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(b.text(), QStringLiteral("1234"));
        QCOMPARE(b.selectedText(), QStringLiteral("23"));
    }

    void enter_is_left_to_the_window_and_reported() {
        widgets::edit_box* b = form->Edit3;
        // Counts from here on, so the signals are those of the three keys below.
        QSignalSpy returned(b, &widgets::edit_box::returnPressed);
        b->setFocus(Qt::MouseFocusReason);
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            // The event is made by hand so that its accepted flag can be read afterwards. One that
            // stays unaccepted goes on to the parent, which is how the window gets to act on Enter
            // and Escape.
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(b, &press);
            QVERIFY(!press.isAccepted());
        }
        // One for Return and one for Enter; Escape is passed on without a signal.
        QCOMPARE(returned.count(), 2);
        QCOMPARE(b->text(), QStringLiteral("600"));
    }

    void tab_selects_the_whole_text_and_leaving_drops_the_selection() {
        // Focus by mouse selects nothing, so the selections seen below come from the Tab keys.
        form->Edit2->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form->Edit2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->Edit3);
        QCOMPARE(form->Edit3->selectedText(), QStringLiteral("600"));
        // Qt turns Shift+Tab into the key Backtab with Shift held, so that is what is sent.
        QTest::keyClick(form->Edit3, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(form->Edit2->selectedText(), QStringLiteral("500"));
        QVERIFY(!form->Edit3->hasSelectedText());
    }

    void read_only_box_selects_but_does_not_edit() {
        widgets::edit_box* b = form->Edit9;
        // Sets the content before editing is switched off, so that there is something to select.
        b->setText(QStringLiteral("3.349"));
        b->setReadOnly(true);
        b->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(b->selectedText(), QStringLiteral("3.349"));
        // Typing, deleting and pasting are each tried while the whole text is selected, when any
        // of them would change it visibly.
        QTest::keyClicks(b, "12");
        QTest::keyClick(b, Qt::Key_Backspace);
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(b->text(), QStringLiteral("3.349"));
        // Without this attribute no input method is offered, so text cannot come in by composition
        // either; it has to return with editing.
        QVERIFY(!b->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(QAccessible::queryAccessibleInterface(b)->state().readOnly);
        b->setReadOnly(false);
        QVERIFY(b->testAttribute(Qt::WA_InputMethodEnabled));
    }

    void set_text_keeps_every_unit_and_empties_the_history() {
        widgets::edit_box* b = form->Edit7;
        QSignalSpy changed(b, &widgets::edit_box::textChanged);
        QSignalSpy edited(b, &widgets::edit_box::textEdited);
        // Units that a text box might drop or repair: a null character, half surrogate pairs, line
        // ends and a tab. The digits take the length past the 32767 at which a QLineEdit stops by
        // default.
        const QString odd = QString(QChar(0)) + QChar(0xD800) + QStringLiteral("5\r\n\t") +
                            QChar(0xDFFF) + QString(40000, QLatin1Char('4'));
        b->setFocus(Qt::MouseFocusReason);
        // Puts something into the undo history, so that emptying it can be seen.
        QTest::keyClick(b, Qt::Key_1);
        QVERIFY(b->isUndoAvailable());
        b->setText(odd);
        QVERIFY(b->text() == odd);
        QCOMPARE(b->cursorPosition(), int(odd.size()));
        QVERIFY(!b->isUndoAvailable());
        // The same text again changes nothing and must not be announced.
        b->setText(odd);
        QCOMPARE(changed.count(), 2);  // the key and the first setText
        // Reports only what the user does, so the key counts and setText() does not.
        QCOMPARE(edited.count(), 1);
        b->setText(QString());
        // A null string goes in and an empty one that is not null comes out.
        QVERIFY(!b->text().isNull());
        QVERIFY(b->text().isEmpty());
    }

    // A caret blink repaints the caret's rectangle and nothing else, however long the text.
    void a_blink_repaints_only_the_caret() {
        widgets::edit_box* b = form->Edit6;
        b->setText(QString(1000000, QLatin1Char('3')));
        b->setFocus(Qt::MouseFocusReason);
        // A short blink time brings the repaints needed below quickly; cleanup() restores the old
        // one.
        QGuiApplication::styleHints()->setCursorFlashTime(40);
        // The paints caused by the new text and the focus cover the whole box, so they have to be
        // over before the recorder starts.
        QTest::qWait(50);
        paint_recorder recorder;
        b->installEventFilter(&recorder);
        // Several paints are awaited, so that both showing and hiding the caret are among them.
        // The limit is generous for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.rects.size() >= 4, 10000);
        b->removeEventFilter(&recorder);
        const QRect caret = b->cursorRect();
        // Each recorded rectangle has to lie within the caret's own.
        for (const QRect& r : recorder.rects) {
            QVERIFY2(caret.contains(r), qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                                                       .arg(r.x())
                                                       .arg(r.y())
                                                       .arg(r.width())
                                                       .arg(r.height())));
        }
    }

    // 10^6 digits pasted into Edit6, a key typed after them: the calculation reads the whole
    // text, and the failure box quotes it whole (shortened on screen, whole in Ctrl+C).
    void a_million_characters_pasted_typed_after_and_read_exactly() {
        const QString million(1000000, QLatin1Char('1'));
        QGuiApplication::clipboard()->setText(million);
        widgets::edit_box* b = form->Edit6;
        // Focus by Tab selects the loaded text, so the paste replaces it instead of adding to it.
        b->setFocus(Qt::TabFocusReason);
        QCOMPARE(b->selectedText(), QStringLiteral("14.3"));
        QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(b->text() == million);
        QTest::keyClick(b, Qt::Key_2);
        const QString typed = million + QLatin1Char('2');
        QVERIFY(b->text() == typed);
        // The million pasted digits and the one typed after them.
        QCOMPARE(b->cursorPosition(), 1000001);
        QTest::qWait(20);  // painted, with the end of the text in view
        // Selects from the first unit to the last by keys, which takes the view from one end of
        // the text to the other.
        QTest::keyClick(b, Qt::Key_Home);
        QTest::keyClick(b, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(b->selectedText().size(), 1000001);
        QTest::keyClick(b, Qt::Key_End);
        // Without blanks or punctuation there is no stop before the start.
        QTest::keyClick(b, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(b->cursorPosition(), 0);  // one word
        QTest::keyClick(b, Qt::Key_End);

        // The expected message is built from the whole text, so a conversion that read only a part
        // of it would not match.
        const QString message = quoted(typed, " is not a valid floating point value.");
        const box_seen seen =
            run_expecting_box([&] { QTest::mouseClick(form->Button1, Qt::LeftButton); }, true);
        QVERIFY(seen.shown);
        // The box on screen is held against the shortened form, while the copied text has to
        // contain the message without any cut.
        QCOMPARE(seen.text, ui::shown_failure_text(message));
        QVERIFY(seen.copied.contains(message));

        // Undo takes the key and then the paste back; the box reads as loaded.
        b->undo();
        QVERIFY(b->text() == million);
        b->undo();
        QCOMPARE(b->text(), QStringLiteral("14.3"));
        QCOMPARE(b->selectedText(), QStringLiteral("14.3"));
        // With 14.3 back in the box, the calculation succeeds and writes the ratio.
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(form->Edit9->text(), QStringLiteral("3.349"));
    }

    // Long texts of every kind of character: keys, clicks and drags keep the text exact and the
    // caret on a boundary inside it.
    void long_texts_of_any_characters_data() {
        QTest::addColumn<QString>("unit");
        QTest::newRow("right-to-left letters") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627 ");
        // Runs of both directions alternate through the whole text, so the edges of what is laid
        // out may fall into either.
        QTest::newRow("both directions") << QStringLiteral("ab \u05E9\u05DC 12 ");
        // These characters have no width, so many thousands of them fit into the visible part and
        // a search by width makes no headway.
        QTest::newRow("zero-width spaces") << QStringLiteral("\u200B");
        // Each character takes two units, so every other position is one where the caret must not
        // stand.
        QTest::newRow("surrogate pairs") << QStringLiteral("\U0001F600\U00010348");
        QTest::newRow("combining marks") << QStringLiteral("e\u0301\u0302");
        QTest::newRow("controls") << QStringLiteral("\t\n\r\u2028");
        QTest::newRow("digits and blanks") << QStringLiteral("1 ");
    }
    void long_texts_of_any_characters() {
        QFETCH(QString, unit);
        // Brings each text close to 60000 units whatever its unit's length: 4 units are repeated
        // 15000 times, and 9 units 6666 times for 59994.
        const QString t = unit.repeated(int(60000 / unit.size()));
        widgets::edit_box* b = form->Edit6;
        b->setText(t);
        b->setFocus(Qt::MouseFocusReason);
        // Gives pending events, such as the first paint, a chance to run before the keys come.
        QTest::qWait(1);
        // The order leads to the far end and back, with single and word steps at both ends, and
        // finally makes a long selection and leaves it again.
        const QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {Qt::Key_Home, {}},
            {Qt::Key_Right, {}},
            {Qt::Key_Right, Qt::ControlModifier},
            {Qt::Key_End, {}},
            {Qt::Key_Left, {}},
            {Qt::Key_Left, Qt::ControlModifier},
            {Qt::Key_Home, Qt::ShiftModifier},
            {Qt::Key_Right, {}},
            {Qt::Key_Left, Qt::ShiftModifier}};
        for (const auto& [k, m] : keys) {
            QTest::keyClick(b, k, m);
            // Forces the box to lay out and paint at each caret position, so the drawing is
            // exercised along with the editing.
            b->grab();
            QVERIFY(b->cursorPosition() >= 0 && b->cursorPosition() <= t.size());
            // The ends are tested first because there is no unit at t.size() to look at. In
            // between, a low surrogate after the caret would mean that it splits a pair.
            QVERIFY(b->cursorPosition() == 0 || b->cursorPosition() == t.size() ||
                    !t[b->cursorPosition()].isLowSurrogate());
        }
        // Starts left of the box and moves right. Each round clicks at `x` and then drags there
        // from 40, so the drags go both ways and one stays in place.
        for (int x : {-20, 0, 3, 40, 80, 120}) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(x, 10));
            QTest::mousePress(b, Qt::LeftButton, {}, QPoint(40, 10));
            QTest::mouseMove(b, QPoint(x, 10));
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(x, 10));
            b->grab();
        }
        QVERIFY(b->text() == t);
        // Half of the length lies far from both ends. A key typed there and removed again has to
        // leave the text as it was.
        b->setCursorPosition(int(t.size() / 2));
        QTest::keyClicks(b, "7");
        QTest::keyClick(b, Qt::Key_Backspace);
        QVERIFY(b->text() == t);
        b->selectAll();
        QTest::keyClick(b, Qt::Key_C, Qt::ControlModifier);
        // The copied text must hold each unit, controls and marks included.
        QVERIFY(QGuiApplication::clipboard()->text() == t);
    }

    // In a text of 10^6 characters the caret and the view keep together: what is typed lands at
    // the caret wherever it is, and clicks find the characters under them.
    void long_text_view_follows_the_caret() {
        widgets::edit_box* b = form->Edit6;
        QString t;
        for (int i = 0; i < 1000000; ++i)
            t += QChar(u'0' + i % 10);
        b->setText(t);
        b->setFocus(Qt::MouseFocusReason);
        // The jumps go to both ends, near them and far between, so the view has to be found anew
        // and cannot just scroll on from the last place.
        for (int pos : {0, 7, 500000, 999990, 1000000, 12345}) {
            b->setCursorPosition(pos);
            const QRect c = b->cursorRect();
            QVERIFY2(b->rect().contains(c.center()), qPrintable(QString::number(pos)));
            // A round trip: the caret's place on screen, looked up as a click would be, has to
            // give the offset it was made from.
            QCOMPARE(b->position_at(c.center().x()), pos);
        }
        b->setCursorPosition(500000);
        // Moves to 500001, so the letters go in after the first 500001 digits and the two
        // Backspaces take them out again.
        QTest::keyClick(b, Qt::Key_Right);
        QTest::keyClicks(b, "ab");
        QVERIFY(b->text() == t.left(500001) + QStringLiteral("ab") + t.mid(500001));
        QTest::keyClick(b, Qt::Key_Backspace);
        QTest::keyClick(b, Qt::Key_Backspace);
        QVERIFY(b->text() == t);
        QCOMPARE(b->cursorPosition(), 500001);
        // Crosses half of the text in one step, far beyond what is in view.
        QTest::keyClick(b, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(b->cursorPosition(), 0);  // the digits are one word
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the generated moc code
// is included below it, where the class is complete.
PMM_OFFSCREEN_TEST_MAIN(tst_edit_box)

#include "tst_edit_box.moc"
