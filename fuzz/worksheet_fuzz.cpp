// The libFuzzer entry of worksheet_fuzz (worksheet_entry.h).
#include <cstddef>
#include <cstdint>

#include "worksheet_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::worksheet_entry({data, size});
    return 0;
}
