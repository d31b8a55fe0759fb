// A table of sections: every row is one section, computed on its own (run_section), rows
// computed on several threads at once and written in the table's order.
//
// Output (formats/output.h): csv -- the header "name,step,N_kN,M_kNm", then each row's points
// with the row's name first (a csv text field: one that a spreadsheet would take for a formula
// gets a "'" before it, formats::append_csv_text); json -- one object a row ("name" first), one
// a line. The name is the row's name field, or its line number (a JSON number) when the table
// has no name column. The table is read by formats::table_reader (formats/table.h).
//
// A failing row writes what came before its failure, as one section does, and adds one line
// on the error stream, after its output:
//   pmmcurve-cli: line 7 (C3): EZeroDivide: Floating point division by zero.
//   pmmcurve-cli: line 7: EZeroDivide: ...          (no name column, or an empty name)
//   pmmcurve-cli: t.csv:7 (C3): EZeroDivide: ...    (the table named t.csv: table_name)
//   pmmcurve-cli: line 7 (C3), column fcu: EConvertError: 'x' is not a valid floating point
//     value.                                        (a text of the section that did not read)
//   pmmcurve-cli: line 7 (C3): N: 'x' is not a number
//                                                   (the row's load's text did not read,
//                                                   calc::problem_text; the row is not failed
//                                                   for it)
// A name longer than 200 characters is cut, stating its length (formats::shortened).
// A failing row never stops the others and never changes what they write: each row has its own
// store and its own texts, and the separator is passed to every reading and writing.
//
// Streaming: the table is read while rows are computed, by `jobs` threads, the reading thread
// among them (with one job it computes every row as it reads it; with more, the groups queued
// while the window is full, and the last ones). Rows go to the threads in groups of
// consecutive rows (32; one with one job), and a bounded window is in flight: at most
// max(8, 4 x jobs) groups, and at most window_bytes of their fields and of the output waiting
// for its turn. The group at the head of the table's order writes its output as it comes; the
// others hold theirs until their turn, or wait when the window is full. So a table of any length,
// and a row of any length, is written with bounded memory. Rows whose store takes more than
// big_row_entries entries are computed one at a time (the head's may join one other), each after
// the memory check `reserve_hook`.
//
// Errors: a table_error (the table's form) stops the reading; the rows before it are computed
// and written, then it is thrown. An io_error (output or pictures that cannot be written) stops
// everything and is thrown, after the rows before it and its own row are written; rows after
// it that other threads computed are told to settle_files as never written. Anything else
// thrown by a row is thrown after the rows stop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "calc/loads.h"
#include "cli/io.h"
#include "cli/options.h"
#include "formats/table.h"

namespace cli {

using formats::column;
using formats::input_of;
using formats::table_reader;
using formats::table_row;

// Progress of a table, for the user: told after each row written.
class progress_meter {
  public:
    virtual ~progress_meter() = default;
    virtual void rows_written(std::uint64_t rows, std::uint64_t bytes_read) = 0;
    // Takes the meter off the screen (before another message on the same stream, at the end).
    virtual void clear() = 0;
};

// A bar on a terminal's error stream, shown once the table has taken a second and redrawn at
// most ten times a second: "[#########...........]  45%  123456 rows", or "123456 rows" when
// the table's size is unknown (a pipe).
class terminal_progress final : public progress_meter {
  public:
    terminal_progress(int fd, std::uint64_t total_bytes);
    void rows_written(std::uint64_t rows, std::uint64_t bytes_read) override;
    void clear() override;

  private:
    int fd_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_, last_;
    bool shown_ = false;
};

// A finished row, for its report.
struct row_report {
    calc::input_texts texts;
    const calc::outcome& run;
    std::span<const double> moments;       // N*mm, entries 0..step_count
    std::span<const double> axial_forces;  // N
    std::int32_t step_count = 0;
    // The row's load (columns N and M), named as the output names it; none without one.
    std::u16string_view load_name, load_N, load_M;
    std::optional<calc::load_result> load;
    // The row's name as the output names it (UTF-8): its name column's text, else its line
    // number. The sheet's member unless the title block gives one.
    std::string_view name;
};

struct batch_settings {
    output_format format = output_format::csv;  // csv or json
    // The table's file, named in a row's message ("t.csv:7 (C3): ..."); empty: "line 7 (C3)".
    std::string table_name;
    char16_t separator = u'.';
    unsigned jobs = 1;
    // Draws a finished row's pictures under the file stem (cli/file_names.h) given; empty: no
    // pictures. Called on the rows' threads.
    std::function<void(const std::string& stem, std::span<const double> moments,
                       std::span<const double> axial_forces, std::int32_t n)>
        pictures;
    // Writes a row's calculation sheet under its file stem (the pictures' stem when both are
    // asked for), once the row finished without a failure; empty: no reports. Called on the
    // rows' threads, after the row's output; an io_error it throws stops the run as a picture's
    // does.
    std::function<void(const std::string& stem, const row_report& row)> reports;
    // Told once for each row that `pictures` or `reports` was called for (the row's stem)
    // whether the row's output went out (true), or never will because the run stopped before
    // it (false: a picture or a report of an earlier row could not be written, or the output
    // failed, while later rows were computed on other threads). With false the files written
    // for that stem in this run are to be removed, so that a folder holds only files the output
    // names. Called on the rows' threads; empty: nothing is told.
    std::function<void(const std::string& stem, bool output_written)> settle_files;
    // The memory check before a row's store takes `length` entries (throws EOutOfMemory).
    std::function<void(std::int32_t length)> reserve_hook;
    progress_meter* progress = nullptr;
    // The rows' warnings on the error stream, each after its row's output as its own line
    // (true), or (false) counted, with one line after the whole output:
    //   pmmcurve-cli: warning: 3 warnings on 2 rows, the first at t.csv:4 (C3), t.csv:9 (C8)
    //     (the output's warnings column holds them; --warnings all writes each here)
    // They are in the output either way: csv's warnings column, json's warnings member.
    bool all_warnings = false;
    std::size_t window_bytes = std::size_t(64) << 20;
};

inline constexpr std::int32_t big_row_entries = 1 << 20;

struct batch_summary {
    std::uint64_t rows = 0;
    std::uint64_t failed = 0;
    std::uint64_t not_ok = 0;  // rows whose load is not ok (N and M columns)
};

// Computes and writes every row of `table`.
batch_summary run_batch(table_reader& table, const batch_settings& settings, byte_sink& out,
                        byte_sink& err);

}  // namespace cli
