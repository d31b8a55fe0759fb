// The codec (utf/utf.h): strict reading, writing that is always well formed, code points of
// UTF-16 text, with the header's examples and the edges of each form.
#include "utf/utf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace utf_test {
namespace {

// Each case is read in two ways, by the decoder and by the offset of the first bad sequence, so
// the two cannot come to disagree unnoticed. Many cases stand in neighbouring pairs on either side
// of a limit: ED 9F BF is U+D7FF and reads, ED BF BF would be U+DFFF and does not, EE 80 80 is
// U+E000 and reads again.
TEST(utf8, reads_well_formed_text_exactly_and_nothing_else) {
    struct case_t {
        // Holds its own length, so the case with a NUL inside is built with an explicit 3; from
        // the bare literal it would end after "a".
        std::string bytes;
        std::optional<std::u16string> text;
        // Equals bytes.size() exactly in the cases where text has a value.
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
        // PrintToString escapes unprintable bytes, which keeps a malformed case legible in a
        // failure's trace.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(utf::utf16_from_utf8(c.bytes), c.text);
        EXPECT_EQ(utf::valid_prefix(c.bytes), c.valid_prefix);
    }
}

// Each unpaired unit gives a U+FFFD of its own: a low surrogate before a high one is no pair, so
// those two units become six bytes.
TEST(utf8, writing_turns_unpaired_surrogates_as_replacement_characters) {
    struct case_t {
        std::u16string in;
        std::string out;
    };
    const case_t cases[] = {
        {u"abc", "abc"},
        {u"\u066B", "\xD9\xAB"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {std::u16string(1, char16_t(0xDC00)) + u"x", "\xEF\xBF\xBDx"},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(utf::to_utf8(c.in), c.out);
    }
}

// A lookup only looks forward from its index: index 1 of U+10000 is the pair's second unit,
// reported as unpaired although a high surrogate stands before it.
TEST(utf16, code_points_of_pairs_and_unpaired_surrogates) {
    struct case_t {
        std::u16string text;
        std::size_t at;
        utf::code_point_at expected;
    };
    const case_t cases[] = {
        // The header's examples.
        {u"a\U0001F600", 1, {0x1F600, 2, true}},
        {std::u16string{char16_t(0xD800), u'a'}, 0, {0xD800, 1, false}},
        // Edges.
        {u"a", 0, {u'a', 1, true}},
        {u"\uFFFF", 0, {0xFFFF, 1, true}},
        {u"\U0010FFFF", 0, {0x10FFFF, 2, true}},
        {u"\U00010000", 1, {0xDC00, 1, false}},                        // the low half alone
        {std::u16string(1, char16_t(0xDBFF)), 0, {0xDBFF, 1, false}},  // cut short at the end
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(utf::next_code_point(c.text, c.at), c.expected);
    }
    // The largest code point takes the four-byte branch: 0xF0 | (0x10FFFF >> 18) is 0xF4.
    std::string out;
    utf::append_code_point(out, 0x10FFFF);
    EXPECT_EQ(out, "\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace utf_test
