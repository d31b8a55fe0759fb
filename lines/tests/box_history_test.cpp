// The input box's undo history: the header's examples, which edits join a step, and where undo
// and redo leave the caret. A small model box plays the widget's part: it edits its text, records
// each edit and ends the group when its caret moves.
#include "lines/box_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace {

using lines::box_edit;
using lines::box_history;
using lines::caret;

std::string u8(std::u16string_view s) {
    return std::string(s.begin(), s.end());
}

std::u16string u16(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// The box as the input box uses the history: each key one record(), a caret move ends the group.
struct model_box {
    std::u16string text;
    caret c;
    box_history h;

    std::size_t start() const { return std::min(c.cursor, c.anchor); }
    std::size_t end() const { return std::max(c.cursor, c.anchor); }

    void edit(std::size_t from, std::size_t to, std::u16string_view with, box_edit kind) {
        h.record(from, std::u16string_view(text).substr(from, to - from), with, kind, c);
        text.replace(from, to - from, with);
        c = {from + with.size(), from + with.size()};
    }
    void type(std::u16string_view s) {
        for (const char16_t u : s)
            edit(start(), end(), std::u16string_view(&u, 1), box_edit::typing);
    }
    void backspace() {
        if (start() != end())
            edit(start(), end(), {}, box_edit::removal);
        else if (c.cursor > 0)
            edit(c.cursor - 1, c.cursor, {}, box_edit::backspace);
    }
    void forward_delete() {
        if (start() != end())
            edit(start(), end(), {}, box_edit::removal);
        else if (c.cursor < text.size())
            edit(c.cursor, c.cursor + 1, {}, box_edit::forward_delete);
    }
    void cut() {
        if (start() != end())
            edit(start(), end(), {}, box_edit::removal);
    }
    void paste(std::u16string_view s) { edit(start(), end(), s, box_edit::closed); }
    void move(std::size_t cursor, std::size_t anchor) {
        if (cursor != c.cursor)
            h.end_group();
        c = {cursor, anchor};
    }
    void replay(const lines::box_replay& r) {
        ASSERT_EQ(u8(std::u16string_view(text).substr(r.pos, r.removed.size())), u8(r.removed));
        text.replace(r.pos, r.removed.size(), r.inserted);
        c = r.after;
    }
    void undo() {
        if (const auto r = h.undo(text.size()))
            replay(*r);
    }
    void redo() {
        if (const auto r = h.redo(text.size()))
            replay(*r);
    }

    // The text with '|' at the caret and '^' at the anchor when something is selected.
    std::string shown() const {
        std::string out;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == c.anchor && c.anchor != c.cursor)
                out += '^';
            if (i == c.cursor)
                out += '|';
            if (i < text.size())
                out += static_cast<char>(text[i]);
        }
        return out;
    }

    // Runs a script of space-separated keys: +abc types a, b and c; < is Backspace, > Delete,
    // x Cut, p:abc pastes "abc"; @3 puts the caret at 3, @1-3 selects from 1 to 3 (caret at
    // 3); u undoes, r redoes.
    void run(std::string_view script) {
        while (!script.empty()) {
            const std::size_t gap = script.find(' ');
            const std::string_view key = script.substr(0, gap);
            script = gap == std::string_view::npos ? std::string_view() : script.substr(gap + 1);
            if (key.front() == '+') {
                type(u16(key.substr(1)));
            } else if (key == "<") {
                backspace();
            } else if (key == ">") {
                forward_delete();
            } else if (key == "x") {
                cut();
            } else if (key.starts_with("p:")) {
                paste(u16(key.substr(2)));
            } else if (key.front() == '@') {
                const std::string place(key.substr(1));
                const std::size_t dash = place.find('-');
                if (dash == std::string::npos) {
                    const std::size_t at = std::stoul(place);
                    move(at, at);
                } else {
                    move(std::stoul(place.substr(dash + 1)), std::stoul(place.substr(0, dash)));
                }
            } else if (key == "u") {
                undo();
            } else if (key == "r") {
                redo();
            } else {
                FAIL() << "unknown key " << key;
            }
        }
    }
};

struct script_case {
    const char* text;  // the start, caret at its end
    const char* script;
    const char* shown;
};

void expect_scripts(std::span<const script_case> cases) {
    for (const script_case& sc : cases) {
        SCOPED_TRACE(std::string(sc.text) + " / " + sc.script);
        model_box b;
        b.text = u16(sc.text);
        b.c = {b.text.size(), b.text.size()};
        b.run(sc.script);
        EXPECT_EQ(b.shown(), sc.shown);
    }
}

TEST(box_history, header_examples) {
    static const script_case cases[] = {
        {"", "+abc @2 +d", "abd|c"},        {"", "+abc @2 +d u", "ab|c"},
        {"", "+abc @2 +d u u", "|"},        {"1234", "@1-3 +x +y", "1xy|4"},
        {"1234", "@1-3 +x +y u", "1^23|4"}, {"abc", "< <", "a|"},
        {"abc", "< < u", "abc|"},           {"ab", "p:x +y u", "abx|"},
    };
    expect_scripts(cases);
}

TEST(box_history, keys_of_one_kind_join_until_the_caret_moves) {
    static const script_case cases[] = {
        {"", "+abc u", "|"},          {"abcd", "@0 > > u", "|abcd"},
        {"abcd", "< < < u", "abcd|"}, {"abc", "@2 +x @1 +y u", "a|bxc"},
        {"abcd", "< @2 < u", "ab|c"}, {"abcd", "@3 > @1 > u", "a|bc"},
    };
    expect_scripts(cases);
}

TEST(box_history, a_key_of_another_kind_begins_a_step) {
    static const script_case cases[] = {
        {"", "+ab < u", "ab|"},       {"", "+ab < u u", "|"},       {"abc", "< +x u", "ab|"},
        {"abcd", "@2 > < u", "ab|d"}, {"abcd", "@2 < > u", "a|cd"},
    };
    expect_scripts(cases);
}

TEST(box_history, keys_after_a_removed_selection_join_it) {
    static const script_case cases[] = {
        // Typed over: the typing after it joins; undo gives the selection back.
        {"abcd", "@1-3 +xy u", "a^bc|d"},
        // Cut, then typing, Backspace or Delete.
        {"abcd", "@1-3 x +y u", "a^bc|d"},
        {"abcd", "@2-4 x < u", "ab^cd|"},
        {"abcd", "@1-2 x > u", "a^b|cd"},
        // Backspace on a selection, then Backspace.
        {"abcd", "@3-1 < < u", "a|bc^d"},
        // A removal after typing is a step of its own.
        {"ab", "+cd @4-2 < u", "ab|cd^"},
        {"ab", "+cd @4-2 < u u", "ab|"},
    };
    expect_scripts(cases);
}

TEST(box_history, a_closed_step_joins_nothing_and_nothing_joins_it) {
    static const script_case cases[] = {
        {"", "+a p:b +c u", "ab|"},   {"", "+a p:b u", "a|"},           {"ab", "p:x p:y u", "abx|"},
        {"ab", "@0-2 p:x < u", "x|"}, {"ab", "@0-2 p:x < u u", "^ab|"},
    };
    expect_scripts(cases);
}

TEST(box_history, redo_leaves_the_caret_where_the_next_step_began) {
    static const script_case cases[] = {
        // The next step inserted: one unit after its caret.
        {"", "+abc @1 +x u u r", "ab|c"},
        // A Backspace: one unit before; a Delete: where it was.
        {"", "+abc @2 < u u r", "a|bc"},
        {"", "+abc @1 > u u r", "a|bc"},
        // A removed selection: the caret as it was, the anchor at the other end.
        {"", "+abcd @1-3 x u u r", "a^bc|d"},
        {"", "+abcd @3-1 x u u r", "a|bc^d"},
        // A next step that did not begin on its own: the caret after the redone text.
        {"", "+ab < u u r", "ab|"},
        // The last step: after its text.
        {"", "+abc @1 +x u r", "ax|bc"},
        // Clamped to the text: the paste after "ab" would put it at 3.
        {"", "+ab p:x u u r", "ab|"},
    };
    expect_scripts(cases);
}

TEST(box_history, an_undo_ends_the_group) {
    // Typing after an undo and a redo does not join the redone step.
    static const script_case cases[] = {
        {"", "+ab @1 +x u r +y u", "ax|b"},
        {"", "+ab @1 +x u +y u", "a|b"},
        {"", "+ab @1 +x u +y u u", "|"},
    };
    expect_scripts(cases);
}

TEST(box_history, a_new_edit_drops_what_could_be_redone) {
    model_box b;
    b.run("+ab @1 +x u +y");
    EXPECT_FALSE(b.h.can_redo());
    b.run("r");
    EXPECT_EQ(b.shown(), "ay|b");
    EXPECT_EQ(b.h.step_count(), 2u);
}

TEST(box_history, undo_and_redo_say_whether_there_is_a_step) {
    box_history h;
    EXPECT_FALSE(h.can_undo());
    EXPECT_FALSE(h.undo(0).has_value());
    EXPECT_FALSE(h.redo(0).has_value());
    h.record(0, u"", u"a", box_edit::typing, {0, 0});
    EXPECT_TRUE(h.can_undo());
    EXPECT_FALSE(h.can_redo());
    const auto u = h.undo(1);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u8(u->removed), "a");
    EXPECT_EQ(u8(u->inserted), "");
    EXPECT_FALSE(h.can_undo());
    EXPECT_TRUE(h.can_redo());
    const auto r = h.redo(0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(u8(r->inserted), "a");
    EXPECT_EQ(r->after, (caret{1, 1}));
}

TEST(box_history, clear_forgets_every_step) {
    model_box b;
    b.run("+ab @1 +x u r @3 +y");
    b.h.clear();
    EXPECT_FALSE(b.h.can_undo());
    EXPECT_FALSE(b.h.can_redo());
    EXPECT_EQ(b.h.step_count(), 0u);
    // The typing that came before is gone: what comes next is a step of its own.
    b.run("+c u");
    EXPECT_EQ(b.shown(), "axby|");
}

}  // namespace
