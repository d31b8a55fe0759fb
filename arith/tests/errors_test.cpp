// The failures' texts (arith/errors.h): the rule that ends a message with "." and the UTF-8
// rendition of messages that quote any text.
#include "arith/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace arith_test {
namespace {

TEST(errors, failure_text_appends_a_point_after_units_above_it) {
    struct case_t {
        std::u16string message, text;
    };
    const case_t cases[] = {
        // The header's examples.
        {u"Range check error", u"Range check error."},
        {u"'' is not a valid integer value", u"'' is not a valid integer value."},
        {u"a.", u"a."},
        {u"x-", u"x-"},
        {u"", u""},
        // Around the code of ".": "/" (one above) gets it, "-" (one below) and "." do not.
        {u"a/", u"a/."},
        {u"a ", u"a "},
        {u"'1,5'", u"'1,5'"},  // a quote is below "."
        // Any unit above ".", beyond ASCII too.
        {u"x\u066B", u"x\u066B."},
        {std::u16string(u"'\xD800"), std::u16string(u"'\xD800.")},
        {std::u16string(u"'\n"), std::u16string(u"'\n")},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(arith::to_utf8(c.message));
        EXPECT_EQ(arith::failure_text(c.message), c.text);
    }
}

TEST(errors, to_utf8_writes_unpaired_surrogates_as_replacement_characters) {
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
        EXPECT_EQ(arith::to_utf8(c.in), c.out);
    }
}

}  // namespace
}  // namespace arith_test
