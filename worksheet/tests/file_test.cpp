/*
 * Checks the worksheet's file format through its two functions: to_file_text writes a worksheet
 * and from_file_text reads one back. The first tests cover files that are accepted: a round trip,
 * the exact default text, defaults for missing keys and the naming of unknown keys. The two tables
 * that follow feed in broken or oversized files and compare the reported reason, including line
 * and column. The last test sits just inside the limits that the second table oversteps. Most
 * inputs are built with file_with, whose text is also the basis of the computed columns.
 */
#include "worksheet/file.h"

#include <gtest/gtest.h>

#include <string>

#include "utf/utf.h"

namespace {

using worksheet::from_file_text;
using worksheet::to_file_text;

// A file with every input; `rest` goes after the inputs (with its leading comma).
std::string file_with(const std::string& rest) {
    // With an empty rest this is the smallest file the tests treat as valid. The rest is pasted in
    // as raw JSON just before the last brace, so it begins at size() - 1, which the column sums
    // further down rely on.
    return "{\"format_version\": 1, \"inputs\": {\"B\": \"500\", \"H\": \"600\", \"as1\": \"35\", "
           "\"As\": \"5024\", \"fcu\": \"14.3\", \"Fy\": \"300\", \"steps\": \"30\"}" +
           rest + "}";
}

// Fills the worksheet with texts that are hard to carry over, then compares both the worksheet and
// a second writing of it, so that reading must not lose or tidy up anything.
TEST(worksheet_file, what_is_written_reads_back_the_same) {
    worksheet::worksheet w;
    // The texts are made for a decimal comma here, while the separator itself is a field of its
    // own and is set below.
    w.texts = worksheet::worksheet::initial_texts(u',');
    *w.text("B") = u" 500 ";  // as typed, blanks kept
    *w.text("steps") = u"";
    w.separator = u',';
    // Each load is name, N, M. The first name mixes a two-byte letter with a character beyond
    // U+FFFF, a surrogate pair in UTF-16 and four bytes in UTF-8. The second load has empty texts
    // and a quote, a backslash and a line break, which JSON has to escape.
    w.loads = {{u"C1 \u00e9\U0001F600", u"2434,8", u"1084,9"}, {u"", u"", u"x\"y\\z\n"}};
    w.title.project = u"Depot \u2013 hall 2";
    w.title.date = u"2026-12-18";
    const std::string text = to_file_text(w);
    EXPECT_EQ(text.back(), '\n');
    // Looks for a backslash followed by u. The escapes that the second load needs are the short
    // ones, so they do not trip this test.
    EXPECT_EQ(text.find("\\u"), std::string::npos) << "written as UTF-8, not escaped";
    const worksheet::read_result r = from_file_text(text);
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.sheet.has_value());
    EXPECT_TRUE(*r.sheet == w);
    EXPECT_TRUE(r.unknown_keys.empty());
    // Writing the worksheet that was read has to give the same bytes, so opening and saving a file
    // leaves it unchanged.
    EXPECT_EQ(to_file_text(*r.sheet), text);
}

TEST(worksheet_file, the_default_worksheets_file) {
    // Compares the whole text, which fixes the order of the keys, the two-blank indent, numbers
    // kept as strings and empty members written out instead of dropped. A change to any default
    // input shows up here as well.
    EXPECT_EQ(to_file_text(worksheet::worksheet{}),
              "{\n"
              "  \"format_version\": 1,\n"
              "  \"inputs\": {\n"
              "    \"B\": \"500\",\n"
              "    \"H\": \"600\",\n"
              "    \"as1\": \"35\",\n"
              "    \"As\": \"5024\",\n"
              "    \"fcu\": \"14.3\",\n"
              "    \"Fy\": \"300\",\n"
              "    \"steps\": \"30\"\n"
              "  },\n"
              "  \"separator\": \".\",\n"
              "  \"loads\": [],\n"
              "  \"title_block\": {\n"
              "    \"project\": \"\",\n"
              "    \"member\": \"\",\n"
              "    \"calculated_by\": \"\",\n"
              "    \"checked_by\": \"\",\n"
              "    \"revision\": \"\",\n"
              "    \"date\": \"\"\n"
              "  }\n"
              "}\n");
}

// The file begins with a UTF-8 byte order mark and has no separator, no title block and no name
// for its load. Its inputs equal the default worksheet's, so the load is the one difference to
// expect, its name read as empty.
TEST(worksheet_file, optional_keys_take_their_defaults) {
    const worksheet::read_result r =
        from_file_text("\xEF\xBB\xBF" + file_with(", \"loads\": [{\"N\": \"1\", \"M\": \"2\"}]"));
    ASSERT_EQ(r.error, "");
    worksheet::worksheet expected;
    expected.loads = {{u"", u"1", u"2"}};
    EXPECT_TRUE(*r.sheet == expected);
}

TEST(worksheet_file, unknown_keys_are_left_out_and_named) {
    // Puts a key the format does not know at each of three levels: the file, the second load and
    // the title block.
    const worksheet::read_result r = from_file_text(file_with(
        ", \"colour\": \"red\", \"loads\": [{\"N\": \"1\", \"M\": \"2\"}, {\"N\": \"1\", \"M\": "
        "\"2\", \"unit\": \"kN\"}], \"title_block\": {\"client\": \"x\", \"member\": \"C1\"}"));
    ASSERT_EQ(r.error, "");
    // The names are paths, with loads counted from 0, so the second load is loads[1]. They come in
    // the order of the file.
    EXPECT_EQ(r.unknown_keys,
              (std::vector<std::string>{"colour", "loads[1].unit", "title_block.client"}));
    EXPECT_EQ(r.warning(), "unknown keys left out: colour, loads[1].unit, title_block.client");
    // The known keys beside the unknown ones are still read: the member keeps its text and both
    // loads are there.
    EXPECT_EQ(utf::to_utf8(r.sheet->title.member), "C1");
    EXPECT_EQ(r.sheet->loads.size(), 2u);
}

TEST(worksheet_file, a_bad_file_gives_its_reason_and_no_worksheet) {
    // i runs to max_loads inclusive, which makes one load more than is read: 100001 against
    // 100000. Each load after the first brings its own leading comma.
    const std::string many_loads = [] {
        std::string s = ", \"loads\": [";
        for (std::size_t i = 0; i <= worksheet::max_loads; ++i)
            s += i == 0 ? "{\"N\":\"1\",\"M\":\"1\"}" : ",{\"N\":\"1\",\"M\":\"1\"}";
        return s + "]";
    }();
    // The project text alone is as long as the largest file, so the inputs around it push the
    // whole over the limit.
    const std::string huge = file_with(", \"title_block\": {\"project\": \"" +
                                       std::string(worksheet::max_file_bytes, 'x') + "\"}");
    struct case_t {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // Columns count from 1. The file cut after 40 bytes ends in the middle of "500", right after
    // the 5, so its error is at column 41, one past the end. Several cases have more than one
    // thing wrong and fix which is reported: a version of 2, 0 or -3 is refused before the empty
    // or missing inputs are, and a B of the wrong type before the inputs missing after it.
    const case_t cases[] = {
        {"malformed JSON, with line and column", "{\n  \"format_version\": 1,\n  \"inputs\" {}\n}",
         "line 3, column 12: not valid JSON: syntax error while parsing object separator - "
         "unexpected '{'; expected ':'"},
        {"cut short", file_with("").substr(0, 40),
         "line 1, column 41: not valid JSON: syntax error while parsing value - invalid string: "
         "missing closing quote; last read: '\"5'"},
        {"not JSON at all", "B=500\n",
         "line 1, column 1: not valid JSON: syntax error while parsing value - invalid literal; "
         "last read: 'B'"},
        {"empty", "",
         "line 1, column 1: not valid JSON: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"invalid UTF-8", "{\n\"format_version\": 1, \"x\": \"ab\xC3(\"}",
         "not valid UTF-8 at line 2, column 30"},
        {"a newer format version", "{\"format_version\": 2, \"inputs\": {}}",
         "format_version 2 is newer than version 1, the newest this program reads"},
        {"a version that is not one", "{\"format_version\": 0}",
         "format_version 0 is not a version; versions start at 1"},
        {"a negative version", "{\"format_version\": -3}",
         "format_version -3 is not a version; versions start at 1"},
        {"a version beyond every integer", "{\"format_version\": 18446744073709551615}",
         "format_version 18446744073709551615 is newer than version 1, the newest this program "
         "reads"},
        {"a version with a fraction", "{\"format_version\": 1.5}",
         "format_version is a number; it must be a whole number"},
        {"the version as text", "{\"format_version\": \"1\"}",
         "format_version is a string; it must be a whole number"},
        {"no version", "{\"inputs\": {}}", "format_version is missing"},
        {"not an object", "[1, 2]", "the file is an array; it must be an object"},
        {"no inputs", "{\"format_version\": 1}", "inputs is missing"},
        {"an input missing",
         "{\"format_version\": 1, \"inputs\": {\"B\": \"1\", \"H\": \"1\", \"as1\": \"1\", "
         "\"As\": \"1\", \"Fy\": \"1\", \"steps\": \"1\"}}",
         "inputs.fcu is missing"},
        {"an input as a number", "{\"format_version\": 1, \"inputs\": {\"B\": 500}}",
         "inputs.B is a number; it must be a string"},
        {"inputs as an array", "{\"format_version\": 1, \"inputs\": []}",
         "inputs is an array; it must be an object"},
        {"a separator of two characters", file_with(", \"separator\": \",,\""),
         "separator \",,\" is not one character"},
        {"an empty separator", file_with(", \"separator\": \"\""),
         "separator \"\" is not one character"},
        {"a separator beyond U+FFFF", file_with(", \"separator\": \"\xF0\x9F\x98\x80\""),
         "separator \"\xF0\x9F\x98\x80\" is beyond U+FFFF; a separator is one character up to "
         "U+FFFF"},
        {"a separator as null", file_with(", \"separator\": null"),
         "separator is null; it must be a string"},
        {"loads as an object", file_with(", \"loads\": {}"),
         "loads is an object; it must be an array"},
        {"a load without M",
         file_with(", \"loads\": [{\"N\": \"1\", \"M\": \"1\"}, {\"N\": \"1\"}]"),
         "loads[1].M is missing"},
        {"a load as text", file_with(", \"loads\": [\"1,2\"]"),
         "loads[0] is a string; it must be an object"},
        {"a load's name as true",
         file_with(", \"loads\": [{\"name\": true, \"N\": \"1\", \"M\": \"1\"}]"),
         "loads[0].name is true or false; it must be a string"},
        {"a title-block field as a number", file_with(", \"title_block\": {\"date\": 2026}"),
         "title_block.date is a number; it must be a string"},
        {"more than 100 000 loads", file_with(many_loads),
         "loads holds 100001 loads; at most 100000 are read"},
        {"more than 64 MiB", huge,
         "the file holds " + std::to_string(huge.size()) +
             " bytes; at most 67108864 (64 MiB) are read"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const worksheet::read_result r = from_file_text(c.bytes);
        EXPECT_EQ(r.error, c.error);
        // A refused file gives neither a partly filled worksheet nor a list of unknown keys; the
        // reason is all that comes back.
        EXPECT_FALSE(r.sheet.has_value());
        EXPECT_TRUE(r.unknown_keys.empty());
    }
}

TEST(worksheet_file, nesting_nul_bytes_and_keys_given_twice_are_refused) {
    // The brackets are closed again, so the text is well formed and the depth is the one reason to
    // refuse it.
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    // "line 1, column C" of byte `at` of a file of one line of ASCII.
    const auto at = [](std::size_t offset) {
        return "line 1, column " + std::to_string(offset + 1);
    };
    const std::string plain = file_with("");
    const std::size_t after = plain.size() - 1;  // where file_with's `rest` begins
    // Built from a count and a character, because a literal "\0" would turn into an empty string.
    const std::string nul(1, '\0');
    const std::string digits(10000000, '0');
    struct case_t {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // The offsets are sums of text lengths. The value of B begins at byte 38, and the 63rd bracket
    // there is 62 further on. A value under "colour" begins 12 after the start of rest, and its
    // 64th bracket is 63 further on. Quoted text in a message is cut at 200 characters: "1." and
    // 198 digits, or a quote and 199 letters. In the case with two versions the repeat is
    // reported, not the version 2, so repeats are found first.
    const case_t cases[] = {
        // The file, "inputs" and 62 arrays are 64 levels; the 63rd array is one too many.
        {"100 000 deep in place of a text",
         "{\"format_version\": 1, \"inputs\": {\"B\": " + nested(100000) + "}}",
         at(38 + 62) + ": nested deeper than 64 levels"},
        {"100 000 deep under an unknown key", file_with(", \"colour\": " + nested(100000)),
         at(after + 12 + 63) + ": nested deeper than 64 levels"},
        {"a file of brackets alone", std::string(1000000, '['),
         at(64) + ": nested deeper than 64 levels"},
        {"one level too many, brackets inside a string not counted",
         file_with(", \"x\": [\"[[[[\", " + nested(63) + "]"),
         at(after + 16 + 62) + ": nested deeper than 64 levels"},
        {"a NUL byte after the object, before a second one", plain + nul + "{}",
         at(plain.size()) + ": not valid JSON: a NUL byte"},
        {"a NUL byte inside a text", file_with(", \"separator\": \"" + nul + "\""),
         at(after + 16) + ": not valid JSON: a NUL byte"},
        {"a NUL byte after an escape", file_with(", \"separator\": \"\\" + nul + "\""),
         at(after + 17) + ": not valid JSON: a NUL byte"},
        {"a NUL byte between lines", "{\n\n" + nul, "line 3, column 1: not valid JSON: a NUL byte"},
        {"the version twice", "{\"format_version\": 2, \"format_version\": 1}",
         "format_version is given twice"},
        {"an input twice", file_with("").replace(file_with("").find("\"H\""), 3, "\"B\""),
         "inputs.B is given twice"},
        {"a load's key twice",
         file_with(
             ", \"loads\": [{\"N\": \"1\", \"M\": \"1\"}, {\"N\": \"1\", \"M\": \"1\", \"M\": "
             "\"2\"}]"),
         "loads[1].M is given twice"},
        {"a title-block field twice",
         file_with(", \"title_block\": {\"member\": \"C1\", \"member\": \"C2\"}"),
         "title_block.member is given twice"},
        {"an unknown key twice", file_with(", \"colour\": 1, \"colour\": 2"),
         "colour is given twice"},
        {"the loads twice", file_with(", \"loads\": [], \"loads\": []"), "loads is given twice"},
        {"a long key twice",
         file_with(", \"" + std::string(300, 'k') + "\": 1, \"" + std::string(300, 'k') + "\": 2"),
         std::string(200, 'k') + "\u2026 (300 characters) is given twice"},
        {"a number of ten million digits that does not end well",
         "{\"format_version\": 1." + digits + "ex}",
         at(19 + 2 + digits.size() + 1) +
             ": not valid JSON: syntax error while parsing value - invalid number; expected "
             "'+', '-', or digit after exponent; last read: '1." +
             digits.substr(0, 198) + "\u2026 (10000004 characters)'"},
        {"a string of ten million characters left open",
         "{\"format_version\": 1, \"x\": \"" + std::string(10000000, 'x'),
         at(28 + 10000000) +
             ": not valid JSON: syntax error while parsing value - invalid string: missing "
             "closing quote; last read: '\"" +
             std::string(199, 'x') + "\u2026 (10000001 characters)'"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const worksheet::read_result r = from_file_text(c.bytes);
        // The expected texts are all far shorter than 1000 characters, so an error that carried a
        // text of ten million would still differ, while a failure prints a bounded amount.
        EXPECT_EQ(r.error.substr(0, 1000), c.error.substr(0, 1000));
        EXPECT_FALSE(r.sheet.has_value());
    }
}

TEST(worksheet_file, nesting_up_to_the_most_and_keys_twice_inside_unknown_keys_are_read) {
    // 64 levels under an unknown key (65 with the file's own object would be one too many:
    // the file, "x" and 63 more), and a key twice inside an unknown key's value, which the
    // format does not define.
    const worksheet::read_result r = from_file_text(file_with(
        ", \"x\": " + std::string(63, '[') + std::string(63, ']') +
        ", \"y\": {\"a\": 1, \"a\": 2}, \"loads\": [{\"N\": \"1\", \"M\": \"2\", \"unit\": []}]"));
    ASSERT_EQ(r.error, "");
    // An unknown key is named once by its outermost name: nothing inside x or y appears, although
    // y holds a twice. The empty array under the load's unit is passed over in the same way and
    // the load itself is kept.
    EXPECT_EQ(r.unknown_keys, (std::vector<std::string>{"x", "y", "loads[0].unit"}));
    EXPECT_EQ(r.sheet->loads.size(), 1u);
}

}  // namespace
