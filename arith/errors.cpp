#include "arith/errors.h"

namespace arith {

Exception::Exception(std::u16string message, const void* raised_at)
    : message_(std::move(message)), utf8_(to_utf8(message_)), raised_at_(raised_at) {}

namespace {
std::u16string quoted(std::u16string_view whole_text, std::u16string_view tail) {
    std::u16string m;
    m.reserve(whole_text.size() + tail.size() + 2);
    m += u'\'';
    m += whole_text;
    m += u'\'';
    m += tail;
    return m;
}
}  // namespace

__attribute__((noinline)) void throw_not_float(std::u16string_view whole_text) {
    throw EConvertError(quoted(whole_text, u" is not a valid floating point value"),
                        __builtin_return_address(0));
}
__attribute__((noinline)) void throw_not_integer(std::u16string_view whole_text) {
    throw EConvertError(quoted(whole_text, u" is not a valid integer value"),
                        __builtin_return_address(0));
}
__attribute__((noinline)) void throw_zero_divide() {
    throw EZeroDivide(u"Floating point division by zero", __builtin_return_address(0));
}
__attribute__((noinline)) void throw_invalid_op() {
    throw EInvalidOp(u"Invalid floating point operation", __builtin_return_address(0));
}
__attribute__((noinline)) void throw_overflow() {
    throw EOverflow(u"Floating point overflow", __builtin_return_address(0));
}
__attribute__((noinline)) void throw_range_error() {
    throw ERangeError(u"Range check error", __builtin_return_address(0));
}
__attribute__((noinline)) void throw_out_of_memory() {
    throw EOutOfMemory(u"Out of memory", __builtin_return_address(0));
}

std::u16string failure_text(std::u16string_view message) {
    std::u16string text(message);
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

std::string to_utf8(std::u16string_view s) {
    std::string out;
    append_utf8(out, s);
    return out;
}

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
    out.reserve(out.size() + s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        append_code_point(out, c);
    }
}

}  // namespace arith
