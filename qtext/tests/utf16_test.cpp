// qtext/utf16.h: the units pass between QString and the core's texts as they are, unpaired
// surrogates included, and the view is the string's own storage (no copy).
#include "qtext/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qtext_test {
namespace {

TEST(utf16, units_pass_as_they_are_both_ways) {
    const std::u16string cases[] = {
        u"",
        u"a\u00b7b",                                 // the header's example
        std::u16string(1, char16_t(0xD800)) + u"x",  // a lone high surrogate, kept
        std::u16string(1, char16_t(0xDC00)),         // a lone low surrogate
        u"\U0001F600",                               // a pair
        std::u16string(u"a\0b", 3),                  // an embedded zero
    };
    for (const std::u16string& units : cases) {
        SCOPED_TRACE(units.size());
        const QString s = qtext::to_qstring(units);
        EXPECT_EQ(s.size(), qsizetype(units.size()));
        EXPECT_EQ(qtext::utf16_of(s), units);
    }
}

TEST(utf16, the_view_is_the_strings_own_units) {
    const QString s = QStringLiteral("a\u00b7b");
    const std::u16string_view v = qtext::utf16_of(s);
    EXPECT_EQ(static_cast<const void*>(v.data()), static_cast<const void*>(s.utf16()));
    EXPECT_EQ(v.size(), 3u);
}

}  // namespace
}  // namespace qtext_test
