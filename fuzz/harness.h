// What the fuzz targets and their regression tests share: how input bytes become texts and
// values, the shape checkers of the written forms, bitwise comparison, and the failure raised
// for a broken rule.
//
// Input layout of the text targets: the first byte selects the decimal separator and the
// encoding of the bytes after it.
//   (byte & 0x7F) % 3: 0 -> '.', 1 -> ',', 2 -> U+066B (the Arabic decimal separator)
//   byte < 0x80: the rest is UTF-8 (a malformed byte becomes U+FFFD)
//   byte >= 0x80: the rest is UTF-16 from little-endian byte pairs (unpaired surrogates kept,
//                 an odd last byte dropped)
// So a readable seed file starts with "0" (for '.'), "1" (for ',') or "2" (for U+066B), and a
// UTF-16 one with 0x80, 0x81 or 0x82:
//   "0 14.3 "  -> separator '.', text u" 14.3 "
//   "1\xd9\xab" -> separator ',', text u"\u066B"
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fuzz {

// A rule of the program that an input broke. The fuzz targets let it escape, so libFuzzer
// reports the abort together with the message; the regression tests report it as a failure.
class violation : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Throws violation: `what`, then the offending text in printable form.
[[noreturn]] void fail(std::string_view what, std::u16string_view text = {});

// ASCII rendition for messages: printable ASCII as is, everything else as \uXXXX; long texts
// are cut after 200 units with the total length noted.
std::string printable(std::u16string_view text);

struct text_input {
    char16_t separator = u'.';
    std::u16string text;
};

char16_t separator_of(std::uint8_t control) noexcept;
text_input decode_text_input(std::span<const std::uint8_t> data);

// UTF-8 to UTF-16; each byte that does not start a well-formed sequence becomes U+FFFD.
std::u16string from_utf8(std::string_view bytes);

// An 80-bit value from ten little-endian bytes (significand, then sign and exponent); any bit
// pattern, the invalid encodings included.
long double value_from_bytes(std::span<const std::uint8_t, 10> bytes) noexcept;
// The same pattern with the explicit integer bit as the exponent field demands, so that the
// value is a valid encoding: zero, subnormal, normal, infinity or NaN.
long double canonical(long double value) noexcept;
// The ten bytes of an 80-bit value (for seed files and messages).
std::string bytes_of(long double value);

// Shape checkers of the written forms; each takes the whole text.
//   "%0.7e": [-]D S DDDDDD E (+|-) DDD[D], the first digit not 0 unless the text is the zero
//            form 0 S 000000E+000, the exponent without a zero beyond three digits, no "-000".
bool is_exponent7(std::u16string_view text, char16_t separator);
//   "%0.3f" (decimals 3) and "%0.0F" (decimals 0): [-](0|[1-9]D*) then S and three digits for
//   "%0.3f"; no "-" before a text of zeros only.
bool is_fixed(std::u16string_view text, char16_t separator, int decimals);
//   short exponent form from 1e18: [-]D[S D*[1-9]] E DDD.. with at least `min_exponent_digits`
//   digits, the first digit not 0 and the exponent at least 18.
bool is_short_exponent(std::u16string_view text, char16_t separator, int min_exponent_digits);
//   "%0.7e,%0.7e": two exponent forms joined by a literal comma.
bool is_point_line(std::u16string_view text, char16_t separator);

// The length of the "%0.7e" form at the start of `text`, or 0 when none starts there.
std::size_t exponent7_length(std::u16string_view text, char16_t separator);

constexpr bool is_digit(char16_t c) noexcept {
    return c >= u'0' && c <= u'9';
}

// Bitwise identity (so that -0 and +0 differ), and the bits for messages: a double as "%a", an
// 80-bit value as its ten bytes in hexadecimal, "0x3fff8000000000000000" for 1.
bool same_bits(double a, double b) noexcept;
bool same_bits(long double a, long double b) noexcept;
std::string hex_bits(double v);
std::string hex_bits(long double v);

}  // namespace fuzz
