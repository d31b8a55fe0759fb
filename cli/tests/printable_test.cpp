// Messages for a terminal (cli/printable.h): control characters and bytes that are not UTF-8
// escaped, everything else kept.
#include "cli/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace cli_test {
namespace {

TEST(printable, escapes_what_steers_a_terminal) {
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
