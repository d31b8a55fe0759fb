// UTF-8 in and out of the command-line tool. Arguments and tables are UTF-8; the core's texts
// are UTF-16 units.
//
// Reading is strict (RFC 3629): a sequence that is overlong, encodes a surrogate, lies beyond
// U+10FFFF or is cut short is malformed, and nothing is guessed.
//   utf16_from_utf8("14.3")           -> u"14.3"
//   utf16_from_utf8("\xd9\xab")       -> u"\u066B"
//   utf16_from_utf8("\xf0\x9f\x98\x80") -> u"\U0001F600" (a surrogate pair)
//   utf16_from_utf8("\xed\xa0\x80")   -> nullopt (an encoded surrogate)
//   utf16_from_utf8("\xc0\xae")       -> nullopt (overlong)
// Writing is arith::append_utf8 (an unpaired surrogate becomes U+FFFD).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The offset of the first byte of the first malformed sequence, or bytes.size() when the
// whole text is well formed.
std::size_t utf8_valid_prefix(std::string_view bytes) noexcept;

// A message for a terminal: what a table or an argument brings in (names, fields, values) may
// hold bytes that a terminal takes as commands. Control characters (U+0000-U+001F, U+007F,
// U+0080-U+009F) become escapes and so do bytes that are not UTF-8; the rest stays as it is.
//   printable("c1\x1b[31mRED") -> "c1\\x1B[31mRED"   (the four characters \x1B)
//   printable("a\nb\tc")       -> "a\\nb\\tc"
//   printable("\xc2\x85 \xff \xc3\xbc") -> "\\u0085 \\xFF \xc3\xbc" (ü kept)
std::string printable(std::string_view bytes);

// UTF-8 -> UTF-16, or nullopt when the text is not well formed.
std::optional<std::u16string> utf16_from_utf8(std::string_view bytes);
// The same into `out` (replacing its contents), for texts known to be well formed.
void assign_utf16(std::u16string& out, std::string_view well_formed);

}  // namespace cli
