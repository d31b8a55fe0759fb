// A value given to the code method that the method cannot take: the one failure of gbcode's
// own, beside the arithmetic's (arith/errors.h). It names the field, so that a front end can
// point at the box, option or column that holds the value.
//   input_error("As", u"must not be negative (-1)") -> field() "As",
//     message() u"As: must not be negative (-1)"
#pragma once

#include <string>
#include <string_view>

#include "arith/errors.h"

namespace gbcode {

class input_error : public arith::Exception {
  public:
    input_error(std::string field, std::u16string_view problem);
    // The field's name as the method's inputs call it: "B", "H", "as1", "As", "as2", "As2",
    // "concrete", "steel", "fc", "Fy", "Fy2", "Es", "ea", "N", "M", "M1", "lc", "eta".
    const std::string& field() const noexcept { return field_; }
    const char* class_name() const noexcept override { return "EInputError"; }

  private:
    std::string field_;
};

// Throws input_error(field, problem): the one place the failure is raised from.
[[noreturn]] void throw_input_error(std::string_view field, std::u16string_view problem);

}  // namespace gbcode
