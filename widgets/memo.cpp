/*
 * Turns keys, mouse actions, input-method events and clipboard text into edits of one text store,
 * and lays out just the pieces of text that painting or a geometry question asks for. An edit goes
 * through edit() to the store's replace() and on to changed(), which mends the layout cache, the
 * top position and the caret, tells the listeners and scrolls; undo and redo join that path at
 * changed(). Rows come from layout_of(), whose cached layouts depend on the viewport's width, the
 * font and the composed text, so a change of one of these has to drop the layouts it touches. The
 * layout holding composed text is looked up through the caret, which is why mouse presses and
 * set_cursor_position() call commit_preedit() before they move it.
 */
#include "widgets/memo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <QTimer>
#include <QWheelEvent>
#include <array>
#include <climits>
#include <cmath>

#include "key_binding.h"
#include "memo_accessible.h"
#include "qtext/utf16.h"
#include "typed_text.h"
#include "utf/utf.h"

namespace widgets {
namespace {

// Pixels between the frame and the text on every side.
constexpr int margin = 4;
// Laid-out pieces kept; a full cache is emptied at once.
constexpr std::size_t layout_cache_limit = 512;
// Wheel angle of one notch, in eighths of a degree.
constexpr int wheel_notch = 120;
// Units on either side of the caret told to input methods.
constexpr std::size_t surrounding_reach = 1000;
// The most text (removed and inserted together) that a change announces with its text.
constexpr std::size_t announced_text_limit = 65536;

// Pasted or typed text with "\r\n" and "\r" turned into "\n".
std::u16string with_plain_breaks(const QString& s) {
    // A '\r' with or without a following '\n' gives one '\n': "a\r\nb\rc" becomes "a\nb\nc". The
    // result is never longer than the input, so the reserved size is enough.
    std::u16string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    const std::u16string_view in = qtext::utf16_of(s);
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != u'\r') {
            out += in[i];
            continue;
        }
        out += u'\n';
        if (i + 1 < in.size() && in[i + 1] == u'\n')
            ++i;
    }
    return out;
}

// Combining marks count as part of a word, so a letter written as a base and a separate accent
// does not end the word between the two.
bool is_word_char(char16_t c) {
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark() || c == u'_';
}

// Shift and the keypad flag are masked out before the comparison, so Shift+Enter and the keypad's
// Enter break the line as Return does. Ctrl+Enter keeps its Ctrl bit, fails the test and is not
// taken as a line break.
bool is_line_break_key(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m == Qt::NoModifier;
}

// A function-local static gives the public setter and the box's const methods one shared recorder
// without a global that needs initialising in order. It starts out empty, which announcing() and
// announce() read as "use Qt's accessibility".
std::function<void(QAccessibleEvent&)>& accessibility_recorder() {
    static std::function<void(QAccessibleEvent&)> recorder;
    return recorder;
}

}  // namespace

// One key table for the keys, the shortcuts the box takes from the window and the context menu.
struct memo::binding {
    command what;
    move how;     // for command::move
    bool select;  // for command::move: the selection follows the caret
    // The desktop's standard key and keys of our own, these on the keypad too.
    key_set keys;
    const char* menu;  // the context menu's text; nullptr: not in the menu
    bool separated;    // a separator before it in the menu

    bool matches(const QKeyEvent* e) const { return keys.matches(e); }
};

// Rows are tried from the top and the first match wins, so where two rows share a key on some
// desktop the earlier one gets it. The menu is built in the same order from the rows that have a
// menu text. A standard key with no binding on the platform matches nothing, and its row is then
// reached by its own chords, if it has them.
std::span<const memo::binding> memo::bindings() {
    using K = QKeySequence;
    using keys = std::array<key_chord, 2>;
    constexpr keys none{};
    // Ignored when chords are compared, so that the keypad flag or a switched keyboard group does
    // not stop Ctrl+Y or Backspace from matching.
    constexpr Qt::KeyboardModifiers keypad = Qt::KeypadModifier | Qt::GroupSwitchModifier;
    const auto key = [](command c, K::StandardKey k, keys extra = {}, const char* menu = nullptr,
                        bool separated = false) {
        // move::left and false are fillers here: run() reads these two fields for command::move
        // alone.
        return binding{c, move::left, false, {k, extra}, menu, separated};
    };
    const auto go = [](move how, bool select, K::StandardKey k) {
        return binding{command::move, how, select, {k, {}}, nullptr, false};
    };
    // The table is static because bindings() hands out a span over it and the context menu's
    // actions keep references to its rows. QT_TR_NOOP only marks the texts for translation; tr()
    // looks them up when a menu is built.
    static const binding table[] = {
        key(command::undo, K::Undo, none, QT_TR_NOOP("&Undo")),
        key(command::redo, K::Redo, {{{Qt::Key_Y, Qt::ControlModifier, keypad}}},
            QT_TR_NOOP("&Redo")),
        key(command::cut, K::Cut, none, QT_TR_NOOP("Cu&t"), true),
        key(command::copy, K::Copy, none, QT_TR_NOOP("&Copy")),
        key(command::paste, K::Paste, none, QT_TR_NOOP("&Paste")),
        key(command::erase, K::Delete, none, QT_TR_NOOP("&Delete")),
        key(command::select_all, K::SelectAll, none, QT_TR_NOOP("Select &All"), true),
        key(command::erase_back, K::Backspace,
            {{{Qt::Key_Backspace, {}, keypad}, {Qt::Key_Backspace, Qt::ShiftModifier, keypad}}}),
        key(command::erase_word_back, K::DeleteStartOfWord),
        key(command::erase_word_forward, K::DeleteEndOfWord),
        go(move::right, false, K::MoveToNextChar),
        go(move::left, false, K::MoveToPreviousChar),
        go(move::word_right, false, K::MoveToNextWord),
        go(move::word_left, false, K::MoveToPreviousWord),
        go(move::down, false, K::MoveToNextLine),
        go(move::up, false, K::MoveToPreviousLine),
        go(move::page_down, false, K::MoveToNextPage),
        go(move::page_up, false, K::MoveToPreviousPage),
        go(move::row_start, false, K::MoveToStartOfLine),
        go(move::row_end, false, K::MoveToEndOfLine),
        go(move::line_start, false, K::MoveToStartOfBlock),
        go(move::line_end, false, K::MoveToEndOfBlock),
        go(move::text_start, false, K::MoveToStartOfDocument),
        go(move::text_end, false, K::MoveToEndOfDocument),
        go(move::right, true, K::SelectNextChar),
        go(move::left, true, K::SelectPreviousChar),
        go(move::word_right, true, K::SelectNextWord),
        go(move::word_left, true, K::SelectPreviousWord),
        go(move::down, true, K::SelectNextLine),
        go(move::up, true, K::SelectPreviousLine),
        go(move::page_down, true, K::SelectNextPage),
        go(move::page_up, true, K::SelectPreviousPage),
        go(move::row_start, true, K::SelectStartOfLine),
        go(move::row_end, true, K::SelectEndOfLine),
        go(move::line_start, true, K::SelectStartOfBlock),
        go(move::line_end, true, K::SelectEndOfBlock),
        go(move::text_start, true, K::SelectStartOfDocument),
        go(move::text_end, true, K::SelectEndOfDocument),
    };
    return table;
}

memo::memo(QWidget* parent) : QAbstractScrollArea(parent) {
    install_memo_accessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The row height is rounded up to a whole pixel, and kept at 1 or more because full_rows() and
    // position_at() divide by it. It is set before update_scroll_bars(), which needs full_rows()
    // for the page step.
    pitch_ = std::max(1, qCeil(QFontMetricsF(font(), viewport()).height()));
    // The store calls back here to learn where a long line's pieces may be cut. The lambda keeps a
    // bare pointer to the box; it lives in a member of the box, so it goes when the box does.
    store_.set_row_breaker(
        [this](std::u16string_view chunk, std::size_t hint) { return row_break(chunk, hint); });
    update_scroll_bars();
}

memo::~memo() = default;

void memo::out_of_memory() const noexcept {
    // The laid-out pieces are the memory the box can give back at once.
    drop_layouts();
    dragging_ = false;
    try {
        viewport()->update();
    } catch (...) {
    }
    // The function is noexcept, so an exception leaving the callback would end the program; it is
    // swallowed here. The same holds for the repaint request above.
    if (on_out_of_memory) {
        try {
            on_out_of_memory();
        } catch (...) {
        }
    }
}

// ---- text ------------------------------------------------------------------------------------

void memo::set_text(std::u16string text) {
    // Everything that may fail comes before the first change.
    QString old_text;
    QString new_text;
    // Texts are copied for listeners only when someone listens and old and new together fit the
    // limit: 40000 units replaced by 30000 make 70000, over 65536, and then just the value change
    // is announced.
    const bool tell = announcing() && store_.size() + text.size() <= announced_text_limit;
    if (tell) {
        old_text = qtext::to_qstring(store_.text());
        new_text = qtext::to_qstring(text);
    }
    // The old text had to be copied above, since it is gone after this call. A failure up to this
    // point leaves the box as it was, and nothing of the box's own state has been touched yet.
    store_.set_text(std::move(text));

    // The composition is discarded rather than passed to commit_preedit(), which would let the
    // input method insert the composed characters into the new text.
    if (!preedit_.isEmpty()) {
        preedit_.clear();
        preedit_formats_.clear();
        if (hasFocus())
            QGuiApplication::inputMethod()->reset();
    }
    cursor_ = anchor_ = 0;
    goal_x_ = -1;
    top_pos_ = 0;
    dragging_ = false;
    drop_layouts();
    emit textChanged();
    // The new text is already in place, so running out of memory from here on is reported through
    // out_of_memory() instead of being thrown to the caller, who would take it to mean that
    // nothing changed.
    guarded([&] {
        if (announcing()) {
            if (tell) {
                QAccessibleTextUpdateEvent update(this, 0, old_text, new_text);
                announce(update);
            }
            QAccessibleValueChangeEvent value(this, QVariant());
            announce(value);
            QAccessibleTextCursorEvent caret(this, 0);
            announce(caret);
        }
        // The caret event has just been sent, so the caret is recorded as announced first.
        // caret_moved() then informs the input method and finds nothing more to tell accessibility
        // listeners.
        announced_ = {0, 0};
        caret_moved();
        update_scroll_bars();
    });
}

void memo::setPlainText(const QString& text) {
    set_text(std::u16string(qtext::utf16_of(text)));
}

QString memo::toPlainText() const {
    return qtext::to_qstring(store_.text());
}

void memo::clear() {
    set_text(std::u16string());
}

std::size_t memo::first_visible_line() const {
    return store_.line_of(std::min(top_pos_, store_.size()));
}

// The removed text is copied before replace(), because afterwards the store no longer holds it and
// changed() needs it for the announcement. The store is also given the caret and anchor from
// before the edit. The caret ends at c.from + c.inserted: replacing [5, 8) by two units puts it at
// 7.
void memo::edit(std::size_t from, std::size_t to, std::u16string_view insert,
                lines::edit_kind kind) {
    QString removed;
    if (announcing() && to - from + insert.size() <= announced_text_limit)
        removed = qtext::to_qstring(store_.text().substr(from, to - from));
    const lines::change c = store_.replace(from, to, insert, kind, {cursor_, anchor_});
    const std::size_t end = c.from + c.inserted;
    changed(c, removed, {end, end});
}

void memo::changed(const lines::change& c, const QString& removed, lines::caret after) {
    // Nothing here fails before the text's listeners know of the change.
    forget_layouts(c);
    // Keeps the same text at the top of the view. With the top at 100, replacing [10, 20) by 4
    // units gives 100 + 4 - 10 = 94; the unsigned difference wraps, but the sum comes out right. A
    // top inside the removed span falls back to its start, and one at or before c.from stays.
    if (top_pos_ >= c.from + c.removed) {
        top_pos_ += c.inserted - c.removed;  // modulo 2^N
    } else if (top_pos_ > c.from) {
        top_pos_ = c.from;
    }
    // The caret is set before textChanged() goes out, so that a slot reading cursor_position()
    // sees a position that fits the new text.
    cursor_ = after.cursor;
    anchor_ = after.anchor;
    // After an edit the column that Up and Down aim for is taken afresh from the caret.
    goal_x_ = -1;
    emit textChanged();
    announce_text(c, removed);
    caret_moved();
    // The bars come before the scroll to the caret: update_scroll_bars() first brings the top back
    // within the last full page of the changed text, and ensure_cursor_visible() then starts from
    // a valid top.
    update_scroll_bars();
    ensure_cursor_visible();
}

void memo::insert_typed(const QString& s, lines::edit_kind kind) {
    // Line breaks are normalised here, for typed and pasted text alike. The new text replaces the
    // selection in a single edit, so one undo brings the selected text back.
    const std::u16string plain = with_plain_breaks(s);
    edit(selection_start(), selection_end(), plain, kind);
}

// A selection goes as a whole whichever key was pressed. Without one, the character next to the
// caret goes, two units when they form a surrogate pair, so that no half pair is left behind; an
// unpaired surrogate counts as one character. At the matching end of the text nothing happens and
// no undo step is made.
void memo::remove_char(bool forward) {
    if (has_selection()) {
        edit(selection_start(), selection_end(), {}, lines::edit_kind::whole);
        return;
    }
    const std::u16string_view t = store_.text();
    if (forward) {
        if (cursor_ >= t.size())
            return;
        const bool pair = utf::is_high_surrogate(t[cursor_]) && cursor_ + 1 < t.size() &&
                          utf::is_low_surrogate(t[cursor_ + 1]);
        edit(cursor_, cursor_ + (pair ? 2 : 1), {}, lines::edit_kind::forward_delete);
    } else {
        if (cursor_ == 0)
            return;
        const bool pair = utf::is_low_surrogate(t[cursor_ - 1]) && cursor_ >= 2 &&
                          utf::is_high_surrogate(t[cursor_ - 2]);
        edit(cursor_ - (pair ? 2 : 1), cursor_, {}, lines::edit_kind::backspace);
    }
}

void memo::remove_word(bool forward) {
    if (has_selection()) {
        edit(selection_start(), selection_end(), {}, lines::edit_kind::whole);
        return;
    }
    // The far end of the word is wherever the word move would put the caret, so Ctrl+Delete and
    // Ctrl+Right agree. The target may lie on either side of the caret, hence the min and max; at
    // the end of the text it equals the caret and no edit is made.
    const std::size_t to = moved(cursor_, forward ? move::word_right : move::word_left);
    if (to != cursor_)
        edit(std::min(to, cursor_), std::max(to, cursor_), {}, lines::edit_kind::whole);
}

void memo::apply_history(bool undoing) {
    if (!(undoing ? store_.can_undo() : store_.can_redo()))
        return;
    // The span the step is about to replace is asked for beforehand, since its text can be copied
    // for listeners only while it is still in the store.
    const auto [from, to] = undoing ? store_.undo_span() : store_.redo_span();
    QString removed;
    if (announcing() && to - from <= announced_text_limit)
        removed = qtext::to_qstring(store_.text().substr(from, to - from));
    const auto step = undoing ? store_.undo() : store_.redo();
    // The caret and anchor come from the step, not from the end of the inserted text as they do in
    // edit().
    if (step)
        changed(step->what, removed, step->after);
}

// ---- caret and selection ---------------------------------------------------------------------

void memo::set_caret(std::size_t cursor, std::size_t anchor) {
    // Both ends are clamped, so callers may pass positions from outside. goal_x_ is left alone,
    // because Up and Down also come through here and must keep it; callers that move in another
    // way reset it themselves. Scrolling is left to the caller too.
    cursor_ = std::min(cursor, store_.size());
    anchor_ = std::min(anchor, store_.size());
    store_.close_group();
    caret_moved();
    viewport()->update();
}

// The input method is told on each call while the box has the focus, even if the caret stayed put,
// because the text around it may have changed. Accessibility listeners hear only of a caret or
// anchor that differs from the last one noted.
void memo::caret_moved() {
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    const lines::caret now{cursor_, anchor_};
    if (now == announced_)
        return;
    const lines::caret was = announced_;
    // Recorded even when nobody listens, so that an assistive technology started later is not told
    // of a move that happened before it.
    announced_ = now;
    if (!announcing())
        return;
    const auto clamp = [](std::size_t v) {
        return static_cast<int>(std::min<std::size_t>(v, INT_MAX));
    };
    if (now.anchor != was.anchor || now.cursor != was.cursor) {
        // Dropping a selection is a selection change as well, so the event is also sent when the
        // old state had a selection and the new one has none.
        if (now.anchor != now.cursor || was.anchor != was.cursor) {
            QAccessibleTextSelectionEvent selection(this, clamp(selection_start()),
                                                    clamp(selection_end()));
            selection.setCursorPosition(clamp(cursor_));
            announce(selection);
        }
        QAccessibleTextCursorEvent moved_to(this, clamp(cursor_));
        announce(moved_to);
    }
}

void memo::set_cursor_position(std::size_t pos, bool keep_anchor) {
    guarded([&] {
        commit_preedit();
        // Clamped after the composition is committed, as the commit may insert text and change the
        // size.
        pos = std::min(pos, store_.size());
        goal_x_ = -1;
        set_caret(pos, keep_anchor ? anchor_ : pos);
        ensure_cursor_visible();
    });
}

void memo::select_all() {
    guarded([&] {
        commit_preedit();
        goal_x_ = -1;
        // There is no scroll to the caret here: it goes to the end of the text while the view
        // stays where the user was reading.
        set_caret(store_.size(), 0);
    });
}

QString memo::selected_text() const {
    return qtext::to_qstring(
        store_.text().substr(selection_start(), selection_end() - selection_start()));
}

void memo::copy_text() const {
    if (has_selection())
        QApplication::clipboard()->setText(selected_text());
}

void memo::cut_text() {
    if (!has_selection())
        return;
    // Copying comes first, so if it runs out of memory the exception leaves before anything is
    // removed.
    copy_text();
    edit(selection_start(), selection_end(), {}, lines::edit_kind::whole);
}

void memo::paste_text() {
    const QString s = QApplication::clipboard()->text();
    if (!s.isEmpty())
        insert_typed(s, lines::edit_kind::whole);
}

void memo::copy() const {
    guarded([&] { copy_text(); });
}

void memo::cut() {
    guarded([&] {
        commit_preedit();
        cut_text();
    });
}

void memo::paste() {
    guarded([&] {
        commit_preedit();
        paste_text();
    });
}

void memo::undo() {
    guarded([&] {
        commit_preedit();
        apply_history(true);
    });
}

void memo::redo() {
    guarded([&] {
        commit_preedit();
        apply_history(false);
    });
}

// ---- accessibility ---------------------------------------------------------------------------

void set_memo_accessibility_recorder(std::function<void(QAccessibleEvent&)> recorder) {
    accessibility_recorder() = std::move(recorder);
}

// Callers ask this before building strings for events, so without a listener an edit costs no text
// copies.
bool memo::announcing() const {
    return accessibility_recorder() ? true : QAccessible::isActive();
}

void memo::announce(QAccessibleEvent& event) const {
    if (accessibility_recorder()) {
        accessibility_recorder()(event);
    } else {
        QAccessible::updateAccessibility(&event);
    }
}

void memo::announce_text(const lines::change& c, const QString& removed) const {
    if (!announcing())
        return;
    // Qt's accessibility events take a pointer to a non-const object, while this method is const
    // like the rest of the announcing code.
    auto* self = const_cast<memo*>(this);
    const auto at = static_cast<int>(std::min<std::size_t>(c.from, INT_MAX));
    if (c.removed + c.inserted <= announced_text_limit) {
        // Called after the change, so the inserted text is read back from the store at c.from,
        // while the removed text has to be handed in. An edit that only inserts or only removes
        // gets its own event type; one that does both is sent as an update.
        const QString added = qtext::to_qstring(store_.text().substr(c.from, c.inserted));
        if (c.removed == 0 && c.inserted > 0) {
            QAccessibleTextInsertEvent e(self, at, added);
            announce(e);
        } else if (c.inserted == 0 && c.removed > 0) {
            QAccessibleTextRemoveEvent e(self, at, removed);
            announce(e);
        } else if (c.removed > 0) {
            QAccessibleTextUpdateEvent e(self, at, removed, added);
            announce(e);
        }
    }
    QAccessibleValueChangeEvent value(self, QVariant());
    announce(value);
}

// ---- input methods ---------------------------------------------------------------------------

std::pair<std::size_t, std::size_t> memo::surrounding() const {
    // The span is cut to the caret's line and to surrounding_reach units on each side: with the
    // caret 5000 units into a line of 5300, it runs from 4000 to 5300 in that line. An end that
    // would split a surrogate pair moves out by one unit, so a side may hold 1001.
    const std::u16string_view t = store_.text();
    const std::size_t i = store_.line_of(cursor_);
    const std::size_t begin = store_.line_start(i);
    const std::size_t end = store_.line_end(i);
    std::size_t first = cursor_ - std::min(cursor_ - begin, surrounding_reach);
    std::size_t last = cursor_ + std::min(end - cursor_, surrounding_reach);
    if (first > begin && utf::is_low_surrogate(t[first]) && utf::is_high_surrogate(t[first - 1]))
        --first;
    if (last < end && utf::is_low_surrogate(t[last]) && utf::is_high_surrogate(t[last - 1]))
        ++last;
    return {first, last};
}

QVariant memo::inputMethodQuery(Qt::InputMethodQuery query) const {
    try {
        // Rectangles are computed in viewport coordinates, but the input method expects the
        // widget's own, so the viewport's position inside the frame is added.
        const QPoint offset = viewport()->pos();
        const auto [first, last] = surrounding();
        // Positions are counted from the start of the surrounding text and clamped to it. An
        // anchor on another line is thus reported at the nearer end of the span, which keeps it a
        // valid index into the string that was sent.
        const auto relative = [&, first = first, last = last](std::size_t pos) {
            return static_cast<int>(std::clamp(pos, first, last) - first);
        };
        switch (query) {
            case Qt::ImEnabled:
                return isEnabled();
            case Qt::ImReadOnly:
                return false;
            case Qt::ImHints:
                return static_cast<int>(inputMethodHints() | Qt::ImhMultiLine);
            case Qt::ImFont:
                return font();
            case Qt::ImCursorRectangle:
                return caret_rect(cursor_, preedit_.isEmpty() ? 0 : std::max(0, preedit_cursor_))
                    .translated(offset);
            case Qt::ImAnchorRectangle:
                return caret_rect(anchor_).translated(offset);
            case Qt::ImInputItemClipRectangle:
                return viewport()->geometry();
            case Qt::ImAbsolutePosition:
                return static_cast<qlonglong>(cursor_);
            case Qt::ImCursorPosition:
                return relative(cursor_);
            case Qt::ImAnchorPosition:
                return relative(anchor_);
            case Qt::ImSurroundingText:
                return qtext::to_qstring(store_.text().substr(first, last - first));
            case Qt::ImTextBeforeCursor:
                return qtext::to_qstring(store_.text().substr(first, cursor_ - first));
            case Qt::ImTextAfterCursor:
                return qtext::to_qstring(store_.text().substr(cursor_, last - cursor_));
            case Qt::ImCurrentSelection: {
                const std::size_t a = std::clamp(selection_start(), first, last);
                const std::size_t b = std::clamp(selection_end(), first, last);
                return qtext::to_qstring(store_.text().substr(a, b - a));
            }
            default:
                return QAbstractScrollArea::inputMethodQuery(query);
        }
    } catch (const std::bad_alloc&) {
        // An invalid QVariant stands for "no answer". The query does not call out_of_memory(),
        // since it is not a user action.
        return {};
    }
}

void memo::inputMethodEvent(QInputMethodEvent* e) {
    guarded([&] { handle_input_method(e); });
    e->accept();
}

void memo::handle_input_method(const QInputMethodEvent* e) {
    // The old composition goes first; the committed text takes its place at the caret.
    forget_caret_layout();
    preedit_.clear();
    preedit_formats_.clear();
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        std::size_t from = selection_start();
        std::size_t to = selection_end();
        // The replacement range is relative to the caret and counts only without a selection;
        // otherwise the selection is what gets replaced. With the caret at 10, start -3 and length
        // 3 replace [7, 10). The sums are done in signed numbers and clamped, so a range reaching
        // outside the text is cut to it.
        if (from == to) {
            const auto size = static_cast<long long>(store_.size());
            const long long a =
                std::clamp(static_cast<long long>(cursor_) + e->replacementStart(), 0LL, size);
            from = static_cast<std::size_t>(a);
            to = static_cast<std::size_t>(std::clamp(a + e->replacementLength(), a, size));
        }
        edit(from, to, with_plain_breaks(e->commitString()), lines::edit_kind::whole);
    }

    QString preedit = e->preeditString();
    int cursor = static_cast<int>(preedit.size());
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            // A cursor attribute of length 0 means that the caret is hidden, kept as -1. Without
            // such an attribute the caret stands at the end of the composed text.
            cursor = a.length > 0 ? std::clamp(a.start, 0, static_cast<int>(preedit.size())) : -1;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
            if (f.isValid() && a.length > 0)
                formats.append({a.start, a.length, f});
        } else if (a.type == QInputMethodEvent::Selection && preedit.isEmpty()) {
            // Counted from the start of the text the input method was told about.
            const auto first = static_cast<long long>(surrounding().first);
            // The negative or oversized values an input method may send are clamped to the text.
            // The sum of start and length becomes the caret and start the anchor, so a negative
            // length selects backwards.
            const auto at = [&](long long v) {
                return static_cast<std::size_t>(
                    std::clamp(first + v, 0LL, static_cast<long long>(store_.size())));
            };
            goal_x_ = -1;
            set_caret(at(static_cast<long long>(a.start) + a.length), at(a.start));
        }
    }
    if (formats.isEmpty() && !preedit.isEmpty()) {
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        formats.append({0, static_cast<int>(preedit.size()), underline});
    }
    preedit_ = std::move(preedit);
    preedit_cursor_ = cursor;
    preedit_formats_ = std::move(formats);
    // The first call dropped the layout that held the old composition; this one drops the layout
    // that is about to hold the new one, since the edit or a selection attribute may have moved
    // the caret to another piece.
    forget_caret_layout();
    update_scroll_bars();
    ensure_cursor_visible();
}

void memo::commit_preedit() {
    if (preedit_.isEmpty())
        return;
    // commit() makes the input method send its text at once as an input-method event, and
    // handle_input_method() then empties preedit_. That is why the same test comes again after it.
    QGuiApplication::inputMethod()->commit();
    if (preedit_.isEmpty())
        return;
    // The input method did not take it back: what was being composed is dropped.
    forget_caret_layout();
    preedit_.clear();
    preedit_formats_.clear();
    preedit_cursor_ = 0;
    viewport()->update();
}

bool memo::holds_preedit(piece_id p) const {
    return !preedit_.isEmpty() && store_.piece_of(cursor_) == p;
}

// Works only while preedit_ still has its text and the caret is still where the composition was
// shown, so it must run before either changes; otherwise a layout with the old composed text would
// stay in the cache.
void memo::forget_caret_layout() const {
    if (!preedit_.isEmpty() && !layouts_.empty())
        layouts_.erase(store_.piece_of(std::min(cursor_, store_.size())));
}

// The composed text sits in the layout at the caret but not in the store, so positions after the
// caret shift by its length. With the caret at 5 and 3 composed units, position 6 is at offset 9,
// while position 5 stays at 5, in front of the composition.
int memo::to_layout(piece_id p, std::size_t pos) const {
    int offset = static_cast<int>(pos - store_.piece_start(p));
    if (pos > cursor_ && holds_preedit(p))
        offset += static_cast<int>(preedit_.size());
    return offset;
}

// The inverse of to_layout(). With the caret at 5 and 3 composed units, offset 9 gives 6, and the
// offsets 6 to 8 inside the composition all give 5, so a click on composed text lands on the
// caret.
std::size_t memo::from_layout(piece_id p, int offset) const {
    const std::size_t begin = store_.piece_start(p);
    if (holds_preedit(p)) {
        const int caret = static_cast<int>(cursor_ - begin);
        if (offset > caret)
            offset = std::max(caret, offset - static_cast<int>(preedit_.size()));
    }
    return begin + static_cast<std::size_t>(std::max(0, offset));
}

// ---- geometry --------------------------------------------------------------------------------

void memo::sync_width() const {
    // Pieces and layouts found at another width are of no use.
    const int width = std::max(1, text_width());
    // Wrapping and the cuts between pieces both depend on the width, so the layouts and the
    // store's pieces must go together. The width is kept at 1 or more, and row_break() applies the
    // same minimum so that both wrap alike.
    if (width != layout_width_) {
        layouts_.clear();
        store_.drop_pieces();
        layout_width_ = width;
    }
}

// A false answer means that rows do not exist for now. The callers then fall back to whole lines,
// an empty rectangle or doing nothing, and no time goes into laying out text for a hidden box.
bool memo::has_room() const {
    sync_width();
    return isVisible() && text_width() > 0 && viewport()->height() - 2 * margin > 0;
}

int memo::text_width() const {
    return viewport()->width() - 2 * margin;
}

int memo::full_rows() const {
    // Rows that fit completely: a viewport 100 pixels high with rows of 18 holds (100 - 8) / 18 =
    // 5. At least 1, so that paging moves and the page arithmetic stays valid in a very low box.
    return std::max(1, (viewport()->height() - 2 * margin) / pitch_);
}

void memo::drop_layouts() const noexcept {
    layouts_.clear();
    // With no valid width on record, the next sync_width() sees a difference and starts from empty
    // caches.
    layout_width_ = -1;
    store_.drop_pieces();
}

void memo::forget_layouts(const lines::change& c) noexcept {
    // Layouts of the touched lines go; those below follow their lines' new numbers.
    const auto first = layouts_.lower_bound(piece_id{c.first_line, 0});
    const auto past = layouts_.lower_bound(piece_id{c.old_last_line + 1, 0});
    layouts_.erase(first, past);
    if (c.old_last_line == c.new_last_line)
        return;
    std::map<piece_id, std::unique_ptr<QTextLayout>> moved;
    for (auto it = layouts_.lower_bound(piece_id{c.old_last_line + 1, 0}); it != layouts_.end();) {
        auto node = layouts_.extract(it++);
        node.key().line = node.key().line - c.old_last_line + c.new_last_line;
        moved.insert(std::move(node));
    }
    layouts_.merge(moved);
}

std::size_t memo::row_break(std::u16string_view chunk, std::size_t hint) const {
    const QString text = qtext::to_qstring(chunk);
    // One word, with no place to wrap: cut at its end, without laying out (see line_store.h).
    // A blank nearly always is such a place, and a layout finds the rows right either way.
    if (chunk.find_first_of(u" \t") == std::u16string_view::npos) {
        QTextBoundaryFinder wraps(QTextBoundaryFinder::Line, text);
        const qsizetype first = wraps.toNextBoundary();
        if (first < 0 || first >= text.size())
            return chunk.size();
    }
    QTextLayout layout(text, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int width = std::max(1, text_width());
    // Ends up as the start of the last row, the one row that may not be complete because the line
    // can go on after the chunk. With rows starting at 0, 80 and 160 the answer is 160, or the
    // hint if that is 80.
    std::size_t last = 0;
    bool hint_starts_a_row = false;
    layout.beginLayout();
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        last = static_cast<std::size_t>(l.textStart());
        hint_starts_a_row = hint_starts_a_row || (hint > 0 && last == hint);
    }
    layout.endLayout();
    return hint_starts_a_row ? hint : last;
}

QTextLayout& memo::layout_of(piece_id p) const {
    sync_width();
    const int width = layout_width_;
    if (const auto found = layouts_.find(p); found != layouts_.end())
        return *found->second;
    // Emptying the cache here is what ends the life of references returned earlier, so a caller
    // that needs a layout again after another call must ask for it again.
    if (layouts_.size() >= layout_cache_limit)
        layouts_.clear();

    const std::size_t from = store_.piece_start(p);
    const std::u16string_view piece = store_.text().substr(from, store_.piece_end(p) - from);
    auto layout = std::make_unique<QTextLayout>(qtext::to_qstring(piece), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    // The composed text goes into the layout of the caret's piece alone. Its formats are counted
    // from the start of the composition, while the layout counts from the start of the piece,
    // hence the shift by `at`.
    if (holds_preedit(p)) {
        const int at = static_cast<int>(cursor_ - from);
        layout->setPreeditArea(at, preedit_);
        QList<QTextLayout::FormatRange> formats = preedit_formats_;
        for (QTextLayout::FormatRange& f : formats)
            f.start += at;
        layout->setFormats(formats);
    }
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine l = layout->createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        // Rows are placed at multiples of pitch_ whatever height the line reports, so a row with
        // glyphs from a taller font does not push the others down. Painting, the caret's rectangle
        // and hit testing all rely on this even spacing.
        l.setPosition(QPointF(0, qreal(row) * pitch_));
    }
    layout->endLayout();
    // Stored only when complete, so a failure on the way leaves no half-built layout in the cache.
    return *layouts_.emplace(p, std::move(layout)).first->second;
}

int memo::row_count(piece_id p) const {
    return std::max(1, layout_of(p).lineCount());
}

memo::row_pos memo::row_of(std::size_t pos) const {
    const piece_id p = store_.piece_of(pos);
    const QTextLayout& layout = layout_of(p);
    const QTextLine l = layout.lineForTextPosition(to_layout(p, pos));
    // If the layout has no line for the offset, its last row is taken, or row 0 when it has none,
    // so the row number is never negative.
    return {p, l.isValid() ? l.lineNumber() : std::max(0, layout.lineCount() - 1)};
}

std::size_t memo::row_start(row_pos r) const {
    const QTextLayout& layout = layout_of(r.at);
    if (r.row >= layout.lineCount())
        return store_.piece_start(r.at);
    return from_layout(r.at, layout.lineAt(r.row).textStart());
}

std::pair<std::size_t, std::size_t> memo::row_span(row_pos r) const {
    const QTextLayout& layout = layout_of(r.at);
    // The last row runs to the piece's end in the store. Other rows take their end from the
    // layout, which includes the blank at which the row was wrapped.
    if (r.row + 1 >= layout.lineCount())
        return {row_start(r), store_.piece_end(r.at)};
    const QTextLine l = layout.lineAt(r.row);
    return {from_layout(r.at, l.textStart()), from_layout(r.at, l.textStart() + l.textLength())};
}

bool memo::is_last(piece_id p) const {
    return p.line + 1 >= store_.line_count() && store_.is_last_of_line(p);
}

memo::piece_id memo::next(piece_id p) const {
    return store_.is_last_of_line(p) ? piece_id{p.line + 1, 0} : piece_id{p.line, p.piece + 1};
}

memo::piece_id memo::previous(piece_id p) const {
    return p.piece > 0 ? piece_id{p.line, p.piece - 1}
                       : piece_id{p.line - 1, store_.piece_count(p.line - 1) - 1};
}

// Walks piece by piece, so the cost grows with the pieces crossed and not with the size of the
// text. From row 1 of a piece of 3 rows, 4 rows down: one row is left below, 2 steps take it to
// the next piece's row 0, and the remaining 2 lead to its row 2 if it has that many. Moving up
// mirrors this, entering each earlier piece at its last row.
memo::row_pos memo::advance(row_pos p, long long delta) const {
    while (delta > 0) {
        const int room = row_count(p.at) - 1 - p.row;
        if (delta <= room) {
            p.row += static_cast<int>(delta);
            break;
        }
        if (is_last(p.at)) {
            p.row += room;
            break;
        }
        delta -= room + 1;
        p = {next(p.at), 0};
    }
    while (delta < 0) {
        if (-delta <= p.row) {
            p.row += static_cast<int>(delta);
            break;
        }
        if (p.at == piece_id{}) {
            p.row = 0;
            break;
        }
        delta += p.row + 1;
        p.at = previous(p.at);
        p.row = row_count(p.at) - 1;
    }
    return p;
}

// Needs a <= b. The rows of the first piece from `a` on, the pieces between and the rows above `b`
// add up: from row 1 of a 3-row piece to row 0 of the next is 2 + 0 = 2. A result equal to `cap`
// means "at least that many".
long long memo::rows_between(row_pos a, row_pos b, long long cap) const {
    if (a.at == b.at)
        return std::min<long long>(b.row - a.row, cap);
    // Every piece has at least one row, so this visits at most `cap` pieces.
    long long n = row_count(a.at) - a.row;
    for (piece_id p = next(a.at); p < b.at && n < cap; p = next(p))
        n += row_count(p);
    return std::min(n + b.row, cap);
}

memo::row_pos memo::last_row() const {
    const std::size_t line = store_.line_count() - 1;
    const piece_id p{line, store_.piece_count(line) - 1};
    return {p, row_count(p) - 1};
}

memo::row_pos memo::bottom_limit() const {
    // The last row counts as part of the page, hence one less: with 10 rows on a page and the last
    // row at 99 counted from the start, the top is row 90. A text shorter than a page gives its
    // first row, where advance() stops.
    return advance(last_row(), -(full_rows() - 1));
}

long long memo::rows_below(row_pos t, long long cap) const {
    long long n = row_count(t.at) - 1 - t.row;
    for (piece_id p = t.at; n < cap && !is_last(p);) {
        p = next(p);
        n += row_count(p);
    }
    return std::min(n, cap);
}

memo::row_pos memo::clamp_top(row_pos t) const {
    // Only near the end of the text are the rows at its end needed: a long last line is then
    // found piece by piece up to the view, not to its end.
    const long long page = full_rows() - 1;
    return rows_below(t, page) >= page ? t : std::min(t, bottom_limit());
}

std::size_t memo::bar_limit() const {
    // A last line that fills a page by itself is the bar's end; counting its rows up to a page
    // finds as many pieces as there are on a page at most.
    const std::size_t last = store_.line_count() - 1;
    if (rows_below(row_pos{piece_id{last, 0}, 0}, full_rows() - 1) >= full_rows() - 1)
        return last;
    return bottom_limit().at.line;
}

memo::row_pos memo::top() const {
    // The top is stored as a text position, not as a row, so it survives rewrapping at another
    // width; the row is found anew on each call.
    const row_pos r = row_of(std::min(top_pos_, store_.size()));
    return {r.at, std::min(r.row, row_count(r.at) - 1)};
}

void memo::update_scroll_bars() {
    top_pos_ = std::min(top_pos_, store_.size());
    std::size_t limit_line = store_.line_count() - 1;
    if (has_room()) {
        top_pos_ = row_start(clamp_top(top()));
        limit_line = bar_limit();
    } else {
        // Without rows the view can only start at a whole line, so the top is moved to the start
        // of its line.
        top_pos_ = store_.line_start(store_.line_of(top_pos_));
    }
    QScrollBar* bar = verticalScrollBar();
    // Setting the range or value makes the bar call scrollContentsBy(). The flag makes that call
    // return at once; otherwise the top would jump to the start of its line and a view partway
    // down a wrapped line would be lost.
    syncing_bar_ = true;
    bar->setRange(0, static_cast<int>(std::min<std::size_t>(limit_line, INT_MAX)));
    bar->setSingleStep(1);
    bar->setPageStep(full_rows());
    bar->setValue(static_cast<int>(std::min<std::size_t>(first_visible_line(), INT_MAX)));
    horizontalScrollBar()->setRange(0, 0);
    syncing_bar_ = false;
    viewport()->update();
}

// The new top is taken as it is, so callers must pass one that is not below bottom_limit(). The
// bar may keep its value when the view moves within one wrapped line, which is why the repaint is
// requested here and not left to the bar.
void memo::set_top(row_pos top) {
    top_pos_ = row_start(top);
    syncing_bar_ = true;
    verticalScrollBar()->setValue(
        static_cast<int>(std::min<std::size_t>(first_visible_line(), INT_MAX)));
    syncing_bar_ = false;
    viewport()->update();
}

void memo::scroll_rows(long long delta) {
    if (!has_room())
        return;
    set_top(clamp_top(advance(top(), delta)));
}

void memo::scrollContentsBy(int, int) {
    if (syncing_bar_)
        return;
    guarded([&] {
        const QScrollBar* bar = verticalScrollBar();
        // At the bottom the last row of a line taller than the view must show, too.
        if (has_room() && bar->value() >= bar->maximum()) {
            top_pos_ = row_start(bottom_limit());
        } else {
            // A bar moved by the user names a line, so the view starts at that line's first row.
            // The value is held to an existing line.
            const auto line = static_cast<std::size_t>(std::max(0, bar->value()));
            top_pos_ = store_.line_start(std::min(line, store_.line_count() - 1));
        }
        viewport()->update();
    });
}

void memo::scroll_to(std::size_t pos) {
    if (!has_room())
        return;
    const row_pos c = row_of(std::min(pos, store_.size()));
    const long long page = full_rows();
    const row_pos t = top();
    // Scrolls as little as is needed. A caret above the view goes to its first row, one below to
    // its last full row: with 10 rows on a page, the top at row 0 and the caret at row 10, the top
    // becomes 10 - 9 = 1. A caret already on the page leaves the view alone.
    if (c < t) {
        set_top(c);
    } else if (rows_between(t, c, page) >= page) {
        set_top(advance(c, -(page - 1)));
    }
}

void memo::ensure_cursor_visible() {
    scroll_to(cursor_);
}

QRect memo::caret_rect(std::size_t pos, int extra) const {
    if (!has_room())
        return {};
    // With `extra` the caret may sit in the preedit text, on a row of its own.
    const piece_id p = store_.piece_of(pos);
    const int offset = to_layout(p, pos) + extra;
    const QTextLayout& layout = layout_of(p);
    const QTextLine at = layout.lineForTextPosition(offset);
    const row_pos c{p, at.isValid() ? at.lineNumber() : std::max(0, layout.lineCount() - 1)};
    const row_pos t = top();
    const long long cap = full_rows() + 1;
    // Rows are counted from the top of the view, negative when the caret is above it. The count
    // stops one row past a page, so a caret a million lines away costs no more than one that is a
    // page away.
    const long long rows = c < t ? -rows_between(c, t, cap) : rows_between(t, c, cap);
    // The layout is asked for again because top() and rows_between() may have emptied the cache
    // and with it the reference taken above.
    const qreal x = layout_of(p).lineAt(c.row).cursorToX(offset);
    return QRect(margin + qRound(x), margin + static_cast<int>(rows) * pitch_, 1, pitch_);
}

QRect memo::cursor_rect() const {
    try {
        return caret_rect(cursor_);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QRect memo::char_rect(std::size_t pos) const {
    const QRect left = caret_rect(pos);
    if (left.isNull() || pos >= store_.size())
        return left;
    // The character's far edge, when it is on the same row.
    const std::u16string_view t = store_.text();
    const bool pair =
        utf::is_high_surrogate(t[pos]) && pos + 1 < t.size() && utf::is_low_surrogate(t[pos + 1]);
    const QRect right = caret_rect(pos + (pair ? 2 : 1));
    // At the end of a row or line the next position lies on another row, and in right-to-left text
    // it lies to the left; an average character's width is used then, so the rectangle is never
    // empty.
    const int width = right.y() == left.y() && right.x() > left.x()
                          ? right.x() - left.x()
                          : QFontMetrics(font(), viewport()).averageCharWidth();
    return QRect(left.x(), left.y(), width, left.height());
}

std::size_t memo::position_at(QPointF p) const {
    if (!has_room())
        return cursor_;
    const qreal rows = std::floor((p.y() - margin) / pitch_);
    // A point above the text counts as the first row in view. One below the last row lands on that
    // row, because advance() stops there.
    const row_pos r = advance(top(), rows < 0 ? 0 : static_cast<long long>(rows));
    const QTextLine l = layout_of(r.at).lineAt(r.row);
    return from_layout(r.at, l.xToCursor(p.x() - margin));
}

// ---- keys ------------------------------------------------------------------------------------

std::size_t memo::moved(std::size_t pos, move how) {
    // Returns where the caret would go without moving it. The one state it may change is goal_x_,
    // and only for moves between rows, so remove_word() can use it to measure a word.
    const std::u16string_view t = store_.text();
    const std::size_t i = store_.line_of(pos);
    const bool room = has_room();
    const auto step_back = [&] {
        if (pos == 0)
            return pos;
        const bool pair =
            pos >= 2 && utf::is_low_surrogate(t[pos - 1]) && utf::is_high_surrogate(t[pos - 2]);
        return pos - (pair ? 2 : 1);
    };
    const auto step_forward = [&] {
        if (pos == t.size())
            return pos;
        const bool pair = pos + 1 < t.size() && utf::is_high_surrogate(t[pos]) &&
                          utf::is_low_surrogate(t[pos + 1]);
        return pos + (pair ? 2 : 1);
    };

    switch (how) {
        case move::left:
        case move::word_left: {
            if (!room)
                return step_back();
            const piece_id p = store_.piece_of(pos);
            // The layout knows nothing before its piece, so from a piece's start both character
            // and word moves go back by one character, which at the start of a line is the '\n'.
            // The moves to the right do the same at a piece's end.
            if (pos == store_.piece_start(p))
                return step_back();
            return from_layout(
                p, layout_of(p).previousCursorPosition(
                       to_layout(p, pos),
                       how == move::left ? QTextLayout::SkipCharacters : QTextLayout::SkipWords));
        }
        case move::right:
        case move::word_right: {
            if (!room)
                return step_forward();
            const piece_id p = store_.piece_of(pos);
            if (pos == store_.piece_end(p))
                return step_forward();
            return from_layout(
                p, layout_of(p).nextCursorPosition(
                       to_layout(p, pos),
                       how == move::right ? QTextLayout::SkipCharacters : QTextLayout::SkipWords));
        }
        case move::line_start:
            return store_.line_start(i);
        case move::line_end:
            return store_.line_end(i);
        case move::text_start:
            return 0;
        case move::text_end:
            return t.size();
        default:
            break;
    }

    if (!room) {
        // Nothing is laid out: rows are lines.
        const std::size_t column = pos - store_.line_start(i);
        switch (how) {
            case move::row_start:
                return store_.line_start(i);
            case move::row_end:
                return store_.line_end(i);
            case move::up:
            case move::page_up:
                return i == 0 ? 0
                              : std::min(store_.line_start(i - 1) + column, store_.line_end(i - 1));
            default:
                return i + 1 == store_.line_count()
                           ? t.size()
                           : std::min(store_.line_start(i + 1) + column, store_.line_end(i + 1));
        }
    }

    const row_pos c = row_of(pos);
    if (how == move::row_start || how == move::row_end) {
        const auto [begin, end] = row_span(c);
        if (how == move::row_start)
            return begin;
        // A wrapped row ends before the blank at which it was broken.
        const bool wrapped = c.row + 1 < layout_of(c.at).lineCount() ||
                             (end == store_.piece_end(c.at) && !store_.is_last_of_line(c.at));
        if (wrapped && end > begin && QChar(t[end - 1]).isSpace())
            return end - 1;
        return end;
    }

    // Taken from the caret at the first vertical move and then kept, so passing through a short
    // row does not lose the column: from x = 200 over an empty line, the caret comes back to x =
    // 200 on the next long row.
    if (goal_x_ < 0)
        goal_x_ = layout_of(c.at).lineAt(c.row).cursorToX(to_layout(c.at, pos));
    const long long step = how == move::up        ? -1
                           : how == move::down    ? 1
                           : how == move::page_up ? -full_rows()
                                                  : full_rows();
    const row_pos to = advance(c, step);
    // No row lies further in that direction, so Up on the first row goes to the start of the text
    // and Down on the last row to its end.
    if (to == c)
        return step < 0 ? 0 : t.size();
    const QTextLine l = layout_of(to.at).lineAt(to.row);
    return from_layout(to.at, l.xToCursor(goal_x_));
}

void memo::move_cursor(move how, bool keep_anchor) {
    const bool vertical =
        how == move::up || how == move::down || how == move::page_up || how == move::page_down;
    if (!vertical)
        goal_x_ = -1;
    std::size_t to = 0;
    // Left and Right without Shift only drop a selection, putting the caret at its near end,
    // without a further step.
    if (!keep_anchor && has_selection() && (how == move::left || how == move::right)) {
        to = how == move::left ? selection_start() : selection_end();
    } else {
        to = moved(cursor_, how);
    }
    set_caret(to, keep_anchor ? anchor_ : to);
    // The view scrolls by the same page as the caret, which keeps the caret at about the same
    // height in the box. Near the ends of the text the scroll is shorter, and
    // ensure_cursor_visible() makes up for the rest.
    if (how == move::page_up)
        scroll_rows(-full_rows());
    if (how == move::page_down)
        scroll_rows(full_rows());
    ensure_cursor_visible();
}

bool memo::available(command c) const {
    switch (c) {
        case command::undo:
            return store_.can_undo();
        case command::redo:
            return store_.can_redo();
        // This decides only whether the menu entry is enabled. The Delete key runs the command
        // without asking, and remove_char() then takes the character after the caret when nothing
        // is selected.
        case command::cut:
        case command::copy:
        case command::erase:
            return has_selection();
        case command::paste:
            return !QApplication::clipboard()->text().isEmpty();
        case command::select_all:
            return store_.size() > 0;
        default:
            return true;
    }
}

void memo::run(const binding& b) {
    // Ending the composition first puts the committed characters into the text, so the edits and
    // moves below work on positions that include them.
    if (b.what != command::copy && b.what != command::select_all)
        commit_preedit();
    switch (b.what) {
        case command::undo:
            return apply_history(true);
        case command::redo:
            return apply_history(false);
        case command::cut:
            return cut_text();
        case command::copy:
            return copy_text();
        case command::paste:
            return paste_text();
        case command::erase:
            return remove_char(true);
        case command::erase_back:
            return remove_char(false);
        case command::erase_word_back:
            return remove_word(false);
        case command::erase_word_forward:
            return remove_word(true);
        case command::select_all:
            goal_x_ = -1;
            return set_caret(store_.size(), 0);
        case command::move:
            return move_cursor(b.how, b.select);
    }
}

void memo::keyPressEvent(QKeyEvent* e) {
    guarded([&] { handle_key(e); });
}

void memo::handle_key(QKeyEvent* e) {
    // The table goes first, so a key that is bound to a command is not also inserted as text. A
    // key nobody here wants is ignored, which lets Qt pass it on to the parent widget.
    for (const binding& b : bindings()) {
        if (b.matches(e)) {
            run(b);
            e->accept();
            return;
        }
    }
    if (is_line_break_key(e)) {
        commit_preedit();
        edit(selection_start(), selection_end(), u"\n", lines::edit_kind::typing);
    } else if (is_typed_text(e, Qt::KeypadModifier)) {
        commit_preedit();
        insert_typed(e->text(), lines::edit_kind::typing);
    } else {
        e->ignore();
        return;
    }
    e->accept();
}

bool memo::event(QEvent* event) {
    // Keys that edit or move here win over shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(event);
        bool mine = is_typed_text(k, Qt::KeypadModifier) || is_line_break_key(k);
        for (const binding& b : bindings())
            mine = mine || b.matches(k);
        // Accepting a ShortcutOverride event tells Qt to deliver the key as an ordinary key press
        // instead of triggering a shortcut, so handle_key() gets it next. Nothing is edited at
        // this point.
        if (mine) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// ---- mouse -----------------------------------------------------------------------------------

void memo::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    guarded([&] {
        commit_preedit();
        // Found after the commit, which may change the text and the rows under the mouse.
        const std::size_t pos = position_at(e->position());
        goal_x_ = -1;
        set_caret(pos, e->modifiers().testFlag(Qt::ShiftModifier) ? anchor_ : pos);
        ensure_cursor_visible();
        // Set last, so that a press that ran out of memory starts no drag.
        dragging_ = true;
    });
    e->accept();
}

void memo::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_ || !e->buttons().testFlag(Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    guarded([&] {
        const QPointF p = e->position();
        // Outside the box each mouse move scrolls one row. The scroll comes before position_at(),
        // so the selection extends to the row that has just come into view.
        if (p.y() < 0)
            scroll_rows(-1);
        if (p.y() >= viewport()->height())
            scroll_rows(1);
        goal_x_ = -1;
        set_caret(position_at(p), anchor_);
        ensure_cursor_visible();
    });
    e->accept();
}

void memo::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        dragging_ = false;
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void memo::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(e);
        return;
    }
    guarded([&] {
        commit_preedit();
        const std::u16string_view t = store_.text();
        const std::size_t pos = position_at(e->position());
        const std::size_t i = store_.line_of(pos);
        const std::size_t begin = store_.line_start(i);
        const std::size_t end = store_.line_end(i);
        std::size_t from = pos;
        std::size_t to = pos;
        // A click just after a word's last letter counts as well: in "ab cd" position 2 is the
        // blank, but the unit before it is a letter, so [0, 2) is selected. The search stays
        // within the line, and on an empty line from and to remain equal, which selects nothing.
        if ((pos < end && is_word_char(t[pos])) || (pos > begin && is_word_char(t[pos - 1]))) {
            while (from > begin && is_word_char(t[from - 1]))
                --from;
            while (to < end && is_word_char(t[to]))
                ++to;
        } else if (pos < end) {
            to = pos + 1;
        }
        goal_x_ = -1;
        dragging_ = false;
        // The caret goes to the end of the word and the anchor to its start, so a following
        // Shift+Right extends the selection forwards.
        set_caret(to, from);
        ensure_cursor_visible();
    });
    e->accept();
}

void memo::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        e->ignore();
        return;
    }
    // Fine-grained wheels and touchpads send parts of a notch, which are added up: 50, 50 and 50
    // make 150, one notch, and 30 stay for the next event. Division truncates towards zero, so
    // turning the other way works alike: -150 gives -1 and leaves -30.
    wheel_rest_ += dy;
    const int notches = wheel_rest_ / wheel_notch;
    wheel_rest_ -= notches * wheel_notch;
    if (notches != 0) {
        guarded([&] {
            scroll_rows(-static_cast<long long>(notches) * QApplication::wheelScrollLines());
        });
    }
    e->accept();
}

void memo::contextMenuEvent(QContextMenuEvent* e) {
    guarded([&] {
        // Comes before the entries are made, so that their enabled state reflects the text with
        // the committed characters.
        commit_preedit();
        QMenu menu(this);
        for (const binding& b : bindings()) {
            if (b.menu == nullptr)
                continue;
            if (b.separated)
                menu.addSeparator();
            QString label = tr(b.menu);
            const QKeySequence keys(b.keys.standard);
            if (!keys.isEmpty())
                label += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
            QAction* a = menu.addAction(label);
            a->setEnabled(available(b.what));
            // Capturing the row by reference is sound because the table is static. The action has
            // a guard of its own, as it runs from a signal and no exception may pass through Qt's
            // signal code.
            connect(a, &QAction::triggered, this, [this, &b] { guarded([&] { run(b); }); });
        }
        if (!extra_actions_.empty()) {
            menu.addSeparator();
            for (QAction* a : extra_actions_)
                menu.addAction(a);
        }
        menu.exec(e->globalPos());
    });
    e->accept();
}

// ---- painting and state ----------------------------------------------------------------------

void memo::paintEvent(QPaintEvent* event) {
    // guarded() is not used here because it would call out_of_memory() in the middle of a paint,
    // and with it the window's callback. That call also requests a repaint, which is why a
    // repeated failure is not reported again: it would repaint and fail without end.
    try {
        paint(event);
        paint_failed_ = false;
    } catch (const std::bad_alloc&) {
        drop_layouts();
        // Told once, after the paint, until a paint succeeds again.
        if (!paint_failed_) {
            paint_failed_ = true;
            try {
                QTimer::singleShot(0, this, [this] { out_of_memory(); });
            } catch (...) {
            }
        }
    }
}

void memo::paint(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().brush(QPalette::Base));
    if (!has_room())
        return;

    const std::size_t s0 = selection_start();
    const std::size_t s1 = selection_end();
    const bool caret = hasFocus();
    const int height = viewport()->height();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    p.setPen(palette().color(QPalette::Text));

    const row_pos first = top();
    // The first piece may start above the viewport: with its row 2 at the top and rows of 16
    // pixels, y is 4 - 32 = -28, and the rows above the top fall outside.
    qreal y = margin - qreal(first.row) * pitch_;
    for (piece_id at = first.at; y < height; at = next(at)) {
        const QTextLayout& layout = layout_of(at);
        const std::size_t begin = store_.piece_start(at);
        const std::size_t end = store_.piece_end(at);
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to this piece before it is turned into layout offsets, because
        // to_layout() is meant for positions in the piece. An empty piece has no unit to highlight
        // and gets no range.
        if (s0 < s1 && s0 < end && s1 > begin) {
            const int from = to_layout(at, std::max(s0, begin));
            selections.append({from, to_layout(at, std::min(s1, end)) - from, selected});
        }
        const QPointF origin(margin, y);
        layout.draw(&p, origin, selections, QRectF(event->rect()));
        // A caret on a piece boundary belongs to the later piece.
        const bool here =
            cursor_ >= begin && (cursor_ < end || (cursor_ == end && store_.is_last_of_line(at)));
        // The composed text can hide the caret with -1. Otherwise the caret is drawn inside the
        // composition, preedit_cursor_ units after the text caret.
        if (caret && here && (preedit_.isEmpty() || preedit_cursor_ >= 0)) {
            const int extra = preedit_.isEmpty() ? 0 : preedit_cursor_;
            layout.drawCursor(&p, origin, to_layout(at, cursor_) + extra, 1);
        }
        y += qreal(layout.lineCount()) * pitch_;
        if (is_last(at))
            break;
    }
}

void memo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The width may have changed, so this rewraps through has_room() and clamps the top again. The
    // top is a text position, so the same text stays at the top of the view.
    guarded([&] { update_scroll_bars(); });
}

void memo::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    guarded([&] { update_scroll_bars(); });
}

void memo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        pitch_ = std::max(1, qCeil(QFontMetricsF(font(), viewport()).height()));
        // sync_width() notices only a new width, so layouts made with the old font must be dropped
        // explicitly.
        drop_layouts();
        guarded([&] { update_scroll_bars(); });
    } else if (event->type() == QEvent::PaletteChange ||
               event->type() == QEvent::ActivationChange ||
               event->type() == QEvent::EnabledChange) {
        viewport()->update();
    }
}

void memo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void memo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // A popup takes the focus only for a while, so the composition goes on under it.
    if (event->reason() != Qt::PopupFocusReason)
        guarded([&] { commit_preedit(); });
    viewport()->update();
}

}  // namespace widgets
