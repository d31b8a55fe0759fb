/*
 * Keeps a text, the index of its line starts and its undo history in agreement, and works out on
 * demand where long lines are cut into pieces. replace() and step(), which serves undo and redo,
 * both run prepare(), which does the checks and allocations that may throw, and then commit(),
 * which changes text and index and cannot fail. commit() ends in update_pieces(), which keeps what
 * it can of the piece cache. Piece queries extend that cache through find_next_piece(), only as
 * far as they need. Steps store plain offsets, so they apply only in strict reverse or forward
 * order.
 */
#include "lines/line_store.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "utf/utf.h"

namespace lines {
namespace {

// Long lines whose pieces are remembered; a full cache is emptied at once.
constexpr std::size_t piece_cache_lines = 1024;
// The longest chunk a piece is looked for in.
constexpr std::size_t widest_chunk = 8 * line_store::piece_length;

bool is_blank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Where the lines of `text` start.
std::vector<std::size_t> index_lines(std::u16string_view text) {
    // Counting first lets a single reserve() cover all the starts.
    std::size_t count = 1;
    for (const char16_t c : text)
        count += c == u'\n' ? 1 : 0;
    std::vector<std::size_t> starts;
    starts.reserve(count);
    starts.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            starts.push_back(i + 1);
    }
    return starts;
}

}  // namespace

// Everything an edit needs that may fail, got before anything changes.
struct line_store::prepared {
    std::size_t from = 0;
    std::size_t to = 0;
    // A view, not a copy: what it points to must stay in place until commit() has run.
    std::u16string_view insert;
    std::size_t first = 0;           // the line of `from`
    std::size_t last = 0;            // the line of `to`
    std::vector<std::size_t> added;  // starts of the lines that the inserted breaks open
};

line_store::line_store() = default;

// ---- text ------------------------------------------------------------------------------------

void line_store::set_text(std::u16string text) {
    std::vector<std::size_t> starts = index_lines(text);
    // Nothing below allocates.
    text_.swap(text);
    starts_.swap(starts);
    clear_history();
    pieces_.clear();
}

std::size_t line_store::line_of(std::size_t pos) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) -
                                    starts_.begin()) -
           1;
}

// ---- edits -----------------------------------------------------------------------------------

line_store::prepared line_store::prepare(std::size_t from, std::size_t to,
                                         std::u16string_view insert) {
    if (from > to || to > text_.size())
        throw std::out_of_range("line_store: edit outside the text");
    // The check above keeps this from wrapping, and comparing against max_size() - kept avoids a
    // sum that could overflow.
    const std::size_t kept = text_.size() - (to - from);
    if (insert.size() > text_.max_size() - kept)
        throw std::length_error("line_store: text too long");

    prepared p;
    p.from = from;
    p.to = to;
    p.insert = insert;
    p.first = line_of(from);
    p.last = line_of(to);
    const auto breaks = static_cast<std::size_t>(std::count(insert.begin(), insert.end(), u'\n'));
    if (breaks > 0) {
        p.added.reserve(breaks);
        // A line opens one past its break: "x\ny" inserted at 4 has its '\n' at k = 1, so a start
        // at 6.
        for (std::size_t k = 0; k < insert.size(); ++k) {
            if (insert[k] == u'\n')
                p.added.push_back(from + k + 1);
        }
    }
    // The starts of lines first + 1 to last go and one comes per break: "a\nb\nc" with [1, 3)
    // removed has 3 - 1 + 0 = 2 lines. Growing to at least twice the capacity keeps repeated line
    // breaks from reallocating the index each time.
    const std::size_t lines = starts_.size() - (p.last - p.first) + breaks;
    if (lines > starts_.capacity())
        starts_.reserve(std::max(lines, 2 * starts_.capacity()));
    // The string grows its buffer geometrically by itself.
    text_.reserve(kept + insert.size());
    return p;
}

change line_store::commit(prepared& p) noexcept {
    const std::size_t removed = p.to - p.from;
    text_.replace(p.from, removed, p.insert.data(), p.insert.size());

    // Line starts inside (from, to] go, those of the inserted breaks come, later ones shift.
    const std::size_t old_count = starts_.size();
    // `tail` is the first start after the removed span, `new_tail` the index it moves to. In
    // "a\nb\nc", removing [1, 3) makes them 2 and 1: the start 4 moves to index 1 and is then
    // shifted by -2, giving {0, 2}.
    const std::size_t tail = p.last + 1;
    const std::size_t new_tail = p.first + 1 + p.added.size();
    const auto at = [&](std::size_t i) { return starts_.begin() + static_cast<std::ptrdiff_t>(i); };
    // The ranges overlap, so the copy runs backward when the tail moves up and forward when it
    // moves down; otherwise starts would be overwritten before they are read. The resize stays
    // within the capacity that prepare() reserved.
    if (new_tail > tail) {
        starts_.resize(old_count + (new_tail - tail));
        std::copy_backward(at(tail), at(old_count), starts_.end());
    } else if (new_tail < tail) {
        std::copy(at(tail), at(old_count), at(new_tail));
        starts_.resize(old_count - (tail - new_tail));
    }
    std::copy(p.added.begin(), p.added.end(), at(p.first + 1));
    const std::size_t shift = p.insert.size() - removed;  // modulo 2^N, may "wrap"
    for (std::size_t i = new_tail; i < starts_.size(); ++i)
        starts_[i] += shift;

    const change c{p.from, removed, p.insert.size(), p.first, p.last, new_tail - 1};
    update_pieces(c);
    return c;
}

change line_store::replace(std::size_t from, std::size_t to, std::u16string_view insert,
                           edit_kind kind, caret before) {
    prepared p = prepare(from, to, insert);
    // Taken only after prepare(), whose reserve() may move the text's buffer and leave an earlier
    // view dangling.
    const std::u16string_view removed = std::u16string_view(text_).substr(from, to - from);

    entry* last = undo_.empty() ? nullptr : &undo_.back();
    bool merge = group_open_ && last != nullptr && last->kind == kind && redo_.empty();
    if (merge) {
        switch (kind) {
            case edit_kind::typing:
                merge = from == to && from == last->from + last->inserted.size() &&
                        (last->inserted.empty() || last->inserted.back() != u'\n');
                break;
            case edit_kind::backspace:
                // Each backspace must end where the step begins: after [2, 3), removing [1, 2) has
                // to == 2 == last->from and joins.
                merge = insert.empty() && last->inserted.empty() && to == last->from;
                break;
            case edit_kind::forward_delete:
                merge = insert.empty() && last->inserted.empty() && from == last->from;
                break;
            case edit_kind::whole:
                merge = false;
                break;
        }
    }

    // What may fail comes first: room in the merged step, or the new step itself.
    bool recorded = true;
    std::size_t old_cost = 0;
    if (merge) {
        // Read before the reserve below, which can raise the capacity that cost() counts; the
        // difference is added once the merge is done.
        old_cost = cost(*last);
        if (kind == edit_kind::typing) {
            last->inserted.reserve(last->inserted.size() + insert.size());
        } else {
            last->removed.reserve(last->removed.size() + removed.size());
        }
    } else {
        // Measured before anything is copied, so an edit too large for the budget never allocates
        // its step.
        const std::size_t bytes = sizeof(entry) + 2 * (removed.size() + insert.size());
        recorded = bytes <= budget_;
        if (recorded) {
            entry e{from, std::u16string(removed), std::u16string(insert), kind, before};
            undo_.push_back(std::move(e));
        }
    }

    // From here on nothing fails.
    for (const entry& e : redo_)
        history_bytes_ -= cost(e);
    // Undone steps hold offsets into the text as it was before this edit, so they cannot be redone
    // after it.
    redo_.clear();
    if (merge) {
        if (kind == edit_kind::typing) {
            last->inserted.append(insert);
        } else if (kind == edit_kind::backspace) {
            last->removed.insert(0, removed);
            last->from = from;
        } else {
            last->removed.append(removed);
        }
        history_bytes_ += cost(*last) - old_cost;
    } else if (recorded) {
        history_bytes_ += cost(undo_.back());
    } else {
        // With this edit unrecorded, the older steps' offsets no longer fit the text, so they have
        // to go too.
        clear_history();
    }
    // Runs after the history is written because `removed` views the very text that commit()
    // overwrites.
    const change c = commit(p);
    group_open_ = kind != edit_kind::whole;
    trim_history();
    return c;
}

// ---- history ---------------------------------------------------------------------------------

std::size_t line_store::cost(const entry& e) noexcept {
    // Counts capacity rather than length, since that is the memory held. The total covers both
    // directions, so step() need not adjust it when an entry changes sides.
    return sizeof(entry) + sizeof(char16_t) * (e.removed.capacity() + e.inserted.capacity());
}

void line_store::clear_history() noexcept {
    undo_.clear();
    redo_.clear();
    history_bytes_ = 0;
    group_open_ = false;
}

void line_store::set_history_budget(std::size_t bytes) noexcept {
    budget_ = bytes;
    trim_history();
}

void line_store::trim_history() noexcept {
    // Undo steps go first, oldest first. The front of redo_ is the step that would be redone last,
    // so dropping it leaves the nearer ones usable.
    while (history_bytes_ > budget_ && !undo_.empty()) {
        history_bytes_ -= cost(undo_.front());
        undo_.pop_front();
    }
    while (history_bytes_ > budget_ && !redo_.empty()) {
        history_bytes_ -= cost(redo_.front());
        redo_.pop_front();
    }
}

std::optional<history_step> line_store::step(std::deque<entry>& from, std::deque<entry>& to,
                                             bool undoing) {
    if (from.empty())
        return std::nullopt;
    entry& e = from.back();
    const std::u16string& now = undoing ? e.inserted : e.removed;
    const std::u16string& then = undoing ? e.removed : e.inserted;
    // The span to replace is as long as what the step left in the text: the inserted text when
    // undoing, the removed text when redoing.
    prepared p = prepare(e.from, e.from + now.size(), then);
    // The slot on the other side is made before the commit, because this may throw. The entry
    // moves into it only afterwards, since `then`, which commit() reads, is a string inside that
    // entry.
    to.emplace_back();
    // From here on nothing fails.
    const change c = commit(p);
    to.back() = std::move(e);
    from.pop_back();
    // The next edit starts a step of its own instead of growing the one just replayed.
    group_open_ = false;
    const entry& done = to.back();
    const std::size_t end = done.from + done.inserted.size();
    return history_step{c, undoing ? done.before : caret{end, end}};
}

std::pair<std::size_t, std::size_t> line_store::undo_span() const {
    if (undo_.empty())
        return {0, 0};
    const entry& e = undo_.back();
    return {e.from, e.from + e.inserted.size()};
}

std::pair<std::size_t, std::size_t> line_store::redo_span() const {
    if (redo_.empty())
        return {0, 0};
    const entry& e = redo_.back();
    return {e.from, e.from + e.removed.size()};
}

std::optional<history_step> line_store::undo() {
    return step(undo_, redo_, true);
}

std::optional<history_step> line_store::redo() {
    return step(redo_, undo_, false);
}

// ---- pieces ----------------------------------------------------------------------------------

void line_store::set_row_breaker(row_breaker breaker) {
    breaker_ = std::move(breaker);
    // The cached starts came from the old rule, and find_next_piece() would otherwise build on
    // them.
    pieces_.clear();
}

// Runs after the text and starts_ have changed, so line lengths here are the new ones, while the
// cached offsets are still from before the edit.
void line_store::update_pieces(const change& c) noexcept {
    if (pieces_.empty())
        return;
    if (c.first_line != c.old_last_line || c.new_last_line != c.first_line) {
        // Lines came or went: the touched lines' pieces go, later lines take their new numbers.
        pieces_.erase(pieces_.lower_bound(c.first_line), pieces_.upper_bound(c.old_last_line));
        std::map<std::size_t, piece_list> moved;
        for (auto it = pieces_.upper_bound(c.old_last_line); it != pieces_.end();) {
            auto node = pieces_.extract(it++);
            node.key() = node.key() - c.old_last_line + c.new_last_line;
            moved.insert(std::move(node));
        }
        pieces_.merge(moved);
        return;
    }
    const auto found = pieces_.find(c.first_line);
    if (found == pieces_.end())
        return;
    // The line is now a single piece, and cached_pieces() keeps no entry for such lines.
    if (line_length(c.first_line) <= piece_length) {
        pieces_.erase(found);
        return;
    }
    // Within one line: pieces whose chunks end before the edit stay; the old ones from the end
    // of the removed text on are kept, moved with the text, to be taken back.
    piece_list& l = found->second;
    const std::size_t a = c.from - starts_[c.first_line];
    const std::size_t b = a + c.removed;
    const bool last_was_final = l.complete || l.tail_complete;
    // Piece 0 always stays. A later start stays only if the longest chunk from the piece before it
    // ends short of the edit; the strict comparison also covers the one unit past the chunk that
    // the surrogate check reads. With starts 0, 500, 1000, widest 512 and an edit at 900, 0 + 512
    // < 900 keeps 500, but 500 + 512 is not below 900, so 1000 must be confirmed again.
    std::size_t keep = 1;
    while (keep < l.known && l.starts[keep - 1] + l.widest < a)
        ++keep;
    const auto first_old =
        std::lower_bound(l.starts.begin() + static_cast<std::ptrdiff_t>(keep), l.starts.end(), b);
    const bool any_old = first_old != l.starts.end();
    const auto end =
        std::copy(first_old, l.starts.end(), l.starts.begin() + static_cast<std::ptrdiff_t>(keep));
    l.starts.erase(end, l.starts.end());
    for (std::size_t i = keep; i < l.starts.size(); ++i)
        l.starts[i] += c.inserted - c.removed;  // modulo 2^N
    // An old piece start that the edit moved onto the start of the line is no piece start.
    while (l.starts.size() > keep && l.starts[keep] == 0)
        l.starts.erase(l.starts.begin() + static_cast<std::ptrdiff_t>(keep));
    l.known = keep;
    l.complete = false;
    l.tail_complete = any_old && last_was_final;
}

// Returns the offset in the line where the piece after `start` begins, or 0 when there is none; a
// real result is always greater than `start`, so 0 is free for that. `widest` grows to the longest
// chunk tried, which update_pieces() needs to tell how far an edit reaches back.
std::size_t line_store::next_piece(std::size_t line, std::size_t start, std::size_t& widest,
                                   std::span<const std::size_t> old) const {
    const std::u16string_view rest = this->line(line).substr(start);
    for (std::size_t chunk = piece_length;; chunk *= 2) {
        if (chunk >= rest.size())
            return 0;  // the rest is laid out whole: `start` is the last piece
        widest = std::max(widest, chunk);
        const std::u16string_view part = rest.substr(0, chunk);
        // The last old piece start inside the chunk, as the hint.
        const auto past = std::lower_bound(old.begin(), old.end(), start + chunk);
        // With start 500, chunk 512 and old starts {900, 1400}, the last one below 1012 is 900, so
        // the hint is 400. No old start in the chunk gives 0.
        const std::size_t hint =
            past == old.begin() || *(past - 1) <= start ? 0 : *(past - 1) - start;
        const std::size_t row = breaker_ ? breaker_(part, hint) : 0;
        if (row > 0 && row < chunk)
            return start + row;
        // Reading rest[chunk] is within bounds, as the chunk is shorter than the rest here. A pair
        // across units 511 and 512 makes a 512-unit cut fall at 511.
        const bool pair =
            utf::is_high_surrogate(rest[chunk - 1]) && utf::is_low_surrogate(rest[chunk]);
        if (row == chunk)
            return start + chunk - (pair ? 1 : 0);
        // One row filled the whole chunk, so a longer one is tried: 512, 1024, 2048, then 4096
        // units.
        if (chunk < widest_chunk)
            continue;
        // The cut goes after the blank, which stays with the piece it ends; such a cut cannot
        // split a surrogate pair.
        for (std::size_t at = chunk; at > 0; --at) {
            if (is_blank(part[at - 1]))
                return start + at;
        }
        return start + chunk - (pair ? 1 : 0);
    }
}

line_store::piece_list* line_store::cached_pieces(std::size_t line) const {
    if (line_length(line) <= piece_length)
        return nullptr;
    auto found = pieces_.find(line);
    if (found == pieces_.end()) {
        // Emptying the cache invalidates list pointers from earlier calls, so a pointer from here
        // must not be held across a query for another line.
        if (pieces_.size() >= piece_cache_lines)
            pieces_.clear();
        found = pieces_.emplace(line, piece_list{}).first;
    }
    return &found->second;
}

void line_store::find_next_piece(std::size_t line, piece_list& l) const {
    // A local copy, stored only at the end, so a breaker that throws leaves the list as it was.
    std::size_t widest = l.widest;
    const auto old_begin = l.starts.begin() + static_cast<std::ptrdiff_t>(l.known);
    const std::size_t next =
        next_piece(line, l.starts[l.known - 1], widest, std::span(old_begin, l.starts.end()));
    if (next == 0) {
        l.starts.erase(old_begin, l.starts.end());
        l.complete = true;
    } else {
        // Old starts before `next` are skipped over and dropped. With old starts {700, 1000,
        // 1500}, a next of 1000 drops 700 and takes back 1000 and 1500 without asking the breaker
        // again; a next of 900 drops 700 and goes in before 1000.
        const auto old = std::lower_bound(old_begin, l.starts.end(), next);
        const bool again = old != l.starts.end() && *old == next;
        l.starts.erase(old_begin, old);
        if (again) {
            // From here on the old pieces are those that laying out the line afresh would find.
            l.known = l.starts.size();
            l.complete = l.tail_complete;
            l.tail_complete = false;
        } else {
            l.starts.insert(l.starts.begin() + static_cast<std::ptrdiff_t>(l.known), next);
            ++l.known;
        }
    }
    l.widest = widest;
}

// The pieces of `line` found up to the one that holds `offset` (from the line's start), or to the
// last piece; nullptr for a line that is one piece.
const line_store::piece_list* line_store::pieces_until(std::size_t line, std::size_t offset) const {
    piece_list* l = cached_pieces(line);
    // A start beyond `offset` is needed to know that the piece holding it has ended. The loop
    // finishes because each round adds a later start or completes the list.
    while (l != nullptr && !l->complete && l->starts[l->known - 1] <= offset)
        find_next_piece(line, *l);
    return l;
}

// The pieces of `line` found until at least `count` are known, or to the last piece.
const line_store::piece_list* line_store::pieces_counted(std::size_t line,
                                                         std::size_t count) const {
    piece_list* l = cached_pieces(line);
    while (l != nullptr && !l->complete && l->known < count)
        find_next_piece(line, *l);
    return l;
}

std::size_t line_store::piece_count(std::size_t line) const {
    // No start exceeds this offset, so the whole line gets cut into pieces; on a very long line
    // this is far more work than asking for one piece near its beginning.
    const piece_list* l = pieces_until(line, std::numeric_limits<std::size_t>::max());
    return l == nullptr ? 1 : l->known;
}

std::size_t line_store::piece_start(piece_id p) const {
    if (p.piece == 0)
        return starts_[p.line];
    // p.piece must exist in the line: a line of one piece has no list, and only its piece 0 is
    // answered above.
    return starts_[p.line] + pieces_counted(p.line, p.piece + 1)->starts[p.piece];
}

std::size_t line_store::piece_end(piece_id p) const {
    return is_last_of_line(p) ? line_end(p.line) : piece_start({p.line, p.piece + 1});
}

bool line_store::is_last_of_line(piece_id p) const {
    // Asks for one piece more than `p` itself: if it turns up, `p` is not the last, and if the
    // list completes without it, `p` is.
    const piece_list* l = pieces_counted(p.line, p.piece + 2);
    return l == nullptr || (l->complete && p.piece + 1 >= l->known);
}

piece_id line_store::piece_of(std::size_t pos) const {
    const std::size_t i = line_of(pos);
    const std::size_t offset = pos - starts_[i];
    const piece_list* l = pieces_until(i, offset);
    if (l == nullptr)
        return {i, 0};
    // The search stops at `known`, because the starts after it date from before an edit and are
    // not confirmed. With known starts {0, 500, 1000}, offset 500 gives piece 1 and 999 also piece
    // 1.
    const auto known_end = l->starts.begin() + static_cast<std::ptrdiff_t>(l->known);
    const auto after = std::upper_bound(l->starts.begin(), known_end, offset);
    return {i, static_cast<std::size_t>(after - l->starts.begin()) - 1};
}

}  // namespace lines
