// The undo history of a single-line input box (widgets::edit_box), without the widget: which edits
// merge into one undo step, when a step ends, and where undo and redo leave the caret. The list's
// history is line_store's; this one groups edits as QLineEdit groups its undo, which the input
// boxes match. Texts are UTF-16, positions offsets in code units. No Qt.
//
// Each edit replaces [from, from + removed.size()) by `inserted` and says how it came about:
//   typing          text inserted at the caret (typed, committed by an input method, dropped),
//                   possibly over a selection;
//   backspace       one character removed before the caret;
//   forward_delete  one character removed after the caret;
//   removal         a selection removed (cut, Delete or Backspace on a selection, a word deleted);
//   closed          a step of its own: paste, clearing the box, an assistive tool's edit, the
//   context
//                   menu's Delete.
//
// Grouping: an edit joins the last step when nothing came between them (no end_group(), no undo,
// no closed edit, nothing undone that is still to redo), the last step is of the edit's kind or a
// removal, and
//   typing          inserts right after the step's inserted text and removes nothing;
//   backspace       removes the text just before the step, which inserted nothing;
//   forward_delete  removes the text at the step's position, which inserted nothing.
// A removal that another kind joins becomes of that kind. Typing over a selection, a removal and
// a closed edit always begin a step of their own; so does any edit after a closed one.
//
// Undo gives back the text and the caret and selection from before the step. Redo leaves the
// caret after the redone text; when the step after the redone one began on its own (after an
// end_group() or a closed edit), the caret goes instead where it was once that step's first unit
// was done: a selection removed or typed over (not by Backspace or Delete) leaves the caret where
// it was and the anchor at the selection's other end; inserted text leaves it one unit further,
// a Backspace one unit back, a Delete where it was. Carets are clamped to the text.
//
// Examples (the caret as |, a selection as [ ], each key one record()):
//   type a, b, c; end_group(); type d at 2 -> "abdc"; undo() -> "ab|c";  undo() -> "|"
//   "1[23]4" (cursor 3, anchor 1): type x over [1, 3); type y -> "1xy|4"; undo() -> "1[23]4"
//   "abc|": backspace, backspace -> "a|"; undo() -> "abc|"
//   "ab|": paste "x"; type y -> "abxy|"; undo() -> "abx|"
//
// Failures: record() either completes or throws std::bad_alloc and changes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines/caret.h"

namespace lines {

// How an input box's edit came about; it decides what the edit joins (see above).
enum class box_edit : unsigned char { closed, typing, backspace, forward_delete, removal };

// What an undo or redo does: at `pos`, `removed` goes from the text and `inserted` takes its
// place; then the caret is `after`. The views stay valid until the history next changes.
struct box_replay {
    std::size_t pos = 0;
    std::u16string_view removed;
    std::u16string_view inserted;
    caret after;
};

class box_history {
  public:
    // Records that [from, from + removed.size()) of the text became `inserted`, by an edit of kind
    // `kind` made with the caret and selection `before`. Drops the steps still to redo.
    void record(std::size_t from, std::u16string_view removed, std::u16string_view inserted,
                box_edit kind, caret before);
    // The caret moved by other means than an edit: the next edit begins a step.
    void end_group() noexcept { separated_ = true; }
    // Forgets every step (a new text).
    void clear() noexcept;

    bool can_undo() const { return done_ > 0; }
    bool can_redo() const { return done_ < steps_.size(); }
    // Undoes or redoes one step of a text of `size` units; nothing when there is none.
    std::optional<box_replay> undo(std::size_t size);
    std::optional<box_replay> redo(std::size_t size);
    // Steps held, done and undone.
    std::size_t step_count() const { return steps_.size(); }

  private:
    struct step {
        std::size_t pos = 0;
        std::u16string removed;
        std::u16string inserted;
        caret before;
        box_edit kind = box_edit::closed;
        bool separated = false;  // began after an end_group() or a closed step
        caret redo_caret;        // the caret after a redo of the step before, when separated
    };

    // Adds the edit to the last step if it joins it.
    bool merge(std::size_t from, std::u16string_view removed, std::u16string_view inserted,
               box_edit kind);

    std::vector<step> steps_;
    std::size_t done_ = 0;    // steps before this are done, from it on undone
    bool separated_ = false;  // an end_group() or a closed step since the last step
};

}  // namespace lines
