// The caret of a text box: where it is and where the selection it drags begins. Positions are
// offsets in UTF-16 code units into the box's text. No Qt.
#pragma once

#include <cstddef>

namespace lines {

// The caret and the other end of the selection; equal when nothing is selected.
struct caret {
    std::size_t cursor = 0;
    std::size_t anchor = 0;
    bool operator==(const caret&) const = default;
};

}  // namespace lines
