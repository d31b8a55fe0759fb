// A growable array of doubles with the length rules of the result store.
//
//   set_length(n) keeps the first min(old, n) entries and fills added entries with 0.0;
//   set_length(0) empties the array;
//   a negative length, or one whose byte size n * 8 + 8 exceeds 2147483647, is ERangeError;
//   a length whose memory cannot be had is EOutOfMemory.
// A failing set_length changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace calc {

class growable_array {
  public:
    // Whether the rules admit a length: not negative, and a byte size length * 8 + 8 of at most
    // 2147483647. length_allowed(268435454) -> true, length_allowed(268435455) -> false.
    static constexpr bool length_allowed(std::int32_t length) noexcept {
        return length >= 0 && std::int64_t{length} * 8 + 8 <= 2147483647;
    }
    // Largest length the rules allow: (2147483647 - 8) / 8.
    static constexpr std::int32_t max_length = 268435454;

    void set_length(std::int32_t length);
    // No entries, the memory given back.
    void release() noexcept;
    // No entries, the memory kept for the next set_length (which fills with 0.0 as ever).
    void clear() noexcept { data_.clear(); }

    std::size_t size() const noexcept { return data_.size(); }
    double& operator[](std::size_t i) noexcept { return data_[i]; }
    double operator[](std::size_t i) const noexcept { return data_[i]; }
    std::span<const double> values() const noexcept { return data_; }

  private:
    std::vector<double> data_;
};

}  // namespace calc
