// The libFuzzer target arith_fuzz: the software 80-bit arithmetic (arith/soft_extended.h)
// against the x87 unit on arbitrary bytes, bit for bit and failure class for failure class.
// The bytes are read as arith::check::difference_on_bytes reads them (arith/soft_check.h); any
// encoding is taken as the software type loads it (the processor's refused encodings are NaN on
// both sides). A difference aborts with both outcomes on stderr. arith_tests replays
// fuzz/corpus/arith.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arith/soft_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string difference = arith::check::difference_on_bytes(data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
