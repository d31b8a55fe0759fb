// The point list box: a plain multi-line editor that takes a million lines at once.
//
// The whole text lives in one std::u16string with '\n' between lines, plus the offset at which
// each line starts. Nothing is laid out ahead: only the lines on screen are shaped and wrapped
// (QTextLayout at the viewport's width, breaking at word boundaries or anywhere in a word that
// does not fit), so handing over 10^6 lines costs one move of the string and one scan for '\n'.
// A line longer than piece_length characters is laid out in pieces, each starting a new row:
// piece k ends after the last blank among the line's characters at offsets
// [k * piece_length, (k + 1) * piece_length), or at offset (k + 1) * piece_length if there is
// none (never between the halves of a surrogate pair); the last piece ends with the line.
// Wrapping a whole long line at once costs time that grows with the square of the length of
// its longest word, and only the visible pieces are ever needed.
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
// Keys: printable text inserts (replacing the selection), Enter/Return inserts '\n', Backspace
// and Delete remove one character (a surrogate pair as one) or the selection; arrows move by
// character and visual row, Ctrl+arrows by word, Home/End to the ends of the visual row,
// Ctrl+Home/Ctrl+End to the ends of the text, PgUp/PgDn by a page; Shift extends the selection.
// Ctrl+A selects all, Ctrl+C/Ctrl+X/Ctrl+V (and Ctrl+Insert, Shift+Delete, Shift+Insert) copy,
// cut and paste through the clipboard. Tab and Shift+Tab move the focus and insert nothing.
// The context menu offers Cut, Copy, Paste, Delete and Select All. There is no undo. The caret
// does not blink; it shows while the box has the focus.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;

namespace ui {

class memo : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
  public:
    static constexpr std::size_t piece_length = 512;

    explicit memo(QWidget* parent = nullptr);
    ~memo() override;

    // Replaces the whole text; the string is moved in, not copied. The caret goes to position 0
    // with no selection, the view to the first line. Emits textChanged().
    void set_text(std::u16string text);
    std::u16string_view text() const { return text_; }
    // The same as set_text, from and to a QString (one copy each way).
    void setPlainText(const QString& text);
    QString toPlainText() const;
    // set_text(u"").
    void clear();

    // The number of lines: the number of '\n' plus one.
    std::size_t line_count() const { return starts_.size(); }
    // Line `i` without its '\n'; `i` < line_count().
    std::u16string_view line(std::size_t i) const;
    // The line that holds position `pos` (a '\n' belongs to the line it ends).
    std::size_t line_of(std::size_t pos) const;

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
    std::size_t first_visible_line() const { return top_.at.line; }

    // Adds an action of the window's to the end of the context menu, after a separator (the
    // window keeps it and its enabled state).
    void add_context_action(QAction* action) { extra_actions_.push_back(action); }

  public slots:
    void cut();
    void copy() const;
    void paste();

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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    std::vector<QAction*> extra_actions_;
    // A laid-out unit: piece `piece` of line `line` (piece 0 for a line that fits in one).
    struct piece_id {
        std::size_t line = 0;
        std::size_t piece = 0;
        auto operator<=>(const piece_id&) const = default;
    };
    // A visual row: row `row` of a piece.
    struct row_pos {
        piece_id at;
        int row = 0;
        auto operator<=>(const row_pos&) const = default;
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

    std::size_t line_end(std::size_t i) const;
    bool has_selection() const { return cursor_ != anchor_; }
    std::size_t selection_start() const { return std::min(cursor_, anchor_); }
    std::size_t selection_end() const { return std::max(cursor_, anchor_); }

    // Replaces [from, to) by `insert`, keeps the line index and the layout cache in step, puts
    // the caret after the inserted text and emits textChanged().
    void replace(std::size_t from, std::size_t to, std::u16string_view insert);
    void insert_typed(const QString& s);
    void remove_char(bool forward);
    void index_lines();

    // Pieces: they depend on the text alone, not on the geometry.
    std::size_t piece_count(std::size_t line) const;
    std::size_t piece_start(piece_id p) const;
    std::size_t piece_end(piece_id p) const;
    piece_id piece_of(std::size_t pos) const;
    bool is_last_of_line(piece_id p) const;
    bool is_last(piece_id p) const;
    piece_id next(piece_id p) const;
    piece_id previous(piece_id p) const;

    // Geometry. All of it needs a shown box with room for text; otherwise nothing is laid out.
    bool has_room() const;
    int text_width() const;
    int full_rows() const;
    // The layout of a piece, wrapped at the current width, from the cache. A reference stays
    // valid only until the next call (a full cache is emptied before a new entry goes in).
    QTextLayout& layout_of(piece_id p) const;
    int row_count(piece_id p) const;
    row_pos row_of(std::size_t pos) const;
    // `from` moved by `delta` rows, stopping at the first and last row of the text.
    row_pos advance(row_pos from, long long delta) const;
    // Rows from `a` down to `b` (a <= b), counting at most `cap`.
    long long rows_between(row_pos a, row_pos b, long long cap) const;
    row_pos last_row() const;
    // The top position of the last full page.
    row_pos bottom_limit() const;
    void drop_layouts();
    void update_scroll_bars();
    void set_top(row_pos top);
    void scroll_rows(long long delta);
    void ensure_cursor_visible();
    std::size_t position_at(QPointF p) const;
    std::size_t moved(std::size_t pos, move how);
    void move_cursor(move how, bool keep_anchor);

    std::u16string text_;
    std::vector<std::size_t> starts_{0};
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    qreal goal_x_ = -1;  // the x that Up/Down keep, -1 when it is to be taken from the caret
    row_pos top_;
    int pitch_ = 1;  // pixels per visual row
    bool syncing_bar_ = false;
    bool dragging_ = false;
    int wheel_rest_ = 0;  // wheel angle (1/8 degree) not yet turned into rows
    mutable std::map<piece_id, std::unique_ptr<QTextLayout>> layouts_;
    mutable int layout_width_ = -1;
};

}  // namespace ui
