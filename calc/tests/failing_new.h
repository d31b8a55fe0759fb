// Allocation refusal for the out-of-memory tests: this executable replaces the global
// operator new, which refuses requests of at least the armed size while a guard lives.
#pragma once

#include <cstddef>

namespace calc_test {

class refuse_allocations {
  public:
    explicit refuse_allocations(std::size_t from_bytes);
    ~refuse_allocations();
    refuse_allocations(const refuse_allocations&) = delete;
    refuse_allocations& operator=(const refuse_allocations&) = delete;

  private:
    std::size_t previous_;
};

}  // namespace calc_test
