// Materials of the code method by grade, GB 50010-2010 (2015 revision).
//
// Units: MPa (N/mm^2); strains and factors have none. Every quantity is formed from stored
// doubles with 80-bit intermediates (arith/extended.h) and stored as a double when formed.
//
// Concrete (clause 4.1.4, Table 4.1.4-1; clause 6.2.6; formula 6.2.1-5), of a grade C15 ... C80
// with the characteristic cube strength fcu,k (the number in its name):
//   fc      design axial compressive strength, Table 4.1.4-1
//   alpha1  1.0 up to C50, 0.94 at C80, linear between: 1 - ((fcu,k - 50) 2) / 1000
//   beta1   0.8 up to C50, 0.74 at C80, linear between: 0.8 - ((fcu,k - 50) 2) / 1000
//   eps_cu  0.0033 up to C50, else 0.0033 - (fcu,k - 50) / 100000
// Steel (Table 4.2.3-1, Table 4.2.5): fy, fy' and Es of HPB300, HRB335, HRB400, HRB500.
//   xi_b = beta1 / (1 + (fy / (Es eps_cu)))          (formula 6.2.7-1)
//
// A value typed by the user overrides the grade's. Without a concrete grade fc must be typed and
// the concrete counts as C50 or lower (alpha1 1.0, beta1 0.8, eps_cu 0.0033); without a steel
// grade fy must be typed, fy' is fy and Es is 200000 unless typed.
//
//   form_materials({"C30", "HRB400"}) -> fc 14.3, alpha1 1, beta1 0.8, eps_cu 0.0033, fy 360,
//                                        fy' 360, Es 200000, xi_b 0.5176 (to four decimals)
//   form_materials({"C80", "HRB500"}) -> fc 35.9, alpha1 0.94, beta1 0.74, eps_cu 0.003,
//                                        fy 435, fy' 435, xi_b 0.4290 (to four decimals)
//   form_materials({"", "", 11.9, 300}) -> fc 11.9, fy 300, fy' 300, Es 200000, xi_b 0.55
// Throws input_error (gbcode/input_error.h):
//   concrete "C33" -> "concrete: unknown grade 'C33'; known grades: C15, C20, ..., C80"
//   steel "HRB600" -> "steel: unknown grade 'HRB600'; known grades: HPB300, HRB335, HRB400,
//                      HRB500"
//   no grade and no fc -> "fc: needed when no concrete grade is given" (and so for Fy)
//   a typed value that is not a finite number above zero -> "fc: must be above zero (0)"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "arith/extended.h"

namespace gbcode {
inline namespace PMM_ARITH_TAG {  // built once for each arithmetic (arith/extended.h)

struct concrete_grade {
    std::string_view name;  // "C30"
    double fcu_k;           // MPa, characteristic cube strength
    double fc;              // MPa, design axial compressive strength
};
inline constexpr std::array<concrete_grade, 14> concrete_grades{{
    {"C15", 15, 7.2},
    {"C20", 20, 9.6},
    {"C25", 25, 11.9},
    {"C30", 30, 14.3},
    {"C35", 35, 16.7},
    {"C40", 40, 19.1},
    {"C45", 45, 21.1},
    {"C50", 50, 23.1},
    {"C55", 55, 25.3},
    {"C60", 60, 27.5},
    {"C65", 65, 29.7},
    {"C70", 70, 31.8},
    {"C75", 75, 33.8},
    {"C80", 80, 35.9},
}};

struct steel_grade {
    std::string_view name;  // "HRB400"
    double fy;              // MPa, design tensile strength
    double fy_c;            // MPa, design compressive strength fy'
    double Es;              // MPa, modulus of elasticity
};
// The 2015 revision's fy' of 500 MPa bars is 435 (410 before it); for an axially loaded
// compression member the code takes 400, which this method does not check.
inline constexpr std::array<steel_grade, 4> steel_grades{{
    {"HPB300", 270, 270, 210000},
    {"HRB335", 300, 300, 200000},
    {"HRB400", 360, 360, 200000},
    {"HRB500", 435, 435, 200000},
}};

// The grade named exactly (case and all), or nullptr.
const concrete_grade* find_concrete(std::string_view name) noexcept;
const steel_grade* find_steel(std::string_view name) noexcept;

// What the user states: grades ("" for none) and typed values that override them.
struct material_input {
    std::string concrete;        // "C30", or "" with fc typed
    std::string steel;           // "HRB400", or "" with fy typed
    std::optional<double> fc;    // MPa
    std::optional<double> fy;    // MPa
    std::optional<double> fy_c;  // MPa, fy'
    std::optional<double> Es;    // MPa
    friend bool operator==(const material_input&, const material_input&) = default;
};

struct materials {
    double fc = 0;      // MPa
    double fcu_k = 0;   // MPa, 0 when no grade was given
    double alpha1 = 0;  // stress of the block as a multiple of fc
    double beta1 = 0;   // depth of the block as a multiple of the neutral axis depth
    double eps_cu = 0;  // ultimate compressive strain of the concrete
    double fy = 0;      // MPa
    double fy_c = 0;    // MPa, fy'
    double Es = 0;      // MPa
    double xi_b = 0;    // limiting relative compression depth
    friend bool operator==(const materials&, const materials&) = default;
};

materials form_materials(const material_input& in);

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
