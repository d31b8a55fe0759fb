/*
 * Converts between UTF-16 and UTF-8 and shortens long UTF-8 texts for quoting. Reading rests on
 * sequence_length, the one judge of multi-byte sequences: valid_prefix steps through a text by it,
 * assign_utf16 decodes by the lengths it gives, and shortened counts by it. utf16_from_utf8 checks
 * the whole text before it decodes, so a malformed end yields no partial result. In the other
 * direction append_utf8 joins surrogate pairs and append_code_point writes the bytes.
 */
#include "utf/utf.h"

namespace utf {

// The first byte holds the top bits, each later one six more: 0x66B gives 0xC0 | 0x19 = 0xD9, then
// 0x80 | 0x2B = 0xAB. The range is not checked here, so append_utf8 replaces unpaired surrogates
// before it calls.
void append_code_point(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf8(std::string& out, std::u16string_view s) {
    // A lower bound: a unit gives at least one byte, and text beyond ASCII grows further.
    out.reserve(out.size() + s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] < 0x80) {
            out += static_cast<char>(s[i]);
            continue;
        }
        const code_point_at p = next_code_point(s, i);
        append_code_point(out, p.well_formed ? p.value : 0xFFFD);
        // The loop adds one itself, so this skips only the low half of a pair.
        i += p.units - 1;
    }
}

std::string to_utf8(std::u16string_view s) {
    std::string out;
    append_utf8(out, s);
    return out;
}

std::size_t sequence_length(std::string_view bytes, std::size_t i) noexcept {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    if (b0 < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to 0.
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
        // F0 8F BF BF would be U+FFFF, which three bytes already hold.
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must come before the later bytes are read. As i < bytes.size(), the subtraction cannot wrap.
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

std::size_t valid_prefix(std::string_view bytes) noexcept {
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

void assign_utf16(std::u16string& out, std::string_view bytes) {
    out.clear();
    // Enough for the whole result: no sequence gives more units than it has bytes.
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
        // Drops the length bits: for n = 4 the mask is 0x07, and F0 9F 98 80 builds up to 0x1F600.
        char32_t c = b0 & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        if (c >= 0x10000) {
            // 0x1F600 leaves 0xF600, whose upper and lower ten bits give D83D and DE00.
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
    if (valid_prefix(bytes) != bytes.size())
        return std::nullopt;
    std::u16string out;
    assign_utf16(out, bytes);
    return out;
}

std::string shortened(std::string_view text, std::size_t most) {
    std::size_t count = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++count) {
        // Noted where character number `most` (from 0) begins, so the cut never splits one; the
        // loop runs on because the full count is shown.
        if (count == most)
            cut = i;
        const std::size_t n = sequence_length(text, i);
        i += n == 0 ? 1 : n;
    }
    if (count <= most)
        return std::string(text);
    std::string s(text.substr(0, cut));
    s += "\xE2\x80\xA6 (";  // …
    s += std::to_string(count);
    // Since count > most here, the singular needs most = 0.
    s += count == 1 ? " character)" : " characters)";
    return s;
}

}  // namespace utf
