// Every allocation of set_text, an edit, undo and redo is made to fail in turn: the operation
// throws std::bad_alloc and the store is exactly as before, or it completes. The same for an edit
// recorded in the input box's history. This executable
// replaces the global operator new so that the n-th allocation from a chosen moment fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "lines/box_history.h"
#include "lines/line_store.h"

namespace {

long fail_countdown = -1;  // allocations left before one fails; -1: none fails

}  // namespace

// GCC takes the free() below, once inlined where a replaced new allocated, for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    if (fail_countdown >= 0 && fail_countdown-- == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using lines::caret;
using lines::edit_kind;
using lines::line_store;

struct snapshot {
    std::u16string text;
    std::vector<std::size_t> starts;
    std::size_t undo_count = 0;
    bool can_redo = false;
    std::size_t history_bytes = 0;
    bool operator==(const snapshot&) const = default;
};

snapshot take(const line_store& s) {
    snapshot out{std::u16string(s.text()), {}, s.undo_count(), s.can_redo(), s.history_bytes()};
    for (std::size_t i = 0; i < s.line_count(); ++i)
        out.starts.push_back(s.line_start(i));
    return out;
}

// A text whose buffers are exactly full, so that any growth allocates.
std::u16string tight(const std::u16string& s) {
    std::u16string out(s);
    out.shrink_to_fit();
    return out;
}

// Runs `op` on a store made by `setup`, failing allocation 0, 1, 2, ... of `op` until it
// completes; after each failure the store must be as before and still work.
void sweep(const char* name, const std::function<void(line_store&)>& setup,
           const std::function<void(line_store&)>& op, bool must_allocate = true) {
    SCOPED_TRACE(name);
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        line_store s;
        setup(s);
        const snapshot before = take(s);
        bool failed = false;
        fail_countdown = n;
        try {
            op(s);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        fail_countdown = -1;
        if (!failed) {
            EXPECT_TRUE(n > 0 || !must_allocate) << "nothing was allocated";
            return;
        }
        ASSERT_TRUE(take(s) == before);
        // The store still edits and undoes.
        s.replace(0, 0, u"ok", edit_kind::whole, caret{});
        ASSERT_TRUE(s.undo().has_value());
        ASSERT_TRUE(take(s).text == before.text);
        ASSERT_LT(n, 1000);
    }
}

const std::u16string list =
    u"0.000000E+000,7.988160E+002\n2.434800E+002,8.677144E+002\n"
    u"4.869600E+002,9.262656E+002\n7.304400E+002,9.744709E+002";

TEST(line_store_allocation, set_text) {
    sweep(
        "set_text", [](line_store& s) { s.set_text(tight(list)); },
        [](line_store& s) { s.set_text(tight(list + u"\n" + list)); });
}

TEST(line_store_allocation, edits) {
    const auto typed = [](line_store& s) {
        s.set_text(tight(list));
        s.replace(5, 5, u"a", edit_kind::typing, caret{5, 5});
    };
    // Typing may find room enough already.
    sweep(
        "typing merged into a step", typed,
        [](line_store& s) {
            s.replace(6, 6, u"b", edit_kind::typing, caret{6, 6});
        },
        false);
    sweep(
        "typing a new step", typed,
        [](line_store& s) {
            s.replace(0, 0, u"b", edit_kind::typing, caret{0, 0});
        },
        false);
    sweep("paste with line breaks", typed, [](line_store& s) {
        s.replace(10, 40, u"\n\n\n" + list, edit_kind::whole, caret{40, 10});
    });
    sweep(
        "Backspace merged into a step",
        [](line_store& s) {
            s.set_text(tight(list));
            s.replace(9, 10, u"", edit_kind::backspace, caret{10, 10});
        },
        [](line_store& s) {
            s.replace(8, 9, u"", edit_kind::backspace, caret{9, 9});
        },
        false);
    sweep("a line break typed", typed, [](line_store& s) {
        s.replace(6, 6, u"\n", edit_kind::typing, caret{6, 6});
    });
    sweep("removing lines", typed, [](line_store& s) {
        s.replace(3, 70, u"", edit_kind::whole, caret{70, 3});
    });
}

TEST(line_store_allocation, undo_and_redo) {
    const auto edited = [](line_store& s) {
        s.set_text(tight(list));
        s.replace(3, 70, u"", edit_kind::whole, caret{70, 3});
        s.replace(0, 0, u"x\ny\n", edit_kind::whole, caret{0, 0});
    };
    // Each undo and redo puts back text with line breaks: the new line starts need room.
    sweep(
        "undo",
        [&](line_store& s) {
            edited(s);
            s.undo();
        },
        [](line_store& s) { s.undo(); });
    sweep(
        "redo",
        [&](line_store& s) {
            edited(s);
            s.undo();
        },
        [](line_store& s) { s.redo(); });
}

// What a box history holds, read through its interface: every undo from the last step back, then
// every redo.
struct replayed {
    std::size_t pos;
    std::u16string removed;
    std::u16string inserted;
    caret after;
    bool operator==(const replayed&) const = default;
};

std::vector<replayed> replay_all(lines::box_history h) {
    // A text size above every position here: no caret is clamped.
    constexpr std::size_t size = 1 << 20;
    std::vector<replayed> out;
    while (const auto r = h.undo(size))
        out.push_back({r->pos, std::u16string(r->removed), std::u16string(r->inserted), r->after});
    while (const auto r = h.redo(size))
        out.push_back({r->pos, std::u16string(r->removed), std::u16string(r->inserted), r->after});
    return out;
}

TEST(box_history_allocation, record) {
    using lines::box_edit;
    using lines::box_history;
    struct sweep_case {
        const char* name;
        std::function<void(box_history&)> setup;
        std::function<void(box_history&)> op;
    };
    const auto typed = [](box_history& h) {
        h.record(0, u"", u"abc", box_edit::typing, caret{0, 0});
        h.record(3, u"", u"d", box_edit::typing, caret{3, 3});
    };
    const sweep_case cases[] = {
        {"typing merged into a step", typed,
         [](box_history& h) {
             h.record(4, u"", std::u16string(64, u'e'), box_edit::typing, caret{4, 4});
         }},
        // A removed selection of 7 units fills the string's own room; one more unit allocates.
        {"Backspace merged into a step",
         [](box_history& h) {
             h.record(1, u"bcdefgh", u"", box_edit::removal, caret{8, 1});
         },
         [](box_history& h) {
             h.record(0, u"a", u"", box_edit::backspace, caret{1, 1});
         }},
        {"a new step", typed,
         [](box_history& h) {
             h.record(1, u"bc", u"", box_edit::removal, caret{3, 1});
         }},
        {"a new step over steps to redo",
         [&](box_history& h) {
             typed(h);
             h.record(1, u"bc", u"", box_edit::removal, caret{3, 1});
             h.undo(2);
         },
         [](box_history& h) {
             h.record(0, u"a", std::u16string(64, u'z'), box_edit::closed, caret{1, 0});
         }},
    };
    for (const sweep_case& sc : cases) {
        SCOPED_TRACE(sc.name);
        for (long n = 0;; ++n) {
            SCOPED_TRACE(n);
            box_history h;
            sc.setup(h);
            const std::vector<replayed> before = replay_all(h);
            bool failed = false;
            fail_countdown = n;
            try {
                sc.op(h);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            fail_countdown = -1;
            if (!failed) {
                EXPECT_GT(n, 0) << "nothing was allocated";
                break;
            }
            ASSERT_TRUE(replay_all(h) == before);
            ASSERT_LT(n, 1000);
        }
    }
}

}  // namespace
