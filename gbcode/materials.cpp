/*
 * Forms the material values of a section from grade names and typed numbers. form_materials looks
 * up the grades, refuses input that leaves fc or fy open, lets typed values replace the grade's,
 * and derives the block factors and xi_b last because they depend on the rest.
 */
#include "gbcode/materials.h"

#include <cmath>
#include <string>

#include "arith/extended.h"
#include "detail.h"
#include "gbcode/input_error.h"

namespace gbcode {
inline namespace PMM_ARITH_TAG {

using arith::store;
using arith::xf;

// The pointer leads into a constexpr table, so it stays valid for the whole run.
const concrete_grade* find_concrete(std::string_view name) noexcept {
    for (const concrete_grade& g : concrete_grades) {
        if (g.name == name)
            return &g;
    }
    return nullptr;
}

const steel_grade* find_steel(std::string_view name) noexcept {
    for (const steel_grade& g : steel_grades) {
        if (g.name == name)
            return &g;
    }
    return nullptr;
}

namespace {

template <class Grades>
[[noreturn]] void unknown_grade(std::string_view field, std::string_view name,
                                const Grades& grades) {
    // The list is read from the table, so the message follows any change to the grades.
    std::u16string text = u"unknown grade '" + detail::widen(name) + u"'; known grades: ";
    bool first = true;
    for (const auto& g : grades) {
        if (!first)
            text += u", ";
        text += detail::widen(g.name);
        first = false;
    }
    throw_input_error(field, text);
}

// Only a typed value is checked. The 0 that callers pass when there is no grade cannot be returned
// for fc or fy, as form_materials has already refused that case.
double typed_strength(std::string_view field, const std::optional<double>& v, double grade_value) {
    if (!v)
        return grade_value;
    detail::require_above_zero(field, *v);
    return *v;
}

}  // namespace

materials form_materials(const material_input& in) {
    materials m;
    const concrete_grade* c = nullptr;
    if (!in.concrete.empty()) {
        c = find_concrete(in.concrete);
        if (!c)
            unknown_grade("concrete", in.concrete, concrete_grades);
    }
    const steel_grade* st = nullptr;
    if (!in.steel.empty()) {
        st = find_steel(in.steel);
        if (!st)
            unknown_grade("steel", in.steel, steel_grades);
    }
    if (!c && !in.fc)
        throw_input_error("fc", u"needed when no concrete grade is given");
    if (!st && !in.fy)
        throw_input_error("Fy", u"needed when no steel grade is given");

    m.fc = typed_strength("fc", in.fc, c ? c->fc : 0);
    m.fcu_k = c ? c->fcu_k : 0;
    m.fy = typed_strength("Fy", in.fy, st ? st->fy : 0);
    // Needs m.fy formed first. With a grade, a typed fy leaves fy' alone: HRB400 with fy 300 keeps
    // fy' 360.
    m.fy_c = typed_strength("Fy2", in.fy_c, st ? st->fy_c : m.fy);
    m.Es = typed_strength("Es", in.Es, st ? st->Es : 200000.0);

    // Clause 6.2.6 and formula 6.2.1-5: above C50 the factors fall linearly to C80.
    if (m.fcu_k > 50) {
        // C60: fall 0.02, so alpha1 0.98, beta1 0.78 and eps_cu 0.0032. A missing grade has fcu_k
        // 0 and takes the other path.
        const xf fall = ((xf(m.fcu_k) - 50) * 2) / 1000;
        m.alpha1 = store(xf(1.0) - fall);
        m.beta1 = store(xf(0.8) - fall);
        m.eps_cu = store(xf(0.0033) - ((xf(m.fcu_k) - 50) / 100000));
    } else {
        m.alpha1 = 1.0;
        m.beta1 = 0.8;
        m.eps_cu = 0.0033;
    }
    // Formula 6.2.7-1.
    m.xi_b = store(xf(m.beta1) / (xf(1) + (xf(m.fy) / (xf(m.Es) * m.eps_cu))));
    return m;
}

}  // namespace PMM_ARITH_TAG
}  // namespace gbcode
