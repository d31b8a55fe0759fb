// The failures' texts (arith/errors.h): the rule that ends a message with "." and the UTF-8
// rendition of messages that quote any text.
#include "arith/errors.h"

#include <gtest/gtest.h>

#include <string>

#include "utf/utf.h"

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
        SCOPED_TRACE(utf::to_utf8(c.message));
        EXPECT_EQ(arith::failure_text(c.message), c.text);
    }
}

}  // namespace
}  // namespace arith_test
