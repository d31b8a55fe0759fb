// Helpers of gbcode's sources: the checks of given values and the texts of their failures.
#pragma once

#include <string>
#include <string_view>

namespace gbcode::detail {

// ASCII text as UTF-16.
std::u16string widen(std::string_view ascii);
// The shortest text that reads back as v: "0.1", "-1", "1e+300", "nan", "inf".
std::u16string number_text(double v);

// input_error naming `field` unless v is a finite number above zero ("must be above zero (0)").
void require_above_zero(std::string_view field, double v);
// input_error naming `field` unless v is a finite number at or above zero ("must not be
// negative (-1)").
void require_not_negative(std::string_view field, double v);
// input_error naming `field` unless v is finite ("must be a finite number (nan)").
void require_finite(std::string_view field, double v);

}  // namespace gbcode::detail
