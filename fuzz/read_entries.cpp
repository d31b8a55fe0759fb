// The reading targets: read_float_fuzz and read_int_fuzz.
#include <locale.h>  // newlocale (POSIX 2008)
#include <stdlib.h>  // strtold_l (GNU)

#include <cfenv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "arith/errors.h"
#include "entries.h"
#include "harness.h"
#include "text/number_forms.h"

namespace fuzz {

namespace {

// The grammar of the floating-point reading, independently: the accepted text as the ASCII
// number "[-]<digits>e<exponent>" for strtold, or nothing when the text is refused whatever
// its value.
std::optional<std::string> float_as_ascii(std::u16string_view t, char16_t separator) {
    // The reader's position runs through the sign, digits, separator and exponent in that order
    // and never moves back, so a part out of place is left unread and fails the end check.
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n && t[i] == u' ')
        ++i;
    std::string out;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            out += '-';
        ++i;
    }
    const std::size_t sign_end = out.size();
    bool integer_digits = false;
    // Digits from both sides of the separator join one run, and the exponent makes up for the
    // dropped separator: "14,3" under a comma collects "143" with one fraction digit and leaves as
    // "143e-1".
    for (; i < n && is_digit(t[i]); ++i) {
        out += static_cast<char>(t[i]);
        integer_digits = true;
    }
    bool has_separator = false;
    long long fraction_digits = 0;
    if (i < n && t[i] == separator) {
        has_separator = true;
        for (++i; i < n && is_digit(t[i]); ++i) {
            out += static_cast<char>(t[i]);
            ++fraction_digits;
        }
    }
    // A separator without digits passes here, while an empty text, a lone sign or a sign followed
    // by a blank does not.
    if (!integer_digits && !has_separator)
        return std::nullopt;
    if (out.size() == sign_end)
        out += '0';  // the separator alone
    long long exponent = 0;
    // The letter may stand without digits, so "1E" keeps exponent 0 and reads as 1.
    if (i < n && (t[i] == u'E' || t[i] == u'e')) {
        ++i;
        bool negative = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            negative = t[i++] == u'-';
        // The bound keeps the exponent at 4999 at most: "4999" is read whole, but "5000" stops at
        // 500 and leaves its last 0 unread, so the end check refuses the text.
        for (; i < n && exponent < 500 && is_digit(t[i]); ++i)
            exponent = exponent * 10 + (t[i] - u'0');
        if (negative)
            exponent = -exponent;
    }
    while (i < n && t[i] == u' ')
        ++i;
    // Anything not used up, such as a second separator or a blank between digits, refuses the
    // text.
    if (i != n)
        return std::nullopt;
    out += 'e';
    out += std::to_string(exponent - fraction_digits);
    return out;
}

// The correctly rounded 80-bit value of an ASCII number, under the "C" locale and rounding to
// nearest.
long double c_library_value(const std::string& ascii) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c == static_cast<locale_t>(nullptr))
        fail("no C locale for the reference reading");
    // A number beyond the range comes back as infinity, which read_float_entry takes to mean a
    // refusal; one below the least subnormal can come back as zero and counts as accepted.
    return strtold_l(ascii.c_str(), nullptr, c);
}

// The integer grammar, independently: the value, or nothing when the text is refused.
std::optional<std::int32_t> int_value(std::u16string_view t) {
    const std::size_t n = t.size();
    std::size_t i = 0;
    // Only leading blanks are skipped. A trailing one is left for the end check, so "30 " is
    // refused here though float_as_ascii would take it.
    while (i < n && t[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    int base = 10;
    // The prefix comes after the sign, so "-$1E" is -30, while "$-1E" has no digits after its
    // prefix and is refused.
    if (i < n && (t[i] == u'$' || t[i] == u'x' || t[i] == u'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < n && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    const auto digit_value = [&](char16_t c) -> int {
        if (is_digit(c))
            return c - u'0';
        if (base == 16 && c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (base == 16 && c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    const std::size_t begin = i;
    long long magnitude = 0;  // saturates above every accepted value
    int significant = 0;
    for (; i < n && digit_value(t[i]) >= 0; ++i) {
        // Leading zeros do not count, so "$000000001" has one significant digit and is accepted.
        if (magnitude != 0 || digit_value(t[i]) != 0)
            ++significant;
        magnitude = magnitude * base + digit_value(t[i]);
        if (magnitude > 0xFFFFFFFFLL)
            magnitude = 0x100000000LL;
    }
    if (i == begin || i != n)
        return std::nullopt;
    if (base == 16) {
        if (significant > 8)
            return std::nullopt;
        const auto pattern = static_cast<std::uint32_t>(magnitude);
        // Hexadecimal text is a 32-bit pattern, negated modulo 2^32: "$FFFFFFFF" gives -1 and
        // "-$FFFFFFFF" gives 0 - 0xFFFFFFFF = 1.
        return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
    }
    // The negative side reaches one further, and the sign is applied in long long, where
    // 2147483648 can still be negated.
    if (magnitude > (negative ? 2147483648LL : 2147483647LL))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The message of a refused text, checked.
std::u16string refusal(const arith::Exception& e, std::u16string_view whole_text,
                       std::u16string_view tail) {
    // Both the reported name and the C++ type must match, so an unrelated class that merely
    // reports this name fails too.
    if (std::strcmp(e.class_name(), "EConvertError") != 0 ||
        dynamic_cast<const arith::EConvertError*>(&e) == nullptr) {
        fail(std::string("reading failed with ") + e.class_name(), whole_text);
    }
    std::u16string expected = u"'";
    expected += whole_text;
    expected += u"'";
    expected += tail;
    if (e.message() != expected)
        fail("refusal message does not quote the whole text", e.message());
    return e.message();
}

}  // namespace

read_float_outcome read_float_entry(std::span<const std::uint8_t> data) {
    const text_input in = decode_text_input(data);
    const std::optional<std::string> ascii = float_as_ascii(in.text, in.separator);
    const std::optional<long double> expected =
        ascii ? std::optional<long double>(c_library_value(*ascii)) : std::nullopt;
    // Acceptance needs a valid grammar and a finite value; "1.2E4932" has the first but not the
    // second.
    const bool in_range = expected && !std::isinf(*expected);

    read_float_outcome out;
    // Taken before the call and compared after the catch, so the settings must survive an
    // exception as well as a normal return.
    const int rounding = std::fegetround();
    const int traps = fegetexcept();
    try {
        out.value = text::read_float(in.text, in.separator).value();
        out.accepted = true;
    } catch (const arith::Exception& e) {
        out.message = refusal(e, in.text, u" is not a valid floating point value");
    }
    if (std::fegetround() != rounding || fegetexcept() != traps) {
        fail("reading changed the floating-point control settings", in.text);
    }
    if (out.accepted && !in_range)
        fail("reading accepted a text it must refuse", in.text);
    if (!out.accepted && in_range)
        fail("reading refused a number within the 80-bit range", in.text);
    // Compared with same_bits because == would take -0.0 for 0.0.
    if (out.accepted && !same_bits(out.value, *expected)) {
        fail("reading gave " + hex_bits(out.value) + " instead of the nearest value " +
                 hex_bits(*expected),
             in.text);
    }
    return out;
}

read_int_outcome read_int_entry(std::span<const std::uint8_t> data) {
    const text_input in = decode_text_input(data);
    // int_value gets no separator, so the one decoded from the input has no influence on the
    // integer reading.
    const std::optional<std::int32_t> expected = int_value(in.text);
    read_int_outcome out;
    try {
        out.value = text::read_int(in.text);
        out.accepted = true;
    } catch (const arith::Exception& e) {
        out.message = refusal(e, in.text, u" is not a valid integer value");
    }
    if (out.accepted && !expected)
        fail("integer reading accepted a text it must refuse", in.text);
    if (!out.accepted && expected)
        fail("integer reading refused a valid integer", in.text);
    if (out.accepted && out.value != *expected) {
        fail("integer reading gave " + std::to_string(out.value) + " instead of " +
                 std::to_string(*expected),
             in.text);
    }
    return out;
}

}  // namespace fuzz
