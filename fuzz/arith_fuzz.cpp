// The libFuzzer target arith_fuzz: the software 80-bit arithmetic (arith/soft_extended.h)
// against the x87 unit on arbitrary bytes, bit for bit and failure class for failure class.
//
// Input: one byte choosing the operation (the nine of arith/soft_check.h, then the conversions
// from a double, an int64 and a uint64), then the operands: two 10-byte 80-bit patterns (the
// significand's 8 bytes, then sign and exponent field, little-endian) and a 2-byte power of two
// for scaling; a conversion takes the first 8 bytes. Missing bytes are zero. Any encoding is
// taken as the software type loads it (the processor's refused encodings are NaN on both sides).
// A difference aborts with both outcomes on stderr.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arith/soft_check.h"

namespace {

namespace check = arith::check;

arith::xf_parts parts_from(const std::uint8_t* b) {
    arith::xf_parts p;
    std::memcpy(&p.significand, b, 8);
    const auto se = static_cast<std::uint16_t>(b[8] | (b[9] << 8));
    p.negative = (se & 0x8000) != 0;
    p.biased_exponent = static_cast<std::uint16_t>(se & 0x7FFF);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t b[23] = {};
    std::memcpy(b, data, size < sizeof b ? size : sizeof b);
    const int choice = b[0] % (check::operation_count + 3);
    if (choice >= check::operation_count) {
        std::uint64_t bits;
        std::memcpy(&bits, b + 1, 8);
        const auto c = static_cast<check::conversion>(choice - check::operation_count);
        if (!check::same_conversion(c, bits)) {
            std::fprintf(stderr, "conversion %d of %016llx differs\n", static_cast<int>(c),
                         static_cast<unsigned long long>(bits));
            std::abort();
        }
        return 0;
    }
    const auto op = static_cast<check::operation>(choice);
    const arith::xf_parts a = parts_from(b + 1), c = parts_from(b + 11);
    const auto power = static_cast<std::int16_t>(b[21] | (b[22] << 8));
    const check::mismatch m = check::compare(op, a, c, power);
    if (m.found) {
        std::fprintf(stderr, "%s %s %s power %d: soft %s, hard %s\n", check::name(op),
                     check::describe(a).c_str(), check::describe(c).c_str(), power,
                     check::describe(m.soft).c_str(), check::describe(m.hard).c_str());
        std::abort();
    }
    return 0;
}
