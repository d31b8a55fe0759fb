// The libFuzzer entry of table_fuzz (table_entry.h).
#include <cstddef>
#include <cstdint>

#include "table_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::table_entry({data, size});
    return 0;
}
