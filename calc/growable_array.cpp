/*
 * Sets the array to exactly the requested length and reports a refused length or failed allocation
 * as the program's own errors.
 */
#include "calc/growable_array.h"

#include <new>

#include "arith/errors.h"

namespace calc {

void growable_array::set_length(std::int32_t length) {
    if (!length_allowed(length))
        arith::throw_range_error();  // before any allocation
    const auto n = static_cast<std::size_t>(length);
    // An unchanged length keeps the old values; nothing is zeroed. Growing keeps them too and adds
    // zeros behind.
    if (n == data_.size())
        return;
    try {
        if (n < data_.size()) {
            data_.resize(n);
            data_.shrink_to_fit();
        } else {
            data_.resize(n, 0.0);  // strong guarantee: unchanged on failure
        }
    } catch (const std::bad_alloc&) {
        arith::throw_out_of_memory();
    } catch (const std::length_error&) {
        arith::throw_out_of_memory();
    }
}

void growable_array::release() noexcept {
    data_.clear();
    data_.shrink_to_fit();
}

}  // namespace calc
