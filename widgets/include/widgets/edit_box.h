// The window's single-line input boxes (Edit2..Edit9): a light edit box that takes a text of any
// length, as typed, pasted or set.
//
// It looks and behaves like QLineEdit with the desktop's style and key bindings, and offers the
// part of QLineEdit's interface that the program uses. The difference is the cost with long
// texts: the text lives in one QString and only a window of it around the visible part is laid
// out and painted, so a key press in a box of 10^6 characters costs about what it costs in a box
// of ten, and a caret blink repaints the caret's rectangle alone.
//
// Text rules (all positions are UTF-16 offsets 0 ... text().size(); the caret sits before the unit
// at its position):
//   setText(t)          -> text() == t unit for unit (no length limit; setMaxLength is accepted
//                          and ignored), caret at the end, no selection, undo history emptied;
//                          emits textChanged(t) when t differs, never textEdited.
//   typing "7" in "1|2" -> "17|2" (caret at 2); textChanged and textEdited.
//   the text on screen  -> the text with each control character below U+0020 other than Tab and
//                          each U+2028, U+2029 drawn as a blank; text() keeps them.
//
// Drawing: the frame is QStyle::PE_PanelLineEdit with the option that QLineEdit fills in, the text
// sits 2 px inside the style's content rectangle, vertically centred, scrolled so that the caret is
// in view. The line centred is as high as the font or, as in QLineEdit, as the text with the
// preedit text when glyphs from a taller fallback font (Chinese, Japanese) reach further; the
// baseline stays where the box's font puts it, and the caret's rectangle follows it. Texts of up to
// whole_layout_limit units are laid out whole and scroll exactly as in QLineEdit, so the box shows
// the same pixels. A longer text is laid out from a character index a few characters left of the
// first one in view, as far as the box is wide; only that window is shaped, and the view moves by
// re-anchoring that index when the caret leaves it, by QLineEdit's rules (the caret at the left or
// right edge, the end of the text at the right edge). Its pixels are QLineEdit's where the font's
// advances are whole pixels; with fractional advances the glyphs of a long text may sit a fraction
// of a pixel off, since the window does not know where the whole line would have put its first
// character. A long text's line is as high as its laid-out window's, not the whole text's.
//
// Keys (the platform's QKeySequence bindings; one table in edit_box.cpp drives the key presses
// and which keys win over the window's shortcuts): typed text inserts, replacing the selection;
// Left/Right by character (a grapheme), Ctrl+Left/Right by word, Home/End, Shift extends the
// selection; Backspace removes one unit (a surrogate pair as one), Delete one character or the
// selection, Ctrl+Backspace/Ctrl+Delete a word; Ctrl+A, Ctrl+C/X/V and Ctrl+Insert,
// Shift+Delete, Shift+Insert; Ctrl+K deletes to the end and Ctrl+U the whole line (X11 bindings);
// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo. Enter and Escape are left to the window (Enter
// emits returnPressed and editingFinished). Tab and Shift+Tab move the focus; entering a box by
// Tab selects its whole text, leaving it drops the selection.
//
// Undo, grouped as QLineEdit groups it (the rules are lines::box_history's, lines/box_history.h):
// consecutive typing, consecutive Backspaces and consecutive Deletes each form one step, ended by
// any move of the caret or a key of another kind; a removed selection (typed over, cut, deleted, a
// word deleted) starts a step that the keys of one kind right after it join; a paste, clear() and
// the menu's Delete are steps of their own. Undo restores the text and the caret or selection as
// they were before the step; redo puts the caret where the next step began. setText empties the
// history.
//   type "abc", Left, type "d", Ctrl+Z -> "abc";  Ctrl+Z again -> ""
//   select "23" in "1234", type "x", type "y", Ctrl+Z -> "1234" with "23" selected
//
// Mouse: click places the caret, drag and Shift+click select, double-click selects a word,
// triple-click the whole text; the context menu has Undo, Redo, Cut, Copy, Paste, Delete and
// Select All with their shortcuts. Dropped text is inserted where it is dropped.
//
// Input methods (edit_box_input_method.cpp): the preedit text is shown at the caret with the
// formats the input method gives; a commit inserts like typing. ImSurroundingText is the whole text
// when it has at most surrounding_limit units, otherwise the surrounding_limit units around the
// caret, and ImCursorPosition / ImAnchorPosition count from the start of what ImSurroundingText
// gives.
//
// Accessibility (edit_box_accessible.cpp): role EditableText with the text and editable-text
// interfaces; text changes, caret moves and selections are announced. Its Label relations are
// the labels whose buddy it is (not the group box around it).
#pragma once

#include <QBasicTimer>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "lines/box_history.h"

class QAction;
class QMenu;
class QStyleOptionFrame;

namespace widgets {

class edit_box : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition)
    Q_PROPERTY(QString selectedText READ selectedText)
  public:
    // Texts up to this length are laid out whole; longer ones in windows.
    static constexpr qsizetype whole_layout_limit = 4096;
    // What input methods see of a longer text: this many units around the caret.
    static constexpr qsizetype surrounding_limit = 2048;

    explicit edit_box(QWidget* parent = nullptr);
    ~edit_box() override;

    QString text() const { return text_; }
    // No limit: the boxes take texts of any length.
    int maxLength() const;
    void setMaxLength(int) {}
    bool isReadOnly() const { return read_only_; }
    void setReadOnly(bool read_only);
    // A box that shows a result the program writes: assistive technologies see it read-only
    // (state readOnly, not editable) and cannot change its text through its accessible
    // interface, while the keyboard edits it as any box (the window's result box always took
    // typing).
    bool is_accessible_read_only() const { return accessible_read_only_; }
    void set_accessible_read_only(bool read_only) { accessible_read_only_ = read_only; }

    int cursorPosition() const { return int(cursor_); }
    // Moves the caret to `pos` (ignored beyond the text) and drops the selection.
    void setCursorPosition(int pos);
    bool hasSelectedText() const { return cursor_ != anchor_; }
    QString selectedText() const;
    // The selection's start, or -1 without a selection.
    int selectionStart() const;
    int selectionEnd() const;
    int selectionLength() const;
    // Selects `length` units from `start` (a negative length selects backwards; the caret ends at
    // start + length).
    void setSelection(int start, int length);
    void deselect();
    bool isUndoAvailable() const;
    bool isRedoAvailable() const;

    // The caret's rectangle in widget coordinates, as QLineEdit gives it (what a blink repaints).
    QRect cursorRect() const;
    // The text position at widget x `x` (between characters).
    int position_at(int x) const;
    // The rectangle of the character at `offset` in widget coordinates; empty when it is not
    // laid out (far outside the view of a long text).
    QRect character_rect(int offset) const;
    // Replaces [from, to) by `with` as one undo step (for assistive tools).
    void replace(int from, int to, const QString& with);
    // The context menu with its actions (the caller owns it).
    QMenu* createStandardContextMenu();
    // Adds an action of the window's to the end of the context menu, after a separator (the
    // window keeps it and its enabled state), as the list's add_context_action does.
    void add_context_action(QAction* action) { extra_actions_.push_back(action); }
    void initStyleOption(QStyleOptionFrame* option) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

  public slots:
    void setText(const QString& text);
    // Removes the whole text as one undo step (emits textChanged, not textEdited).
    void clear();
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    // Inserts `text` at the caret, replacing the selection.
    void insert(const QString& text);

  signals:
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void cursorPositionChanged(int old_pos, int new_pos);
    void selectionChanged();
    void returnPressed();
    void editingFinished();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    std::vector<QAction*> extra_actions_;
    // What the keys do and which keys win over the window's shortcuts (the table in
    // edit_box.cpp).
    enum class key_action : unsigned char;
    struct binding;
    static std::span<const binding> bindings();
    // The laid-out part of the text: [from, to), with the preedit text inside when the caret is.
    struct window {
        qsizetype from = 0;
        qsizetype to = 0;
        qsizetype preedit_at = -1;  // text position of the preedit text, -1 when not inside
        qsizetype preedit_size = 0;
        std::unique_ptr<QTextLayout> layout;
        quint64 version = 0;
        // Layout position of text position `pos` (before the preedit text at preedit_at).
        int at(qsizetype pos) const;
        // Text position of layout position `at`; inside the preedit text: preedit_at.
        qsizetype text_pos(int at) const;
    };

    qsizetype selection_start() const { return std::min(cursor_, anchor_); }
    qsizetype selection_end() const { return std::max(cursor_, anchor_); }

    // Replaces [from, to) by `with` as an undoable step, caret after the inserted text.
    void edit(qsizetype from, qsizetype to, const QString& with, lines::box_edit kind,
              bool edited = true);
    // Applies an undo or redo of the history.
    void replay(const lines::box_replay& r, bool undoing);
    // After a change of the text: layout, signals, accessibility.
    void text_replaced(qsizetype pos, const QString& removed, const QString& inserted, bool edited,
                       qsizetype old_cursor, bool selection_moved);
    void move_caret(qsizetype pos, bool mark);
    void set_caret(qsizetype cursor, qsizetype anchor);
    void after_caret_change(qsizetype old_cursor, bool selection_moved);
    void remove_selection(lines::box_edit kind);
    void delete_forward();
    void delete_backward();
    void paste_from(int mode);
    // Keys, by the table: what `action` does, and whether a key wins over the window's shortcuts.
    void run(key_action action, const QKeyEvent* event);
    void shortcut_override(QKeyEvent* event);

    // Input methods (edit_box_input_method.cpp).
    // Ends the composition: the input method commits what it has, the rest is dropped.
    void commit_preedit();
    // A mouse event on the preedit text goes to the input method (true); any other is the box's.
    bool mouse_to_input_method(QMouseEvent* event);
    // The part of the text that input methods see.
    std::pair<qsizetype, qsizetype> surrounding() const;

    qsizetype next_char(qsizetype pos) const;
    qsizetype previous_char(qsizetype pos) const;
    qsizetype next_word(qsizetype pos) const;
    qsizetype previous_word(qsizetype pos) const;
    void select_word_at(qsizetype pos);
    bool right_to_left() const;
    void track_direction(qsizetype pos, const QString& removed, const QString& inserted);

    // Geometry, as QLineEdit computes it.
    QRect contents_rect() const;
    // The text line: 2 px in from the contents' sides, line_height() high, vertically centred.
    QRect line_rect() const;
    int line_width() const;
    // The font's height, or the text's with the preedit text when glyphs from a fallback font
    // reach further (a long text: the laid-out window's). Measured once per text and window.
    int line_height() const;
    // Where a window's layout is drawn, in widget coordinates: the line's top left, raised by as
    // much as the layout's ascent exceeds the font's, so that the baseline keeps its place.
    QPoint layout_origin(const window& w) const;
    int cursor_width() const;
    // Lays out [from, to) (the one cached window).
    const window& layout_window(qsizetype from, qsizetype to) const;
    void fill_window(window& w, qsizetype from, qsizetype to) const;
    // The window of the view: the whole text, or a long text's part from view_start_ on.
    const window& view_window() const;
    // Moves the view so that the caret is in it (QLineEdit's rules).
    void update_view() const;
    // Starts the view so that position `pos` is at x = `right` in the text line.
    void anchor_right(qsizetype pos, int right) const;
    // A window's start a few characters before `pos`.
    qsizetype lead_start(qsizetype pos) const;
    int caret_at(const window& w) const;
    QRect rect_for(qsizetype pos) const;

    void set_caret_visible(bool visible);
    void restart_blinking();

    QString text_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    bool read_only_ = false;
    bool accessible_read_only_ = false;
    bool edited_ = false;  // edited since the last editingFinished

    lines::box_history history_;

    QString preedit_;
    int preedit_cursor_ = 0;
    bool hide_caret_ = false;
    QList<QTextLayout::FormatRange> preedit_formats_;  // starts relative to the preedit text

    quint64 version_ = 1;                // changes with the text, the preedit, the font
    mutable int direction_ = -1;         // -1 unknown, 0 left to right, 1 right to left
    mutable qsizetype decided_at_ = -1;  // the character that decided it, -1 none
    mutable window view_;
    mutable qsizetype view_start_ = 0;
    mutable int hscroll_ = 0;
    // line_height() and the text version and part of the text it was measured on.
    mutable int line_height_ = 0;
    mutable quint64 line_height_version_ = 0;
    mutable qsizetype line_height_from_ = -1;
    mutable qsizetype line_height_to_ = -1;

    QBasicTimer blink_;
    bool blink_enabled_ = false;
    bool caret_on_ = true;
    bool caret_visible_ = false;

    QPoint press_pos_;
    QPoint triple_click_pos_;
    QBasicTimer triple_click_;
    bool drop_caret_ = false;
};

}  // namespace widgets
