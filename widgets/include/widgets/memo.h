// The point list box: a plain multi-line editor that takes a million lines at once.
//
// The text, its line index, the undo history and the pieces of long lines live in a
// lines::line_store (lines/line_store.h; one std::u16string with '\n' between lines plus the
// offset at which each line starts). Nothing is laid out ahead: only the pieces on screen are
// shaped and wrapped (QTextLayout at the viewport's width, breaking at word boundaries or anywhere
// in a word that does not fit), so handing over 10^6 lines costs one move of the string and one
// scan for '\n'. A line longer than piece_length units is laid out in pieces that start where
// the whole line laid out at once would start a row (see line_store.h), so a long line wraps at
// the same places as a short one and no piece takes time that grows with the square of the
// line's length.
//
// Scrolling counts logical lines: the vertical bar's value is the index of the first line on
// screen and its maximum is the first line of the last full page. The wheel, the arrow keys and
// PgUp/PgDn move by visual rows, so a wrapped line taller than the box can be read to its end;
// the bar moves by lines, and at its maximum the last row of the text is at the bottom.
// Word wrap is always on: the horizontal bar is shown with range 0. Both bars are always shown.
//
// Text rules:
//   set_text(u"a\nb")   -> line_count() == 2, line(1) == u"b"
//   set_text(u"a\n")    -> line_count() == 2, line(1) == u"" (a final '\n' opens an empty line)
//   set_text(u"")       -> line_count() == 1
//   toPlainText() and text() give back exactly what was set or typed: '\r' and unpaired
//   surrogates in set_text are kept as they are; only pasted text has "\r\n" and "\r" turned
//   into "\n".
//
// Positions are offsets in UTF-16 code units into text(), 0 ... text().size(); the caret sits
// before the unit at its position. Lines are numbered from 0.
//
// Keys (one table drives the keys and the context menu): printable text inserts (replacing the
// selection), Enter/Return inserts '\n', Backspace and Delete remove one character (a surrogate
// pair as one) or the selection, Ctrl+Backspace and Ctrl+Delete the word before or after the
// caret; arrows move by character and visual row, Ctrl+arrows by word, Home/End to the ends of
// the visual row, Ctrl+Home/Ctrl+End to the ends of the text, PgUp/PgDn by a page; Shift extends
// the selection. Ctrl+A selects all, Ctrl+C/Ctrl+X/Ctrl+V (and Ctrl+Insert, Shift+Delete,
// Shift+Insert) copy, cut and paste through the clipboard; Ctrl+Z undoes, Ctrl+Y and
// Ctrl+Shift+Z redo. Tab and Shift+Tab move the focus and insert nothing. The context menu
// offers Undo, Redo, Cut, Copy, Paste, Delete and Select All with their keys, each enabled only
// when it would do something. The caret does not blink; it shows while the box has the focus.
//
// Undo follows the rules of lines::line_store: a run of typed characters undoes at once; a
// caret move, another kind of edit or a line break starts a new step; paste, cut, Delete of a
// selection and input-method text are a step each. set_text() and clear() empty the history.
// The history keeps at most history budget bytes (64 MiB unless set), forgetting the oldest steps.
//
// Input methods: text being composed shows at the caret, underlined (or as the input method
// formats it), without being part of the text; the composed text goes in at the caret, over the
// selection, as one step to undo. A mouse press, a key the box handles, losing the focus or a
// new text ends the composition (what the input method does not commit then is dropped). The
// input method is told the caret's line, at most 1000 units on either side of the caret
// (ImSurroundingText, with ImCursorPosition, ImAnchorPosition and ImCurrentSelection counted
// from its start).
//
// Accessibility: the box is an editable multi-line text to assistive technologies (text, caret,
// selection, rows, words and characters, character rectangles, editing). Changes are announced
// while an assistive technology listens: text inserted, removed or replaced with its text for
// edits of up to 65536 units (both sides together), a value change for every edit and new text,
// and caret and selection moves. The whole text is built as a QString only when asked for.
//
// Out of memory: set_text() and clear() build the new text's line index before anything changes;
// when memory runs out they throw std::bad_alloc and the box keeps its old text, caret and view.
// A user action (keys, input methods, the mouse, the context menu, scrolling, resizing) that
// runs out of memory changes nothing and calls on_out_of_memory; if only showing its result runs
// out, the change stays, the box is redrawn when it can be and on_out_of_memory is called too.
// The box never lets an exception out into Qt's event loop.
#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines/line_store.h"

class QAccessibleEvent;

class QAction;

namespace widgets {

class memo_accessible;

class memo : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
  public:
    static constexpr std::size_t piece_length = lines::line_store::piece_length;

    explicit memo(QWidget* parent = nullptr);
    ~memo() override;

    // Replaces the whole text; the string is moved in, not copied. The caret goes to position 0
    // with no selection, the view to the first line, the undo history is emptied. Emits
    // textChanged(). Throws std::bad_alloc, changing nothing, when memory runs out.
    void set_text(std::u16string text);
    std::u16string_view text() const { return store_.text(); }
    // The same as set_text, from and to a QString (one copy each way).
    void setPlainText(const QString& text);
    QString toPlainText() const;
    // set_text(u"").
    void clear();

    // The number of lines: the number of '\n' plus one.
    std::size_t line_count() const { return store_.line_count(); }
    // Line `i` without its '\n'; `i` < line_count().
    std::u16string_view line(std::size_t i) const { return store_.line(i); }
    // The line that holds position `pos` (a '\n' belongs to the line it ends).
    std::size_t line_of(std::size_t pos) const { return store_.line_of(pos); }

    // The caret and the other end of the selection; equal when nothing is selected.
    std::size_t cursor_position() const { return cursor_; }
    std::size_t anchor_position() const { return anchor_; }
    // Puts the caret at `pos` (clamped to the text) and scrolls it into view; with `keep_anchor`
    // the selection runs from the anchor to `pos`, otherwise it is dropped.
    void set_cursor_position(std::size_t pos, bool keep_anchor = false);
    void select_all();
    QString selected_text() const;
    // The caret's rectangle in viewport coordinates, one pixel wide and one row high. A caret
    // more than a page away from the view gives a rectangle outside the viewport.
    QRect cursor_rect() const;
    // The index of the line whose row is at the top of the view (the vertical bar's value);
    // the view may start partway down a wrapped line.
    std::size_t first_visible_line() const;

    bool can_undo() const { return store_.can_undo(); }
    bool can_redo() const { return store_.can_redo(); }
    void set_history_budget(std::size_t bytes) { store_.set_history_budget(bytes); }
    // The text being composed in an input method, shown at the caret; empty when none.
    QString preedit_text() const { return preedit_; }

    // Called when a user action runs out of memory (the window shows "Out of memory"); may be
    // empty. Whatever it throws is swallowed.
    std::function<void()> on_out_of_memory;

    // Adds an action of the window's to the end of the context menu, after a separator (the
    // window keeps it and its enabled state).
    void add_context_action(QAction* action) { extra_actions_.push_back(action); }

  public slots:
    // Each changes nothing and calls on_out_of_memory when memory runs out.
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();

  signals:
    void textChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  public:
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  private:
    friend class memo_accessible;
    std::vector<QAction*> extra_actions_;
    using piece_id = lines::piece_id;

    // A visual row: row `row` of a piece.
    struct row_pos {
        piece_id at;
        int row = 0;
        auto operator<=>(const row_pos&) const = default;
    };

    // What the keys and the context menu do (see the table in memo.cpp).
    enum class command {
        undo,
        redo,
        cut,
        copy,
        paste,
        erase,
        erase_back,
        erase_word_back,
        erase_word_forward,
        select_all,
        move
    };
    enum class move {
        left,
        right,
        word_left,
        word_right,
        up,
        down,
        page_up,
        page_down,
        row_start,
        row_end,
        line_start,
        line_end,
        text_start,
        text_end
    };
    struct binding;
    static std::span<const binding> bindings();

    bool has_selection() const { return cursor_ != anchor_; }
    std::size_t selection_start() const { return std::min(cursor_, anchor_); }
    std::size_t selection_end() const { return std::max(cursor_, anchor_); }

    // Runs a user action; on running out of memory calls out_of_memory(). Never throws.
    template <class F>
    bool guarded(F&& action) const noexcept {
        try {
            action();
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        out_of_memory();
        return false;
    }
    void out_of_memory() const noexcept;

    // Replaces [from, to) by `insert` as an edit of kind `kind`; the caret goes after the
    // inserted text.
    void edit(std::size_t from, std::size_t to, std::u16string_view insert, lines::edit_kind kind);
    // Brings the caches, the caret, the view and the listeners up to a change of the text.
    void changed(const lines::change& c, const QString& removed, lines::caret after);
    void apply_history(bool undoing);
    void cut_text();
    void copy_text() const;
    void paste_text();
    void insert_typed(const QString& s, lines::edit_kind kind);
    void remove_char(bool forward);
    void remove_word(bool forward);
    bool available(command c) const;
    void run(const binding& b);
    void handle_key(QKeyEvent* e);
    void handle_input_method(const QInputMethodEvent* e);
    // Puts the caret and anchor (not by an edit): ends the undo step, announces the move.
    void set_caret(std::size_t cursor, std::size_t anchor);
    void caret_moved();
    void commit_preedit();
    void forget_caret_layout() const;
    // The span of the caret's line told to input methods: [first, second).
    std::pair<std::size_t, std::size_t> surrounding() const;

    // Accessibility.
    bool announcing() const;
    void announce(QAccessibleEvent& event) const;
    // Tells listeners of change `c`; `removed` is the text it removed when that was short enough
    // to tell (see memo.cpp).
    void announce_text(const lines::change& c, const QString& removed) const;

    // Geometry. All of it needs a shown box with room for text; otherwise nothing is laid out.
    bool has_room() const;
    // Forgets the pieces and layouts when the width they were found at is no longer the width.
    void sync_width() const;
    int text_width() const;
    int full_rows() const;
    std::size_t row_break(std::u16string_view chunk, std::size_t hint) const;
    // The layout of a piece, wrapped at the current width, from the cache. A reference stays
    // valid only until the next call (a full cache is emptied before a new entry goes in).
    QTextLayout& layout_of(piece_id p) const;
    bool holds_preedit(piece_id p) const;
    // Text position <-> offset in the layout of piece `p` (which may hold the preedit text).
    int to_layout(piece_id p, std::size_t pos) const;
    std::size_t from_layout(piece_id p, int offset) const;
    int row_count(piece_id p) const;
    row_pos row_of(std::size_t pos) const;
    std::size_t row_start(row_pos r) const;
    // The text span [first, second) of row `r`, without the '\n' that may end it.
    std::pair<std::size_t, std::size_t> row_span(row_pos r) const;
    bool is_last(piece_id p) const;
    piece_id next(piece_id p) const;
    piece_id previous(piece_id p) const;
    // `from` moved by `delta` rows, stopping at the first and last row of the text.
    row_pos advance(row_pos from, long long delta) const;
    // Rows from `a` down to `b` (a <= b), counting at most `cap`.
    long long rows_between(row_pos a, row_pos b, long long cap) const;
    row_pos last_row() const;
    // The top position of the last full page.
    row_pos bottom_limit() const;
    // Rows below `t` down to the end of the text, counting at most `cap`.
    long long rows_below(row_pos t, long long cap) const;
    // `t`, or the top of the last full page when that is above it.
    row_pos clamp_top(row_pos t) const;
    // The vertical bar's maximum: the line of the top of the last full page.
    std::size_t bar_limit() const;
    row_pos top() const;
    void drop_layouts() const noexcept;
    void forget_layouts(const lines::change& c) noexcept;
    void update_scroll_bars();
    void set_top(row_pos top);
    void scroll_rows(long long delta);
    void scroll_to(std::size_t pos);
    void ensure_cursor_visible();
    // The rectangle of the caret at `pos` (plus `extra` units into the preedit text) in viewport
    // coordinates; empty without room.
    QRect caret_rect(std::size_t pos, int extra = 0) const;
    // The rectangle of the character at `pos` in viewport coordinates.
    QRect char_rect(std::size_t pos) const;
    std::size_t position_at(QPointF p) const;
    std::size_t moved(std::size_t pos, move how);
    void move_cursor(move how, bool keep_anchor);
    void paint(QPaintEvent* event);

    lines::line_store store_;
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    qreal goal_x_ = -1;        // the x that Up/Down keep, -1 when it is to be taken from the caret
    std::size_t top_pos_ = 0;  // a position in the row at the top of the view
    int pitch_ = 1;            // pixels per visual row
    bool syncing_bar_ = false;
    mutable bool dragging_ = false;
    int wheel_rest_ = 0;  // wheel angle (1/8 degree) not yet turned into rows
    QString preedit_;
    int preedit_cursor_ = 0;  // in preedit_; -1 when the input method hides the caret
    QList<QTextLayout::FormatRange> preedit_formats_;  // offsets in preedit_
    lines::caret announced_;                           // the caret last told to listeners
    mutable bool paint_failed_ = false;
    mutable std::map<piece_id, std::unique_ptr<QTextLayout>> layouts_;
    mutable int layout_width_ = -1;  // the width of the pieces and layouts held; -1: none
};

// Where the memo's accessibility events go instead of Qt's accessibility, which passes them on
// only while an assistive technology listens (tests); an empty function restores Qt's.
void set_memo_accessibility_recorder(std::function<void(QAccessibleEvent&)> recorder);

}  // namespace widgets
