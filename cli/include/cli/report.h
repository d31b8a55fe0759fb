// The calculation sheet's input (worksheet/sheet.h) of a finished calculation of pmmcurve-cli:
// one section's (--report FILE) or a table row's (--reports DIR), dated by
// worksheet::sheet_time (SOURCE_DATE_EPOCH when set).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "cli/batch.h"
#include "formats/title_block.h"
#include "worksheet/sheet.h"

namespace cli {

// The sheet of a finished calculation of `texts` (its store: moments in N*mm and axial forces
// in N, entries 0..step_count) with its checked loads: the ratio as the list writes it, the
// steps the list lists (listed_steps), `version` (UTF-8) as the program's.
worksheet::sheet_source report_source(const calc::input_texts& texts, char16_t separator,
                                      const calc::outcome& run, std::span<const double> moments,
                                      std::span<const double> axial_forces, std::int32_t step_count,
                                      std::vector<worksheet::sheet_load> loads,
                                      const formats::title_block& title, std::string_view version);

// The sheet of a table's row: its load when it has one, and the row's name as the member when
// the title block names none.
worksheet::sheet_source row_report_source(const row_report& row, char16_t separator,
                                          const formats::title_block& title,
                                          std::string_view version);

// The line on standard error after a failure line when --report was asked for: no sheet is
// written for a section that failed, and a file of that name made before is left as it was
// (the tool never removes a file it did not write). `where` names the failing input as the
// failure line does ("--fcu: ", or "" when the failure belongs to no one input); `path` is
// quoted as printable text.
//   report_not_written("r.pdf", "--fcu: ", {"EConvertError", u"'abc' is not ..."}, false) ->
//     "pmmcurve-cli: --report r.pdf: no report written: the section failed (--fcu:
//      EConvertError).\n"                                                     (one line)
//   the same with an older r.pdf ->
//     "... the section failed (--fcu: EConvertError); the r.pdf there was made before and is
//      left as it was.\n"
std::string report_not_written(std::string_view path, std::string_view where,
                               const calc::failure& failure, bool older_file);

}  // namespace cli
