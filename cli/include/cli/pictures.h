// The diagram's pictures and the calculation sheets of pmmcurve-cli, drawn by the window's own
// drawing code (picture/) in a module of their own (pmmcurve-pictures.so) that the tool loads
// only when a picture or a report is asked for: the list, csv and JSON output start and run
// without any Qt library.
//
// The module sits beside the program in the build tree, and in ../lib/<arch>/pmmcurve/ from
// the program's folder where the package installs it (PMM_PICTURE_MODULE_DIR, relative to the
// program's folder). Nothing crosses the module's boundary but plain values: no exception is
// thrown out of it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "calc/calculation.h"
#include "calc/loads.h"
#include "plot/load_marks.h"
#include "worksheet/sheet.h"

namespace cli {

// What one drawing made.
struct drawn_pictures {
    std::string png, svg;                  // the files' bytes, each when asked for
    std::optional<calc::failure> failure;  // the drawing's (arith's class and message); the
                                           // pictures hold what was drawn before it
    std::string error;  // the pictures could not be made at all (their encoding), else ""
};

// A report as PDF bytes (dated by the source's `made`).
struct drawn_report {
    std::string pdf;
    std::optional<calc::failure> failure;  // the diagram's drawing failed: no report
    std::string error;                     // it could not be made at all, else ""
};

// The drawing service of the module. Thread-safe: one drawing at a time is drawn, the PNG
// encodings run in parallel.
class picture_drawer {
  public:
    virtual ~picture_drawer() = default;
    // Entries 0..n of the store (moments in N*mm, axial forces in N) as the window draws
    // Image1, at width x height pixels, labels with `separator`, then `marks` as the window
    // draws its loads' marks on it (plot::draw_load_marks_on, r = plot::load_mark_size; none:
    // the diagram alone; not after a failure of the diagram); a bitmap whose memory cannot be
    // had is the failure EOutOfMemory, with no picture.
    virtual drawn_pictures draw(bool png, bool svg, std::int32_t width, std::int32_t height,
                                std::span<const double> moments,
                                std::span<const double> axial_forces, std::int32_t n,
                                char16_t separator, std::span<const plot::load_mark> marks) = 0;
    // The calculation sheet of a finished section (picture::report_pdf; cli/report.h makes its
    // source); one at a time, as the drawings.
    virtual drawn_report report(const worksheet::sheet_source& source) = 0;
};

// The module's one entry, extern "C": a new drawer (its Qt application is made with it). Its name
// carries the interface's revision, so that a module of another revision is refused when
// loaded rather than called through a table of other functions.
using make_picture_drawer_fn = picture_drawer*();
inline constexpr const char* make_picture_drawer_symbol = "pmmcurve_make_picture_drawer_4";
inline constexpr const char* picture_module_file = "pmmcurve-pictures.so";

// Loads the module and makes its drawer; throws io_error naming the module and the loader's
// reason when it cannot be loaded.
std::unique_ptr<picture_drawer> load_picture_drawer();

}  // namespace cli
