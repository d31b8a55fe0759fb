// Small helpers the tests of text/ share.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "arith/errors.h"
#include "utf/utf.h"

namespace text_test {

inline std::string u8(std::u16string_view s) {
    return utf::to_utf8(s);
}

// Bitwise identity of two 80-bit values (so that -0 and +0 differ).
inline bool same_bits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// The value in hexadecimal floating point, for failure messages.
inline std::string hex(long double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%La", v);
    return b;
}

}  // namespace text_test
