/*
 * Makes text fit for one-line messages: bytes are rendered printable, and long text is cut with
 * its full length noted. The loops step by UTF-8 sequence and count a byte that begins none as one
 * character, so they also end on malformed input. Shortening does no escaping, so a caller that
 * wants both has to call both.
 */
#include "formats/messages.h"

#include "utf/utf.h"

namespace formats {

void append_printable(std::string& out, std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t n = utf::sequence_length(bytes, i);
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
        i += n == 0 ? 1 : n;
    }
}

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_printable(out, bytes);
    return out;
}

std::string shortened(std::string_view text, std::size_t most) {
    std::size_t count = 0, cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++count) {
        // `cut` is the byte offset where character number `most` begins, so no sequence is split:
        // "abcdef" with most 4 gives "abcd… (6 characters)".
        if (count == most)
            cut = i;
        const std::size_t n = utf::sequence_length(text, i);
        i += n == 0 ? 1 : n;
    }
    if (count <= most)
        return std::string(text);
    std::string s(text.substr(0, cut));
    s += "\xE2\x80\xA6 (";  // …
    s += std::to_string(count);
    s += count == 1 ? " character)" : " characters)";
    return s;
}

// The outermost quotes bound the part to shorten, so an apostrophe within the quoted text stays in
// it. With fewer than two quotes the message is returned whole.
std::string shortened_quote(std::string_view message) {
    const std::size_t first = message.find('\'');
    const std::size_t last = message.rfind('\'');
    if (first == std::string_view::npos || last == first)
        return std::string(message);
    std::string s(message.substr(0, first + 1));
    s += shortened(message.substr(first + 1, last - first - 1));
    s += message.substr(last);
    return s;
}

}  // namespace formats
