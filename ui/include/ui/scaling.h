// Scaling of the window's layout from one screen resolution to another.
//
// Every edge is multiplied by target / current resolution and rounded to the nearest integer,
// halves away from zero (plot::mul_div); widths and heights follow from the scaled edges.
//   scale_rect({798, 539, 75, 25}, 96, 120) -> {998, 674, 93, 31}
#pragma once

#include <QRect>

#include "plot/pixels.h"

namespace ui {

using plot::mul_div;

inline QRect scale_rect(const QRect& r, int from_dpi, int to_dpi) {
    const int left = mul_div(r.x(), to_dpi, from_dpi);
    const int top = mul_div(r.y(), to_dpi, from_dpi);
    const int right = mul_div(r.x() + r.width(), to_dpi, from_dpi);
    const int bottom = mul_div(r.y() + r.height(), to_dpi, from_dpi);
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace ui
