#include "plot/diagram.h"

namespace plot {

void draw_diagram(canvas&, std::int32_t, std::int32_t, std::span<const double>, std::span<const double>,
                  std::int32_t, char16_t) {}

}  // namespace plot
