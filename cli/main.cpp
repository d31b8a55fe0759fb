// pmmcurve-cli: the window's calculation from the command line (cli/options.h has the command
// line, formats/output.h the output, cli/batch.h the tables). The pictures are drawn as the
// window draws Image1, by the picture module (cli/pictures.h), loaded only when a picture is
// asked for: the text output loads no Qt library.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arith/errors.h"
#include "calc/calculation.h"
#include "calc/loads.h"
#include "calc/memory.h"
#include "cli/batch.h"
#include "cli/io.h"
#include "cli/options.h"
#include "cli/pictures.h"
#include "cli/printable.h"
#include "cli/report.h"
#include "cli/section.h"
#include "formats/load_marks.h"
#include "formats/output.h"
#include "formats/table.h"
#include "formats/title_block.h"
#include "text/number_forms.h"
#include "utf/utf.h"
#include "worksheet/file.h"
#include "worksheet/worksheet.h"

namespace {

constexpr std::string_view program = "pmmcurve-cli";

void write_error(std::string_view text) {
    cli::fd_sink err(STDERR_FILENO, "standard error");
    err.write(text);
}

// Messages name what the user gave (arguments, a table's names and fields): escaped, so that
// nothing of it steers the terminal.
int usage_failure(const std::string& message) {
    write_error(std::string(program) + ": " + cli::printable(message) + "\n" + cli::usage_text() +
                "Try 'pmmcurve-cli --help' for more.\n");
    return 2;
}

int plain_failure(const std::string& message) {
    write_error(std::string(program) + ": " + cli::printable(message) + "\n");
    return 2;
}

// The files a table's run wrote for each row (by its stem), until the row's output went out:
// those of a row whose output never goes out (the run stopped at an earlier row while later
// ones were computed) are removed, so that the folders hold only files the output names.
class row_files {
  public:
    void wrote(const std::string& stem, int folder, const std::string& name) {
        std::lock_guard lock(m_);
        files_[stem].emplace_back(folder, name);
    }
    void settle(const std::string& stem, bool output_written) {
        std::vector<std::pair<int, std::string>> files;
        {
            std::lock_guard lock(m_);
            const auto at = files_.find(stem);
            if (at == files_.end())
                return;
            files = std::move(at->second);
            files_.erase(at);
        }
        if (!output_written) {
            for (const auto& [folder, name] : files)
                ::unlinkat(folder, name.c_str(), 0);
        }
    }

  private:
    std::mutex m_;
    std::unordered_map<std::string, std::vector<std::pair<int, std::string>>> files_;
};

// The pictures, drawn by the picture module (loaded at the first picture); a drawing failure
// is thrown as the calculation's failures are, after the files are written with what was
// drawn before it.
class pictures {
  public:
    // `record`, when given, is told each file written, under `stem`.
    void draw_and_write(int folder, const std::string& png, const std::string& svg,
                        const std::string& shown_base, cli::picture_size size,
                        std::span<const double> moments, std::span<const double> forces,
                        std::int32_t n, char16_t separator, row_files* record = nullptr,
                        const std::string& stem = {}, std::span<const plot::load_mark> marks = {}) {
        cli::picture_drawer& d = drawer();
        const cli::drawn_pictures p = d.draw(!png.empty(), !svg.empty(), size.width, size.height,
                                             moments, forces, n, separator, marks);
        if (!p.error.empty())
            throw cli::io_error(p.error);
        const bool drawn = !(p.failure && p.png.empty() && p.svg.empty());
        if (drawn && !png.empty()) {
            cli::write_file(folder, png, p.png, shown_base.empty() ? "" : shown_base + ".png");
            if (record != nullptr)
                record->wrote(stem, folder, png);
        }
        if (drawn && !svg.empty()) {
            cli::write_file(folder, svg, p.svg, shown_base.empty() ? "" : shown_base + ".svg");
            if (record != nullptr)
                record->wrote(stem, folder, svg);
        }
        if (p.failure)
            throw cli::drawing_failed{*p.failure};
    }

    // The calculation sheet of `request`, written to `path` (inside `folder` when >= 0); a
    // drawing failure is thrown as the pictures' are, and no file is written.
    void report_and_write(int folder, const std::string& path, const std::string& shown,
                          const worksheet::sheet_source& request, row_files* record = nullptr,
                          const std::string& stem = {}) {
        const cli::drawn_report r = drawer().report(request);
        if (!r.error.empty())
            throw cli::io_error(r.error);
        if (r.failure)
            throw cli::drawing_failed{*r.failure};
        cli::write_file(folder, path, r.pdf, shown);
        if (record != nullptr)
            record->wrote(stem, folder, path);
    }

    // Loads the module now: its Qt application belongs to the thread that makes it, which
    // must be the program's main thread (a table draws on its rows' threads).
    void load() { drawer(); }

  private:
    cli::picture_drawer& drawer() {
        std::call_once(loaded_, [this] { drawer_ = cli::load_picture_drawer(); });
        return *drawer_;
    }
    std::once_flag loaded_;
    std::unique_ptr<cli::picture_drawer> drawer_;
};

// The memory check for a store of `length` entries: the window's, for the store alone (the
// lines are written out as they come). Small stores are not checked.
void check_memory(std::int32_t length) {
    if (length > cli::big_row_entries)
        calc::ensure_memory_for_steps(std::uint64_t(length), calc::store_bytes_per_step);
}

// The cores this process may run on (its affinity, as taskset and containers set it).
unsigned available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A table's error: "FILE:LINE: MESSAGE", then `tab_hint` when the header did not read
// because the table is tab-separated.
std::string table_error_text(const std::string& shown, const formats::table_error& e,
                             std::string_view tab_hint) {
    std::string text = shown + ":" + std::to_string(e.line()) + ": " + e.what();
    if (e.tab_separated())
        text += tab_hint;
    return text;
}

// One section's loads: those of --load, then those of --loads, read as they are checked.
class section_loads {
  public:
    // `loads`: the worksheet's (those of --worksheet, then of --load).
    section_loads(const cli::options& o, const std::vector<worksheet::load>& loads)
        : o_(o), loads_(loads) {}
    bool any() const { return !loads_.empty() || !o_.loads_file.empty(); }

    // Opens --loads' table; returns an error message, or "".
    std::string open() {
        if (o_.loads_file.empty())
            return {};
        shown_ = o_.loads_file == "-" ? "standard input" : o_.loads_file;
        try {
            source_.emplace(cli::open_for_reading(o_.loads_file, "--loads"), shown_, "--loads");
            table_.emplace(*source_, std::nullopt, formats::table_kind::loads);
        } catch (const formats::table_error& e) {
            return table_message(e);
        } catch (const cli::io_error& e) {
            return e.what();
        }
        if (const std::string e = formats::loads_header_error(*table_); !e.empty())
            return shown_ + ": " + e;
        if (char16_t(table_->delimiter()) == o_.separator)
            return "--separator cannot be the delimiter \"" + std::string(1, table_->delimiter()) +
                   "\" of " + shown_ + " (separate its fields with \";\")";
        return {};
    }

    // Checks every load into `writer`; counts those not ok. A table error is kept for after
    // the section's output (error()).
    // Writes the worksheet's loads, checked with it (`sheet`), then checks and writes those of
    // --loads.
    void check(formats::section_writer& writer, worksheet::result& sheet) {
        calc::load_check& check = *sheet.check;
        writer.begin_loads(check);
        std::uint64_t position = 0;
        std::u16string name;
        // One load: its result, or checked here when nullptr.
        const auto one = [&](std::u16string_view given_name, const calc::load_texts& t,
                             const calc::load_result* checked) {
            ++position;
            if (given_name.empty())
                utf::assign_utf16(name, std::to_string(position));
            else
                name = given_name;
            std::string where = "load ";
            where += formats::shortened(utf::to_utf8(name));
            where += ": ";
            const cli::written_load w =
                checked != nullptr
                    ? cli::written_load{*checked, cli::write_load(writer, name, t, *checked, where)}
                    : cli::check_and_write_load(check, writer, name, t, o_.separator, where);
            not_ok_ += !w.result.ok();
            problems_ += w.problem;
            if (collect_)
                checked_.push_back({name, std::u16string(t.N), std::u16string(t.M), w.result});
        };
        for (std::size_t i = 0; i < loads_.size(); ++i)
            one(loads_[i].name, loads_[i].texts(), &sheet.loads[i]);
        if (!table_)
            return;
        try {
            formats::table_row row;
            formats::load_row load;
            std::u16string given;
            while (formats::next_load(*table_, row, load)) {
                utf::assign_utf16(given, load.name);
                one(given, {load.N, load.M}, nullptr);
            }
        } catch (const formats::table_error& e) {
            error_ = table_message(e);
        } catch (const cli::io_error& e) {
            error_ = e.what();
        }
    }

    std::uint64_t not_ok() const { return not_ok_; }
    const std::string& error() const { return error_; }
    // The lines for standard error of the loads whose texts did not read, for after their
    // output; take_problems() hands them over and forgets them.
    const std::string& problems() const { return problems_; }
    std::string take_problems() { return std::exchange(problems_, {}); }
    // Keeps every load's texts and check, for a report or the marks.
    void collect() { collect_ = true; }
    const std::vector<worksheet::sheet_load>& checked() const { return checked_; }
    std::vector<worksheet::sheet_load> take_checked() { return std::exchange(checked_, {}); }

  private:
    std::string table_message(const formats::table_error& e) const {
        // --delimiter is a table of sections' only.
        return table_error_text(shown_, e, " (separate the fields of --loads with \",\" or \";\")");
    }
    const cli::options& o_;
    const std::vector<worksheet::load>& loads_;
    std::string shown_;
    std::optional<cli::fd_source> source_;
    std::optional<formats::table_reader> table_;
    std::uint64_t not_ok_ = 0;
    std::string error_;
    std::string problems_;
    bool collect_ = false;
    std::vector<worksheet::sheet_load> checked_;
};

// The title block of the reports and of --save-worksheet: onto `block` (the worksheet's, or
// empty), the fields of --title-block-file, then those of --title-block. Returns an error
// message, or "".
std::string read_title_block(const cli::options& o, formats::title_block& block) {
    if (!o.title_block_file.empty()) {
        std::string text;
        try {
            cli::fd_source source(cli::open_for_reading(o.title_block_file, "--title-block-file"),
                                  o.title_block_file, "--title-block-file");
            char chunk[65536];
            while (const std::size_t n = source.read(chunk, sizeof chunk))
                text.append(chunk, n);
        } catch (const cli::io_error& e) {
            return e.what();
        }
        if (const std::string e = formats::read_title_block(block, text); !e.empty())
            return o.title_block_file + ": " + e;
    }
    for (const cli::title_block_field& field : o.title_block)
        field.apply(block);
    return {};
}

// Writes the worksheet the command line states to --save-worksheet's file.
void save_worksheet(const std::string& path, const worksheet::worksheet& sheet) {
    cli::write_file(-1, path, worksheet::to_file_text(sheet));
}

// Reads --worksheet's file: "" or the error message; `warning`, the unknown keys'.
std::string read_worksheet(const std::string& path, std::optional<worksheet::worksheet>& sheet,
                           std::string& warning) {
    std::string bytes;
    try {
        const int fd = cli::open_for_reading(path, "--worksheet");
        cli::fd_source source(fd, path, "--worksheet");
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {  // a file too large is not read
            if (const std::string e = worksheet::size_error(std::uint64_t(st.st_size)); !e.empty())
                return "--worksheet: " + path + ": " + e;
            bytes.reserve(std::size_t(st.st_size) + 1);  // read into room of its size
        }
        // One byte past the most a worksheet may hold is enough to refuse it, and no more is
        // read (a device or a pipe may never end).
        constexpr std::size_t chunk = 65536;
        while (bytes.size() <= worksheet::max_file_bytes) {
            const std::size_t want = std::min(chunk, worksheet::max_file_bytes + 1 - bytes.size());
            const std::size_t had = bytes.size();
            if (bytes.capacity() < had + want)
                bytes.reserve(
                    std::max(had + want, std::min(2 * had, worksheet::max_file_bytes + 1)));
            bytes.resize(had + want);
            const std::size_t n = source.read(bytes.data() + had, want);
            bytes.resize(had + n);
            if (n == 0)
                break;
        }
    } catch (const cli::io_error& e) {
        return e.what();
    }
    if (bytes.size() > worksheet::max_file_bytes)  // not a file whose size was known
        return "--worksheet: " + path + ": " + worksheet::stream_size_error();
    worksheet::read_result r = worksheet::from_file_text(bytes);
    if (!r.error.empty())
        return "--worksheet: " + path + ": " + r.error;
    if (!r.unknown_keys.empty())
        warning = path + ": " + r.warning();
    sheet = std::move(r.sheet);
    return {};
}

int run_section(const cli::options& o, const std::optional<worksheet::worksheet>& given) {
    worksheet::worksheet sheet = cli::worksheet_of(o, given ? &*given : nullptr);
    if (!o.report.empty() || !o.save_worksheet.empty()) {
        if (const std::string e = read_title_block(o, sheet.title); !e.empty())
            return plain_failure(e);
    }
    if (!o.save_worksheet.empty()) {
        try {
            save_worksheet(o.save_worksheet, sheet);
        } catch (const cli::io_error& e) {
            return plain_failure(e.what());
        }
    }
    const formats::title_block& title = sheet.title;
    section_loads loads(o, sheet.loads);
    if (const std::string e = loads.open(); !e.empty())
        return plain_failure(e);
    if (!o.report.empty() || o.marks)
        loads.collect();
    cli::fd_sink out(STDOUT_FILENO, "standard output");
    std::string buffer;
    if (o.format == cli::output_format::csv)
        buffer = formats::csv_header(false, formats::csv_delimiter(o.separator), loads.any());
    formats::section_writer writer(
        o.format, o.separator, buffer, {},
        [&] {
            out.write(buffer);
            buffer.clear();
            if (!loads.problems().empty()) {  // the loads' lines follow theirs, in bounded memory
                out.flush();
                write_error(loads.take_problems());
            }
        },
        check_memory);
    std::function<void(worksheet::result&)> check_loads;
    if (loads.any()) {
        writer.expect_loads();
        check_loads = [&](worksheet::result& computed) { loads.check(writer, computed); };
    }

    pictures drawing;
    cli::picture_maker draw;
    // With --marks the pictures are drawn once every load is checked (their marks go on them):
    // after the section's output, as a report is.
    if ((!o.png.empty() || !o.svg.empty()) && !o.marks) {
        draw = [&](std::span<const double> m, std::span<const double> f, std::int32_t n) {
            drawing.draw_and_write(-1, o.png, o.svg, "", o.size, m, f, n, o.separator);
        };
    }

    std::optional<cli::worksheet_section> computed;
    try {
        computed = cli::run_worksheet(sheet, writer, draw, check_loads);
    } catch (const cli::io_error& e) {
        out.write(buffer);
        out.flush();
        return plain_failure(e.what());
    }
    out.write(buffer);
    out.flush();
    if (!loads.problems().empty())
        write_error(loads.take_problems());
    if (!loads.error().empty())
        return plain_failure(loads.error());
    const worksheet::result& result = computed->result;
    cli::section_result* const r = &computed->section;
    // As without --marks, a diagram whose drawing fails is written with what was drawn before
    // the failure (and no marks).
    if (o.marks && r->run.stopped == calc::stage::finished) {
        std::vector<plot::load_mark> marks;
        for (const worksheet::sheet_load& l : loads.checked()) {
            if (const std::optional<plot::load_mark> m = formats::load_mark_of(l.result))
                marks.push_back(*m);
        }
        try {
            drawing.draw_and_write(-1, o.png, o.svg, "", o.size, result.store.moments.values(),
                                   result.store.axial_forces.values(), result.store.step_count,
                                   o.separator, nullptr, {}, marks);
        } catch (const cli::drawing_failed& e) {
            r->failure = e.failure;
        } catch (const cli::io_error& e) {
            return plain_failure(e.what());
        }
    }
    if (!r->failure && !o.report.empty() && r->run.stopped == calc::stage::finished) {
        try {
            drawing.report_and_write(
                -1, o.report, "",
                cli::report_source(sheet.input_texts(), sheet.separator, result.run,
                                   result.store.moments.values(),
                                   result.store.axial_forces.values(), result.store.step_count,
                                   loads.take_checked(), title, PMM_VERSION));
        } catch (const cli::drawing_failed& e) {
            r->failure = e.failure;
        } catch (const cli::io_error& e) {
            return plain_failure(e.what());
        }
    }
    for (const calc::warning& w : writer.warnings())
        write_error(std::string(program) + ": warning: " + cli::printable(w.text) + "\n");
    if (r->failure) {
        const std::string where = r->field.empty() ? "" : "--" + std::string(r->field) + ": ";
        write_error(cli::failure_line(where, *r->failure));
        if (!o.report.empty()) {
            struct stat st {};
            write_error(cli::report_not_written(o.report, where, *r->failure,
                                                ::stat(o.report.c_str(), &st) == 0));
        }
        return 1;
    }
    return loads.not_ok() > 0 ? 3 : 0;
}

// A table's folder of pictures or reports (given by `option`), made when missing and opened
// into `fd`, and the picture module loaded on this (the main) thread; the error's message
// (naming the option and the system's reason), or "".
std::string open_output_folder(const std::string& option, const std::string& path, int& fd,
                               pictures& drawing) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)  // the reason it could not be made, not that it is not there
        return option + ": cannot create the folder " + path + ": " + std::strerror(ec.value());
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return option + ": cannot use the folder " + path + ": " + std::strerror(errno);
    try {
        drawing.load();
    } catch (const cli::io_error& e) {
        return e.what();
    }
    return {};
}

int run_table(const cli::options& o) {
    const std::string shown = o.batch == "-" ? "standard input" : o.batch;
    int fd = -1;
    try {
        fd = cli::open_for_reading(o.batch, "--batch");
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    }
    cli::protect_input(fd);  // a row's picture or report named as the table is refused
    cli::fd_source source(fd, shown, "--batch");
    const auto table_failure = [&](const formats::table_error& e) {
        return plain_failure(table_error_text(shown, e, " (read it with --delimiter tab)"));
    };

    std::optional<formats::table_reader> table;
    try {
        table.emplace(source, o.delimiter);
    } catch (const formats::table_error& e) {
        return table_failure(e);
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    }
    if ((table->index_of(formats::column::N) < 0) != (table->index_of(formats::column::M) < 0))
        return plain_failure(shown + ": a row's load needs both columns, N and M");
    if (char16_t(table->delimiter()) == o.separator)
        return plain_failure("--separator cannot be the table's delimiter \"" +
                             std::string(1, table->delimiter()) +
                             "\" (separate the fields with \";\")");

    cli::batch_settings settings;
    if (o.batch != "-")
        settings.table_name = o.batch;
    settings.format = o.format;
    settings.separator = o.separator;
    settings.jobs = o.jobs != 0 ? o.jobs : available_cores();
    settings.all_warnings = o.all_warnings;
    settings.reserve_hook = check_memory;

    pictures drawing;
    row_files written;
    settings.settle_files = [&](const std::string& stem, bool output_written) {
        written.settle(stem, output_written);
    };
    int folder = -1;
    if (!o.pictures.empty()) {
        if (const std::string e = open_output_folder("--pictures", o.pictures, folder, drawing);
            !e.empty())
            return plain_failure(e);
        settings.pictures = [&](const std::string& stem, std::span<const double> m,
                                std::span<const double> f, std::int32_t n) {
            drawing.draw_and_write(folder, stem + ".png", o.svg_pictures ? stem + ".svg" : "",
                                   o.pictures + "/" + stem, o.size, m, f, n, o.separator, &written,
                                   stem);
        };
    }

    int report_folder = -1;
    formats::title_block title;
    if (!o.reports.empty()) {
        if (const std::string e = read_title_block(o, title); !e.empty())
            return plain_failure(e);
        if (const std::string e =
                open_output_folder("--reports", o.reports, report_folder, drawing);
            !e.empty())
            return plain_failure(e);
        settings.reports = [&](const std::string& stem, const cli::row_report& row) {
            const worksheet::sheet_source request =
                cli::row_report_source(row, o.separator, title, PMM_VERSION);
            try {
                drawing.report_and_write(report_folder, stem + ".pdf",
                                         o.reports + "/" + stem + ".pdf", request, &written, stem);
            } catch (const cli::drawing_failed& e) {
                // The row's own drawing succeeded; the sheet's, at its size, did not.
                const std::string why(e.failure.class_name + ": " +
                                      utf::to_utf8(e.failure.message));
                throw cli::io_error("cannot draw the report " + o.reports + "/" + stem +
                                    ".pdf: " + why);
            }
        };
    }

    std::optional<cli::terminal_progress> progress;
    if (::isatty(STDERR_FILENO) == 1) {
        struct stat st {};
        const std::uint64_t size =
            ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
        progress.emplace(STDERR_FILENO, size);
        settings.progress = &*progress;
    }

    cli::fd_sink out(STDOUT_FILENO, "standard output");
    cli::fd_sink err(STDERR_FILENO, "standard error");
    try {
        const cli::batch_summary summary = cli::run_batch(*table, settings, out, err);
        return summary.failed > 0 ? 1 : summary.not_ok > 0 ? 3 : 0;
    } catch (const formats::table_error& e) {
        return table_failure(e);
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    }
}

// Running out of memory anywhere (reading a worksheet, a table, writing): the line every
// failure of the calculation gives, "pmmcurve-cli: EOutOfMemory: Out of memory."; exit 1. The
// memory that ran short is freed by then; should the line itself find none, it is written as
// it stands.
int out_of_memory_failure() noexcept {
    try {
        write_error(cli::failure_line("", calc::out_of_memory_failure()));
    } catch (...) {
        static constexpr char line[] = "pmmcurve-cli: EOutOfMemory: Out of memory.\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
    }
    return 1;
}

int run(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // --worksheet's file is read first: its separator is the one the options are read with.
    std::optional<worksheet::worksheet> sheet;
    std::string sheet_error, sheet_warning;
    if (const std::string file = cli::worksheet_named(args); !file.empty())
        sheet_error = read_worksheet(file, sheet, sheet_warning);
    cli::options o;
    try {
        o = cli::parse_options(args, sheet ? &*sheet : nullptr);
    } catch (const cli::usage_error& e) {
        // Read without the worksheet's separator, the options may seem wrong: its error first.
        if (!sheet_error.empty())
            return plain_failure(sheet_error);
        return usage_failure(e.message());
    }
    if (!sheet_error.empty() && o.mode == cli::run_mode::section)
        return plain_failure(sheet_error);
    if (!sheet_warning.empty() && o.mode == cli::run_mode::section)
        write_error(std::string(program) + ": warning: " + cli::printable(sheet_warning) + "\n");
    try {
        switch (o.mode) {
            case cli::run_mode::help: {
                cli::fd_sink out(STDOUT_FILENO, "standard output");
                out.write(cli::help_text());
                out.flush();
                return 0;
            }
            case cli::run_mode::version: {
                cli::fd_sink out(STDOUT_FILENO, "standard output");
                out.write(std::string(program) + " " PMM_VERSION "\n");
                out.flush();
                return 0;
            }
            case cli::run_mode::section:
                return run_section(o, sheet);
            case cli::run_mode::batch:
                return run_table(o);
        }
    } catch (const cli::io_error& e) {
        return plain_failure(e.what());
    } catch (const std::bad_alloc&) {
        return out_of_memory_failure();
    } catch (const std::exception& e) {
        return plain_failure(e.what());
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    cli::remove_temporaries_on_signals();
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return out_of_memory_failure();
    }
}
