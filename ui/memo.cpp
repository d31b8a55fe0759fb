/*
 * Implements a plain-text edit widget that lays out just the text it has to show or measure. The
 * text is one UTF-16 string with an index of line starts; long lines are cut into pieces, and each
 * piece gets its own cached QTextLayout of wrapped rows. Edits from keys, clipboard and menu meet
 * in replace, which updates text, index and cache together, then scrolls to the caret. The scroll
 * position is a piece and a row within it, while the scroll bar counts lines. Rows are measured
 * only while has_room holds, so a hidden widget does no layout work.
 */
#include "ui/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLine>
#include <QWheelEvent>
#include <climits>
#include <cmath>

namespace ui {
namespace {

// Pixels between the frame and the text on every side.
constexpr int margin = 4;
// Laid-out pieces kept; a full cache is emptied at once.
constexpr std::size_t layout_cache_limit = 512;
// Wheel angle of one notch, in eighths of a degree.
constexpr int wheel_notch = 120;

QString to_qstring(std::u16string_view s) {
    // This QString constructor copies the characters, so the result stays valid when the text
    // behind the view is edited. The cached layouts rely on that.
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Pasted or typed text with "\r\n" and "\r" turned into "\n".
std::u16string with_plain_breaks(const QString& s) {
    std::u16string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const std::size_t n = static_cast<std::size_t>(s.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != u'\r') {
            out += p[i];
            continue;
        }
        out += u'\n';
        if (i + 1 < n && p[i + 1] == u'\n')
            ++i;
    }
    return out;
}

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

bool is_word_char(char16_t c) {
    const QChar q(c);
    return q.isLetterOrNumber() || q.isMark() || c == u'_';
}

// Whether a key press inserts its text: printable characters and format characters, but not
// with Ctrl or Ctrl+Shift held (those are commands; Ctrl+Alt is AltGr on some keyboards).
bool is_typed_text(const QKeyEvent* e) {
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    const QChar c = t.front();
    // This test stands before the modifier check, so a format character such as a zero-width
    // joiner is inserted even while Ctrl is held.
    if (c.category() == QChar::Other_Format)
        return true;
    // The keypad flag is masked out because the comparisons below are exact: Ctrl with a keypad
    // key must still count as plain Ctrl.
    const Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
    if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    // A character outside the basic plane arrives as two UTF-16 units, and isPrint is false for a
    // lone surrogate, so the pair is accepted here by its shape.
    return c.isHighSurrogate() && t.size() > 1 && t.at(1).isLowSurrogate();
}

bool is_line_break_key(const QKeyEvent* e) {
    // Shift is ignored, so Shift+Return breaks the line just as Return does; with Ctrl, Alt or
    // Meta held the key is not a line break.
    const Qt::KeyboardModifiers m = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m == Qt::NoModifier;
}

bool is_backspace_key(const QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return e->key() == Qt::Key_Backspace && m == Qt::NoModifier;
}

}  // namespace

memo::memo(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The row height must be set before update_scroll_bars, since full_rows divides by it. It is
    // rounded up to whole pixels and kept at 1 or more to rule out a division by zero.
    pitch_ = std::max(1, qCeil(QFontMetricsF(font(), viewport()).height()));
    update_scroll_bars();
}

memo::~memo() = default;

// ---- text and line index ---------------------------------------------------------------------

void memo::index_lines() {
    const char16_t* p = text_.data();
    const std::size_t n = text_.size();
    // Breaks are counted first so that the vector is allocated once at its needed size; the swap
    // at the end lets go of the old buffer.
    std::size_t count = 1;
    for (std::size_t i = 0; i < n; ++i)
        count += p[i] == u'\n' ? 1 : 0;
    std::vector<std::size_t> starts;
    starts.reserve(count);
    starts.push_back(0);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == u'\n')
            starts.push_back(i + 1);
    }
    starts_.swap(starts);
}

void memo::set_text(std::u16string text) {
    // A swap, not a move assignment: moving a short string in would keep the old buffer.
    text_.swap(text);
    // The index comes first because everything below reads it. Caret, anchor and top are reset and
    // the layouts dropped because they refer to offsets and piece numbers of the old text.
    index_lines();
    cursor_ = anchor_ = 0;
    goal_x_ = -1;
    top_ = {};
    drop_layouts();
    update_scroll_bars();
    emit textChanged();
}

void memo::setPlainText(const QString& text) {
    set_text(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<std::size_t>(text.size())));
}

QString memo::toPlainText() const {
    return to_qstring(text_);
}

void memo::clear() {
    set_text(std::u16string());
}

std::size_t memo::line_end(std::size_t i) const {
    return i + 1 < starts_.size() ? starts_[i + 1] - 1 : text_.size();
}

std::u16string_view memo::line(std::size_t i) const {
    return std::u16string_view(text_).substr(starts_[i], line_end(i) - starts_[i]);
}

std::size_t memo::line_of(std::size_t pos) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) -
                                    starts_.begin()) -
           1;
}

void memo::replace(std::size_t from, std::size_t to, std::u16string_view insert) {
    // Both line numbers must be taken before starts_ changes, because the shifting, the erasing
    // and the renumbering of layouts all refer to the old numbering.
    const std::size_t first = line_of(from);
    const std::size_t last = line_of(to);
    text_.replace(from, to - from, insert);

    // Line starts inside (from, to] go, those of the inserted breaks come, later ones shift.
    std::vector<std::size_t> added;
    for (std::size_t k = 0; k < insert.size(); ++k) {
        if (insert[k] == u'\n')
            added.push_back(from + k + 1);
    }
    // Unsigned arithmetic wraps, so adding a "negative" shift still gives the right smaller
    // offset.
    const std::size_t shift = insert.size() - (to - from);  // modulo 2^N, may "wrap"
    for (std::size_t i = last + 1; i < starts_.size(); ++i)
        starts_[i] += shift;
    const auto at = starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                                  starts_.begin() + static_cast<std::ptrdiff_t>(last + 1));
    starts_.insert(at, added.begin(), added.end());

    // Layouts of the touched lines go; those below follow their lines' new numbers.
    const std::size_t renumber = added.size() - (last - first);  // modulo 2^N as well
    // Layouts of other lines can be kept because each one holds its own copy of its text and a
    // piece is cut by offsets within its line, so neither depends on where the line now stands in
    // the text.
    std::map<piece_id, std::unique_ptr<QTextLayout>> kept;
    for (auto& [id, layout] : layouts_) {
        if (id.line < first)
            kept.emplace(id, std::move(layout));
        if (id.line > last)
            kept.emplace(piece_id{id.line + renumber, id.piece}, std::move(layout));
    }
    layouts_.swap(kept);

    cursor_ = anchor_ = from + insert.size();
    goal_x_ = -1;
    // This must run before ensure_cursor_visible: top_ may name a line or piece that the edit has
    // just removed, and it is brought back into range here before rows are counted from it.
    update_scroll_bars();
    ensure_cursor_visible();
    emit textChanged();
}

void memo::insert_typed(const QString& s) {
    const std::u16string plain = with_plain_breaks(s);
    replace(selection_start(), selection_end(), plain);
}

// With a selection the direction does not matter and the selection alone is removed; the menu's
// Delete entry uses this. Otherwise one character beside the caret goes, and at the matching end
// of the text nothing happens.
void memo::remove_char(bool forward) {
    if (has_selection()) {
        replace(selection_start(), selection_end(), {});
        return;
    }
    const std::size_t n = text_.size();
    if (forward) {
        if (cursor_ >= n)
            return;
        // A surrogate pair is removed as a whole. Taking one unit of it would leave half a
        // character behind in the text.
        const bool pair = is_high_surrogate(text_[cursor_]) && cursor_ + 1 < n &&
                          is_low_surrogate(text_[cursor_ + 1]);
        replace(cursor_, cursor_ + (pair ? 2 : 1), {});
    } else {
        if (cursor_ == 0)
            return;
        const bool pair = is_low_surrogate(text_[cursor_ - 1]) && cursor_ >= 2 &&
                          is_high_surrogate(text_[cursor_ - 2]);
        replace(cursor_ - (pair ? 2 : 1), cursor_, {});
    }
}

// ---- caret and selection ---------------------------------------------------------------------

void memo::set_cursor_position(std::size_t pos, bool keep_anchor) {
    cursor_ = std::min(pos, text_.size());
    if (!keep_anchor)
        anchor_ = cursor_;
    goal_x_ = -1;
    ensure_cursor_visible();
    viewport()->update();
}

void memo::select_all() {
    anchor_ = 0;
    cursor_ = text_.size();
    goal_x_ = -1;
    viewport()->update();
}

QString memo::selected_text() const {
    return to_qstring(
        std::u16string_view(text_).substr(selection_start(), selection_end() - selection_start()));
}

void memo::copy() const {
    if (has_selection())
        QApplication::clipboard()->setText(selected_text());
}

void memo::cut() {
    if (!has_selection())
        return;
    copy();
    replace(selection_start(), selection_end(), {});
}

void memo::paste() {
    const QString s = QApplication::clipboard()->text();
    if (!s.isEmpty())
        insert_typed(s);
}

// ---- pieces ----------------------------------------------------------------------------------

std::size_t memo::piece_count(std::size_t line) const {
    // Rounds up, with at least one piece so that an empty line still has a row to show and to hold
    // the caret. A length of 2 * piece_length gives 2 pieces, and one unit more gives 3.
    const std::size_t length = line_end(line) - starts_[line];
    return std::max<std::size_t>(1, (length + piece_length - 1) / piece_length);
}

// Cuts at a blank where it can, so that words are not split between two layouts. Piece k nominally
// starts k * piece_length into the line; the search runs back from there over one piece length and
// starts the piece right after the last blank found. If that blank is at offset piece_length - 3,
// piece 1 starts at piece_length - 2. A start is thus found from the text alone, without walking
// through earlier pieces.
std::size_t memo::piece_start(piece_id p) const {
    const std::size_t start = starts_[p.line];
    if (p.piece == 0)
        return start;
    const std::size_t low = start + (p.piece - 1) * piece_length;
    const std::size_t high = low + piece_length;
    for (std::size_t at = high; at > low; --at) {
        if (text_[at - 1] == u' ' || text_[at - 1] == u'\t')
            return at;
    }
    // With no blank in range the cut falls at the nominal place, or one unit earlier when it would
    // split a surrogate pair. Reading text_[high] is in range because a later piece exists only if
    // the line goes on past its nominal start.
    return is_high_surrogate(text_[high - 1]) && is_low_surrogate(text_[high]) ? high - 1 : high;
}

std::size_t memo::piece_end(piece_id p) const {
    return is_last_of_line(p) ? line_end(p.line) : piece_start({p.line, p.piece + 1});
}

bool memo::is_last_of_line(piece_id p) const {
    return p.piece + 1 >= piece_count(p.line);
}

memo::piece_id memo::piece_of(std::size_t pos) const {
    const std::size_t i = line_of(pos);
    // The division gives the nominal piece, capped so that the end of a line falls into its last
    // piece. The real start of the next piece may lie before its nominal one: if piece 1 starts at
    // piece_length - 2, position piece_length - 1 divides to 0 but belongs to piece 1. A position
    // on a boundary goes to the later piece.
    piece_id p{i, std::min((pos - starts_[i]) / piece_length, piece_count(i) - 1)};
    if (!is_last_of_line(p) && pos >= piece_start({i, p.piece + 1})) {
        ++p.piece;
    } else if (pos < piece_start(p)) {
        --p.piece;
    }
    return p;
}

bool memo::is_last(piece_id p) const {
    return p.line + 1 >= line_count() && is_last_of_line(p);
}

// On the last piece of the text this gives a line number that does not exist, so callers must test
// is_last first or stop at a known later piece.
memo::piece_id memo::next(piece_id p) const {
    return is_last_of_line(p) ? piece_id{p.line + 1, 0} : piece_id{p.line, p.piece + 1};
}

// Must not be called for the first piece of the text, since the line number would wrap; advance
// tests for that piece before it calls this.
memo::piece_id memo::previous(piece_id p) const {
    return p.piece > 0 ? piece_id{p.line, p.piece - 1}
                       : piece_id{p.line - 1, piece_count(p.line - 1) - 1};
}

// ---- geometry --------------------------------------------------------------------------------

bool memo::has_room() const {
    return isVisible() && text_width() > 0 && viewport()->height() - 2 * margin > 0;
}

int memo::text_width() const {
    return viewport()->width() - 2 * margin;
}

int memo::full_rows() const {
    // At least 1 even in a view lower than a row, so that a page move still moves and the page
    // arithmetic elsewhere does not go negative.
    return std::max(1, (viewport()->height() - 2 * margin) / pitch_);
}

void memo::drop_layouts() {
    layouts_.clear();
    layout_width_ = -1;
}

// Returns the cached layout of a piece or builds it for the current width. The reference, and any
// QTextLine taken from it, holds only until the next call, because that call may empty the cache.
// Callers therefore do their row counting first and fetch the layout last.
QTextLayout& memo::layout_of(piece_id p) const {
    const int width = std::max(1, text_width());
    // A changed width makes the row breaks of every cached layout wrong. Checking it here means
    // that resizing needs no call to drop_layouts.
    if (width != layout_width_) {
        layouts_.clear();
        layout_width_ = width;
    }
    if (const auto found = layouts_.find(p); found != layouts_.end())
        return *found->second;
    if (layouts_.size() >= layout_cache_limit)
        layouts_.clear();

    const std::size_t from = piece_start(p);
    const std::u16string_view piece = std::u16string_view(text_).substr(from, piece_end(p) - from);
    auto layout = std::make_unique<QTextLayout>(to_qstring(piece), font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine l = layout->createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        // Rows are placed at multiples of pitch_ instead of their natural heights. Painting, hit
        // testing and the caret rectangle can then turn rows into pixels by multiplying, even
        // where a row uses a taller fallback font.
        l.setPosition(QPointF(0, qreal(row) * pitch_));
    }
    layout->endLayout();
    return *layouts_.emplace(p, std::move(layout)).first->second;
}

int memo::row_count(piece_id p) const {
    return std::max(1, layout_of(p).lineCount());
}

memo::row_pos memo::row_of(std::size_t pos) const {
    const piece_id p = piece_of(pos);
    const QTextLayout& layout = layout_of(p);
    const QTextLine l = layout.lineForTextPosition(static_cast<int>(pos - piece_start(p)));
    return {p, l.isValid() ? l.lineNumber() : std::max(0, layout.lineCount() - 1)};
}

// Moves by delta rows, forward or back, and stops at the first or last row of the text. It lays
// out each piece it crosses, so the cost grows with the distance. With pieces of 3 rows, from row
// 1 and delta 4: one row is left here, so 2 are used up reaching row 0 of the next piece, and the
// remaining 2 lead to its row 2.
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
        // A default piece_id stands for the first piece of the text, which has no previous one.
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

// Counts the rows from a down to b, where a must not come after b. A result equal to cap means
// "cap or more". From row 1 of a 3-row piece to row 2 of the next piece: 3 - 1 = 2 rows reach the
// next piece, plus 2 within it, makes 4.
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
    const piece_id p{line_count() - 1, piece_count(line_count() - 1) - 1};
    return {p, row_count(p) - 1};
}

// The lowest permitted top: the last row of the text then sits on the last full row of the view.
// With 10 full rows it is 9 rows above the last one, or the first row if the text is shorter.
memo::row_pos memo::bottom_limit() const {
    return advance(last_row(), -(full_rows() - 1));
}

// Brings top_ back into range after the text, width, font or visibility changed, then sets the bar
// to match. The bar's range ends at the line of the bottom limit, and rows inside a line are not
// shown on it.
void memo::update_scroll_bars() {
    if (top_.at.line >= line_count() || top_.at.piece >= piece_count(top_.at.line)) {
        top_ = {{std::min(top_.at.line, line_count() - 1), 0}, 0};
    }
    row_pos limit{{line_count() - 1, 0}, 0};
    if (has_room()) {
        // A wider view or a larger cut may leave a piece with fewer rows than before, so the row
        // is clamped before top_ is compared with the limit.
        top_.row = std::min(top_.row, row_count(top_.at) - 1);
        limit = bottom_limit();
    } else {
        top_.row = 0;
    }
    top_ = std::min(top_, limit);
    QScrollBar* bar = verticalScrollBar();
    // Changing the range or value makes the scroll area call scrollContentsBy at once. Without
    // this flag that call would replace top_ by the first row of its line and lose the row within
    // it.
    syncing_bar_ = true;
    bar->setRange(0, static_cast<int>(std::min<std::size_t>(limit.at.line, INT_MAX)));
    bar->setSingleStep(1);
    bar->setPageStep(full_rows());
    bar->setValue(static_cast<int>(std::min<std::size_t>(top_.at.line, INT_MAX)));
    horizontalScrollBar()->setRange(0, 0);
    syncing_bar_ = false;
    viewport()->update();
}

void memo::set_top(row_pos top) {
    top_ = top;
    syncing_bar_ = true;
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(top_.at.line, INT_MAX)));
    syncing_bar_ = false;
    viewport()->update();
}

void memo::scroll_rows(long long delta) {
    if (!has_room())
        return;
    set_top(std::min(advance(top_, delta), bottom_limit()));
}

// Reached when the user moves the bar. The distances passed in are unused, because the bar's value
// already names the line to put at the top.
void memo::scrollContentsBy(int, int) {
    if (syncing_bar_)
        return;
    const QScrollBar* bar = verticalScrollBar();
    // At the bottom the last row of a line taller than the view must show, too.
    if (has_room() && bar->value() >= bar->maximum()) {
        top_ = bottom_limit();
    } else {
        const auto line = static_cast<std::size_t>(std::max(0, bar->value()));
        top_ = {{std::min(line, line_count() - 1), 0}, 0};
    }
    viewport()->update();
}

// Scrolls by the least amount that brings the caret's row into view. A caret above becomes the top
// row; one below is put on the last full row. With 10 full rows, a distance of 10 is already out
// of view, and the new top is 9 rows above the caret.
void memo::ensure_cursor_visible() {
    if (!has_room())
        return;
    const row_pos c = row_of(cursor_);
    const long long page = full_rows();
    row_pos top = top_;
    if (c < top) {
        top = c;
    } else if (rows_between(top, c, page) >= page) {
        top = advance(c, -(page - 1));
    }
    if (top != top_)
        set_top(top);
}

QRect memo::cursor_rect() const {
    if (!has_room())
        return {};
    const row_pos c = row_of(cursor_);
    // The cap bounds the layout work when the caret is far away. The rectangle then lies just
    // outside the full rows and not at its true distance.
    const long long cap = full_rows() + 1;
    const long long rows = c < top_ ? -rows_between(c, top_, cap) : rows_between(top_, c, cap);
    const QTextLine l = layout_of(c.at).lineAt(c.row);
    const qreal x = l.cursorToX(static_cast<int>(cursor_ - piece_start(c.at)));
    return QRect(margin + qRound(x), margin + static_cast<int>(rows) * pitch_, 1, pitch_);
}

// Turns a viewport point into a text position. A point above the text area counts as the top row,
// and one below the text as the last row, since advance stops there. With a row height of 16, y =
// 40 gives (40 - 4) / 16 = 2.25, so the second row below the top. Without room the caret's own
// position is returned.
std::size_t memo::position_at(QPointF p) const {
    if (!has_room())
        return cursor_;
    const qreal rows = std::floor((p.y() - margin) / pitch_);
    const row_pos r = advance(top_, rows < 0 ? 0 : static_cast<long long>(rows));
    const QTextLine l = layout_of(r.at).lineAt(r.row);
    return piece_start(r.at) + static_cast<std::size_t>(l.xToCursor(p.x() - margin));
}

// ---- keys ------------------------------------------------------------------------------------

std::size_t memo::moved(std::size_t pos, move how) {
    const std::size_t i = line_of(pos);
    const bool room = has_room();
    const auto step_back = [&] {
        if (pos == 0)
            return pos;
        const bool pair =
            pos >= 2 && is_low_surrogate(text_[pos - 1]) && is_high_surrogate(text_[pos - 2]);
        return pos - (pair ? 2 : 1);
    };
    const auto step_forward = [&] {
        if (pos == text_.size())
            return pos;
        const bool pair = pos + 1 < text_.size() && is_high_surrogate(text_[pos]) &&
                          is_low_surrogate(text_[pos + 1]);
        return pos + (pair ? 2 : 1);
    };

    switch (how) {
        case move::left:
        case move::word_left: {
            if (!room)
                return step_back();
            const piece_id p = piece_of(pos);
            const std::size_t begin = piece_start(p);
            // The layout knows nothing before its own first character, so from there the move,
            // even a word move, goes back one character into the previous piece or over the line
            // break.
            if (pos == begin)
                return step_back();
            return begin +
                   static_cast<std::size_t>(layout_of(p).previousCursorPosition(
                       static_cast<int>(pos - begin),
                       how == move::left ? QTextLayout::SkipCharacters : QTextLayout::SkipWords));
        }
        case move::right:
        case move::word_right: {
            if (!room)
                return step_forward();
            const piece_id p = piece_of(pos);
            const std::size_t begin = piece_start(p);
            // As boundaries belong to the later piece, this is true only at the end of a line. One
            // step then crosses the break.
            if (pos == piece_end(p))
                return step_forward();
            return begin +
                   static_cast<std::size_t>(layout_of(p).nextCursorPosition(
                       static_cast<int>(pos - begin),
                       how == move::right ? QTextLayout::SkipCharacters : QTextLayout::SkipWords));
        }
        case move::line_start:
            return starts_[i];
        case move::line_end:
            return line_end(i);
        case move::text_start:
            return 0;
        case move::text_end:
            return text_.size();
        default:
            break;
    }

    if (!room) {
        // Nothing is laid out: rows are lines.
        const std::size_t column = pos - starts_[i];
        switch (how) {
            case move::row_start:
                return starts_[i];
            case move::row_end:
                return line_end(i);
            case move::up:
            case move::page_up:
                return i == 0 ? 0 : std::min(starts_[i - 1] + column, line_end(i - 1));
            default:
                return i + 1 == line_count() ? text_.size()
                                             : std::min(starts_[i + 1] + column, line_end(i + 1));
        }
    }

    const row_pos c = row_of(pos);
    const std::size_t begin = piece_start(c.at);
    if (how == move::row_start || how == move::row_end) {
        const QTextLayout& layout = layout_of(c.at);
        const QTextLine l = layout.lineAt(c.row);
        const std::size_t row_begin = begin + static_cast<std::size_t>(l.textStart());
        if (how == move::row_start)
            return row_begin;
        std::size_t e = row_begin + static_cast<std::size_t>(l.textLength());
        // A wrapped row ends before the blank at which it was broken.
        if (c.row + 1 < layout.lineCount() && e > row_begin && QChar(text_[e - 1]).isSpace())
            --e;
        return e;
    }

    // The x of the first vertical move is kept for those that follow. Going from x = 200 through a
    // short line puts the caret at that line's end, but the next move aims at 200 again.
    if (goal_x_ < 0) {
        goal_x_ = layout_of(c.at).lineAt(c.row).cursorToX(static_cast<int>(pos - begin));
    }
    const long long step = how == move::up        ? -1
                           : how == move::down    ? 1
                           : how == move::page_up ? -full_rows()
                                                  : full_rows();
    const row_pos to = advance(c, step);
    // Already on the first or last row: the caret goes to the very start or end of the text
    // instead of staying where it is.
    if (to == c)
        return step < 0 ? 0 : text_.size();
    const QTextLine l = layout_of(to.at).lineAt(to.row);
    return piece_start(to.at) + static_cast<std::size_t>(l.xToCursor(goal_x_));
}

void memo::move_cursor(move how, bool keep_anchor) {
    const bool vertical =
        how == move::up || how == move::down || how == move::page_up || how == move::page_down;
    if (!vertical)
        goal_x_ = -1;
    // A plain left or right with a selection only collapses it to that edge, with no further step.
    if (!keep_anchor && has_selection() && (how == move::left || how == move::right)) {
        cursor_ = how == move::left ? selection_start() : selection_end();
    } else {
        cursor_ = moved(cursor_, how);
    }
    if (!keep_anchor)
        anchor_ = cursor_;
    // The view moves by a page together with the caret, which keeps the caret at about the same
    // height. If ensure_cursor_visible did all the scrolling, the caret would end up at the edge
    // of the view. It still runs afterwards for cases where the scrolling was cut short.
    if (how == move::page_up)
        scroll_rows(-full_rows());
    if (how == move::page_down)
        scroll_rows(full_rows());
    ensure_cursor_visible();
    viewport()->update();
}

// Tries commands first, then the table of moves, and typed text last, so a key that matches a
// command is not inserted as well. A key that fits nothing is ignored, which lets Qt offer it to
// the parent widget.
void memo::keyPressEvent(QKeyEvent* e) {
    using K = QKeySequence;
    struct key_move {
        K::StandardKey key;
        move how;
        bool select;
    };
    static constexpr key_move moves[] = {
        {K::MoveToNextChar, move::right, false},
        {K::MoveToPreviousChar, move::left, false},
        {K::MoveToNextWord, move::word_right, false},
        {K::MoveToPreviousWord, move::word_left, false},
        {K::MoveToNextLine, move::down, false},
        {K::MoveToPreviousLine, move::up, false},
        {K::MoveToNextPage, move::page_down, false},
        {K::MoveToPreviousPage, move::page_up, false},
        {K::MoveToStartOfLine, move::row_start, false},
        {K::MoveToEndOfLine, move::row_end, false},
        {K::MoveToStartOfBlock, move::line_start, false},
        {K::MoveToEndOfBlock, move::line_end, false},
        {K::MoveToStartOfDocument, move::text_start, false},
        {K::MoveToEndOfDocument, move::text_end, false},
        {K::SelectNextChar, move::right, true},
        {K::SelectPreviousChar, move::left, true},
        {K::SelectNextWord, move::word_right, true},
        {K::SelectPreviousWord, move::word_left, true},
        {K::SelectNextLine, move::down, true},
        {K::SelectPreviousLine, move::up, true},
        {K::SelectNextPage, move::page_down, true},
        {K::SelectPreviousPage, move::page_up, true},
        {K::SelectStartOfLine, move::row_start, true},
        {K::SelectEndOfLine, move::row_end, true},
        {K::SelectStartOfBlock, move::line_start, true},
        {K::SelectEndOfBlock, move::line_end, true},
        {K::SelectStartOfDocument, move::text_start, true},
        {K::SelectEndOfDocument, move::text_end, true},
    };

    if (e->matches(K::SelectAll)) {
        select_all();
    } else if (e->matches(K::Copy)) {
        copy();
    } else if (e->matches(K::Cut)) {
        cut();
    } else if (e->matches(K::Paste)) {
        paste();
    } else if (e->matches(K::Delete)) {
        remove_char(true);
    } else if (is_backspace_key(e)) {
        remove_char(false);
    } else if (is_line_break_key(e)) {
        replace(selection_start(), selection_end(), u"\n");
    } else {
        for (const key_move& m : moves) {
            if (e->matches(m.key)) {
                move_cursor(m.how, m.select);
                e->accept();
                return;
            }
        }
        if (!is_typed_text(e)) {
            e->ignore();
            return;
        }
        insert_typed(e->text());
    }
    e->accept();
}

// Accepting a ShortcutOverride makes Qt deliver the key as a normal key press instead of firing a
// shortcut. A key added to keyPressEvent needs an entry here as well if it is to win in this way.
bool memo::event(QEvent* event) {
    // Keys that edit or move here win over shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(event);
        using K = QKeySequence;
        static const K::StandardKey taken[] = {K::SelectAll,
                                               K::Copy,
                                               K::Cut,
                                               K::Paste,
                                               K::Delete,
                                               K::MoveToNextChar,
                                               K::MoveToPreviousChar,
                                               K::MoveToNextWord,
                                               K::MoveToPreviousWord,
                                               K::MoveToStartOfLine,
                                               K::MoveToEndOfLine,
                                               K::MoveToStartOfDocument,
                                               K::MoveToEndOfDocument,
                                               K::SelectNextChar,
                                               K::SelectPreviousChar,
                                               K::SelectNextWord,
                                               K::SelectPreviousWord,
                                               K::SelectStartOfLine,
                                               K::SelectEndOfLine,
                                               K::SelectStartOfDocument,
                                               K::SelectEndOfDocument};
        bool mine = is_typed_text(k) || is_backspace_key(k) || is_line_break_key(k);
        for (const K::StandardKey s : taken)
            mine = mine || k->matches(s);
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
    set_cursor_position(position_at(e->position()), e->modifiers().testFlag(Qt::ShiftModifier));
    dragging_ = true;
    e->accept();
}

// While the pointer is above or below the viewport, each move event scrolls one row before the
// position is looked up, so the selection grows into the text that has just come into view.
void memo::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_ || !e->buttons().testFlag(Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(e);
        return;
    }
    const QPointF p = e->position();
    if (p.y() < 0)
        scroll_rows(-1);
    if (p.y() >= viewport()->height())
        scroll_rows(1);
    set_cursor_position(position_at(p), true);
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
    const std::size_t pos = position_at(e->position());
    const std::size_t i = line_of(pos);
    const std::size_t begin = starts_[i];
    const std::size_t end = line_end(i);
    std::size_t from = pos;
    std::size_t to = pos;
    // The character before the position counts too, so a double click right behind a word selects
    // it: in "foo bar", position 3 gives 0 to 3. Otherwise the one character at the position is
    // selected, or nothing at the end of a line. The search stays between begin and end and so
    // never takes in a break.
    if ((pos < end && is_word_char(text_[pos])) || (pos > begin && is_word_char(text_[pos - 1]))) {
        while (from > begin && is_word_char(text_[from - 1]))
            --from;
        while (to < end && is_word_char(text_[to]))
            ++to;
    } else if (pos < end) {
        to = pos + 1;
    }
    anchor_ = from;
    cursor_ = to;
    goal_x_ = -1;
    // Further mouse moves with the button still held must not change the selected word.
    dragging_ = false;
    ensure_cursor_visible();
    viewport()->update();
    e->accept();
}

void memo::wheelEvent(QWheelEvent* e) {
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        e->ignore();
        return;
    }
    // Fine-grained wheels send parts of a notch, which add up here. Three events of 50 make 150:
    // one notch is scrolled and 30 stays for later. Division truncates toward zero, so the other
    // direction works alike.
    wheel_rest_ += dy;
    const int notches = wheel_rest_ / wheel_notch;
    wheel_rest_ -= notches * wheel_notch;
    // Turning the wheel up gives a positive angle but must go back in the text, hence the minus
    // sign.
    if (notches != 0)
        scroll_rows(-static_cast<long long>(notches) * QApplication::wheelScrollLines());
    e->accept();
}

void memo::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    const auto add = [&](const QString& name, bool enabled, auto run) {
        QAction* a = menu.addAction(name);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, run);
    };
    add(tr("Cu&t"), has_selection(), [this] { cut(); });
    add(tr("&Copy"), has_selection(), [this] { copy(); });
    add(tr("&Paste"), !QApplication::clipboard()->text().isEmpty(), [this] { paste(); });
    add(tr("&Delete"), has_selection(), [this] { remove_char(true); });
    menu.addSeparator();
    add(tr("Select &All"), !text_.empty(), [this] { select_all(); });
    if (!extra_actions_.empty()) {
        menu.addSeparator();
        // QMenu does not take ownership of actions added in this way, so they outlive this menu,
        // which is destroyed on return.
        for (QAction* a : extra_actions_)
            menu.addAction(a);
    }
    menu.exec(e->globalPos());
    e->accept();
}

// ---- painting and state ----------------------------------------------------------------------

void memo::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().brush(QPalette::Base));
    if (!has_room())
        return;
    top_.row = std::min(top_.row, row_count(top_.at) - 1);

    const std::size_t s0 = selection_start();
    const std::size_t s1 = selection_end();
    const bool caret = hasFocus();
    const int height = viewport()->height();
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    p.setPen(palette().color(QPalette::Text));

    // Painting starts at the top of the first piece, which lies above the view when top_.row is
    // not 0: with row 2 and a row height of 16, y is 4 - 32 = -28. The rows before the top row
    // thus fall outside the view.
    qreal y = margin - qreal(top_.row) * pitch_;
    for (piece_id at = top_.at; y < height; at = next(at)) {
        const QTextLayout& layout = layout_of(at);
        const std::size_t begin = piece_start(at);
        const std::size_t end = piece_end(at);
        QList<QTextLayout::FormatRange> selections;
        // Only the part of the selection inside this piece is passed on, with offsets relative to
        // the piece. For a piece from 100 to 200 and a selection from 150 to 250, that is start
        // 50, length 50.
        if (s0 < s1 && s0 < end && s1 > begin) {
            const std::size_t from = std::max(s0, begin);
            selections.append({static_cast<int>(from - begin),
                               static_cast<int>(std::min(s1, end) - from), selected});
        }
        const QPointF origin(margin, y);
        layout.draw(&p, origin, selections, QRectF(event->rect()));
        // A caret on a piece boundary belongs to the later piece.
        if (caret && cursor_ >= begin && (cursor_ < end || (cursor_ == end && is_last_of_line(at))))
            layout.drawCursor(&p, origin, static_cast<int>(cursor_ - begin), 1);
        y += qreal(layout.lineCount()) * pitch_;
        if (is_last(at))
            break;
    }
}

void memo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_bars();
}

// While the widget was hidden no rows were measured, so the scroll limit and top row are worked
// out again now that it has a visible size.
void memo::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    update_scroll_bars();
}

void memo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The new row height must be in place and the layouts with the old font gone before
        // update_scroll_bars counts rows again.
        pitch_ = std::max(1, qCeil(QFontMetricsF(font(), viewport()).height()));
        drop_layouts();
        update_scroll_bars();
    } else if (event->type() == QEvent::PaletteChange ||
               event->type() == QEvent::ActivationChange ||
               event->type() == QEvent::EnabledChange) {
        viewport()->update();
    }
}

void memo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only with focus, so gaining or losing focus needs a repaint.
    viewport()->update();
}

void memo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace ui
