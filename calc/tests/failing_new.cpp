/*
 * Replaces the global operator new with one that compares each request with a shared atomic
 * threshold, which a guard's constructor swaps in and its destructor puts back, so nested guards
 * must end in reverse order of creation.
 */
#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace calc_test {
namespace {
std::atomic<std::size_t> refuse_from{std::numeric_limits<std::size_t>::max()};
}

refuse_allocations::refuse_allocations(std::size_t from_bytes)
    : previous_(refuse_from.exchange(from_bytes)) {}
refuse_allocations::~refuse_allocations() {
    refuse_from = previous_;
}

}  // namespace calc_test

// The array, nothrow and sized forms of the standard library call these two.
void* operator new(std::size_t size) {
    if (size >= calc_test::refuse_from)
        throw std::bad_alloc();
    // malloc may answer a request for 0 bytes with null, which would read as memory run out, so 1
    // byte is asked for instead.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
