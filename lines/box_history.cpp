/*
 * Groups the edits of a single-line box into undo steps and hands back, for undo and redo, a
 * replacement for the caller to apply; the text itself is not kept here. record() first offers an
 * edit to merge(), which extends the last step, and otherwise drops the undone steps and appends a
 * new one. done_ splits steps_ into done and undone steps, so undo() and redo() only move that
 * border. separated_ carries a break in the grouping from one call to the next. Edits must be
 * recorded in order, since a step's position refers to the text as it was then.
 */
#include "lines/box_history.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lines {

bool box_history::merge(std::size_t from, std::u16string_view removed, std::u16string_view inserted,
                        box_edit kind) {
    // While undone steps follow done_, steps_.back() is not the latest edit in the text, so
    // nothing may join it.
    if (done_ != steps_.size() || steps_.empty())
        return false;
    step& last = steps_.back();
    if (last.kind != kind && last.kind != box_edit::removal)
        return false;
    switch (kind) {
        case box_edit::typing:
            if (!removed.empty() || from != last.pos + last.inserted.size())
                return false;
            last.inserted += inserted;
            break;
        case box_edit::backspace:
            if (!inserted.empty() || !last.inserted.empty() || from + removed.size() != last.pos)
                return false;
            // Backspaces run leftwards, so the text goes in front: on "abc", removing [2, 3) and
            // then [1, 2) leaves pos 1 and removed "bc".
            last.removed.insert(0, removed);
            last.pos = from;
            break;
        case box_edit::forward_delete:
            if (!inserted.empty() || !last.inserted.empty() || from != last.pos)
                return false;
            last.removed += removed;
            break;
        case box_edit::closed:
        case box_edit::removal:
            return false;
    }
    // A removal takes the kind of the edit that joined it: once typing has joined, a later
    // backspace starts a new step.
    last.kind = kind;
    return true;
}

void box_history::record(std::size_t from, std::u16string_view removed,
                         std::u16string_view inserted, box_edit kind, caret before) {
    const bool begins = separated_ || kind == box_edit::closed || kind == box_edit::removal ||
                        (kind == box_edit::typing && !removed.empty());
    if (begins || !merge(from, removed, inserted, kind)) {
        step s{from, std::u16string(removed), std::u16string(inserted), before, kind, false, {}};
        // Where a redo of the step before leaves the caret: QLineEdit notes the caret as it is
        // once the first unit of this step is done (a removed selection counts as one).
        const std::size_t to = from + removed.size();
        if (to > from && kind != box_edit::backspace && kind != box_edit::forward_delete) {
            // With cursor 3 and anchor 1 over [1, 3), from is 1 and to is 3; the cursor is not at
            // from, so this gives {3, 1}.
            s.redo_caret = {before.cursor, before.cursor == from ? to : from};
        } else if (!inserted.empty()) {
            s.redo_caret = {before.cursor + 1, before.cursor + 1};
        } else if (kind == box_edit::backspace) {
            const std::size_t back = before.cursor > 0 ? before.cursor - 1 : 0;
            s.redo_caret = {back, back};
        } else {
            s.redo_caret = {before.cursor, before.cursor};
        }
        // The steps still to redo go; the vector does not grow then, so the push cannot fail
        // after the erase.
        steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
        s.separated = begins && !steps_.empty();
        steps_.push_back(std::move(s));
        done_ = steps_.size();
    }
    separated_ = kind == box_edit::closed;
}

void box_history::clear() noexcept {
    steps_.clear();
    done_ = 0;
    separated_ = false;
}

std::optional<box_replay> box_history::undo(std::size_t size) {
    if (!can_undo())
        return std::nullopt;
    const step& s = steps_[--done_];
    // redo() leaves this set, so the next edit never extends a step that was undone and redone.
    separated_ = true;
    // `size` still counts the inserted text: 4 units with "xy" inserted and nothing removed give 4
    // - 2 + 0 = 2.
    const std::size_t after = size - s.inserted.size() + s.removed.size();
    return box_replay{s.pos,
                      s.inserted,
                      s.removed,
                      {std::min(s.before.cursor, after), std::min(s.before.anchor, after)}};
}

std::optional<box_replay> box_history::redo(std::size_t size) {
    if (!can_redo())
        return std::nullopt;
    const step& s = steps_[done_++];
    const std::size_t after = size - s.removed.size() + s.inserted.size();
    const std::size_t end = s.pos + s.inserted.size();
    caret c{end, end};
    // As in QLineEdit, the caret ends where it was when the next step began.
    if (done_ < steps_.size() && steps_[done_].separated) {
        const caret r = steps_[done_].redo_caret;
        c = {std::min(r.cursor, after), std::min(r.anchor, after)};
    }
    return box_replay{s.pos, s.removed, s.inserted, c};
}

}  // namespace lines
