// The text of the point-list editor, without the widget: one UTF-16 string with '\n' between
// lines, the offset at which each line starts, edits with their undo history, and the pieces in
// which long lines are laid out.
//
// Positions are offsets in UTF-16 code units into text(), 0 ... size(). Lines are numbered from
// 0; a '\n' belongs to the line it ends.
//   set_text(u"a\nb")   -> line_count() == 2, line(1) == u"b"
//   set_text(u"a\n")    -> line_count() == 2, line(1) == u"" (a final '\n' opens an empty line)
//   set_text(u"")       -> line_count() == 1
//   line_of(1) == 0 and line_of(2) == 1 for u"a\nb"
// The text is kept exactly as given: '\r' and unpaired surrogates stay.
//
// Failures: every operation that changes the store either completes or, when memory runs out
// (std::bad_alloc, or std::length_error past the string's largest size), throws and leaves the
// text, the line index and the history exactly as they were. Queries of the pieces may throw
// std::bad_alloc too (they fill a cache); the cache stays usable.
//
// Undo: replace() records each edit. Edits of one kind that follow each other without a caret
// move in between are undone together:
//   - typing: characters inserted with nothing selected, each right after the one before; the
//     run ends after a line break ("ab\ncd" typed undoes as "cd", then "ab\n");
//   - backspace: single characters removed before the caret, each just before the one before;
//   - forward_delete: single characters removed after the caret, each at the same place;
//   - whole: every other edit (paste, cut, removing a selection, input-method text, ...), one
//     undo step on its own; typing over a selection starts a new run.
// close_group() ends the current run (the widget calls it when the caret moves by other means
// than an edit). set_text() empties the history, as replacing a text box's text does. The
// history holds at most history_budget() bytes, 64 MiB unless set (the text of both directions
// plus bookkeeping):
// beyond that the oldest steps are forgotten; a single edit larger than the budget empties the
// history and cannot be undone.
//
// Pieces: a line of up to piece_length units is one piece. A longer line is cut into pieces that
// are laid out one by one, so that wrapping a long line never takes time that grows with the
// square of its length and only the pieces on screen are ever shaped. Where a piece ends comes
// from the widget's row breaker, which lays out a chunk of up to piece_length units that starts
// at a visual row and tells where the last row of that chunk starts: the next piece starts
// there. Every such piece starts where laying out the whole line at once would start a row (the
// rows before the chunk's last are final: the text after the chunk can only lengthen the last
// one), so pieces never show as breaks of their own. A chunk with no place to wrap in it (one
// word, longer than piece_length units) is cut at its end instead, without laying it out: such a
// word shows a short row every piece_length units, where no word boundary was to be had anyway.
// Should the chunk make one row only (a row wider than piece_length units), the chunk is
// doubled, up to 8 * piece_length units; past that the piece ends after the chunk's last blank,
// or at its end. A cut never falls between the halves of a surrogate pair. Without a breaker
// every chunk makes one row. Pieces are found from the start of a line as far as a query needs.
// After an edit those from the edit on are found again; the old ones past the edit are offered
// to the breaker as hints (any row start of a chunk is as good a piece start as its last), and as
// soon as a new piece starts where an old one did, the old ones from there on are taken back: the
// rows after a row start depend only on the text after it.
#pragma once

#include <compare>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lines/caret.h"

namespace lines {

// How an edit came about; it decides which edits undo together (see the header's comment).
enum class edit_kind { typing, backspace, forward_delete, whole };

// What an edit did: at `from`, `removed` units went and `inserted` units came. The lines
// first_line ... old_last_line before it are first_line ... new_last_line after it; lines after
// those only moved.
struct change {
    std::size_t from = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
    std::size_t first_line = 0;
    std::size_t old_last_line = 0;
    std::size_t new_last_line = 0;
    bool operator==(const change&) const = default;
};

// An undo or redo: the change it made and where the caret goes (for undo the caret and selection
// from before the undone edits, for redo the caret after the redone text).
struct history_step {
    change what;
    caret after;
    bool operator==(const history_step&) const = default;
};

// Piece `piece` of line `line`, counted from 0.
struct piece_id {
    std::size_t line = 0;
    std::size_t piece = 0;
    auto operator<=>(const piece_id&) const = default;
};

class line_store {
  public:
    static constexpr std::size_t piece_length = 512;
    static constexpr std::size_t default_history_budget = std::size_t(64) << 20;

    // Given a chunk of a line that starts at a visual row and is cut off before the line's end,
    // and an offset `hint` in it (0 for none): chunk.size() if there is no place in the chunk
    // where a line may wrap; else `hint` if a row of the chunk starts there; else the offset at
    // which the chunk's last row starts (0 when it makes one row).
    using row_breaker = std::function<std::size_t(std::u16string_view chunk, std::size_t hint)>;

    line_store();

    // ---- text ----
    // Replaces the whole text (moved in, not copied) and empties the history; the line index is
    // built before anything changes.
    void set_text(std::u16string text);
    std::u16string_view text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    // The number of '\n' plus one.
    std::size_t line_count() const { return starts_.size(); }
    std::size_t line_start(std::size_t i) const { return starts_[i]; }
    // Where line `i` ends: the position of its '\n', or size() for the last line.
    std::size_t line_end(std::size_t i) const {
        return i + 1 < starts_.size() ? starts_[i + 1] - 1 : text_.size();
    }
    // Line `i` without its '\n'; `i` < line_count().
    std::u16string_view line(std::size_t i) const {
        return std::u16string_view(text_).substr(starts_[i], line_end(i) - starts_[i]);
    }
    // The line that holds position `pos` (pos <= size()).
    std::size_t line_of(std::size_t pos) const;

    // ---- edits ----
    // Replaces [from, to) by `insert` (from <= to <= size(); `insert` must not view the store's
    // own text) and records it for undo as an edit of kind `kind` made with the caret and
    // selection `before`.
    //   u"abc": replace(1, 2, u"XY") -> u"aXYc", change{1, 1, 2, 0, 0, 0}
    //   u"a\nb\nc": replace(1, 3, u"") -> u"a\nc", change{1, 2, 0, 0, 1, 0}
    change replace(std::size_t from, std::size_t to, std::u16string_view insert,
                   edit_kind kind = edit_kind::whole, caret before = {});

    // ---- history ----
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // Undoes or redoes one step; nothing when there is none.
    std::optional<history_step> undo();
    std::optional<history_step> redo();
    // The span [first, second) of the text that undo() or redo() would replace; {0, 0} when
    // there is nothing to undo or redo.
    std::pair<std::size_t, std::size_t> undo_span() const;
    std::pair<std::size_t, std::size_t> redo_span() const;
    // The next edit starts a new undo step.
    void close_group() { group_open_ = false; }
    void clear_history() noexcept;
    // Forgets the oldest steps until the history fits in `bytes`.
    void set_history_budget(std::size_t bytes) noexcept;
    std::size_t history_budget() const { return budget_; }
    // Bytes the history holds now.
    std::size_t history_bytes() const { return history_bytes_; }
    // Undo steps held.
    std::size_t undo_count() const { return undo_.size(); }

    // ---- pieces ----
    // Sets the rule for where pieces end and forgets the pieces found so far (also call
    // drop_pieces() when what the rule depends on, such as the width, changes).
    void set_row_breaker(row_breaker breaker);
    void drop_pieces() const noexcept { pieces_.clear(); }
    std::size_t piece_count(std::size_t line) const;
    std::size_t piece_start(piece_id p) const;
    std::size_t piece_end(piece_id p) const;
    // The piece that holds `pos`; a position where a piece starts belongs to that piece, the end
    // of a line to the line's last piece.
    piece_id piece_of(std::size_t pos) const;
    bool is_last_of_line(piece_id p) const;

  private:
    struct entry {
        std::size_t from = 0;
        std::u16string removed;
        std::u16string inserted;
        edit_kind kind = edit_kind::whole;
        caret before;
    };
    // The pieces found in one long line, as offsets from the line's start. starts[0] == 0;
    // [0, known) are pieces; [known, size()) are pieces from before an edit, to be taken back.
    struct piece_list {
        std::vector<std::size_t> starts{0};
        std::size_t known = 1;
        bool complete = false;              // starts[known - 1] is the line's last piece
        bool tail_complete = false;         // the last of the old pieces is the line's last piece
        std::size_t widest = piece_length;  // the longest chunk this line needed
    };
    struct prepared;

    prepared prepare(std::size_t from, std::size_t to, std::u16string_view insert);
    change commit(prepared& p) noexcept;
    void update_pieces(const change& c) noexcept;
    static std::size_t cost(const entry& e) noexcept;
    void trim_history() noexcept;
    std::optional<history_step> step(std::deque<entry>& from, std::deque<entry>& to, bool undoing);

    std::size_t line_length(std::size_t i) const { return line_end(i) - starts_[i]; }
    piece_list* cached_pieces(std::size_t line) const;
    void find_next_piece(std::size_t line, piece_list& l) const;
    const piece_list* pieces_until(std::size_t line, std::size_t offset) const;
    const piece_list* pieces_counted(std::size_t line, std::size_t count) const;
    std::size_t next_piece(std::size_t line, std::size_t start, std::size_t& widest,
                           std::span<const std::size_t> old) const;

    std::u16string text_;
    std::vector<std::size_t> starts_{0};

    std::deque<entry> undo_;
    std::deque<entry> redo_;
    bool group_open_ = false;
    std::size_t budget_ = default_history_budget;
    std::size_t history_bytes_ = 0;

    row_breaker breaker_;
    mutable std::map<std::size_t, piece_list> pieces_;
};

}  // namespace lines
