// What messages quote of what the user gave (formats/messages.h): cut when long, with the
// length stated.
#include "formats/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace formats_test {
namespace {

TEST(messages, long_texts_are_cut_stating_their_length) {
    struct case_t {
        std::string text;
        std::size_t most;
        std::string shown;
    };
    const std::string ten_mb(10'000'000, 'x');
    const case_t cases[] = {
        // The header's examples.
        {"C1", formats::quoted_characters, "C1"},
        {ten_mb, formats::quoted_characters, std::string(200, 'x') + "… (10000000 characters)"},
        {"äbc", 2, "äb… (3 characters)"},
        // Edges: exactly the room, one more, characters of several bytes, bytes that are not
        // UTF-8 (one character each).
        {std::string(200, 'y'), formats::quoted_characters, std::string(200, 'y')},
        {std::string(201, 'y'), formats::quoted_characters,
         std::string(200, 'y') + "… (201 characters)"},
        {"€€€€", 3, "€€€… (4 characters)"},
        {"\xff\xfe\xfd", 2, "\xff\xfe… (3 characters)"},
        {"", 0, ""},
        {"a", 0, "… (1 character)"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(formats::shortened(c.text, c.most), c.shown);
    }
}

TEST(messages, the_text_a_failure_quotes_is_cut) {
    const std::string digits(1'000'000, '1');
    struct case_t {
        std::string message, shown;
    };
    const case_t cases[] = {
        // The header's example.
        {"'" + digits + "' is not a valid integer value",
         "'" + std::string(200, '1') + "… (1000000 characters)' is not a valid integer value"},
        // Short quotes, quotes inside the text, no quote, one quote.
        {"'abc' is not a valid floating point value.",
         "'abc' is not a valid floating point value."},
        {"'" + digits + "'x'' is not a number",
         "'" + std::string(200, '1') + "… (1000003 characters)' is not a number"},
        {"Floating point division by zero", "Floating point division by zero"},
        {"it's", "it's"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.shown.substr(0, 30));
        EXPECT_EQ(formats::shortened_quote(c.message), c.shown);
    }
}

}  // namespace
}  // namespace formats_test
