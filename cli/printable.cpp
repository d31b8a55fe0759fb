#include "cli/printable.h"

#include "arith/errors.h"
#include "utf/utf.h"

namespace cli {

std::string printable(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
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
    return out;
}

std::string failure_line(std::string_view where, const calc::failure& f) {
    std::string text(where);
    text += f.class_name;
    text += ": ";
    utf::append_utf8(text, arith::failure_text(f.message));
    return "pmmcurve-cli: " + printable(text) + "\n";
}

}  // namespace cli
