// File names for a table's pictures, made from the rows' names: a plain name inside the
// picture folder, whatever the row's name holds.
//
// picture_stem: "/", "\\", NUL and the other control characters become "_"; a "." right
// after a "." becomes "_" (no ".."); a leading "." or "-" becomes "_"; the result is cut to at
// most max_stem_bytes bytes without splitting a character; an empty name gives "_".
//   picture_stem("C1")        -> "C1"
//   picture_stem("a..b")      -> "a._b"
//   picture_stem("../etc/x")  -> "___etc_x"
//   picture_stem("-rf")       -> "_rf"
//   picture_stem("")          -> "_"
// stem_set::claim gives each row its own stem: the first row of a stem gets it as it is; a
// later one gets stem + "_line" + its line number, and "_2", "_3", ... after that if taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace cli {

inline constexpr std::size_t max_stem_bytes = 200;

std::string picture_stem(std::string_view name);

class stem_set {
  public:
    std::string claim(std::string stem, std::int64_t line);

  private:
    std::unordered_set<std::string> taken_;
};

}  // namespace cli
