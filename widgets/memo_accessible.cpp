/*
 * Presents a memo to assistive technologies through Qt's text and editable-text interfaces.
 * Offsets that come in go through position(), which clamps them to the text, and offsets that go
 * out go through to_int(). The queries at, before and after an offset share segment(), which takes
 * lines from the memo's line store and looks for smaller units in a bounded window. Edits all meet
 * in replaceText(), which commits composed text before it resolves its offsets. The class has no
 * fields of its own, so each call reads the memo as it stands.
 */
#include "memo_accessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <climits>
#include <utility>

#include "editable_text_accessible.h"
#include "qtext/utf16.h"
#include "widgets/accessible_factory.h"
#include "widgets/memo.h"

namespace widgets {
namespace {

// Units on either side of an offset that word, sentence and character segments are looked for in.
constexpr std::size_t segment_reach = 1000;

// Qt counts text in int, so a larger value becomes INT_MAX instead of wrapping to a negative
// offset.
int to_int(std::size_t v) {
    return static_cast<int>(std::min<std::size_t>(v, INT_MAX));
}

}  // namespace

// An editable multi-line text. Offsets are positions in the memo's text; -1 stands for the end
// of the text and -2 for the caret. Nothing builds more text than it is asked for.
class memo_accessible : public editable_text_accessible {
  public:
    explicit memo_accessible(memo* m) : editable_text_accessible(m) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        // Copying a large text can run out of memory; the caller then gets an empty string instead
        // of an exception.
        if (t == QAccessible::Value) {
            try {
                return the_memo()->toPlainText();
            } catch (const std::bad_alloc&) {
                return {};
            }
        }
        return QAccessibleWidget::text(t);
    }

    // ---- selection and caret ----
    void selection(int index, int* start, int* end) const override {
        const memo* m = the_memo();
        *start = *end = 0;
        if (index != 0 || !m->has_selection())
            return;
        *start = to_int(m->selection_start());
        *end = to_int(m->selection_end());
    }
    int selectionCount() const override { return the_memo()->has_selection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        // Putting the caret where it already is, without the `true` that setSelection() passes,
        // drops the selection.
        if (index == 0)
            the_memo()->set_cursor_position(the_memo()->cursor_position());
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0)
            return;
        memo* m = the_memo();
        // The first call sets the anchor and the second drags the caret away from it, so (5, 2)
        // selects [2, 5) with the caret at 2.
        m->set_cursor_position(position(start));
        m->set_cursor_position(position(end), true);
    }
    int cursorPosition() const override { return to_int(the_memo()->cursor_position()); }
    void setCursorPosition(int offset) override {
        the_memo()->set_cursor_position(position(offset));
    }

    // ---- text ----
    int characterCount() const override { return to_int(the_memo()->text().size()); }
    QString text(int start, int end) const override {
        try {
            // The ends may come in either order: (5, 2) reads [2, 5).
            std::size_t a = position(start);
            std::size_t b = position(end);
            if (a > b)
                std::swap(a, b);
            return qtext::to_qstring(the_memo()->text().substr(a, b - a));
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return piece_text(segment(position(offset), type), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        // The unit just before this segment belongs to the previous one. By paragraphs in
        // "ab\ncd", offset 4 lies in [3, 5), and unit 2 leads to [0, 3).
        const auto [a, b] = segment(position(offset), type);
        if (a == 0 || type == QAccessible::NoBoundary)
            return piece_text({0, 0}, start, end);
        return piece_text(segment(a - 1, type), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        const std::size_t size = the_memo()->text().size();
        // `b` is the first unit of the next segment. When this one reaches the end of the text,
        // the answer is an empty span there.
        const auto [a, b] = segment(position(offset), type);
        if (b >= size || type == QAccessible::NoBoundary)
            return piece_text({size, size}, start, end);
        return piece_text(segment(b, type), start, end);
    }
    // The whole text is one run without attributes.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // ---- geometry ----
    QRect characterRect(int offset) const override {
        try {
            const memo* m = the_memo();
            // char_rect() answers in viewport coordinates. A null rectangle is returned as it is,
            // since mapping would give it a place on the screen.
            const QRect r = m->char_rect(position(offset));
            if (r.isNull())
                return {};
            return QRect(m->viewport()->mapToGlobal(r.topLeft()), r.size());
        } catch (const std::bad_alloc&) {
            return {};
        }
    }
    int offsetAtPoint(const QPoint& point) const override {
        try {
            const memo* m = the_memo();
            const QPoint local = m->viewport()->mapFromGlobal(point);
            if (!m->viewport()->rect().contains(local) || !m->has_room())
                return -1;
            return to_int(m->position_at(local));
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    void scrollToSubstring(int start, int end) override {
        memo* m = the_memo();
        // The start is scrolled to last, so it is the end that gives way when both do not fit.
        m->guarded([&] {
            m->scroll_to(position(end));
            m->scroll_to(position(start));
        });
    }

    // ---- editing ----
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    // An insertion replaces the empty range at `offset`.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        memo* m = the_memo();
        m->guarded([&] {
            // Committing composed text can change the text and the caret, so it comes before the
            // offsets are resolved; -1 and -2 depend on both.
            m->commit_preedit();
            std::size_t a = position(start);
            std::size_t b = position(end);
            if (a > b)
                std::swap(a, b);
            m->edit(a, b, qtext::utf16_of(text), lines::edit_kind::whole);
        });
    }

  private:
    memo* the_memo() const { return static_cast<memo*>(widget()); }

    // In a text of 5 units, 9 and -1 both give 5. Negative values other than -2 mean the end.
    std::size_t position(int offset) const {
        const memo* m = the_memo();
        if (offset == -2)
            return m->cursor_position();
        const std::size_t size = m->text().size();
        return offset < 0 ? size : std::min(static_cast<std::size_t>(offset), size);
    }

    // The text is read back by the same clamped offsets that are reported, so the two agree.
    QString piece_text(std::pair<std::size_t, std::size_t> span, int* start, int* end) const {
        *start = to_int(span.first);
        *end = to_int(span.second);
        return text(*start, *end);
    }

    // The segment of kind `type` that holds `pos`: [first, second). Lines and paragraphs end
    // after their '\n'; the end of the text is an empty segment.
    std::pair<std::size_t, std::size_t> segment(std::size_t pos,
                                                QAccessible::TextBoundaryType type) const {
        try {
            return find_segment(pos, type);
        } catch (const std::bad_alloc&) {
            return {pos, pos};
        }
    }

    std::pair<std::size_t, std::size_t> find_segment(std::size_t pos,
                                                     QAccessible::TextBoundaryType type) const {
        const memo* m = the_memo();
        const lines::line_store& s = m->store_;
        const std::size_t size = s.size();
        if (type == QAccessible::NoBoundary)
            return {0, size};
        if (pos >= size)
            return {size, size};
        const std::size_t i = s.line_of(pos);
        const std::size_t begin = s.line_start(i);
        const std::size_t end = s.line_end(i);
        // In "ab\ncd" the first line has begin 0, end 2 and past 3; the last has no '\n', so past
        // equals end.
        const std::size_t past = end < size ? end + 1 : end;  // after the '\n'
        if (type == QAccessible::ParagraphBoundary)
            return {begin, past};
        if (type == QAccessible::LineBoundary) {
            // Without room there are no rows to ask for, so the whole line stands in for the row.
            if (!m->has_room())
                return {begin, past};
            const auto [a, b] = m->row_span(m->row_of(pos));
            // Only the row that reaches the line's end takes the '\n' with it.
            return {a, b == end ? past : b};
        }
        // From here on `pos` is inside a line, so the window below is never empty and never
        // crosses a '\n'.
        if (pos == end)
            return {end, past};  // the '\n'
        QTextBoundaryFinder::BoundaryType kind = QTextBoundaryFinder::Grapheme;
        if (type == QAccessible::WordBoundary)
            kind = QTextBoundaryFinder::Word;
        if (type == QAccessible::SentenceBoundary)
            kind = QTextBoundaryFinder::Sentence;
        // Taking the smaller distance first keeps the unsigned subtraction from passing the line's
        // start. In a line [0, 5000), pos 1500 gives the window [500, 2500) and `at` 1000.
        const std::size_t first = pos - std::min(pos - begin, segment_reach);
        const std::size_t last = pos + std::min(end - pos, segment_reach);
        const QString window = qtext::to_qstring(s.text().substr(first, last - first));
        QTextBoundaryFinder finder(kind, window);
        const auto at = static_cast<qsizetype>(pos - first);
        finder.setPosition(at);
        // If `pos` starts a segment it is the answer itself. The step back moves the finder, so
        // its position is set again before the step forward.
        qsizetype a = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
        finder.setPosition(at);
        qsizetype b = finder.toNextBoundary();
        // The finder gives -1 when it meets no boundary; the window's edge is used then.
        if (a < 0)
            a = 0;
        if (b < 0)
            b = window.size();
        return {first + static_cast<std::size_t>(a), first + static_cast<std::size_t>(b)};
    }
};

void install_memo_accessibility() {
    install_accessible_factory<memo, memo_accessible>();
}

}  // namespace widgets
