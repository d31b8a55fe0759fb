/*
 * Turns raw bytes into texts and 80-bit values, and checks the shape of written numbers without
 * computing their value. The shape checkers walk an index through the text, and each length test
 * comes before the reads that rely on it, so reordering them could read past the end. The exponent
 * form is measured as a prefix first; the whole-text and point-line checks are built on that
 * length. 80-bit values are handled as their ten meaningful bytes throughout, because the rest of
 * the object is padding.
 */
#include "harness.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace fuzz {

namespace {

// Counts the digits from `pos` on.
std::size_t digits_from(std::u16string_view t, std::size_t pos) noexcept {
    // A position at or past the end gives 0, so a nonzero count also tells the caller that t[pos]
    // may be read.
    std::size_t n = 0;
    while (pos + n < t.size() && is_digit(t[pos + n]))
        ++n;
    return n;
}

}  // namespace

void fail(std::string_view what, std::u16string_view text) {
    std::string message(what);
    // An offending text that is itself empty is left out, quotes included, so the message is then
    // `what` alone.
    if (!text.empty()) {
        message += ": \"";
        message += printable(text);
        message += '"';
    }
    throw violation(message);
}

std::string printable(std::u16string_view text) {
    constexpr std::size_t shown = 200;
    std::string out;
    const std::size_t n = text.size() < shown ? text.size() : shown;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
    if (n < text.size())
        out += "... (" + std::to_string(text.size()) + " units)";
    return out;
}

char16_t separator_of(std::uint8_t control) noexcept {
    static constexpr char16_t separators[] = {u'.', u',', u'\u066B'};
    // The top bit is masked off because it selects the encoding, not the separator: '0' is 48 and
    // 0x80 masks to 0, and both give '.'.
    return separators[(control & 0x7F) % 3];
}

text_input decode_text_input(std::span<const std::uint8_t> data) {
    text_input in;
    if (data.empty())
        return in;
    const std::uint8_t control = data[0];
    in.separator = separator_of(control);
    const auto rest = data.subspan(1);
    if (control < 0x80) {
        in.text = from_utf8({reinterpret_cast<const char*>(rest.data()), rest.size()});
    } else {
        in.text.reserve(rest.size() / 2);
        // The pair 6B 06 gives U+066B; testing i + 1 is what leaves out an odd last byte.
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
            in.text += static_cast<char16_t>(rest[i] | (rest[i + 1] << 8));
        }
    }
    return in;
}

std::u16string from_utf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < bytes.size() && (byte(i) & 0xC0) == 0x80;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = byte(i);
        // These defaults are the malformed case: one U+FFFD, and decoding resumes at the very next
        // byte. A cut-off E2 82 therefore gives two U+FFFD, not one.
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF && continuation(i + 1)) {
            c = ((b & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
            const char32_t v =
                ((b & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
            // Overlong forms and encoded surrogates are refused here. The length stays 1, so E0 80
            // 80 becomes three U+FFFD.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                c = v;
                length = 3;
            }
        } else if (b >= 0xF0 && b <= 0xF4 && continuation(i + 1) && continuation(i + 2) &&
                   continuation(i + 3)) {
            const char32_t v = ((b & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) |
                               ((byte(i + 2) & 0x3Fu) << 6) | (byte(i + 3) & 0x3Fu);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                c = v;
                length = 4;
            }
        }
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits 0x3D give D83D and its lower ten
            // bits 0x200 give DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

long double value_from_bytes(std::span<const std::uint8_t, 10> bytes) noexcept {
    // The copy relies on the x87 layout, in which the first ten bytes hold the whole value.
    static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10);
    long double v = 0;
    std::memcpy(&v, bytes.data(), 10);
    return v;
}

long double canonical(long double value) noexcept {
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &value, 10);
    const int field = (raw[8] | (raw[9] << 8)) & 0x7FFF;
    // Byte 7 carries the explicit integer bit: clear for zeros and subnormals, set for the rest,
    // infinity and NaN included. This can change the value: exponent field 0x3FFF with an all-zero
    // significand becomes 1.
    if (field == 0) {
        raw[7] &= 0x7F;
    } else {
        raw[7] |= 0x80;
    }
    long double v = 0;
    std::memcpy(&v, raw, 10);
    return v;
}

std::string bytes_of(long double value) {
    std::string out(10, '\0');
    std::memcpy(out.data(), &value, 10);
    return out;
}

bool same_bits(double a, double b) noexcept {
    // Unlike ==, this also makes a NaN equal to another with the same payload.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_bits(long double a, long double b) noexcept {
    // Comparing sizeof(long double) bytes would take in padding, whose content is unspecified, and
    // could tell equal values apart.
    return std::memcmp(&a, &b, 10) == 0;
}

std::string hex_bits(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%a", v);
    return buffer;
}

std::string hex_bits(long double v) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::string bytes = bytes_of(v);
    std::string out = "0x";
    // Runs from the last byte to the first, so sign and exponent come first in the text; the test
    // before the decrement keeps the unsigned index from wrapping.
    for (std::size_t i = bytes.size(); i-- > 0;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

std::size_t exponent7_length(std::u16string_view t, char16_t sep) {
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (negative)
        ++i;
    // Nine units cover the digit, separator, six decimals and E, so the two reads below stay in
    // range. A full match such as "1.430000E+001" returns 13.
    if (i + 9 > t.size())
        return 0;
    const std::size_t first = i;
    if (!is_digit(t[i++]) || t[i++] != sep)
        return 0;
    // A seventh decimal passes this test but is then met where the E must stand, and is refused
    // there.
    if (digits_from(t, i) < 6)
        return 0;
    i += 6;
    if (i + 2 > t.size() || t[i++] != u'E')
        return 0;
    const char16_t exponent_sign = t[i++];
    if (exponent_sign != u'+' && exponent_sign != u'-')
        return 0;
    const std::size_t exponent_digits = digits_from(t, i);
    // The whole run of digits is counted, so a fifth digit refuses the form instead of ending it
    // early.
    if (exponent_digits < 3 || exponent_digits > 4)
        return 0;
    // A fourth digit is allowed only when needed: E+1234 passes, E+0012 does not.
    if (exponent_digits == 4 && t[i] == u'0')
        return 0;
    const std::u16string_view exponent = t.substr(i, exponent_digits);
    i += exponent_digits;
    if (exponent_sign == u'-' && exponent == u"000")
        return 0;
    if (t[first] == u'0') {
        // Only zero (and what is too small to have digits) starts with 0, and it has one form.
        const std::u16string_view rest = t.substr(first + 2, i - first - 2);
        if (negative || rest != u"000000E+000")
            return 0;
    }
    return i;
}

bool is_exponent7(std::u16string_view t, char16_t sep) {
    const std::size_t n = exponent7_length(t, sep);
    // Without the test for 0, an empty text would pass, as its size equals the failure value.
    return n != 0 && n == t.size();
}

bool is_point_line(std::u16string_view t, char16_t sep) {
    const std::size_t n = exponent7_length(t, sep);
    // Measuring the first form finds the joining comma even when the separator is a comma too, as
    // in "1,430000E+001,2,500000E+002".
    if (n == 0 || n >= t.size() || t[n] != u',')
        return false;
    return is_exponent7(t.substr(n + 1), sep);
}

bool is_fixed(std::u16string_view t, char16_t sep, int decimals) {
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (negative)
        ++i;
    const std::size_t integer_digits = digits_from(t, i);
    // Eighteen digits is the most this form holds; from 1e18 on the short exponent form takes
    // over.
    if (integer_digits == 0 || integer_digits > 18)
        return false;
    if (integer_digits > 1 && t[i] == u'0')
        return false;
    bool any_non_zero = false;
    for (std::size_t k = 0; k < integer_digits; ++k)
        any_non_zero |= t[i + k] != u'0';
    i += integer_digits;
    if (decimals > 0) {
        if (i >= t.size() || t[i++] != sep)
            return false;
        const auto n = static_cast<std::size_t>(decimals);
        if (digits_from(t, i) != n)
            return false;
        for (std::size_t k = 0; k < n; ++k)
            any_non_zero |= t[i + k] != u'0';
        i += n;
    }
    // "-0.001" passes, while "-0.000" and "-0" are refused.
    if (negative && !any_non_zero)
        return false;
    return i == t.size();
}

bool is_short_exponent(std::u16string_view t, char16_t sep, int min_exponent_digits) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == u'-')
        ++i;
    if (i >= t.size() || !is_digit(t[i]) || t[i] == u'0')
        return false;
    ++i;
    if (i < t.size() && t[i] == sep) {
        ++i;
        const std::size_t more = digits_from(t, i);
        // Seventeen decimals and the leading digit make 18 significant digits. Trailing zeros are
        // refused, so 1.5E18 passes and 1.50E18 does not.
        if (more == 0 || more > 17 || t[i + more - 1] == u'0')
            return false;
        i += more;
    }
    if (i >= t.size() || t[i++] != u'E')
        return false;
    const std::size_t exponent_digits = digits_from(t, i);
    const auto least = static_cast<std::size_t>(min_exponent_digits);
    if (exponent_digits < least || exponent_digits > 4)
        return false;
    // Zeros may pad the exponent only up to the minimum: with a minimum of 3, E018 passes and
    // E0018 does not.
    if (exponent_digits > least && t[i] == u'0')
        return false;
    int exponent = 0;
    for (std::size_t k = 0; k < exponent_digits; ++k)
        exponent = exponent * 10 + (t[i + k] - u'0');
    i += exponent_digits;
    // At most four digits were read, so the exponent cannot exceed 9999 or overflow the int.
    return exponent >= 18 && i == t.size();
}

}  // namespace fuzz
