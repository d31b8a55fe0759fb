// Loads pasted as text (formats/paste.h): what is taken, what is refused and on which line of
// the pasted text.
#include "formats/paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formats_test {
namespace {

// The size of the whole table, passed to each call as its third argument. The refusals quote it as
// "(100000 in all)", while the limit a case really runs into is its own room.
constexpr std::size_t capacity = 100000;

TEST(paste, loads_taken_and_refused) {
    struct case_t {
        const char* name;
        std::u16string text;
        // How many more loads may be taken. With room 1 the first load fits and the second is
        // refused on its own line, with this number in the message.
        std::size_t room;
        // A load is written as line, name, N, M, whatever the order of the columns. Under the
        // header Name, M, N the row "C1\t5\t10" therefore gives N "10" and M "5". An empty refusal
        // means the text was taken.
        formats::pasted_loads expected;
    };
    const std::string fields = " fields: a load is name, N and M, or N and M, separated by tabs";
    const std::string control =
        " holds control characters: the pasted text is not a table of loads";
    // A first line is a header only if it names both N and M, each once. Otherwise it is read as
    // data, so "name\tN" becomes a load with N "name" and M "N", and its line number is 1.
    const case_t cases[] = {
        // The header's examples.
        {"two loads without names",
         u"2434.8\t1084.936031\n2191.32\t1200\n",
         9,
         {{{1, "", u"2434.8", u"1084.936031"}, {2, "", u"2191.32", u"1200"}}, ""}},
        {"a header in another order, with units, CRLF",
         u"Name\tM (kN\u00b7m)\tN (kN)\r\nC1\t5\t10\r\n",
         9,
         {{{2, "C1", u"10", u"5"}}, ""}},
        {"blank lines before three fields", u"\n\nA\t1\t2\n", 9, {{{3, "A", u"1", u"2"}}, ""}},
        {"four fields", u"1\t2\t3\t4\n", 9, {{}, "line 1 has 4" + fields}},
        {"a control character", u"1\t\x01\n", 9, {{}, "line 1" + control}},
        {"a row of another field count",
         u"1\t2\n3\n",
         9,
         {{}, "line 2: 1 field where the header has 2"}},
        {"no room for the second",
         u"1\t2\n3\t4\n",
         1,
         {{}, "line 2: the table has room for 1 more loads (100000 in all)"}},
        // Nothing to paste.
        {"empty", u"", 9, {}},
        {"blank lines only", u"\r\n\n\r\n\r", 9, {}},
        // The header: blanks of any kind, brackets, any case; else it is no header.
        {"a header after a blank line, Unicode blanks",
         u"\n N [KN] \t\u00a0name\u3000\tm\n5\tC\t6\n",
         9,
         {{{3, "C", u"5", u"6"}}, ""}},
        {"a column named twice is no header", u"N\tN\n", 9, {{{1, "", u"N", u"N"}}, ""}},
        {"no M: no header",
         u"name\tN\n1\t2\n",
         9,
         {{{1, "", u"name", u"N"}, {2, "", u"1", u"2"}}, ""}},
        {"a unit alone names nothing", u"(kN)\n", 9, {{}, "line 1 has 1" + fields}},
        {"a header alone: no loads", u"N\tM\r\n", 9, {}},
        // Fields: quoted tabs are the field's, a lone surrogate reads as "?".
        {"a quoted tab", u"\"a\tb\"\t1\t2\n", 9, {{{1, "a\tb", u"1", u"2"}}, ""}},
        {"a lone surrogate",
         std::u16string(u"1\t") + char16_t(0xD800) + u"\n",
         9,
         {{{1, "", u"1", u"?"}}, ""}},
        {"a CR at the very end ends the row", u"1\t2\r", 9, {{{1, "", u"1", u"2"}}, ""}},
        // Lines counted in the pasted text, whatever was skipped before.
        {"DEL on line 3", u"1\t2\n\n3\t\x7f\n", 9, {{}, "line 3" + control}},
        {"a quoted field not closed after a header",
         u"\nN\tM\n1\t\"2\n",
         9,
         {{}, "line 3: a quoted field that is not closed"}},
        {"room counted after skipped lines",
         u"\n\n1\t2\n\n3\t4\n",
         1,
         {{}, "line 5: the table has room for 1 more loads (100000 in all)"}},
        {"no room at all",
         u"1\t2\n",
         0,
         {{}, "line 1: the table has room for 0 more loads (100000 in all)"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const formats::pasted_loads got = formats::read_pasted_loads(c.text, c.room, capacity);
        // The refusal and the loads are checked by separate EXPECTs, so a failing case shows both.
        EXPECT_EQ(got.refusal, c.expected.refusal);
        EXPECT_EQ(got.loads, c.expected.loads);
    }
}

}  // namespace
}  // namespace formats_test
