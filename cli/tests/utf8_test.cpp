// UTF-8 reading (cli/utf8.h): strict, with the header's examples and the edges of each form.
#include "cli/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cli_test {
namespace {

TEST(utf8, reads_well_formed_text_exactly_and_nothing_else) {
    struct case_t {
        std::string bytes;
        std::optional<std::u16string> text;
        std::size_t valid_prefix;
    };
    const case_t cases[] = {
        // The header's examples.
        {"14.3", u"14.3", 4},
        {"\xd9\xab", u"\u066B", 2},
        {"\xf0\x9f\x98\x80", u"\U0001F600", 4},
        {"\xed\xa0\x80", std::nullopt, 0},
        {"\xc0\xae", std::nullopt, 0},
        // Edges of the forms.
        {"", u"", 0},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), 3},
        {"\x7f", u"\x7f", 1},
        {"\xc2\x80", u"\u0080", 2},
        {"\xdf\xbf", u"\u07FF", 2},
        {"\xe0\xa0\x80", u"\u0800", 3},
        {"\xe0\x9f\xbf", std::nullopt, 0},  // overlong U+07FF
        {"\xed\x9f\xbf", u"\uD7FF", 3},
        {"\xed\xbf\xbf", std::nullopt, 0},  // U+DFFF
        {"\xee\x80\x80", u"\uE000", 3},
        {"\xef\xbf\xbf", u"\uFFFF", 3},
        {"\xf0\x90\x80\x80", u"\U00010000", 4},
        {"\xf0\x8f\xbf\xbf", std::nullopt, 0},  // overlong
        {"\xf4\x8f\xbf\xbf", u"\U0010FFFF", 4},
        {"\xf4\x90\x80\x80", std::nullopt, 0},  // beyond U+10FFFF
        {"\xf5\x80\x80\x80", std::nullopt, 0},
        {"\x80", std::nullopt, 0},
        {"\xff", std::nullopt, 0},
        {"ab\xe2\x82", std::nullopt, 2},  // cut short at the end
        {"ab\xe2\x82x", std::nullopt, 2},
        {"x\xef\xbb\xbfy", u"x\uFEFFy", 5},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(cli::utf16_from_utf8(c.bytes), c.text);
        EXPECT_EQ(cli::utf8_valid_prefix(c.bytes), c.valid_prefix);
    }
}

TEST(utf8, printable_escapes_what_steers_a_terminal) {
    struct case_t {
        std::string bytes, shown;
    };
    const case_t cases[] = {
        // The header's examples.
        {"c1\x1b[31mRED", "c1\\x1B[31mRED"},
        {"a\nb\tc", "a\\nb\\tc"},
        {"\xc2\x85 \xff \xc3\xbc", "\\u0085 \\xFF \xc3\xbc"},
        // Edges.
        {"", ""},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\x7f\x1f ~", "\\r\\x7F\\x1F ~"},
        {"\xc2\x9f\xc2\xa0", "\\u009F\xc2\xa0"},  // the last C1 control, then NBSP
        {"\xf0\x9f\x98\x80\xf0\x9f", "\xf0\x9f\x98\x80\\xF0\\x9F"},  // cut short
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                         // an encoded surrogate
        {"back\\slash", "back\\slash"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(cli::printable(c.bytes), c.shown);
    }
}

}  // namespace
}  // namespace cli_test
