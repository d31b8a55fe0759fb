/*
 * Implements a one-line text field as a plain QWidget that keeps its own text, caret, anchor, undo
 * history and layout. Edits run through edit(), and undo and redo through replay(); both change
 * text_ and the caret first and then call text_replaced(), which raises version_, emits the
 * signals and ends in after_caret_change(). Moves of the caret alone go through set_caret().
 * Painting and hit testing call update_view() before view_window(): the first settles view_start_
 * and hscroll_, the second returns a cached layout that starts there. A text longer than
 * whole_layout_limit is laid out in part, so offsets are translated between text and window. Key
 * presses and shortcut overrides read the same binding table.
 */
#include "widgets/edit_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "edit_box_accessible.h"
#include "key_binding.h"
#include "qtext/utf16.h"
#include "typed_text.h"

namespace widgets {
namespace {

// Positions between the box (qsizetype, as Qt counts) and its history (std::size_t); both are
// offsets 0 ... text().size().
std::size_t unsigned_pos(qsizetype p) {
    // A negative position would wrap to a huge offset. The callers pass the caret, the anchor, the
    // start of an edit or the text's size, none of which is below 0.
    return static_cast<std::size_t>(p);
}
qsizetype signed_pos(std::size_t p) {
    return static_cast<qsizetype>(p);
}

// QLineEdit's room between the style's content rectangle and the text line.
constexpr int vertical_margin = 1;
constexpr int horizontal_margin = 2;

// A window of a long text starts with this many units and doubles until it covers the box.
constexpr qsizetype first_span = 256;
// Eight doublings lead from 256 to 65536. There the search for a wide enough window stops, even
// when the text found so far does not fill the box, so that characters without width cannot make
// it lay out a whole long text.
constexpr qsizetype max_span = qsizetype(1) << 16;
// Characters laid out left of the first one in view of a long text (they show in the margin),
// and pixels laid out right of the box.
constexpr qsizetype lead_chars = 8;
constexpr int outside_px = 32;
// Units looked at on either side of a position to find grapheme boundaries.
constexpr qsizetype grapheme_reach = 64;

// The characters at which a word step stops, as in QTextLayout.
bool is_word_separator(QChar c) {
    // The underscore is not among them: a word step passes over foo_bar as one word, while in
    // foo-bar it stops at the hyphen and again after it.
    switch (c.unicode()) {
        case u'.':
        case u',':
        case u'?':
        case u'!':
        case u'@':
        case u'#':
        case u'$':
        case u':':
        case u';':
        case u'-':
        case u'<':
        case u'>':
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'{':
        case u'}':
        case u'=':
        case u'/':
        case u'+':
        case u'%':
        case u'&':
        case u'^':
        case u'*':
        case u'\'':
        case u'"':
        case u'`':
        case u'~':
        case u'|':
        case u'\\':
            return true;
        default:
            return false;
    }
}

// The character as shown: controls below U+0020 other than Tab and the line and paragraph
// separators as blanks.
QChar shown_char(QChar c) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != 0x09) || u == QChar::LineSeparator || u == QChar::ParagraphSeparator)
        return QChar(0x20);
    return c;
}

QString shown_text(QStringView s) {
    QString out = s.toString();
    // Writes go to the copy, so the text itself keeps its control characters. One unit replaces
    // one unit, which keeps the length: an offset in the layout stays the offset in the text less
    // the window's start.
    QChar* p = out.data();
    for (qsizetype i = 0; i < out.size(); ++i)
        p[i] = shown_char(p[i]);
    return out;
}

// The grapheme boundary after (`forward`) or before `pos`, found in the text within
// grapheme_reach units of it, so that a step costs the same in a text of any length.
qsizetype grapheme_boundary(const QString& text, qsizetype pos, bool forward) {
    // For position 1000 in a long text the slice is 936 to 1064 and the finder starts at 64 in it;
    // a boundary found at 66 is position 1002 of the text. Near either end of the text the slice
    // is just shorter.
    const qsizetype from = std::max<qsizetype>(0, pos - grapheme_reach);
    const qsizetype to = std::min(text.size(), pos + grapheme_reach);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme,
                          shown_text(QStringView(text).mid(from, to - from)));
    f.setPosition(pos - from);
    const qsizetype b = forward ? f.toNextBoundary() : f.toPreviousBoundary();
    // The finder gives -1 when it has no boundary in that direction; the edge of the slice then
    // stands in, so the step still moves. Positions already at the end being stepped toward are
    // returned by next_char and previous_char before they get here.
    if (b < 0)
        return forward ? to : from;
    return from + b;
}

// The bidirectional class of the characters that decide a text's direction (strong ones) or
// open and close isolates; everything else is passed over.
bool is_direction_mark(char32_t c) {
    switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            return false;
    }
}

// Whether `s` holds any such character (unit by unit: half a pair counts, to be safe). ASCII's
// only strong characters are the letters.
bool has_direction_marks(const QString& s) {
    for (const QChar q : s) {
        const char16_t u = q.unicode();
        // Setting bit 0x20 folds capitals onto small letters: A (0x41) becomes a (0x61). The
        // neighbours of the capitals stay outside the range, as @ gives 0x60 and [ gives 0x7B.
        if (u < 0x80 ? (u | 0x20) >= u'a' && (u | 0x20) <= u'z' : is_direction_mark(u))
            return true;
    }
    return false;
}

// QString::isRightToLeft: the first strong character outside isolates decides. Gives its index
// in `decided_at`, -1 when none decides.
bool text_is_right_to_left(const QString& s, qsizetype& decided_at) {
    const char16_t* p = qtext::utf16_of(s).data();
    const qsizetype n = s.size();
    // The depth of open isolates. In LRI, a, b, c, PDI, alef the letters are met at depth 1 and
    // passed over; the alef at index 5 is met at depth 0 and makes the text right-to-left.
    int isolates = 0;
    decided_at = -1;
    for (qsizetype i = 0; i < n;) {
        const char16_t u = p[i];
        if (u < 0x80) {
            if (isolates == 0 && (u | 0x20) >= u'a' && (u | 0x20) <= u'z') {
                decided_at = i;
                return false;
            }
            ++i;
            continue;
        }
        // The index of the first unit is kept before i moves on, so that decided_at names the
        // start of a surrogate pair. A surrogate without its partner is looked up as a character
        // of its own and advances i by one.
        const qsizetype at = i;
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(u, p[i + 1]);
            i += 2;
        } else {
            ++i;
        }
        switch (QChar::direction(c)) {
            case QChar::DirRLI:
            case QChar::DirLRI:
            case QChar::DirFSI:
                ++isolates;
                break;
            case QChar::DirPDI:
                // A closing mark without an open isolate is passed over; a count below 0 would
                // keep the strong characters after it from deciding.
                if (isolates > 0)
                    --isolates;
                break;
            case QChar::DirL:
                if (isolates == 0) {
                    decided_at = at;
                    return false;
                }
                break;
            case QChar::DirR:
            case QChar::DirAL:
                if (isolates == 0) {
                    decided_at = at;
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

// The platform's key scheme, read from its bindings: only the X11 scheme binds Ctrl+U to
// DeleteCompleteLine, and the Windows scheme binds nothing to DeleteEndOfLine.
bool x11_keys() {
    return !QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine).isEmpty();
}
bool windows_keys() {
    return QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine).isEmpty();
}

bool selection_clipboard() {
    return QGuiApplication::clipboard()->supportsSelection();
}

}  // namespace

// ---- the laid-out window ----------------------------------------------------------------------

int edit_box::window::at(qsizetype pos) const {
    // The preedit text lies in the layout but not in text_, so positions after its insertion point
    // shift by its length. With from 100, preedit_at 120 and preedit_size 3, position 120 gives 20
    // and position 121 gives 24. At the insertion point itself the result is the preedit's start;
    // caret_at adds the caret's place within it. Positions outside the window are clamped to its
    // ends.
    qsizetype p = std::clamp(pos, from, to) - from;
    if (preedit_at >= 0 && pos > preedit_at)
        p += preedit_size;
    return int(p);
}

qsizetype edit_box::window::text_pos(int at) const {
    // The inverse of at(). With from 100, preedit_at 120 and preedit_size 3, layout offsets 20 to
    // 23 give position 120, because nothing inside the preedit text has a position of its own, and
    // offset 24 gives 121. The result stays within the window.
    at = std::max(at, 0);
    if (preedit_at >= 0) {
        const qsizetype before = preedit_at - from;
        if (at <= before)
            return from + at;
        if (at <= before + preedit_size)
            return preedit_at;
        return std::min(to, from + at - preedit_size);
    }
    return std::min(to, from + at);
}

// ---- construction and plain properties --------------------------------------------------------

edit_box::edit_box(QWidget* parent) : QWidget(parent), text_(QLatin1String("")) {
    install_edit_box_accessibility();
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    setBackgroundRole(QPalette::Base);
    setAttribute(Qt::WA_KeyCompression);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_MacShowFocusRect);
    // Passing `this` as the context ends the connection when the box is destroyed. blink_enabled_
    // is set on gaining focus and cleared on losing it, so a box without focus does not start a
    // timer here.
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] {
        if (blink_enabled_)
            restart_blinking();
    });
}

edit_box::~edit_box() = default;

int edit_box::maxLength() const {
    // edit() sets no limit on the length; the largest int is reported because the public interface
    // counts in int.
    return INT_MAX;
}

void edit_box::initStyleOption(QStyleOptionFrame* option) const {
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    if (read_only_)
        option->state |= QStyle::State_ReadOnly;
    option->features = QStyleOptionFrame::None;
}

QSize edit_box::sizeHint() const {
    // Polishing first lets the style settle the font before it is measured. With a font 17 pixels
    // high and icons of 16 the inner height is max(17, max(14, 14)) + 2 = 19; the width is that of
    // 17 letters x and the two side margins.
    ensurePolished();
    const QFontMetrics fm(font());
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int h = qMax(fm.height(), qMax(14, icon - 2)) + 2 * vertical_margin;
    const int w = fm.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * horizontal_margin;
    QStyleOptionFrame o;
    initStyleOption(&o);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &o, QSize(w, h), this);
}

QSize edit_box::minimumSizeHint() const {
    ensurePolished();
    const QFontMetrics fm = fontMetrics();
    const int h = fm.height() + qMax(2 * vertical_margin, fm.leading());
    const int w = fm.maxWidth() + 2 * horizontal_margin;
    QStyleOptionFrame o;
    initStyleOption(&o);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &o, QSize(w, h), this);
}

void edit_box::setReadOnly(bool read_only) {
    if (read_only_ == read_only)
        return;
    // The member changes before the event is sent: sendEvent delivers it at once, so its receivers
    // must already find the new state. restart_blinking() reads it as well and stops the timer of
    // a box that became read-only.
    read_only_ = read_only;
    setAttribute(Qt::WA_MacShowFocusRect, !read_only);
    setAttribute(Qt::WA_InputMethodEnabled, !read_only);
    setCursor(read_only ? Qt::ArrowCursor : Qt::IBeamCursor);
    QEvent change(QEvent::ReadOnlyChange);
    QCoreApplication::sendEvent(this, &change);
    restart_blinking();
    update();
    QAccessible::State changed;
    // These bits name the states that changed, not their new values, so both are set whichever way
    // the switch went.
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
}

// ---- text -------------------------------------------------------------------------------------

void edit_box::setText(const QString& text) {
    // The input method has to give up its composition along with the box; otherwise it would go on
    // composing for a text that is gone.
    if (!preedit_.isEmpty()) {
        QGuiApplication::inputMethod()->reset();
        preedit_.clear();
        preedit_formats_.clear();
    }
    preedit_cursor_ = 0;
    hide_caret_ = false;
    // The recorded steps hold offsets into the old text and would cut the new one in the wrong
    // places. So undo does not reach back past setText.
    history_.clear();
    const QString old_text = text_;
    const qsizetype old_cursor = cursor_;
    const bool had_selection = hasSelectedText();
    // Compared before the assignment, since it decides on textChanged alone. Setting an equal text
    // still moves the caret to the end, empties the history and makes the layouts out of date.
    const bool changed = text != text_;
    // A null string is stored as an empty one, the same value the constructor starts with.
    text_ = text.isNull() ? QString(QLatin1String("")) : text;
    cursor_ = anchor_ = text_.size();
    ++version_;
    // -1 stands for a direction not known yet; right_to_left() scans the text when it is next
    // asked.
    direction_ = -1;
    QAccessibleTextUpdateEvent ev(this, 0, old_text, text_);
    QAccessible::updateAccessibility(&ev);
    if (changed)
        emit textChanged(text_);
    after_caret_change(old_cursor, had_selection);
}

void edit_box::clear() {
    if (text_.isEmpty())
        return;
    if (!preedit_.isEmpty())
        QGuiApplication::inputMethod()->reset();
    // Going through edit() puts the removal into the history, so it can be undone, unlike setText
    // with an empty string. The last argument keeps textEdited from being sent and leaves edited_
    // as it is.
    edit(0, text_.size(), QString(), lines::box_edit::closed, false);
}

void edit_box::insert(const QString& text) {
    edit(selection_start(), selection_end(), text, lines::box_edit::typing);
}

void edit_box::replace(int from, int to, const QString& with) {
    // Both ends are forced into the text, and the second to no less than the first. In a text of
    // 10 units, replace(5, 2, x) therefore removes nothing and inserts at 5.
    const qsizetype n = text_.size();
    const qsizetype a = std::clamp<qsizetype>(from, 0, n);
    const qsizetype b = std::clamp<qsizetype>(to, a, n);
    edit(a, b, with, lines::box_edit::closed);
}

// Replaces the range from ... to and leaves the caret, without a selection, after the new text: in
// abcdef, replacing 2 to 4 by X gives abXef with the caret at 3. The range must lie in the text
// and be in order. Whether the box is read-only is not asked here; the key, paste and drop
// handlers do that before they call.
void edit_box::edit(qsizetype from, qsizetype to, const QString& with, lines::box_edit kind,
                    bool edited) {
    if (from == to && with.isEmpty())
        return;
    // The removed text and the caret pair have to be taken before text_ and cursor_ change: undo
    // puts back the one and returns to the other.
    const QString removed = text_.mid(from, to - from);
    history_.record(unsigned_pos(from), qtext::utf16_of(removed), qtext::utf16_of(with), kind,
                    {unsigned_pos(cursor_), unsigned_pos(anchor_)});
    // Also read before the change, because after the caret and anchor meet there is no telling
    // whether a selection went away, and selectionChanged depends on it.
    const qsizetype old_cursor = cursor_;
    const bool had_selection = hasSelectedText();
    text_.replace(from, to - from, with);
    cursor_ = anchor_ = from + with.size();
    text_replaced(from, removed, with, edited, old_cursor, had_selection);
}

void edit_box::text_replaced(qsizetype pos, const QString& removed, const QString& inserted,
                             bool edited, qsizetype old_cursor, bool selection_moved) {
    // Called when text_, cursor_ and anchor_ already hold their new values. The version goes up
    // before anything is announced, so a listener that asks for a rectangle or a position gets a
    // fresh layout and not the one of the old text.
    ++version_;
    track_direction(pos, removed, inserted);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent ev(this, int(pos), inserted);
        QAccessible::updateAccessibility(&ev);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent ev(this, int(pos), removed);
        QAccessible::updateAccessibility(&ev);
    } else {
        QAccessibleTextUpdateEvent ev(this, int(pos), removed, inserted);
        QAccessible::updateAccessibility(&ev);
    }
    // Remembers that there is something to report: focusOutEvent emits editingFinished only while
    // this is set. textChanged goes out before textEdited, and both before the signals about the
    // selection and the caret.
    if (edited)
        edited_ = true;
    emit textChanged(text_);
    if (edited)
        emit textEdited(text_);
    after_caret_change(old_cursor, selection_moved);
}

bool edit_box::isUndoAvailable() const {
    return !read_only_ && history_.can_undo();
}

bool edit_box::isRedoAvailable() const {
    return !read_only_ && history_.can_redo();
}

void edit_box::undo() {
    if (!isUndoAvailable())
        return;
    // The history may have nothing to give for this text; then the text stays as it is and no
    // signal is sent.
    if (const auto r = history_.undo(unsigned_pos(text_.size())))
        replay(*r, true);
}

void edit_box::redo() {
    if (!isRedoAvailable())
        return;
    if (const auto r = history_.redo(unsigned_pos(text_.size())))
        replay(*r, false);
}

// Changes text_ directly instead of calling edit(), which would record the undo as a new step. The
// caret comes from the step, not from the end of the inserted text. pos and removed.size() are
// right only while the text is the one the step was recorded on, so a change to text_ must either
// be recorded or empty the history, as setText does.
void edit_box::replay(const lines::box_replay& r, bool undoing) {
    const qsizetype old_cursor = cursor_;
    const bool had_selection = hasSelectedText();
    const qsizetype pos = signed_pos(r.pos);
    const QString removed = qtext::to_qstring(r.removed);
    const QString inserted = qtext::to_qstring(r.inserted);
    text_.replace(pos, removed.size(), inserted);
    cursor_ = signed_pos(r.after.cursor);
    anchor_ = signed_pos(r.after.anchor);
    // An undo may bring a selection back; a redo only ends one.
    text_replaced(pos, removed, inserted, true, old_cursor,
                  undoing ? had_selection || hasSelectedText() : had_selection);
}

// ---- caret and selection ----------------------------------------------------------------------

QString edit_box::selectedText() const {
    return hasSelectedText() ? text_.mid(selection_start(), selection_end() - selection_start())
                             : QString();
}

int edit_box::selectionStart() const {
    return hasSelectedText() ? int(selection_start()) : -1;
}

int edit_box::selectionEnd() const {
    return hasSelectedText() ? int(selection_end()) : -1;
}

int edit_box::selectionLength() const {
    return hasSelectedText() ? int(selection_end() - selection_start()) : -1;
}

void edit_box::setCursorPosition(int pos) {
    // A position past the end is ignored, a negative one counts as 0: in a text of 5 units, 6 does
    // nothing, 5 goes to the end and -3 to the start.
    if (pos <= text_.size())
        move_caret(std::max(pos, 0), false);
}

void edit_box::setSelection(int start, int length) {
    // The composition is committed first, because that may change the text whose size the check
    // and the limits below go by.
    commit_preedit();
    if (start < 0 || start > text_.size())
        return;
    // The anchor is at `start` and the caret at the other end, also for a negative length:
    // setSelection(5, -3) puts the anchor at 5 and the caret at 2. Ends outside the text are cut
    // off, and the sum is made in qsizetype so that a large length cannot overflow int.
    if (length > 0) {
        const qsizetype end = std::min<qsizetype>(qsizetype(start) + length, text_.size());
        set_caret(end, start);
    } else if (length < 0) {
        set_caret(std::max<qsizetype>(qsizetype(start) + length, 0), start);
    } else {
        set_caret(start, start);
    }
}

void edit_box::deselect() {
    set_caret(cursor_, cursor_);
}

void edit_box::selectAll() {
    commit_preedit();
    set_caret(text_.size(), 0);
}

void edit_box::move_caret(qsizetype pos, bool mark) {
    commit_preedit();
    // Clamped after the commit, against the text as it is then; the caller worked out `pos` before
    // it.
    pos = std::clamp<qsizetype>(pos, 0, text_.size());
    set_caret(pos, mark ? anchor_ : pos);
}

void edit_box::set_caret(qsizetype cursor, qsizetype anchor) {
    const qsizetype old_cursor = cursor_;
    const qsizetype s0 = selection_start();
    const qsizetype e0 = selection_end();
    cursor_ = cursor;
    anchor_ = anchor;
    // A moved caret ends the history's current group, so later edits start a new one. A change of
    // the anchor alone does not.
    if (cursor_ != old_cursor)
        history_.end_group();
    // The first half asks whether there was or is a selection at all. A bare caret going from 3 to
    // 4 changes both bounds as well, but selects nothing and must not send selectionChanged.
    const bool selection_moved =
        (s0 != e0 || hasSelectedText()) && (s0 != selection_start() || e0 != selection_end());
    after_caret_change(old_cursor, selection_moved);
}

void edit_box::after_caret_change(qsizetype old_cursor, bool selection_moved) {
    if (selection_moved) {
        // During a composition the caret's visibility is left alone. Otherwise a selection shows
        // the caret only in styles that blink it there, and without a selection it shows when the
        // box has focus.
        if (preedit_.isEmpty()) {
            QStyleOptionFrame o;
            initStyleOption(&o);
            set_caret_visible(
                hasSelectedText()
                    ? style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &o, this) != 0
                    : hasFocus());
        }
        emit selectionChanged();
        QAccessibleTextSelectionEvent ev(this, selectionStart(), selectionEnd());
        ev.setCursorPosition(int(cursor_));
        QAccessible::updateAccessibility(&ev);
    }
    // The comparison is with the caret before the change, so replacing a selection by text that
    // ends at the same place sends no cursorPositionChanged. The repaint and the news to the input
    // method below follow in either case.
    if (cursor_ != old_cursor) {
        emit cursorPositionChanged(int(old_cursor), int(cursor_));
        QAccessibleTextCursorEvent ev(this, int(cursor_));
        QAccessible::updateAccessibility(&ev);
    }
    update();
    updateMicroFocus();
}

// ---- character and word steps -----------------------------------------------------------------

qsizetype edit_box::next_char(qsizetype pos) const {
    // A position at the end or outside the text comes back unchanged. delete_forward relies on
    // this: a result that is not greater than the caret means there is nothing to delete.
    if (pos < 0 || pos >= text_.size())
        return pos;
    return grapheme_boundary(text_, pos, true);
}

qsizetype edit_box::previous_char(qsizetype pos) const {
    if (pos <= 0 || pos > text_.size())
        return pos;
    return grapheme_boundary(text_, pos, false);
}

qsizetype edit_box::next_word(qsizetype pos) const {
    const qsizetype n = text_.size();
    if (pos < 0 || pos >= n)
        return pos;
    const auto space = [&](qsizetype i) { return shown_char(text_[i]).isSpace(); };
    const auto separator = [&](qsizetype i) { return is_word_separator(text_[i]); };
    // Passes one run, either of separators or of other characters, and then the blanks after it.
    // In "foo, bar" the steps from 0 lead to 3, 5 and 8. From a blank neither run has any length,
    // and the step ends at the next character that is not blank.
    if (separator(pos)) {
        ++pos;
        while (pos < n && separator(pos))
            ++pos;
    } else {
        while (pos < n && !space(pos) && !separator(pos))
            ++pos;
    }
    while (pos < n && space(pos))
        ++pos;
    return pos;
}

qsizetype edit_box::previous_word(qsizetype pos) const {
    const qsizetype n = text_.size();
    if (pos <= 0 || pos > n)
        return pos;
    const auto space = [&](qsizetype i) { return shown_char(text_[i]).isSpace(); };
    const auto separator = [&](qsizetype i) { return is_word_separator(text_[i]); };
    // The mirror of next_word: blanks first, then one run. In "foo, bar" the steps from 8 lead to
    // 5, 3 and 0.
    while (pos > 0 && space(pos - 1))
        --pos;
    if (pos > 0 && separator(pos - 1)) {
        --pos;
        while (pos > 0 && separator(pos - 1))
            --pos;
    } else {
        while (pos > 0 && !space(pos - 1) && !separator(pos - 1))
            --pos;
    }
    return pos;
}

void edit_box::select_word_at(qsizetype pos) {
    // Looking back from one unit further right finds the word that holds `pos` even when `pos` is
    // its first character. In "foo bar" with pos 4, previous_word(5) gives 4, while
    // previous_word(4) would give 0, the word before. At the end of the text there is no unit
    // further right.
    qsizetype next = pos + 1;
    if (next > text_.size())
        --next;
    const qsizetype start = previous_word(next);
    move_caret(start, false);
    qsizetype end = next_word(start);
    // next_word also passes the blanks after the word, and they are taken off again: in "foo bar"
    // with pos 1 the end goes from 4 back to 3. It does not go back beyond `pos`.
    while (end > pos && text_[end - 1].isSpace())
        --end;
    move_caret(end, true);
}

bool edit_box::right_to_left() const {
    // The scan runs only while the direction is unknown and also fills decided_at_, which
    // track_direction uses to keep the answer through later edits.
    if (direction_ < 0)
        direction_ = text_is_right_to_left(text_, decided_at_) ? 1 : 0;
    return direction_ == 1;
}

void edit_box::track_direction(qsizetype pos, const QString& removed, const QString& inserted) {
    // An edit after the deciding character cannot change the direction. One exactly at it can,
    // since it may remove that character or put another before it, so equality goes on to the
    // checks below.
    if (direction_ < 0 || (decided_at_ >= 0 && pos > decided_at_))
        return;
    // Nothing that counts changed before the deciding character (or in a text without one):
    // the direction stays, a scan of 10^6 characters per key is spared.
    if (!has_direction_marks(removed) && !has_direction_marks(inserted)) {
        // The deciding character itself has moved: in 12abc it is at 2, and typing 3 at the start
        // takes it to 3. It cannot be in the removed text, which holds no strong character here.
        if (decided_at_ >= 0)
            decided_at_ += inserted.size() - removed.size();
        return;
    }
    direction_ = -1;
}

// ---- editing commands -------------------------------------------------------------------------

void edit_box::copy() const {
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

void edit_box::cut() {
    if (read_only_ || !hasSelectedText())
        return;
    copy();
    remove_selection(lines::box_edit::removal);
}

void edit_box::paste() {
    paste_from(QClipboard::Clipboard);
}

void edit_box::paste_from(int mode) {
    if (read_only_)
        return;
    const QString clip = QGuiApplication::clipboard()->text(QClipboard::Mode(mode));
    // An empty clipboard ends the paste when nothing is selected. With a selection the edit goes
    // on and replaces it by nothing.
    if (clip.isEmpty() && !hasSelectedText())
        return;
    edit(selection_start(), selection_end(), clip, lines::box_edit::closed);
}

void edit_box::remove_selection(lines::box_edit kind) {
    if (hasSelectedText())
        edit(selection_start(), selection_end(), QString(), kind);
}

void edit_box::delete_forward() {
    if (hasSelectedText()) {
        remove_selection(lines::box_edit::removal);
        return;
    }
    // Delete removes a whole grapheme. With the caret before an e followed by a combining accent,
    // both go at once, while Backspace behind them takes the accent alone.
    const qsizetype to = next_char(cursor_);
    if (to > cursor_)
        edit(cursor_, to, QString(), lines::box_edit::forward_delete);
}

void edit_box::delete_backward() {
    if (hasSelectedText()) {
        remove_selection(lines::box_edit::removal);
        return;
    }
    if (cursor_ == 0)
        return;
    // Steps back by one character and not by a grapheme, so combining marks can be taken off one
    // at a time. A surrogate pair counts as one character, as removing half of it would leave
    // broken text.
    qsizetype from = cursor_ - 1;
    if (from > 0 && text_[from].isLowSurrogate() && text_[from - 1].isHighSurrogate())
        --from;
    edit(from, cursor_, QString(), lines::box_edit::backspace);
}

// ---- keys -------------------------------------------------------------------------------------

// What a key does in the box.
enum class edit_box::key_action : unsigned char {
    finish,  // Enter: returnPressed and editingFinished, the key goes on to the window
    undo,
    redo,
    select_all,
    copy,
    paste,
    cut,
    erase_to_end,  // copies and deletes the rest of the line
    line_start,
    line_end,
    select_to_line_start,
    select_to_line_end,
    next_char,
    select_next_char,
    previous_char,
    select_previous_char,
    next_word,
    previous_word,
    select_next_word,
    select_previous_word,
    erase,  // Delete: the character after the caret or the selection
    erase_back,
    erase_word_forward,
    erase_word_back,
    erase_line,      // copies and deletes the whole line
    keep,            // taken, changes nothing (the direction keys: the text finds its own)
    leave_to_window  // wins over the window's shortcuts; the key press goes on unused
};

// When a key of a row wins over the window's shortcuts (QEvent::ShortcutOverride), as in
// QLineEdit: never, always, or when the box is not read-only.
enum class key_override : unsigned char { never, always, editable };

// One key table for the key presses and the shortcut override. A key press runs the first row
// that matches it (the order is QLineEdit's); keys no row takes insert their text when they type.
struct edit_box::binding {
    key_action what;
    key_set keys;
    key_override wins;
    bool edits;  // does nothing in a read-only box (the key is taken all the same)
};

std::span<const edit_box::binding> edit_box::bindings() {
    using K = QKeySequence;
    using A = key_action;
    using O = key_override;
    const auto key = [](A what, K::StandardKey k, O wins = O::never, bool edits = false) {
        return binding{what, {k, {}}, wins, edits};
    };
    // These rows name their keys directly and do not win over the window's shortcuts through the
    // table. For Backspace the list at the end of shortcut_override does that, when no modifier
    // but Shift or the keypad's is held.
    const auto own = [](A what, key_chord a, key_chord b = {}, bool edits = false) {
        return binding{what, {K::UnknownKey, {a, b}}, O::never, edits};
    };
    constexpr Qt::KeyboardModifiers any = Qt::KeyboardModifierMask;
    constexpr Qt::KeyboardModifiers without_ctrl = all_modifiers_but(Qt::ControlModifier);
    // Built at the first call and kept for the life of the program, so the returned span stays
    // valid. keyPressEvent takes the first matching row, so the place of a row decides when two of
    // them match the same key.
    static const binding table[] = {
        own(A::finish, {Qt::Key_Enter, {}, any}, {Qt::Key_Return, {}, any}),
        key(A::undo, K::Undo, O::editable, true),
        key(A::redo, K::Redo, O::editable, true),
        key(A::select_all, K::SelectAll, O::always),
        key(A::copy, K::Copy, O::always),
        key(A::paste, K::Paste, O::editable, true),
        key(A::cut, K::Cut, O::editable, true),
        key(A::erase_to_end, K::DeleteEndOfLine, O::never, true),
        key(A::line_start, K::MoveToStartOfLine, O::always),
        key(A::line_start, K::MoveToStartOfBlock, O::always),
        key(A::line_end, K::MoveToEndOfLine, O::always),
        key(A::line_end, K::MoveToEndOfBlock, O::always),
        key(A::select_to_line_start, K::SelectStartOfLine, O::always),
        key(A::select_to_line_start, K::SelectStartOfBlock, O::always),
        key(A::select_to_line_end, K::SelectEndOfLine, O::always),
        key(A::select_to_line_end, K::SelectEndOfBlock, O::always),
        key(A::next_char, K::MoveToNextChar),
        key(A::select_next_char, K::SelectNextChar),
        key(A::previous_char, K::MoveToPreviousChar),
        key(A::select_previous_char, K::SelectPreviousChar),
        key(A::next_word, K::MoveToNextWord, O::always),
        key(A::previous_word, K::MoveToPreviousWord, O::always),
        key(A::select_next_word, K::SelectNextWord, O::always),
        key(A::select_previous_word, K::SelectPreviousWord, O::always),
        key(A::erase, K::Delete, O::never, true),
        key(A::erase_word_forward, K::DeleteEndOfWord, O::never, true),
        key(A::erase_word_back, K::DeleteStartOfWord, O::never, true),
        key(A::erase_line, K::DeleteCompleteLine, O::editable, true),
        // Backspace: with Ctrl held a word, otherwise a character, whatever else is held.
        own(A::erase_word_back, {Qt::Key_Backspace, Qt::ControlModifier, without_ctrl}, {}, true),
        own(A::erase_back, {Qt::Key_Backspace, {}, without_ctrl}, {}, true),
        own(A::keep, {Qt::Key_Direction_L, {}, without_ctrl},
            {Qt::Key_Direction_R, {}, without_ctrl}),
        // A single line has no document to move in: as in QLineEdit these keys win over the
        // window's shortcuts, and the key press then goes on to the parent unused.
        key(A::leave_to_window, K::MoveToStartOfDocument, O::always),
        key(A::leave_to_window, K::MoveToEndOfDocument, O::always),
        key(A::leave_to_window, K::SelectStartOfDocument, O::always),
        key(A::leave_to_window, K::SelectEndOfDocument, O::always),
    };
    return table;
}

void edit_box::run(key_action action, const QKeyEvent* e) {
    using A = key_action;
    const qsizetype n = text_.size();
    // Arrows step in the text's direction: in a right-to-left text Right goes back.
    const bool ltr = n == 0 || !right_to_left();
    // Read-only boxes are not told apart here; keyPressEvent leaves out the rows marked `edits`
    // before it calls.
    switch (action) {
        case A::finish:
        case A::keep:
        case A::leave_to_window:
            break;
        case A::undo:
            undo();
            break;
        case A::redo:
            redo();
            break;
        case A::select_all:
            selectAll();
            break;
        case A::copy:
            copy();
            break;
        case A::paste: {
            // X11's Ctrl+Shift+Insert pastes the mouse selection.
            const bool selection_mode =
                x11_keys() && e->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                e->key() == Qt::Key_Insert;
            paste_from(selection_mode ? QClipboard::Selection : QClipboard::Clipboard);
            break;
        }
        case A::cut:
            cut();
            break;
        case A::erase_to_end:
            // With the caret at the end the length is 0 and nothing becomes selected: copy() then
            // leaves the clipboard as it was and delete_forward() finds no next character. A
            // selection made earlier is dropped, because the new one starts at the caret.
            setSelection(int(cursor_), int(n - cursor_));
            copy();
            delete_forward();
            break;
        case A::line_start:
            move_caret(0, false);
            break;
        case A::line_end:
            move_caret(n, false);
            break;
        case A::select_to_line_start:
            move_caret(0, true);
            break;
        case A::select_to_line_end:
            move_caret(n, true);
            break;
        case A::next_char:
            // With a selection the caret goes to its end, except with Windows' keys.
            if (hasSelectedText() && !windows_keys())
                move_caret(selection_end(), false);
            else
                move_caret(ltr ? next_char(cursor_) : previous_char(cursor_), false);
            break;
        case A::select_next_char:
            move_caret(ltr ? next_char(cursor_) : previous_char(cursor_), true);
            break;
        case A::previous_char:
            if (hasSelectedText() && !windows_keys())
                move_caret(selection_start(), false);
            else
                move_caret(ltr ? previous_char(cursor_) : next_char(cursor_), false);
            break;
        case A::select_previous_char:
            move_caret(ltr ? previous_char(cursor_) : next_char(cursor_), true);
            break;
        case A::next_word:
            move_caret(ltr ? next_word(cursor_) : previous_word(cursor_), false);
            break;
        case A::previous_word:
            move_caret(ltr ? previous_word(cursor_) : next_word(cursor_), false);
            break;
        case A::select_next_word:
            move_caret(ltr ? next_word(cursor_) : previous_word(cursor_), true);
            break;
        case A::select_previous_word:
            move_caret(ltr ? previous_word(cursor_) : next_word(cursor_), true);
            break;
        case A::erase:
            delete_forward();
            break;
        case A::erase_back:
            delete_backward();
            break;
        case A::erase_word_forward:
            // The selection, if any, grows to the next word's start and goes with it.
            move_caret(next_word(cursor_), true);
            delete_forward();
            break;
        case A::erase_word_back:
            move_caret(previous_word(cursor_), true);
            delete_forward();
            break;
        case A::erase_line:
            setSelection(0, int(n));
            copy();
            delete_forward();
            break;
    }
}

void edit_box::keyPressEvent(QKeyEvent* e) {
    const auto rows = bindings();
    // Rows of leave_to_window are passed over, so their keys end in ignore() below and go on to
    // the parent. They are in the table for shortcut_override.
    const auto row = std::find_if(rows.begin(), rows.end(), [e](const binding& b) {
        return b.what != key_action::leave_to_window && b.keys.matches(e);
    });
    if (row == rows.end()) {
        if (!read_only_ && is_typed_text(e)) {
            insert(e->text());
            e->accept();
            restart_blinking();
            return;
        }
        e->ignore();
        return;
    }
    if (row->what == key_action::finish) {
        // Committed first, so that slots of returnPressed read the text with the composition in
        // it. Clearing edited_ afterwards keeps a later loss of focus from reporting the same
        // edits again.
        QGuiApplication::inputMethod()->commit();
        emit returnPressed();
        emit editingFinished();
        edited_ = false;
        e->ignore();
        return;
    }
    if (!(row->edits && read_only_))
        run(row->what, e);
    // Where the platform has a mouse selection, text selected with the keys is put there as well,
    // as mouseReleaseEvent does for the mouse.
    if (selection_clipboard() && hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    e->accept();
    restart_blinking();
}

void edit_box::shortcut_override(QKeyEvent* e) {
    const auto rows = bindings();
    const auto wins = [&](key_override o) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const binding& b) { return b.wins == o && b.keys.matches(e); });
    };
    // Accepting the override makes Qt deliver the key as an ordinary press instead of running a
    // shortcut of the window. Rows that always win are asked first, so a match among them holds in
    // a read-only box too.
    if (wins(key_override::always)) {
        e->accept();
        return;
    }
    if (wins(key_override::editable)) {
        if (!read_only_)
            e->accept();
        return;
    }
    // Keys that type or edit with no modifier but Shift or the keypad's win too, as in
    // QLineEdit, when the box can edit.
    const Qt::KeyboardModifiers m = e->modifiers();
    // The comparison is with single modifiers: Shift and the keypad's together do not pass.
    if (m != Qt::NoModifier && m != Qt::ShiftModifier && m != Qt::KeypadModifier)
        return;
    // Key_Escape is the first of the special key codes; those below it are characters, such as
    // 0x41 for the A key.
    if (e->key() < Qt::Key_Escape) {
        if (!read_only_)
            e->accept();
        return;
    }
    switch (e->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (!read_only_)
                e->accept();
            break;
        default:
            break;
    }
}

bool edit_box::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::ShortcutOverride:
            shortcut_override(static_cast<QKeyEvent*>(e));
            break;
        case QEvent::KeyRelease:
            restart_blinking();
            break;
        case QEvent::WindowActivate:
            // A timer of zero lets the activation finish first, so that hasFocus() is asked when
            // the focus has been handed out. A box that did not get it drops its selection. With
            // `this` as the context the call does not outlive the box.
            QTimer::singleShot(0, this, [this] {
                if (!hasFocus() && hasSelectedText())
                    deselect();
            });
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

// ---- geometry and the view --------------------------------------------------------------------

QRect edit_box::contents_rect() const {
    QStyleOptionFrame o;
    initStyleOption(&o);
    return style()->subElementRect(QStyle::SE_LineEditContents, &o, this);
}

QRect edit_box::line_rect() const {
    const QRect r = contents_rect();
    const int h = line_height();
    // Centres the line; an odd spare pixel goes above it. In a rectangle 20 high a line of 17
    // starts 2 pixels down and leaves 1 below.
    const int top = r.y() + (r.height() - h + 1) / 2;
    return QRect(r.x() + horizontal_margin, top, r.width() - 2 * horizontal_margin, h);
}

int edit_box::line_width() const {
    // Taken from the contents rectangle and not from line_rect(): that needs line_height(), which
    // for a long text asks view_window(), which in turn needs this width. Going through
    // line_rect() here would never end.
    return contents_rect().width() - 2 * horizontal_margin;
}

int edit_box::line_height() const {
    qsizetype from = 0;
    qsizetype to = text_.size();
    bool preedit = !preedit_.isEmpty();
    // Measuring a long text whole would cost too much at each call, so the part laid out stands
    // for it, and the preedit text counts when it lies in that part.
    if (to > whole_layout_limit) {
        const window& w = view_window();
        from = w.from;
        to = w.to;
        preedit = w.preedit_at >= 0;
    }
    // The result is kept per version and range. The preedit text is not part of that key, so a
    // change to it must raise version_ or the old height comes back.
    if (line_height_version_ == version_ && line_height_from_ == from && line_height_to_ == to)
        return line_height_;
    // QLineEdit measures its text with the preedit text appended, in the fonts that draw them:
    // glyphs from a fallback font with a taller ascent or descent make the line taller, and
    // the centred line moves up.
    QString measured = text_.mid(from, to - from);
    if (preedit)
        measured += preedit_;
    const QFontMetrics fm = fontMetrics();
    line_height_ = std::max(fm.height(), fm.boundingRect(measured).height());
    line_height_version_ = version_;
    line_height_from_ = from;
    line_height_to_ = to;
    return line_height_;
}

QPoint edit_box::layout_origin(const window& w) const {
    // The baseline stays where the box's font puts it whatever fonts the glyphs come from; the
    // layout's line is as high as its tallest font.
    const int raise = qRound(w.layout->lineAt(0).ascent()) - fontMetrics().ascent();
    // If a fallback font has an ascent of 18 and the box's own font 14, the layout is drawn 4
    // pixels higher, which leaves the baseline where it was.
    return line_rect().topLeft() - QPoint(hscroll_, raise);
}

int edit_box::cursor_width() const {
    QStyleOptionFrame o;
    initStyleOption(&o);
    return style()->pixelMetric(QStyle::PM_TextCursorWidth, &o, this);
}

void edit_box::fill_window(window& w, qsizetype from, qsizetype to) const {
    w.from = from;
    w.to = to;
    // The preedit text goes into the window that holds the caret, its ends included. Elsewhere
    // preedit_at is -1 and offsets need no shift.
    const bool preedit = !preedit_.isEmpty() && cursor_ >= from && cursor_ <= to;
    w.preedit_at = preedit ? cursor_ : -1;
    w.preedit_size = preedit ? preedit_.size() : 0;
    auto layout =
        std::make_unique<QTextLayout>(shown_text(QStringView(text_).mid(from, to - from)), font());
    layout->setCacheEnabled(true);
    QTextOption option = layout->textOption();
    // A whole text finds its own direction; a part takes the whole text's.
    const bool whole = from == 0 && to == text_.size();
    option.setTextDirection(whole             ? Qt::LayoutDirectionAuto
                            : right_to_left() ? Qt::RightToLeft
                                              : Qt::LeftToRight);
    // Blanks at the end count in the line's width, so the view scrolls along when they are typed
    // at the right edge.
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    if (preedit) {
        layout->setPreeditArea(int(cursor_ - from), preedit_);
        QList<QTextLayout::FormatRange> formats = preedit_formats_;
        // The stored formats count from the start of the preedit text, the layout's from the start
        // of the window: with the preedit at 20, a format starting at 0 moves to 20. The stored
        // list stays as it is, since the shift is made on a copy.
        for (QTextLayout::FormatRange& f : formats)
            f.start += int(cursor_ - from);
        layout->setFormats(formats);
    }
    layout->beginLayout();
    // The line gets no width, so the window's text stays on one line however long it is; this is
    // why the other methods read just lineAt(0).
    layout->createLine();
    layout->endLayout();
    w.layout = std::move(layout);
    w.version = version_;
}

const edit_box::window& edit_box::layout_window(qsizetype from, qsizetype to) const {
    // One layout is cached, and the result refers to it: a later call with another range or
    // version refills the same object under a reference still held. The caret and the preedit text
    // are not compared, so a change that moves or alters the preedit has to raise version_.
    if (!view_.layout || view_.version != version_ || view_.from != from || view_.to != to)
        fill_window(view_, from, to);
    return view_;
}

const edit_box::window& edit_box::view_window() const {
    const qsizetype n = text_.size();
    if (n <= whole_layout_limit)
        return layout_window(0, n);
    // The width to be covered, from the window's start: the part scrolled away, the box and a
    // little beyond it. The cached window serves as long as it starts at view_start_ and reaches
    // that far or to the end of the text.
    const qreal need = hscroll_ + line_width() + outside_px;
    if (view_.layout && view_.version == version_ && view_.from == view_start_ &&
        (view_.to == n || view_.layout->lineAt(0).naturalTextWidth() >= need)) {
        return view_;
    }
    qsizetype span = first_span;
    for (;;) {
        qsizetype to = std::min(n, view_start_ + span);
        // Does not end the window between the halves of a surrogate pair, which would be drawn as
        // two broken characters.
        if (to < n && text_[to - 1].isHighSurrogate())
            ++to;
        const window& w = layout_window(view_start_, to);
        if (to == n || span >= max_span || w.layout->lineAt(0).naturalTextWidth() >= need)
            return w;
        span *= 2;
    }
}

qsizetype edit_box::lead_start(qsizetype pos) const {
    // Position 100 gives 92, or 91 when 92 is the second half of a surrogate pair.
    qsizetype from = std::max<qsizetype>(0, pos - lead_chars);
    if (from > 0 && text_[from].isLowSurrogate())
        --from;
    return from;
}

// Sets view_start_ and hscroll_ so that `pos` stands `right` pixels from the left edge of the
// line. It lays out text that ends at `pos`, reaching back twice as far each time until there is
// enough to fill the box, in a window of its own that leaves the cached one alone.
void edit_box::anchor_right(qsizetype pos, int right) const {
    window w;
    qreal x = 0;
    for (qsizetype back = first_span;; back *= 2) {
        // lead_start takes lead_chars off again, so the window reaches back just `back` units: for
        // pos 1000 and 256 it is called with 752 and gives 744.
        fill_window(w, lead_start(std::max<qsizetype>(0, pos - back + lead_chars)), pos);
        const int at = w.at(pos) + (pos == cursor_ && w.preedit_at >= 0 ? preedit_cursor_ : 0);
        x = w.layout->lineAt(0).cursorToX(at);
        if (x >= right + outside_px || w.from == 0 || back >= max_span)
            break;
    }
    const QTextLine line = w.layout->lineAt(0);
    const int target = qRound(x) - right;
    // What lies before `pos` does not reach `right`, so there is nothing to scroll away and the
    // view begins with this window.
    if (target <= 0) {
        view_start_ = w.from;
        hscroll_ = 0;
        return;
    }
    int at = line.xToCursor(target, QTextLine::CursorOnCharacter);
    // The view may not start behind the insertion point of the preedit text, which would leave the
    // composition out of the window.
    if (w.preedit_at >= 0)
        at = std::min(at, w.at(w.preedit_at));
    view_start_ = lead_start(w.text_pos(at));
    // An example with right 199: if `pos` is at 600, the target is 401. If the new start is at
    // 350, hscroll_ becomes 51, and `pos` then shows at 600 - 350 - 51 = 199.
    hscroll_ = std::max(0, target - qRound(line.cursorToX(w.at(view_start_))));
}

void edit_box::update_view() const {
    const int width = line_width();
    const qsizetype n = text_.size();
    if (n <= whole_layout_limit) {
        // QLineEdit's scrolling, on the whole line.
        view_start_ = 0;
        const window& w = layout_window(0, n);
        const QTextLine line = w.layout->lineAt(0);
        const int cix = qRound(line.cursorToX(caret_at(w)));
        const int used = qRound(line.naturalTextWidth()) + 1;
        const bool right = n > 0 && right_to_left();
        if (used <= width) {
            // A negative scroll moves a short right-to-left text to the right edge: 50 pixels used
            // in a width of 200 give -149.
            hscroll_ = right ? used - width + 1 : 0;
        } else if (cix - hscroll_ >= width) {
            // Scrolls just far enough: with the caret at 250 and a width of 200 it gives 51, which
            // shows the caret in the last column, 199.
            hscroll_ = cix - width + 1;
        } else if (cix - hscroll_ < 0 && hscroll_ < used) {
            hscroll_ = cix;
        } else if (used - hscroll_ < width) {
            // After a deletion the text may end short of the right edge although some of it is
            // scrolled away on the left; it is pulled back to fill the gap.
            hscroll_ = used - width + 1;
        } else {
            hscroll_ = std::max(0, hscroll_);
        }
        return;
    }

    // A long text: the same rules within the window that starts at view_start_, a few
    // characters left of the first one in view (they show in the margin, as in QLineEdit).
    view_start_ = std::min(view_start_, n);
    // Set when the caret lies before the window. The window then starts a few characters left of
    // it, and the first round scrolls those characters off so that the caret shows at the left
    // edge.
    bool caret_to_left = false;
    if (cursor_ < view_start_) {
        view_start_ = lead_start(cursor_);
        hscroll_ = 0;
        caret_to_left = true;
    }
    // Moving the start calls for a new layout and a new measurement, hence the rounds; a round
    // that need not move the window by anchor_right ends the search. The limit guards against a
    // text that does not settle.
    for (int round = 0; round < 3; ++round) {
        const window& w = view_window();
        // The caret is behind what was laid out, so it has no x to scroll to. The window is built
        // back from the caret instead of growing toward it, which could mean laying out the whole
        // text.
        if (cursor_ > w.to) {
            anchor_right(cursor_, width - 1);  // the caret at the right edge
            continue;
        }
        const QTextLine line = w.layout->lineAt(0);
        const int cix = qRound(line.cursorToX(caret_at(w)));
        const int used = qRound(line.naturalTextWidth()) + 1;
        if (caret_to_left) {
            hscroll_ = cix;
        } else if (cix - hscroll_ >= width) {
            hscroll_ = cix - width + 1;
        } else if (cix - hscroll_ < 0) {
            // The gap at the right is closed only when the window reaches the end of the text;
            // elsewhere more text follows.
            hscroll_ = cix;
        } else if (w.to == n && used - hscroll_ < width) {
            hscroll_ = used - width + 1;
            // The window from here to the end is narrower than the box, though there is text
            // before it: 120 used in a width of 200 give -79. The start has to move left. Its
            // target of width - 2 is where the assignment above puts the end too: a natural width
            // of 300 makes used 301 and, in a width of 200, hscroll_ 102, so the end shows at 198.
            if (hscroll_ < 0 && view_start_ > 0) {
                anchor_right(n, width - 2);  // the end of the text at the right edge
                continue;
            }
        }
        hscroll_ = std::max(0, hscroll_);
        // Keep the window short: it starts a few characters left of the first one in view.
        if (hscroll_ > 2 * width && w.preedit_at < 0) {
            // Moves the start without moving the picture: scrolled by 500 with the new start at
            // 440, the scroll becomes 60. The x of the new start has to be read from this layout
            // before view_start_ changes. While the window holds a composition it is left alone.
            const int at = line.xToCursor(hscroll_, QTextLine::CursorOnCharacter);
            const qsizetype start = lead_start(w.text_pos(at));
            if (start > view_start_) {
                hscroll_ = std::max(0, hscroll_ - qRound(line.cursorToX(w.at(start))));
                view_start_ = start;
            }
        }
        return;
    }
}

int edit_box::caret_at(const window& w) const {
    // at() gives the start of the preedit text for the caret's position; preedit_cursor_ counts
    // from there.
    return w.at(cursor_) + (w.preedit_at >= 0 ? preedit_cursor_ : 0);
}

QRect edit_box::rect_for(qsizetype pos) const {
    update_view();
    const window& w = view_window();
    const QTextLine line = w.layout->lineAt(0);
    const int at = w.at(pos) + (w.preedit_at >= 0 && pos == cursor_ ? preedit_cursor_ : 0);
    const int cix = qRound(line.cursorToX(at));
    const int ch = int(line.height() + 1);
    // Wider than the caret, so that repainting it also clears what is drawn beside the line: with
    // a caret 1 pixel wide it covers 10 pixels from 5 left of it. Its origin is the layout's, as
    // in painting.
    return QRect(cix - 5, 0, cursor_width() + 9, ch).translated(layout_origin(w));
}

QRect edit_box::cursorRect() const {
    return rect_for(cursor_);
}

int edit_box::position_at(int x) const {
    update_view();
    const window& w = view_window();
    // From the widget's x to the layout's: the scroll is added and the line's left edge taken off.
    // The view has to be up to date first, as both depend on it.
    const qreal local = x - (line_rect().x() - hscroll_);
    if (local < 0 && w.from > 0) {
        // Left of a long text's window: lay out a little of what comes before it.
        window before;
        qsizetype from = std::max<qsizetype>(0, w.from - first_span);
        if (from > 0 && text_[from].isLowSurrogate())
            --from;
        fill_window(before, from, w.from);
        const QTextLine line = before.layout->lineAt(0);
        // The two windows meet at w.from, so `local`, which is negative, is counted back from that
        // place in the new layout: if it is at 900, a point 30 pixels left of the window is looked
        // up at 870.
        const qreal end = line.cursorToX(before.at(w.from));
        return int(
            before.text_pos(line.xToCursor(end + local, QTextLine::CursorBetweenCharacters)));
    }
    const int at = w.layout->lineAt(0).xToCursor(local, QTextLine::CursorBetweenCharacters);
    return int(w.text_pos(at));
}

QRect edit_box::character_rect(int offset) const {
    if (offset < 0 || offset >= text_.size())
        return {};
    update_view();
    const window& w = view_window();
    // Text outside the laid-out window has no place on screen and gives an empty rectangle, as
    // does an offset outside the text.
    if (offset < w.from || offset >= w.to)
        return {};
    const QTextLine line = w.layout->lineAt(0);
    const qreal x0 = line.cursorToX(w.at(offset));
    const qreal x1 = line.cursorToX(w.at(next_char(offset)));
    const QRect lr = line_rect();
    // In right-to-left text the next character lies to the left, so x1 may be the smaller one. The
    // smaller is the left edge and the distance the width, at least 1 so that characters without
    // width still have a rectangle.
    const int left = lr.x() - hscroll_ + qRound(std::min(x0, x1));
    return QRect(left, lr.y(), std::max(1, qRound(std::abs(x1 - x0))), lr.height());
}

// ---- painting and the caret -------------------------------------------------------------------

void edit_box::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette pal = palette();
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    // The clip is the contents rectangle and not the narrower line rectangle, which lets
    // characters just outside the line show in the margins. It is set after the panel, so the
    // frame is drawn in full.
    p.setClipRect(r);

    update_view();
    const window& w = view_window();
    const QPoint top_left = layout_origin(w);
    p.setPen(pal.text().color());

    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        // The selection is cut to the window, as the layout knows no offsets beyond it; when it
        // lies wholly outside, s is not less than e and nothing is highlighted.
        const qsizetype s = std::max(selection_start(), w.from);
        const qsizetype e = std::min(selection_end(), w.to);
        if (s < e) {
            QTextLayout::FormatRange o;
            o.start = w.at(s);
            o.length = w.at(e) - o.start;
            o.format.setBackground(pal.brush(QPalette::Highlight));
            o.format.setForeground(pal.brush(QPalette::HighlightedText));
            selections.append(o);
        }
    }
    w.layout->draw(&p, top_left, selections, r);
    // caret_visible_ says whether a caret belongs here at all and caret_on_ is the blink phase;
    // both must hold. For a long text the caret may also lie outside the window.
    if (caret_visible_ && !read_only_ && caret_on_ && !hide_caret_ && cursor_ >= w.from &&
        cursor_ <= w.to) {
        w.layout->drawCursor(&p, top_left, caret_at(w),
                             style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel));
    }
}

void edit_box::set_caret_visible(bool visible) {
    if (caret_visible_ == visible)
        return;
    caret_visible_ = visible;
    update(cursorRect());
}

// Begins a new blink period with the caret on, so it stays in sight while keys are pressed. A
// flash time of 1000 switches it each 500 ms; one below 2 starts no timer and leaves it steady.
// caret_on_ ends up true even without a timer, which lets a drag show the caret in a box without
// focus.
void edit_box::restart_blinking() {
    blink_.stop();
    if (blink_enabled_ && !read_only_) {
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash >= 2)
            blink_.start(flash / 2, this);
    }
    caret_on_ = true;
    update(cursorRect());
}

void edit_box::timerEvent(QTimerEvent* e) {
    if (e->timerId() == blink_.timerId()) {
        caret_on_ = !caret_on_;
        update(cursorRect());
    } else if (e->timerId() == triple_click_.timerId()) {
        triple_click_.stop();
    } else {
        QWidget::timerEvent(e);
    }
}

void edit_box::focusInEvent(QFocusEvent* e) {
    const Qt::FocusReason reason = e->reason();
    // Arriving by keyboard selects the text, so that typing replaces it. A selection already there
    // is kept.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        !hasSelectedText()) {
        selectAll();
    }
    blink_enabled_ = true;
    restart_blinking();
    QStyleOptionFrame o;
    initStyleOption(&o);
    if ((!hasSelectedText() && preedit_.isEmpty()) ||
        style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &o, this)) {
        set_caret_visible(true);
    }
    update();
}

void edit_box::focusOutEvent(QFocusEvent* e) {
    const Qt::FocusReason reason = e->reason();
    // Going to another window or opening a popup keeps the selection, so that the context menu can
    // still act on it.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        deselect();
    set_caret_visible(false);
    blink_enabled_ = false;
    restart_blinking();
    const QWidget* popup = QApplication::activePopupWidget();
    // The box's own context menu is a popup with the box as its parent, and opening it does not
    // finish the editing. Other losses of focus do, and then only when something was edited since
    // the last report.
    if (reason != Qt::PopupFocusReason || !(popup && popup->parentWidget() == this)) {
        if (edited_) {
            emit editingFinished();
            edited_ = false;
        }
    }
    QWidget::focusOutEvent(e);
}

void edit_box::changeEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::FontChange:
            // Layouts and the line height were made with the old font and are cached by version;
            // without this step they would go on being used.
            ++version_;
            updateGeometry();
            update();
            break;
        case QEvent::StyleChange:
            updateGeometry();
            update();
            break;
        case QEvent::ActivationChange:
        case QEvent::EnabledChange:
        case QEvent::PaletteChange:
        case QEvent::LayoutDirectionChange:
            update();
            break;
        default:
            break;
    }
    QWidget::changeEvent(e);
}

// ---- mouse, menu, drops -----------------------------------------------------------------------

void edit_box::mousePressEvent(QMouseEvent* e) {
    press_pos_ = e->position().toPoint();
    // A composition gets the first look at the press; when it takes it, the caret does not move.
    if (mouse_to_input_method(e))
        return;
    // The right button leaves the caret and the selection alone, for the menu's commands work on
    // them.
    if (e->button() == Qt::RightButton)
        return;
    // The timer runs from the last double click. A press before it ends, and close to the same
    // spot, is the third click and selects the whole text.
    if (triple_click_.isActive() &&
        (press_pos_ - triple_click_pos_).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    const bool mark = e->modifiers() & Qt::ShiftModifier;
    move_caret(position_at(press_pos_.x()), mark);
}

void edit_box::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking is on, so moves also come with no button held; the selection is extended just
    // while the left one is down.
    if (e->buttons() & Qt::LeftButton)
        move_caret(position_at(e->position().toPoint().x()), true);
    mouse_to_input_method(e);
}

void edit_box::mouseReleaseEvent(QMouseEvent* e) {
    if (mouse_to_input_method(e))
        return;
    if (selection_clipboard()) {
        if (e->button() == Qt::LeftButton && hasSelectedText()) {
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
        } else if (!read_only_ && e->button() == Qt::MiddleButton) {
            // The press has already put the caret under the pointer. Dropping a selection, as a
            // press with Shift may leave one, makes the paste insert there and not replace it.
            deselect();
            paste_from(QClipboard::Selection);
        }
    }
}

void edit_box::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        mouse_to_input_method(e);
        return;
    }
    // Committed before the position is looked up, because it may change the text and the layout
    // that position_at reads.
    commit_preedit();
    select_word_at(position_at(e->position().toPoint().x()));
    triple_click_.start(QApplication::doubleClickInterval(), this);
    triple_click_pos_ = e->position().toPoint();
}

QMenu* edit_box::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const auto label = [](const char* text, QKeySequence::StandardKey key, bool accel) {
        // The labels are looked up in the context of QLineEdit, so Qt's own translations serve for
        // them. The key after the tab is label text only: no shortcut is set on the action, and
        // keyPressEvent goes on handling the key.
        QString s = QCoreApplication::translate("QLineEdit", text);
        if (accel && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
            s += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        return s;
    };
    const auto add = [&](const QString& text, const char* icon, bool enabled, auto run) {
        QAction* a = menu->addAction(text);
        a->setEnabled(enabled);
        const QIcon i = QIcon::fromTheme(QLatin1String(icon));
        if (!i.isNull())
            a->setIcon(i);
        connect(a, &QAction::triggered, this, run);
    };
    if (!read_only_) {
        add(label("&Undo", QKeySequence::Undo, true), "edit-undo", isUndoAvailable(),
            [this] { undo(); });
        add(label("&Redo", QKeySequence::Redo, true), "edit-redo", isRedoAvailable(),
            [this] { redo(); });
        menu->addSeparator();
        add(label("Cu&t", QKeySequence::Cut, true), "edit-cut", hasSelectedText(),
            [this] { cut(); });
    }
    add(label("&Copy", QKeySequence::Copy, true), "edit-copy", hasSelectedText(),
        [this] { copy(); });
    if (!read_only_) {
        add(label("&Paste", QKeySequence::Paste, true), "edit-paste",
            !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
        add(label("Delete", QKeySequence::Delete, false), "edit-delete",
            !text_.isEmpty() && hasSelectedText(),
            [this] { remove_selection(lines::box_edit::closed); });
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    // Select All is greyed out when it would change nothing, that is for an empty text or a full
    // selection.
    const bool all_selected =
        !text_.isEmpty() && selection_start() == 0 && selection_end() == text_.size();
    add(label("Select All", QKeySequence::SelectAll, true), "edit-select-all",
        !text_.isEmpty() && !all_selected, [this] { selectAll(); });
    return menu;
}

void edit_box::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu();
    // popup() returns while the menu is still open, so it cannot be deleted here and deletes
    // itself on closing. The extra actions are added without passing their ownership to it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!extra_actions_.empty()) {
        menu->addSeparator();
        for (QAction* a : extra_actions_)
            menu->addAction(a);
    }
    menu->popup(e->globalPos());
}

void edit_box::dragEnterEvent(QDragEnterEvent* e) {
    dragMoveEvent(e);
}

void edit_box::dragMoveEvent(QDragMoveEvent* e) {
    // Without being accepted the move offers no drop here; dragEnterEvent uses the same test.
    if (read_only_ || !e->mimeData()->hasFormat(QStringLiteral("text/plain")))
        return;
    e->acceptProposedAction();
    move_caret(position_at(e->position().toPoint().x()), false);
    // Shows the caret as the drop mark even in a box without focus. dragLeaveEvent and dropEvent
    // take it away again when the box still has no focus.
    caret_visible_ = true;
    update();
}

void edit_box::dragLeaveEvent(QDragLeaveEvent*) {
    if (caret_visible_ && !hasFocus()) {
        caret_visible_ = false;
        update();
    }
}

void edit_box::dropEvent(QDropEvent* e) {
    const QString dropped = e->mimeData()->text();
    if (dropped.isNull() || read_only_) {
        e->ignore();
        update();
        return;
    }
    if (e->source() == this && e->dropAction() == Qt::CopyAction)
        deselect();
    // The caret goes to the drop point without a selection, so the edit below inserts there and
    // replaces nothing.
    move_caret(position_at(e->position().toPoint().x()), false);
    e->acceptProposedAction();
    edit(cursor_, cursor_, dropped, lines::box_edit::typing);
    if (!hasFocus()) {
        caret_visible_ = false;
        update();
    }
}

}  // namespace widgets
