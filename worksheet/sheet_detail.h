// Inside the calculation sheet's content (worksheet/sheet.h): the helpers its parts share, the
// facts every part reads, and one function per part of the sheet, each filling its members of
// sheet_content. make_sheet (sheet.cpp) calls them in the sheet's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/calculation.h"
#include "calc/curve.h"
#include "calc/loads.h"
#include "worksheet/sheet.h"

namespace worksheet::detail {

std::u16string u16(std::string_view ascii);
std::u16string from_utf8(std::string_view s);
template <class Int>
std::u16string number(Int v) {
    return u16(std::to_string(v));
}
// A force in kN and a moment in kN*m as the point list writes them; "-" for no moment.
std::u16string kilonewton_text(double N, char16_t sep);
std::u16string kilonewton_metre_text(const std::optional<double>& M, char16_t sep);
// A decimal written with "." in the sheet's separator.
std::u16string decimal(std::u16string s, char16_t sep);
// A constant of the method: its digits up to 15, at least one decimal ("1.0", "0.8", "0.55").
std::u16string constant_text(double v, char16_t sep);
// A depth with one decimal, an exact tie away from zero ("341.25" -> "341.3").
std::u16string one_decimal(double v, char16_t sep);

std::optional<calc::setup> setup_of(const sheet_source& d);
std::vector<std::int32_t> listed_of(const sheet_source& d);
std::vector<calc::load_result> results_of(const sheet_source& d);
// A load's verdict as the sheet's table writes it; why it is not checked when it is not.
std::u16string verdict_of(const calc::load_result& r);

// The load whose M_u the sheet writes out and whose stress block it shades: the governing one,
// or, when that one exceeds N0 (no M_u), the worst of the loads within N0 by the same rule.
struct block_load {
    std::size_t index = 0;
    bool beside_governing = false;  // the worst within N0, the governing load exceeding N0
};
std::optional<block_load> block_load_of(const std::vector<calc::load_result>& results,
                                        const std::optional<std::size_t>& governing);
// The formulas, and the depth of the stress block (mm) at `block` when formed.
std::pair<std::vector<formula_line>, std::optional<double>> formulas_of(
    const sheet_source& d, const calc::setup& su, const std::optional<block_load>& block);

// What every part of the sheet reads: the section, its control points, the loads' summary.
struct sheet_facts {
    std::optional<calc::setup> su;
    std::optional<calc::control_points> cp;
    std::vector<table_row> rows;
    std::vector<calc::load_result> results;
    calc::load_summary summary;
    // Counted as the overall line counts them: not ok (exceeds M_u or N0) and not checked.
    std::size_t not_ok_count = 0, unchecked_count = 0, listed_count = 0;
    std::vector<std::size_t> load_rows;
    std::vector<formula_line> formulas;
    std::optional<double> block_depth;  // mm, at block
    std::optional<block_load> block;
    std::vector<calc::warning> section_warnings, load_warnings;
};
sheet_facts facts_of(const sheet_source& d);

// The parts, in the sheet's order. add_curve throws the window's drawing failures.
void add_curve(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_title(sheet_content& c, const sheet_source& d);
void add_summary(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_warnings(sheet_content& c, const sheet_facts& facts);
void add_inputs_and_results(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_diagram(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_diagram_note(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_method(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_formulas(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_loads(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_verdicts(sheet_content& c, const sheet_source& d, const sheet_facts& facts);
void add_points(sheet_content& c, const sheet_source& d, const sheet_facts& facts);

}  // namespace worksheet::detail
