// The input box and input methods (see edit_box.h, "Input methods"): the preedit text, commits,
// what the input method is told of the text, and mouse events on the preedit text.
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextLine>
#include <algorithm>

#include "widgets/edit_box.h"

namespace widgets {

void edit_box::commit_preedit() {
    if (preedit_.isEmpty())
        return;
    // The input method may answer with an event before this call returns; inputMethodEvent then
    // replaces preedit_, hence the second test. What is still left is discarded without entering
    // the text.
    QGuiApplication::inputMethod()->commit();
    if (preedit_.isEmpty())
        return;
    preedit_.clear();
    preedit_formats_.clear();
    preedit_cursor_ = 0;
    // The cached layout may still contain the preedit text; a new version marks it as out of date.
    ++version_;
    update();
}

std::pair<qsizetype, qsizetype> edit_box::surrounding() const {
    const qsizetype n = text_.size();
    if (n <= surrounding_limit)
        return {0, n};
    // Half the limit lies before the caret, shifted at either end of the text to keep the full
    // length. With 10000 units, caret 5000 gives 3976 to 6024 and caret 100 gives 0 to 2048.
    qsizetype from =
        std::clamp<qsizetype>(cursor_ - surrounding_limit / 2, 0, n - surrounding_limit);
    // Starting on the second half of a surrogate pair would hand over a broken character, so its
    // first half is taken in too.
    if (from > 0 && text_[from].isLowSurrogate())
        --from;
    return {from, std::min(n, from + surrounding_limit)};
}

void edit_box::inputMethodEvent(QInputMethodEvent* e) {
    if (read_only_) {
        e->ignore();
        return;
    }
    const qsizetype old_cursor = cursor_;
    const bool had_selection = hasSelectedText();
    const bool getting_input = !e->commitString().isEmpty() || e->preeditString() != preedit_ ||
                               e->replacementLength() > 0;
    // Selection attributes count from this start. It is read before the edits below, which can
    // move the caret and with it the span.
    const qsizetype base = surrounding().first;
    // The selected text goes first, so the replacement offsets below count from the caret that
    // this removal leaves.
    if (getting_input && hasSelectedText())
        edit(selection_start(), selection_end(), QString(), lines::box_edit::typing);

    const qsizetype n = text_.size();
    qsizetype c = cursor_;
    // c is the caret for an event without a commit string; otherwise edit() has already placed it.
    // Only removed units before the caret shift it: caret 5, replacementStart -2 and length 2 give
    // 3.
    if (e->replacementStart() <= 0) {
        c += e->commitString().size() -
             std::min<qsizetype>(-e->replacementStart(), e->replacementLength());
    }
    const qsizetype from = std::clamp<qsizetype>(cursor_ + e->replacementStart(), 0, n);
    const qsizetype to =
        std::min<qsizetype>(n, from + std::max<qsizetype>(0, e->replacementLength()));
    // An event that only changes the preedit text makes no edit, and so no undo step.
    if (to > from || !e->commitString().isEmpty())
        edit(from, to, e->commitString(), lines::box_edit::typing);
    if (e->commitString().isEmpty())
        cursor_ = anchor_ = std::clamp<qsizetype>(c, 0, text_.size());

    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type != QInputMethodEvent::Selection)
            continue;
        const qsizetype len = text_.size();
        // Applied after the edits and clamped to the new text. The caret takes the far end: base
        // 0, start 4, length -2 put the caret at 2 and the anchor at 4.
        cursor_ = std::clamp<qsizetype>(base + a.start + a.length, 0, len);
        anchor_ = a.length != 0 ? std::clamp<qsizetype>(base + a.start, 0, len) : cursor_;
    }

    preedit_ = e->preeditString();
    // Without a Cursor attribute the caret is shown at the end of the preedit text. With one, its
    // start places the caret and a length of 0 hides it.
    preedit_cursor_ = int(preedit_.size());
    hide_caret_ = false;
    preedit_formats_.clear();
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            preedit_cursor_ = a.start;
            hide_caret_ = a.length == 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (f.isValid())
                preedit_formats_.append({a.start, a.length, f});
        }
    }
    ++version_;
    // A selection that exists now counts as moved even if there was one before, since it may cover
    // other units.
    after_caret_change(old_cursor, had_selection != hasSelectedText() || hasSelectedText());
}

QVariant edit_box::inputMethodQuery(Qt::InputMethodQuery query) const {
    return inputMethodQuery(query, QVariant());
}

QVariant edit_box::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
    const auto span = surrounding();
    const qsizetype from = span.first;
    const qsizetype to = span.second;
    // Positions outside the span are reported at its nearer edge. With the span 3976 to 6024,
    // caret 5000 becomes 1024 and an anchor at 0 becomes 0.
    const auto relative = [&](qsizetype pos) { return int(std::clamp(pos, from, to) - from); };
    switch (query) {
        case Qt::ImCursorRectangle:
            return cursorRect();
        case Qt::ImAnchorRectangle:
            return rect_for(anchor_);
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition: {
            const QPointF pt = argument.toPointF();
            // A null point, which is what the one-argument overload leads to, asks for the caret;
            // any other asks for the position under its x.
            if (!pt.isNull())
                return relative(position_at(int(pt.x())));
            return relative(cursor_);
        }
        case Qt::ImSurroundingText:
            return text_.mid(from, to - from);
        case Qt::ImCurrentSelection: {
            const qsizetype s = std::clamp(selection_start(), from, to);
            const qsizetype e = std::clamp(selection_end(), from, to);
            return hasSelectedText() ? text_.mid(s, e - s) : QString();
        }
        case Qt::ImMaximumTextLength:
            return maxLength();
        case Qt::ImAnchorPosition:
            return relative(anchor_);
        // Counts from the start of the whole text, unlike the positions relative to the span.
        case Qt::ImAbsolutePosition:
            return int(cursor_);
        case Qt::ImTextBeforeCursor:
            return text_.mid(from, std::clamp(cursor_, from, to) - from);
        case Qt::ImTextAfterCursor: {
            const qsizetype c = std::clamp(cursor_, from, to);
            return text_.mid(c, to - c);
        }
        case Qt::ImReadOnly:
            return read_only_;
        default:
            return QWidget::inputMethodQuery(query);
    }
}

bool edit_box::mouse_to_input_method(QMouseEvent* e) {
    if (preedit_.isEmpty())
        return false;
    // Brings the scroll offset and the window up to date before the mouse position is measured
    // against them.
    update_view();
    const window& w = view_window();
    if (w.preedit_at < 0)
        return false;
    // Converts widget x to layout x: with the line at 4 and a scroll of 10, a click at 20 is 26 in
    // the layout.
    const int at = w.layout->lineAt(0).xToCursor(e->position().x() - (line_rect().x() - hscroll_));
    const int inside = at - w.at(w.preedit_at);
    if (inside < 0 || inside > preedit_.size())
        return false;
    // Only the release is reported as a click, but press and move on the preedit text also return
    // true, which keeps them from the box.
    if (e->type() == QEvent::MouseButtonRelease)
        QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, inside);
    return true;
}

}  // namespace widgets
