/*
 * Checks and converts UTF-8 around one shared step: sequence_length judges the sequence at an
 * index, and each scanning loop advances by its result, so the functions agree on what is well
 * formed. utf16_from_utf8 first requires utf8_valid_prefix to cover the whole input, then has
 * assign_utf16 convert it. printable takes arbitrary bytes instead and escapes those that do not
 * decode.
 */
#include "cli/utf8.h"

#include <string>

namespace cli {

namespace {

// The length of the well-formed sequence at bytes[i], or 0.
std::size_t sequence_length(std::string_view bytes, std::size_t i) noexcept {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only start overlong forms of U+0000-U+007F, so they fall through to 0, as do
    // stray continuation bytes and F5-FF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (b0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must come before the reads at i + 1 and beyond; i is below the size, so the subtraction
    // cannot wrap.
    if (bytes.size() - i < n)
        return 0;
    if (at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

}  // namespace

std::size_t utf8_valid_prefix(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = sequence_length(bytes, i);
        if (n == 0)
            return i;
        i += n;
    }
    return i;
}

std::string printable(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = sequence_length(bytes, i);
        if (n == 1 && b >= 0x20 && b != 0x7F) {
            out += char(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (b == '\t') {
            out += "\\t";
        } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
            const auto c = static_cast<unsigned char>(bytes[i + 1]);  // U+0080-U+009F
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (n > 1) {
            out.append(bytes.substr(i, n));
        } else {  // a control character or a byte that is not UTF-8
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        // A malformed byte advances by one, so the loop ends and a cut-short F0 9F becomes
        // \xF0\x9F.
        i += n == 0 ? 1 : n;
    }
    return out;
}

void assign_utf16(std::u16string& out, std::string_view bytes) {
    out.clear();
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out += char16_t(b0);
            ++i;
            continue;
        }
        const std::size_t n = sequence_length(bytes, i);
        if (n == 0) {  // not expected here; keep going without reading past the end
            out += u'\xFFFD';
            ++i;
            continue;
        }
        // Keeps the lead byte's payload: 5, 4 or 3 bits for n = 2, 3 or 4.
        char32_t c = b0 & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        if (c >= 0x10000) {
            // F0 9F 98 80 gives 0x1F600, less 0x10000 is 0xF600, hence the pair D83D DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += n;
    }
}

std::optional<std::u16string> utf16_from_utf8(std::string_view bytes) {
    // Empty input passes (0 == 0) and yields an empty string, not nullopt.
    if (utf8_valid_prefix(bytes) != bytes.size())
        return std::nullopt;
    std::u16string out;
    assign_utf16(out, bytes);
    return out;
}

}  // namespace cli
