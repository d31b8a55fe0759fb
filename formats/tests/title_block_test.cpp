// The title block's fields from KEY=VALUE texts (formats/title_block.h): the header's examples,
// and what a file's lines may hold.
#include "formats/title_block.h"

#include <gtest/gtest.h>

#include <string>

namespace formats_test {
namespace {

using formats::title_block;

// Each whole-text check gets a fresh block, so earlier calls cannot supply its fields.
TEST(title_block, header_examples) {
    title_block b;
    EXPECT_EQ(formats::set_title_field(b, "member=C1 (grid B/4)"), "");
    EXPECT_EQ(b.member, u"C1 (grid B/4)");
    // The date is filled first so that the next call shows an empty value clearing a field, not
    // being ignored.
    EXPECT_EQ(formats::set_title_field(b, "date=x"), "");
    EXPECT_EQ(formats::set_title_field(b, "date="), "");
    EXPECT_EQ(b.date, u"");
    EXPECT_EQ(formats::set_title_field(b, "colour=red"),
              "unknown title-block key \"colour\" (project, member, calculated_by, checked_by, "
              "revision, date)");
    EXPECT_EQ(formats::set_title_field(b, "project"),
              "a title-block field is KEY=VALUE, not \"project\"");

    title_block f;
    // Covers a comment line, a CRLF ending whose \r must not reach the value, and blanks on both
    // sides of '='.
    EXPECT_EQ(formats::read_title_block(f, "# job\nproject=Depot\r\nrevision = B\n"), "");
    EXPECT_EQ(f.project, u"Depot");
    EXPECT_EQ(f.revision, u"B");
    title_block g;
    EXPECT_EQ(formats::read_title_block(g, "project=x\nnonsense\n"),
              "line 2: a title-block field is KEY=VALUE, not \"nonsense\"");
    EXPECT_EQ(g.project, u"x");  // the lines before the failure are set
}

// Each case reads its text into a fresh block and compares the whole block, so a field the text
// does not name must stay empty.
TEST(title_block, lines_of_a_file) {
    struct file_case {
        const char* name;
        std::string text;
        title_block expected;
        std::string error;
    };
    // The expected values stand in the order project, member, calculated_by, checked_by, revision,
    // date. The literal for Brücke is split after \xBC because the following c is a hex digit and
    // would be taken into the escape.
    const file_case cases[] = {
        {"every key, byte-order mark, no final line break",
         "\xEF\xBB\xBFproject=P\nmember=M\ncalculated_by=A\nchecked_by=B\nrevision=3\ndate=2026-12-"
         "16",
         {u"P", u"M", u"A", u"B", u"3", u"2026-12-16"},
         ""},
        {"blank lines, indented comments, blanks around the key",
         "\n   \n\t# project=no\n  checked_by\t=Q\n",
         {u"", u"", u"", u"Q", u"", u""},
         ""},
        {"a later line replaces an earlier one; '=' and inner blanks in the value",
         "member=a\nmember= b = c \t\n",
         {u"", u"b = c", u"", u"", u"", u""},
         ""},
        {"UTF-8 kept as UTF-16",
         "project=Br\xC3\xBC"
         "cke \xF0\x9F\x98\x80\n",
         {u"Br\u00FCcke \U0001F600", u"", u"", u"", u"", u""},
         ""},
        {"not UTF-8",
         "project=ok\nmember=\xFF\n",
         {u"ok", u"", u"", u"", u"", u""},
         "line 2: the title-block field member is not valid UTF-8"},
        {"keys are exact",
         "Project=x\n",
         {},
         "line 1: unknown title-block key \"Project\" "
         "(project, member, calculated_by, checked_by, "
         "revision, date)"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        title_block b;
        EXPECT_EQ(formats::read_title_block(b, c.text), c.error);
        EXPECT_EQ(b, c.expected);
    }
}

}  // namespace
}  // namespace formats_test
