// What a message or a line for a terminal quotes of what the user gave (arguments, a table's
// names and fields, a load's texts): escaped, so that it cannot steer the terminal, and cut when
// long, so that a field of megabytes is not echoed whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace formats {

// Text for a terminal: control characters (U+0000-U+001F, U+007F, U+0080-U+009F) become
// escapes and so do bytes that are not UTF-8; the rest stays as it is.
//   printable("c1\x1b[31mRED") -> "c1\\x1B[31mRED"   (the four characters \x1B)
//   printable("a\nb\tc")       -> "a\\nb\\tc"
//   printable("\xc2\x85 \xff \xc3\xbc") -> "\\u0085 \\xFF \xc3\xbc" (ü kept)
std::string printable(std::string_view bytes);
// The same, appended.
void append_printable(std::string& out, std::string_view bytes);

// The most characters of a text that a message quotes.
inline constexpr std::size_t quoted_characters = 200;

// A text that a message quotes: itself up to `most` characters; a longer one is cut after its
// first `most` characters (never inside one) and followed by "…" and its full length in
// characters, as the calculation sheet cuts a text too long for its place. A character is a
// UTF-8 sequence, or one byte that is not UTF-8.
//   shortened("C1")                    -> "C1"
//   shortened(10^7 times "x")          -> 200 times "x" + "… (10000000 characters)"
//   shortened("äbc", 2)                -> "äb… (3 characters)"
std::string shortened(std::string_view text, std::size_t most = quoted_characters);

// A failure's message with the text it quotes between its first and its last "'" (a
// conversion's: "'abc' is not a valid floating point value") shortened.
//   shortened_quote("'" + 10^6 digits + "' is not a valid integer value")
//     -> "'" + 200 digits + "… (1000000 characters)' is not a valid integer value"
std::string shortened_quote(std::string_view message);

}  // namespace formats
