// The libFuzzer entry of one fuzz target; PMM_FUZZ_ENTRY names its body in entries.h.
#include <cstddef>
#include <cstdint>

#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::PMM_FUZZ_ENTRY({data, size});
    return 0;
}
