// The line store: the header's examples, the line index against a model under random edits,
// undo groups and the history's budget, and the pieces of long lines against whole-line
// wrapping.
#include "lines/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lines::caret;
using lines::change;
using lines::edit_kind;
using lines::line_store;
using lines::piece_id;

std::string u8(std::u16string_view s) {
    std::string out;
    for (const char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The line starts of `text`, worked out afresh.
std::vector<std::size_t> model_starts(std::u16string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            starts.push_back(i + 1);
    }
    return starts;
}

void expect_index(const line_store& s, std::u16string_view text) {
    ASSERT_EQ(u8(s.text()), u8(text));
    const std::vector<std::size_t> starts = model_starts(text);
    ASSERT_EQ(s.line_count(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        ASSERT_EQ(s.line_start(i), starts[i]) << "line " << i;
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : text.size();
        ASSERT_EQ(s.line_end(i), end) << "line " << i;
    }
}

// The store as the widget drives it: a caret, and the edits that keys make.
struct editor {
    line_store s;
    caret c;

    explicit editor(std::u16string text = {}) { s.set_text(std::move(text)); }

    std::size_t start() const { return std::min(c.cursor, c.anchor); }
    std::size_t end() const { return std::max(c.cursor, c.anchor); }
    void edit(std::size_t from, std::size_t to, std::u16string_view insert, edit_kind kind) {
        const change ch = s.replace(from, to, insert, kind, c);
        c.cursor = c.anchor = ch.from + ch.inserted;
    }
    void type(std::u16string_view t) {
        for (const char16_t ch : t) {
            const std::u16string one(1, ch);
            edit(start(), end(), one, edit_kind::typing);
        }
    }
    void backspace() {
        if (start() != end())
            return edit(start(), end(), {}, edit_kind::whole);
        if (c.cursor > 0)
            edit(c.cursor - 1, c.cursor, {}, edit_kind::backspace);
    }
    void del() {
        if (start() != end())
            return edit(start(), end(), {}, edit_kind::whole);
        if (c.cursor < s.size())
            edit(c.cursor, c.cursor + 1, {}, edit_kind::forward_delete);
    }
    void paste(std::u16string_view t) { edit(start(), end(), t, edit_kind::whole); }
    void move(std::size_t pos) {
        c = {pos, pos};
        s.close_group();
    }
    void select(std::size_t anchor, std::size_t cursor) {
        c = {cursor, anchor};
        s.close_group();
    }
    bool undo() {
        const auto span = s.undo_span();
        const auto step = s.undo();
        if (step) {
            EXPECT_EQ(step->what.from, span.first);
            EXPECT_EQ(step->what.removed, span.second - span.first);
        }
        if (step)
            c = step->after;
        return step.has_value();
    }
    bool redo() {
        const auto span = s.redo_span();
        const auto step = s.redo();
        if (step) {
            EXPECT_EQ(step->what.from, span.first);
            EXPECT_EQ(step->what.removed, span.second - span.first);
        }
        if (step)
            c = step->after;
        return step.has_value();
    }
};

// Row starts of `text` wrapped greedily at `width` units a row, as QTextLayout wraps at word
// boundaries or anywhere: a row takes words while they fit, blanks after a word hang past the
// edge, a word that does not fit starts the next row, and a word wider than a row is cut every
// `width` units.
std::vector<std::size_t> wrap(std::u16string_view text, std::size_t width) {
    std::vector<std::size_t> rows{0};
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i;
        while (j < text.size() && text[j] != u' ')
            ++j;
        std::size_t k = j;
        while (k < text.size() && text[k] == u' ')
            ++k;
        std::size_t word = j - i;
        std::size_t at = i;
        if (column > 0 && column + word > width) {
            rows.push_back(at);
            column = 0;
        }
        while (column + word > width) {
            at += width - column;
            word -= width - column;
            rows.push_back(at);
            column = 0;
        }
        column += word + (k - j);
        i = k;
    }
    return rows;
}

// The row breaker of wrap(): a chunk without a blank is one word that may be cut anywhere.
line_store::row_breaker wrapping_breaker(std::size_t width, int* calls = nullptr) {
    return [width, calls](std::u16string_view chunk, std::size_t hint) {
        if (calls != nullptr)
            ++*calls;
        if (chunk.find(u' ') == std::u16string_view::npos)
            return chunk.size();
        const std::vector<std::size_t> rows = wrap(chunk, width);
        return hint > 0 && std::binary_search(rows.begin(), rows.end(), hint) ? hint : rows.back();
    };
}

// Words of 1 to 12 letters between one to three blanks, now and then a run of 40 to 2000 letters.
std::u16string random_words(std::mt19937& rng, std::size_t length) {
    std::u16string s;
    while (s.size() < length) {
        const std::size_t word = rng() % 50 == 0 ? 40 + rng() % 1960 : 1 + rng() % 12;
        s.append(word, char16_t(u'a' + rng() % 26));
        s.append(1 + rng() % 3, u' ');
    }
    s.resize(length);
    return s;
}

std::vector<std::size_t> piece_starts(const line_store& s, std::size_t line) {
    std::vector<std::size_t> out;
    const std::size_t n = s.piece_count(line);
    for (std::size_t k = 0; k < n; ++k)
        out.push_back(s.piece_start({line, k}) - s.line_start(line));
    return out;
}

// The pieces of line `line` against the line wrapped whole at `width`: every piece starts at a
// row of the whole line, except cuts inside a word of more than piece_length units (no blank in
// the piece_length units before the cut); the rows of the pieces, each wrapped alone, are those of
// the whole line with the cuts as forced breaks; and every position finds its piece.
void expect_pieces_follow_rows(const line_store& s, std::size_t line, std::size_t width) {
    constexpr std::size_t n = line_store::piece_length;
    const std::u16string text(s.line(line));
    const std::vector<std::size_t> starts = piece_starts(s, line);
    std::vector<std::size_t> rows;
    std::size_t segment = 0;
    for (std::size_t p = 1; p <= starts.size(); ++p) {
        const bool cut =
            p == starts.size() ||
            (starts[p] >= n && text.substr(starts[p] - n, n).find(u' ') == std::u16string::npos);
        if (!cut)
            continue;
        const std::size_t end = p == starts.size() ? text.size() : starts[p];
        for (const std::size_t r :
             wrap(std::u16string_view(text).substr(segment, end - segment), width))
            rows.push_back(segment + r);
        segment = end;
    }
    std::vector<std::size_t> pieced_rows;
    for (std::size_t p = 0; p < starts.size(); ++p) {
        const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : text.size();
        ASSERT_TRUE(std::binary_search(rows.begin(), rows.end(), starts[p])) << starts[p];
        ASSERT_EQ(s.piece_end({line, p}) - s.line_start(line), end);
        for (const std::size_t r :
             wrap(std::u16string_view(text).substr(starts[p], end - starts[p]), width))
            pieced_rows.push_back(starts[p] + r);
    }
    ASSERT_EQ(pieced_rows, rows);
    for (std::size_t pos = 0; pos <= text.size(); pos += 7) {
        const piece_id p = s.piece_of(s.line_start(line) + pos);
        ASSERT_EQ(p.line, line);
        ASSERT_LE(starts[p.piece], pos);
        ASSERT_TRUE(p.piece + 1 == starts.size() || pos < starts[p.piece + 1]);
    }
}

TEST(line_store, header_examples) {
    struct text_case {
        std::u16string text;
        std::size_t lines;
        std::u16string last;
    };
    const text_case texts[] = {
        {u"a\nb", 2, u"b"},
        {u"a\n", 2, u""},
        {u"", 1, u""},
        {u"\r\n\xD800", 2, u"\xD800"},
    };
    for (const text_case& t : texts) {
        SCOPED_TRACE(u8(t.text));
        line_store s;
        s.set_text(t.text);
        EXPECT_EQ(s.line_count(), t.lines);
        EXPECT_EQ(u8(s.line(t.lines - 1)), u8(t.last));
        EXPECT_TRUE(s.text() == t.text);
    }
    line_store s;
    s.set_text(u"a\nb");
    EXPECT_EQ(s.line_of(1), 0u);
    EXPECT_EQ(s.line_of(2), 1u);

    struct edit_case {
        std::u16string text;
        std::size_t from, to;
        std::u16string insert;
        std::u16string after;
        change what;
    };
    const edit_case edits[] = {
        {u"abc", 1, 2, u"XY", u"aXYc", {1, 1, 2, 0, 0, 0}},
        {u"a\nb\nc", 1, 3, u"", u"a\nc", {1, 2, 0, 0, 1, 0}},
        {u"ab", 1, 1, u"\n\n", u"a\n\nb", {1, 0, 2, 0, 0, 2}},
        {u"a\nb", 2, 3, u"x\ny", u"a\nx\ny", {2, 1, 3, 1, 1, 2}},
    };
    for (const edit_case& e : edits) {
        SCOPED_TRACE(u8(e.text) + " -> " + u8(e.after));
        line_store t;
        t.set_text(e.text);
        EXPECT_EQ(t.replace(e.from, e.to, e.insert), e.what);
        expect_index(t, e.after);
    }
}

TEST(line_store, edits_keep_the_line_index_in_step) {
    std::mt19937 rng(12);
    line_store s;
    std::u16string model = u"first\nsecond\n\nfourth";
    s.set_text(model);
    const std::u16string pieces[] = {u"", u"x", u"\n", u"ab\ncd", u"\n\n\n", u"long line\n"};
    for (int round = 0; round < 2000; ++round) {
        const std::size_t a = rng() % (model.size() + 1);
        const std::size_t b = std::min(model.size(), a + rng() % 6);
        const std::u16string& insert = pieces[rng() % std::size(pieces)];
        const std::size_t first = s.line_of(a);
        const std::size_t last = s.line_of(b);
        const change c = s.replace(a, b, insert);
        model.replace(a, b - a, insert);
        ASSERT_EQ(c.first_line, first);
        ASSERT_EQ(c.old_last_line, last);
        ASSERT_EQ(c.new_last_line, s.line_of(a + insert.size()));
        ASSERT_NO_FATAL_FAILURE(expect_index(s, model));
    }
}

TEST(line_store, set_text_empties_the_history) {
    line_store s;
    s.replace(0, 0, u"abc");
    s.set_text(u"new list");
    EXPECT_FALSE(s.can_undo());
    EXPECT_FALSE(s.undo().has_value());
    EXPECT_EQ(s.history_bytes(), 0u);
}

TEST(line_store, undo_groups) {
    struct undo_case {
        const char* name;
        std::u16string text;
        void (*act)(editor&);
        std::u16string after;
        std::vector<std::u16string> undone;  // the text after each undo, until none is left
    };
    const undo_case cases[] = {
        {"typed run undoes at once", u"", [](editor& e) { e.type(u"abc"); }, u"abc", {u""}},
        {"a line break ends the run",
         u"",
         [](editor& e) { e.type(u"ab\ncd"); },
         u"ab\ncd",
         {u"ab\n", u""}},
        {"a caret move starts a new run",
         u"",
         [](editor& e) {
             e.type(u"ab");
             e.move(1);
             e.type(u"X");
         },
         u"aXb",
         {u"ab", u""}},
        {"moving away and back starts a new run too",
         u"",
         [](editor& e) {
             e.type(u"ab");
             e.move(0);
             e.move(2);
             e.type(u"c");
         },
         u"abc",
         {u"ab", u""}},
        {"Backspace run",
         u"abcdef",
         [](editor& e) {
             e.move(6);
             e.backspace();
             e.backspace();
             e.backspace();
         },
         u"abc",
         {u"abcdef"}},
        {"Delete run",
         u"abcdef",
         [](editor& e) {
             e.move(1);
             e.del();
             e.del();
         },
         u"adef",
         {u"abcdef"}},
        {"another kind of edit starts a new step",
         u"",
         [](editor& e) {
             e.type(u"abc");
             e.backspace();
             e.type(u"d");
         },
         u"abd",
         {u"ab", u"abc", u""}},
        {"typing over a selection is one step with what follows",
         u"hello",
         [](editor& e) {
             e.select(0, 5);
             e.type(u"yo");
         },
         u"yo",
         {u"hello"}},
        {"each paste is a step",
         u"",
         [](editor& e) {
             e.type(u"a");
             e.paste(u"XYZ");
             e.paste(u"Q");
             e.type(u"b");
         },
         u"aXYZQb",
         {u"aXYZQ", u"aXYZ", u"a", u""}},
        {"cut is a step",
         u"abc",
         [](editor& e) {
             e.select(0, 2);
             e.paste(u"");
             e.type(u"z");
         },
         u"zc",
         {u"c", u"abc"}},
        {"Delete over a selection is a step",
         u"abcdef",
         [](editor& e) {
             e.select(1, 4);
             e.del();
             e.del();
         },
         u"af",
         {u"aef", u"abcdef"}},
    };
    for (const undo_case& k : cases) {
        SCOPED_TRACE(k.name);
        editor e(k.text);
        k.act(e);
        ASSERT_EQ(u8(e.s.text()), u8(k.after));
        const caret done = e.c;
        for (const std::u16string& t : k.undone) {
            ASSERT_TRUE(e.undo());
            EXPECT_EQ(u8(e.s.text()), u8(t));
        }
        EXPECT_FALSE(e.s.can_undo());
        EXPECT_FALSE(e.undo());
        while (e.redo()) {
        }
        EXPECT_EQ(u8(e.s.text()), u8(k.after));
        EXPECT_EQ(e.c, done);
        ASSERT_NO_FATAL_FAILURE(expect_index(e.s, k.after));
    }
}

TEST(line_store, undo_puts_back_the_caret_and_selection_of_before) {
    editor e(u"hello world");
    e.select(6, 11);  // "world", caret at the end
    e.type(u"there");
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(u8(e.s.text()), "hello world");
    EXPECT_EQ(e.c, (caret{11, 6}));
    ASSERT_TRUE(e.redo());
    EXPECT_EQ(e.c, (caret{11, 11}));

    editor b(u"abcdef");
    b.move(4);
    b.backspace();
    b.backspace();
    ASSERT_TRUE(b.undo());
    EXPECT_EQ(b.c, (caret{4, 4}));
}

TEST(line_store, a_new_edit_drops_what_could_be_redone) {
    editor e;
    e.type(u"ab");
    e.move(2);
    e.type(u"cd");
    ASSERT_TRUE(e.undo());
    EXPECT_TRUE(e.s.can_redo());
    e.type(u"x");
    EXPECT_FALSE(e.s.can_redo());
    EXPECT_EQ(u8(e.s.text()), "abx");
    // Typing after an undo starts its own step.
    ASSERT_TRUE(e.undo());
    EXPECT_EQ(u8(e.s.text()), "ab");
}

TEST(line_store, history_stays_within_its_budget) {
    // A paste of 128 KiB a hundred times, with a budget for eight of them.
    constexpr std::size_t kib = 1024;
    const std::u16string pasted(64 * kib, u'x');  // 2 bytes a unit
    editor e;
    e.s.set_history_budget(8 * 128 * kib);
    for (int i = 0; i < 100; ++i)
        e.paste(pasted);
    EXPECT_LE(e.s.history_bytes(), 8 * 128 * kib);
    const std::size_t kept = e.s.undo_count();
    EXPECT_GE(kept, 6u);
    EXPECT_LE(kept, 8u);
    while (e.undo()) {
    }
    EXPECT_EQ(e.s.size(), (100 - kept) * pasted.size());

    // One edit larger than the whole budget empties the history and is not kept.
    editor big;
    big.s.set_history_budget(128 * kib);
    big.type(u"ab");
    big.paste(std::u16string(64 * kib, u'y'));
    EXPECT_FALSE(big.s.can_undo());
    EXPECT_EQ(big.s.history_bytes(), 0u);
    big.type(u"c");
    EXPECT_TRUE(big.undo());
    EXPECT_EQ(big.s.size(), 64 * kib + 2);
}

TEST(line_store, a_short_line_is_one_piece) {
    line_store s;
    s.set_row_breaker(wrapping_breaker(10));
    s.set_text(std::u16string(line_store::piece_length, u'x') + u"\nab");
    EXPECT_EQ(s.piece_count(0), 1u);
    EXPECT_EQ(s.piece_of(line_store::piece_length), (piece_id{0, 0}));
    EXPECT_EQ(s.piece_of(line_store::piece_length + 1), (piece_id{1, 0}));
    EXPECT_TRUE(s.is_last_of_line({0, 0}));
    EXPECT_EQ(s.piece_end({0, 0}), line_store::piece_length);
}

// Every piece starts at a row of the whole line, and the rows of each piece laid out alone are the
// whole line's rows.
TEST(line_store, pieces_start_where_rows_start) {
    struct case_ {
        const char* name;
        std::u16string line;
        std::size_t width;
    };
    std::mt19937 rng(7);
    std::u16string words;
    for (int i = 0; i < 120; ++i)
        words += u"word ";
    const case_ cases[] = {
        {"words, narrow", random_words(rng, 5000), 37},
        {"words, one piece a row", random_words(rng, 5000), 300},
        {"\"word \" 120 times", words, 40},
        {"one long word", std::u16string(3000, u'x'), 37},
        {"a word longer than a chunk between words",
         u"aa bb " + std::u16string(1500, u'w') + u" cc dd " + std::u16string(700, u'v'), 50},
    };
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        line_store s;
        s.set_row_breaker(wrapping_breaker(k.width));
        s.set_text(u"before\n" + k.line + u"\nafter");
        EXPECT_GT(s.piece_count(1), 1u);
        expect_pieces_follow_rows(s, 1, k.width);
    }
}

// A word longer than a chunk is cut at the chunk's ends, without a layout, and never inside a
// surrogate pair.
TEST(line_store, long_words_are_cut_every_piece_length) {
    constexpr std::size_t n = line_store::piece_length;
    std::u16string pair(3 * n, u'x');
    pair[n - 1] = 0xD83D;
    pair[n] = 0xDE00;
    line_store s;
    s.set_row_breaker(wrapping_breaker(37));
    s.set_text(u"ab\n" + std::u16string(3 * n + 10, u'x') + u"\n" + pair);
    EXPECT_EQ(piece_starts(s, 1), (std::vector<std::size_t>{0, n, 2 * n, 3 * n}));
    EXPECT_EQ(s.piece_start({2, 1}) - s.line_start(2), n - 1);
}

// A chunk that makes one row is doubled; past eight times piece_length the piece ends after the
// chunk's last blank, or at its end but not inside a surrogate pair.
TEST(line_store, pieces_without_a_row_break) {
    const std::size_t widest = 8 * line_store::piece_length;
    struct case_ {
        const char* name;
        std::u16string line;
        std::size_t second;  // where the second piece starts
    };
    std::u16string blank = std::u16string(10000, u'x');
    blank[3000] = u' ';
    std::u16string pair = std::u16string(10000, u'x');
    pair[widest - 1] = 0xD83D;
    pair[widest] = 0xDE00;
    const case_ cases[] = {
        {"a blank", blank, 3001},
        {"no blank", std::u16string(10000, u'x'), widest},
        {"a surrogate pair across the cut", pair, widest - 1},
    };
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        line_store s;  // no breaker: every chunk makes one row
        s.set_text(k.line);
        EXPECT_EQ(s.piece_start({0, 1}), k.second);
    }
    // A rest shorter than the doubled chunk is the last piece.
    line_store s;
    s.set_text(std::u16string(line_store::piece_length + 100, u'x'));
    EXPECT_EQ(s.piece_count(0), 1u);
}

// After edits the pieces still start at rows of the whole line, and an edit near the start of a
// long line of words needs only a few chunks laid out before the old pieces are taken back.
TEST(line_store, pieces_follow_edits) {
    std::mt19937 rng(3);
    int calls = 0;
    line_store s;
    s.set_row_breaker(wrapping_breaker(41, &calls));
    std::u16string text = u"head\n" + random_words(rng, 60000) + u"\n" + random_words(rng, 3000);
    s.set_text(text);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::size_t line = 1 + rng() % 2;
        (void)s.piece_count(line);
        const std::size_t begin = s.line_start(line);
        const std::size_t len = s.line(line).size();
        const std::size_t a = begin + rng() % (len + 1);
        const std::size_t b = std::min(begin + len, a + rng() % 4);
        const std::u16string inserts[] = {u"", u"q", u"qqqq ", u" ", std::u16string(900, u'z')};
        const std::u16string& insert = inserts[rng() % std::size(inserts)];
        s.replace(a, b, insert);
        text.replace(a, b - a, insert);
        calls = 0;
        const std::size_t count = s.piece_count(line);
        // Laying out the whole line again would take about 120 chunks.
        if (insert.size() < 10 && b - a < 10 && a - begin < 2000) {
            EXPECT_LT(calls, 32) << (a - begin) << " " << (b - a) << " [" << u8(insert) << "] line "
                                 << line << " count " << count;
        }
        (void)count;
        ASSERT_NO_FATAL_FAILURE(expect_pieces_follow_rows(s, 1, 41));
        ASSERT_NO_FATAL_FAILURE(expect_pieces_follow_rows(s, 2, 41));
        ASSERT_TRUE(s.text() == text);
    }
    // Lines coming and going above a long line keep its pieces in step.
    s.replace(0, 0, u"one\ntwo\n");
    expect_pieces_follow_rows(s, 3, 41);
    s.replace(0, 8, u"");
    expect_pieces_follow_rows(s, 1, 41);
}

}  // namespace
