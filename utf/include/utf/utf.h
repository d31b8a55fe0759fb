// The program's one codec between its UTF-16 texts (what the boxes hold and the core reads) and
// UTF-8 (arguments, tables, files, messages). No Qt.
//
// UTF-16 units are taken as they are: a high surrogate followed by a low one is one code point;
// any other surrogate is unpaired, and each place that meets one says what it makes of it.
//   next_code_point(u"a\U0001F600", 1) -> {0x1F600, 2, true}
//   next_code_point(u"\xD800" "a", 0)  -> {0xD800, 1, false}   (unpaired)
//
// Writing UTF-8: an unpaired surrogate becomes U+FFFD, so the bytes are always well formed.
//   to_utf8(u"\u00FC") -> "\xC3\xBC";  to_utf8(u"1\xD800") -> "1\xEF\xBF\xBD"
//
// Reading UTF-8 is strict (RFC 3629): a sequence that is overlong, encodes a surrogate, lies
// beyond U+10FFFF or is cut short is malformed, and nothing is guessed.
//   utf16_from_utf8("14.3")             -> u"14.3"
//   utf16_from_utf8("\xd9\xab")         -> u"\u066B"
//   utf16_from_utf8("\xf0\x9f\x98\x80") -> u"\U0001F600" (a surrogate pair)
//   utf16_from_utf8("\xed\xa0\x80")     -> nullopt (an encoded surrogate)
//   utf16_from_utf8("\xc0\xae")         -> nullopt (overlong)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace utf {

constexpr bool is_high_surrogate(char16_t c) noexcept {
    return c >= 0xD800 && c < 0xDC00;
}
constexpr bool is_low_surrogate(char16_t c) noexcept {
    return c >= 0xDC00 && c < 0xE000;
}
constexpr bool is_surrogate(char16_t c) noexcept {
    return c >= 0xD800 && c < 0xE000;
}

// The code point that begins at unit i (< s.size()) and how many units it takes.
struct code_point_at {
    char32_t value;     // an unpaired surrogate: the unit itself
    std::size_t units;  // 1 or 2
    bool well_formed;   // false for an unpaired surrogate
    friend bool operator==(const code_point_at&, const code_point_at&) = default;
};
constexpr code_point_at next_code_point(std::u16string_view s, std::size_t i) noexcept {
    const char16_t c = s[i];
    if (is_high_surrogate(c) && i + 1 < s.size() && is_low_surrogate(s[i + 1]))
        return {0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00), 2, true};
    return {c, 1, !is_surrogate(c)};
}

// Appends one code point (below 0x110000, not a surrogate) as UTF-8.
void append_code_point(std::string& out, char32_t c);
// Appends UTF-16 text as UTF-8, unpaired surrogates as U+FFFD.
void append_utf8(std::string& out, std::u16string_view s);
std::string to_utf8(std::u16string_view s);

// The length of the well-formed UTF-8 sequence at bytes[i] (i < bytes.size()), or 0.
std::size_t sequence_length(std::string_view bytes, std::size_t i) noexcept;
// The offset of the first byte of the first malformed sequence, or bytes.size() when the
// whole text is well formed.
std::size_t valid_prefix(std::string_view bytes) noexcept;
// UTF-8 -> UTF-16, or nullopt when the text is not well formed.
std::optional<std::u16string> utf16_from_utf8(std::string_view bytes);
// The same into `out` (replacing its contents), for texts known to be well formed.
void assign_utf16(std::u16string& out, std::string_view well_formed);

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

}  // namespace utf
