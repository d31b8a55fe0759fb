/*
 * Gathers the inputs and results of a run into one worksheet::sheet_source, and words the message
 * for a section that gets no report. A table row takes the same path as a single section:
 * row_report_source turns its optional load into a list and calls report_source.
 */
#include "cli/report.h"

#include <utility>

#include "cli/printable.h"
#include "cli/section.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace cli {

worksheet::sheet_source report_source(const calc::input_texts& texts, char16_t separator,
                                      const calc::outcome& run, std::span<const double> moments,
                                      std::span<const double> axial_forces, std::int32_t step_count,
                                      std::vector<worksheet::sheet_load> loads,
                                      const formats::title_block& title, std::string_view version) {
    worksheet::sheet_source s;
    // Position k here is position k in calc::inputs, so the sheet's inputs follow that order.
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        s.inputs[k] = texts.*calc::inputs[k].text;
    s.separator = separator;
    // A run that has no ratio or capacities still gives a source, with zero and default capacities
    // in their place.
    s.rebar_ratio = text::format_fixed3(run.rebar_ratio.value_or(0.0), separator);
    s.capacities = run.capacities.value_or(calc::capacities{});
    s.moments = moments;
    s.axial_forces = axial_forces;
    s.step_count = step_count;
    // Reads s.capacities, so it must come after they are set.
    s.listed_steps = listed_steps(s.capacities, axial_forces, step_count);
    s.loads = std::move(loads);
    s.title = title;
    utf::assign_utf16(s.version, version);
    s.made = worksheet::sheet_time();
    return s;
}

worksheet::sheet_source row_report_source(const row_report& row, char16_t separator,
                                          const formats::title_block& title,
                                          std::string_view version) {
    std::vector<worksheet::sheet_load> load;
    // Without a load the list stays empty.
    if (row.load)
        load.push_back({std::u16string(row.load_name), std::u16string(row.load_N),
                        std::u16string(row.load_M), *row.load});
    worksheet::sheet_source s =
        report_source(row.texts, separator, row.run, row.moments, row.axial_forces, row.step_count,
                      std::move(load), title, version);
    // A member given in the title wins over the row's name.
    if (s.title.member.empty())  // the row's own sheet names the row
        utf::assign_utf16(s.title.member, row.name);
    return s;
}

std::string report_not_written(std::string_view path, std::string_view where,
                               const calc::failure& failure, bool older_file) {
    std::string where_text(where);
    while (!where_text.empty() && (where_text.back() == ' ' || where_text.back() == ':'))
        where_text.pop_back();
    std::string text =
        "--report " + std::string(path) + ": no report written: the section failed (";
    if (!where_text.empty())
        text += where_text + ": ";
    text += failure.class_name;
    text += ")";
    if (older_file)
        text += "; the " + std::string(path) + " there was made before and is left as it was";
    return "pmmcurve-cli: " + printable(text + ".") + "\n";
}

}  // namespace cli
