/*
 * Builds and throws the program's failures: each helper passes its message and its own return
 * address to an exception, which makes the UTF-8 copy once, at construction, so what() only hands
 * out a pointer.
 */
#include "arith/errors.h"

#include "utf/utf.h"

namespace arith {

// The UTF-8 copy reads message_, not the moved-from parameter, so message_ must stay declared
// before utf8_.
Exception::Exception(std::u16string message, const void* raised_at)
    : message_(std::move(message)), utf8_(utf::to_utf8(message_)), raised_at_(raised_at) {}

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

// If inlined, the builtin would give the enclosing function's return address, not the place of the
// failure; the same holds for each helper below.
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
    // The empty test guards back(), undefined on an empty string. Letters and digits lie above
    // u'.' (0x2E); u'!' (0x21) lies below and gets no full stop.
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

}  // namespace arith
