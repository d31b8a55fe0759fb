// Included before every source of the web build (web/CMakeLists.txt): the C++ library of
// Debian's emscripten 3.1.6 has no std::bit_cast (C++20, <bit>), which arith uses to take a
// double's bits. Its compiler has the builtin the standard one is made of.
#pragma once

#include <bit>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
