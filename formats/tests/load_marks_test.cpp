// The marks of checked loads (formats/load_marks.h): the header's examples and each verdict.
#include "formats/load_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace formats_test {
namespace {

TEST(load_marks, a_load_is_marked_where_its_n_and_m_read_ok_or_not) {
    const calc::setup su = calc::form_setup({14.3, 500, 600, 35, 5024, 300});
    calc::load_check check(su);
    struct case_t {
        std::u16string N, M;
        std::optional<plot::load_mark> mark;
    };
    const case_t cases[] = {
        {u"2434.8", u"1084.9", plot::load_mark{2434800, 1084900000, true}},  // ok
        {u"2191.32", u"1200", plot::load_mark{2191320, 1200000000, false}},  // exceeds M_u
        {u"8000", u"5", plot::load_mark{8000000, 5000000, false}},           // exceeds N0
        {u"-100", u"10", plot::load_mark{-100000, 10000000, false}},         // tension
        {u"abc", u"1", std::nullopt},                                        // N does not read
        {u"1", u"", std::nullopt},                                           // M does not read
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.N.begin(), c.N.end()));
        EXPECT_EQ(formats::load_mark_of(check.check({c.N, c.M}, u'.')), c.mark);
    }
}

}  // namespace
}  // namespace formats_test
