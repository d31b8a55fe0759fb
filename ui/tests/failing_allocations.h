// Allocation failures on demand for one test executable: while refused_from(n) is in force,
// every malloc, calloc and realloc of n bytes or more returns nullptr, as when the memory has run
// out. Qt's strings then throw std::bad_alloc, and so does operator new (it allocates through
// malloc). Include in exactly one source file of the executable: it replaces malloc.
//
// Builds with a sanitizer have their own malloc; there allocation_failures_work() is false.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PMM_FAILING_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define PMM_FAILING_ALLOCATIONS 0
#endif
#endif
#ifndef PMM_FAILING_ALLOCATIONS
#define PMM_FAILING_ALLOCATIONS 1
#endif

namespace ui_test {

inline std::atomic<std::size_t> refused_size{SIZE_MAX};

constexpr bool allocation_failures_work() {
    return PMM_FAILING_ALLOCATIONS != 0;
}

// Refuses allocations of `bytes` or more while it lives.
class refused_from {
  public:
    explicit refused_from(std::size_t bytes) { refused_size = bytes; }
    ~refused_from() { refused_size = SIZE_MAX; }
    refused_from(const refused_from&) = delete;
    refused_from& operator=(const refused_from&) = delete;
};

}  // namespace ui_test

#if PMM_FAILING_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;

void* malloc(std::size_t size) noexcept {
    if (size >= ui_test::refused_size.load(std::memory_order_relaxed)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count >= ui_test::refused_size.load(std::memory_order_relaxed) / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) noexcept {
    if (size >= ui_test::refused_size.load(std::memory_order_relaxed)) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, size);
}
}
#endif
