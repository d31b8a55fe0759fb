#include "cli/batch.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "calc/loads.h"
#include "cli/file_names.h"
#include "cli/printable.h"
#include "cli/section.h"
#include "formats/output.h"
#include "utf/utf.h"

namespace cli {

// ---------------------------------------------------------------------------------------------
// The progress bar.

terminal_progress::terminal_progress(int fd, std::uint64_t total_bytes)
    : fd_(fd), total_(total_bytes), start_(std::chrono::steady_clock::now()), last_(start_) {}

void terminal_progress::rows_written(std::uint64_t rows, std::uint64_t bytes_read) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) ||
        (shown_ && now - last_ < std::chrono::milliseconds(100)))
        return;
    last_ = now;
    std::string bar = "\r";
    if (total_ > 0) {
        const std::uint64_t percent = std::min<std::uint64_t>(100, bytes_read * 100 / total_);
        const std::size_t filled = std::size_t(percent / 5);
        bar += '[';
        bar.append(filled, '#');
        bar.append(20 - filled, '.');
        bar += "] ";
        const std::string p = std::to_string(percent);
        bar.append(4 - p.size(), ' ');
        bar += p;
        bar += "%  ";
    }
    bar += std::to_string(rows);
    bar += rows == 1 ? " row" : " rows";
    bar += "\x1b[K";
    shown_ = true;
    [[maybe_unused]] const ssize_t n = ::write(fd_, bar.data(), bar.size());
}

void terminal_progress::clear() {
    if (!shown_)
        return;
    shown_ = false;
    last_ = std::chrono::steady_clock::time_point{};
    static constexpr char erase[] = "\r\x1b[K";
    [[maybe_unused]] const ssize_t n = ::write(fd_, erase, sizeof erase - 1);
}

// ---------------------------------------------------------------------------------------------
// The rows in flight.
//
// The reader hands consecutive rows over in groups, one group to a thread at a time, so that
// the threads meet once a group, not once a row. A group is written as a whole in the table's
// order: its output builds up in its thread's buffer; the group at the head writes it as it
// comes, a later one hands it over in pieces (held in its slot while the window has room, else
// it waits for its turn). A failing row's line for the error stream is kept with the place in
// the group's output where it goes, so both streams keep the rows' order.

namespace {

// Thrown inside a row's thread when the run stops early; the output is dropped.
struct stopped {};

// Room for a group's output taken at once.
constexpr std::size_t group_buffer_bytes = 64 * 1024;

struct row_job {
    table_row row;
    std::string stem;
};

struct job {
    std::uint64_t seq = 0;  // the group's place in the table
    std::vector<row_job> rows;
};

// A failing row's line for the error stream, after `at` bytes of its group's output.
// The rows named in the summary of a table's warnings.
constexpr std::size_t summary_rows = 3;

struct error_mark {
    std::size_t at = 0;
    std::string line;
    // A row's warnings, counted for the summary (the row's place in `line`, without a line
    // break); 0: `line` is written as it is.
    std::size_t warnings = 0;
};

// What a thread keeps from one row to the next: room, not results (the store is reset before
// each row, and every row assigns the same columns of `texts`).
struct row_state {
    explicit row_state(const section_texts& defaults) : texts(defaults) {}
    section_store store;
    section_texts texts;
    std::string buffer;              // the group's output not handed over yet
    std::size_t handed = 0;          // the group's output handed over before `buffer`
    std::vector<error_mark> errors;  // not handed over yet
    std::uint64_t failed = 0;
    std::uint64_t not_ok = 0;  // rows whose load is not ok
    std::u16string load_name, load_N, load_M;
    std::vector<std::string> stems;  // of the group's rows computed so far (pictures, reports)
};

struct slot {
    std::vector<std::string> chunks;  // output held until the group's turn
    std::vector<error_mark> errors;
    std::size_t emitted = 0;  // bytes of the group's output written so far
    std::size_t record_bytes = 0;
    std::uint64_t rows = 0, failed = 0, not_ok = 0;
    std::uint64_t end_offset = 0;
    std::vector<std::string> stems;  // of the rows computed (pictures, reports), once done
    bool done = false;
    // What stopped the group after its output (a picture that cannot be written): the run
    // stops once the groups before it and its own output are written.
    std::exception_ptr failure;
};

class engine {
  public:
    engine(table_reader& table, const batch_settings& s, byte_sink& out, byte_sink& err)
        : table_(table),
          s_(s),
          out_(out),
          err_(err),
          jobs_count_(std::max(1u, s.jobs)),
          group_rows_(jobs_count_ == 1 ? 1 : 32),
          max_groups_(std::max<std::size_t>(8, 4 * std::size_t(jobs_count_))),
          name_index_(table.index_of(column::name)),
          with_loads_(table.index_of(column::N) >= 0 || table.index_of(column::M) >= 0),
          delimiter_(formats::csv_delimiter(s.separator)),
          defaults_(default_texts(s.separator)) {}

    batch_summary run();

  private:
    void read_rows();
    void work();
    // Computes the rows of `j` in turn and finishes the group; false when the run stops.
    bool compute_group(const job& j, row_state& state);
    // With `lock` held and a group queued: computes the first queued group without the lock
    // and gives its rows' room back; false when the run stops.
    bool compute_queued(std::unique_lock<std::mutex>& lock, row_state& state);
    void compute(std::uint64_t group, const row_job& j, row_state& state);
    void hand_over(std::uint64_t group, row_state& state);
    // Ends the group, its output complete up to where `failure` (if any) stopped it.
    void finish(std::uint64_t group, row_state& state, std::exception_ptr failure);
    // With the lock held: whether the group is not to be written (the run stops before it).
    bool dropped(std::uint64_t group) const { return stop_ || group > failed_group_; }
    // With the lock held: writes `piece` of the group's output, the error lines that go
    // within or right after it among them.
    void emit(slot& s, std::string_view piece);
    void emit_errors_up_to(slot& s, std::size_t at);
    // The one line of the warnings counted (settings.all_warnings off), "" for none.
    std::string warning_summary() const;
    void drain();  // with the lock held
    // With the lock held: output buffers written out are kept for the groups to come, so a
    // group's output is not allocated on one thread and freed on another each time.
    void recycle(std::vector<std::string>& chunks);
    std::string spare_buffer();
    // With the lock held, after output was written or room was made: wakes the rows waiting
    // for it, and the reader once half the window is free (not after every group).
    void wake_waiters();
    slot& slot_of(std::uint64_t seq) { return slots_[std::size_t(seq - first_seq_)]; }
    void stop_with(std::exception_ptr e);
    // Tells settle_files whether the output of the rows of `stems` went out, and forgets them.
    void settle(std::vector<std::string>& stems, bool output_written);
    // Where a row's message begins: "line 7 (C3), column fcu: " (the name and the column
    // when there are).
    std::string where_of(const table_row& row, std::string_view name, std::string_view field) const;
    std::string_view name_of(const table_row& row) const {
        return name_index_ >= 0 ? row.field(std::size_t(name_index_)) : std::string_view();
    }

    table_reader& table_;
    const batch_settings& s_;
    byte_sink& out_;
    byte_sink& err_;
    const unsigned jobs_count_;
    const std::size_t group_rows_;
    const std::size_t max_groups_;
    const int name_index_;
    const bool with_loads_;  // the table has the columns N and M
    const char delimiter_;
    const section_texts defaults_;

    std::mutex m_;
    std::condition_variable jobs_ready_;  // threads wait for groups
    std::condition_variable space_;       // the reader waits for room in the window
    std::condition_variable moved_;       // groups wait for their turn, room or a big row's end
    bool reader_waiting_ = false;
    unsigned movers_waiting_ = 0;
    std::deque<job> jobs_;
    std::vector<job> spare_jobs_;  // computed groups, their rows' room kept for the reader
    std::vector<std::string> spare_buffers_;
    std::deque<slot> slots_;       // the groups in flight, from the head on
    std::uint64_t first_seq_ = 0;  // the head: the first group not written yet
    std::size_t held_bytes_ = 0;   // fields of the rows in flight and the output they hold
    unsigned big_rows_ = 0;
    bool reading_done_ = false;
    bool stop_ = false;
    // The first group in the table's order that a failure stopped; the groups after it are
    // dropped, those before it are computed and written, so the output is the same at any
    // number of jobs.
    std::uint64_t failed_group_ = UINT64_MAX;
    std::exception_ptr error_;
    std::exception_ptr table_failure_;
    batch_summary summary_;
    // The warnings counted for the summary, the rows that gave them, and the first rows'
    // places, in the table's order.
    std::uint64_t warnings_ = 0, warned_rows_ = 0;
    std::vector<std::string> first_warned_;
};

batch_summary engine::run() {
    if (s_.format == output_format::csv)
        out_.write(formats::csv_header(true, delimiter_, with_loads_, true));
    std::vector<std::thread> workers;
    try {
        // The reader is one of the jobs: with one job it computes the rows as it reads them,
        // with more it computes queued groups whenever the window is full.
        if (jobs_count_ > 1) {
            workers.reserve(jobs_count_ - 1);
            try {
                for (unsigned i = 1; i < jobs_count_; ++i)
                    workers.emplace_back([this] { work(); });
            } catch (const std::system_error& e) {
                throw std::runtime_error("cannot start " + std::to_string(jobs_count_) +
                                         " threads (--jobs): " + e.what());
            }
        }
        read_rows();
    } catch (...) {  // a thread that could not be started, the reading's memory
        stop_with(std::current_exception());
    }
    {
        std::lock_guard lock(m_);
        reading_done_ = true;
    }
    jobs_ready_.notify_all();
    space_.notify_all();
    moved_.notify_all();
    if (!workers.empty())
        work();  // the groups still queued
    for (std::thread& t : workers)
        t.join();
    // The groups after the one that stopped the run never write their output: their files go.
    // The first keeps its own when its output began (the rows up to the failing one).
    for (slot& s : slots_)
        settle(s.stems, &s == &slots_.front() && (s.failure || s.emitted > 0));
    if (s_.progress != nullptr)
        s_.progress->clear();
    if (error_) {
        try {  // what was written before the error goes out before its message
            out_.flush();
            if (const std::string line = warning_summary(); !line.empty()) {
                err_.write(line);
                err_.flush();
            }
        } catch (...) {  // the error said first stands
        }
        std::rethrow_exception(error_);
    }
    out_.flush();
    if (const std::string line = warning_summary(); !line.empty()) {
        err_.write(line);
        err_.flush();
    }
    if (table_failure_)
        std::rethrow_exception(table_failure_);
    return summary_;
}

void engine::read_rows() {
    std::uint64_t seq = 0;
    stem_set stems;
    const bool alone = jobs_count_ == 1;
    row_state own(defaults_);  // the rows' state when this thread computes them
    bool more = true;
    job group;  // its rows' room is used again: read into what a finished group gave back
    while (more) {
        std::size_t bytes = 0;
        std::uint64_t end_offset = 0;
        std::size_t count = 0;
        while (count < group_rows_) {
            if (count == group.rows.size())
                group.rows.emplace_back();
            row_job& j = group.rows[count];
            try {
                if (!table_.next(j.row)) {
                    more = false;
                    break;
                }
            } catch (...) {  // thrown after the rows before it are written
                table_failure_ = std::current_exception();
                more = false;
                break;
            }
            j.stem.clear();
            if (s_.pictures || s_.reports) {
                const std::string_view name = name_of(j.row);
                j.stem = stems.claim(picture_stem(name.empty() ? std::to_string(j.row.line) : name),
                                     j.row.line);
            }
            bytes += j.row.bytes.size();
            end_offset = j.row.end_offset;
            ++count;
        }
        group.rows.resize(count);
        if (group.rows.empty())
            break;
        {
            std::unique_lock lock(m_);
            const auto room = [&] {
                return stop_ || failed_group_ != UINT64_MAX || slots_.empty() ||
                       (slots_.size() < max_groups_ && held_bytes_ + bytes <= s_.window_bytes);
            };
            while (!room()) {
                if (!jobs_.empty()) {  // a queued group is computed here rather than waited for
                    if (!compute_queued(lock, own))
                        return;
                    continue;
                }
                reader_waiting_ = true;
                space_.wait(lock, room);
                reader_waiting_ = false;
            }
            if (stop_ || failed_group_ != UINT64_MAX)
                return;
            group.seq = seq++;
            slot& s = slots_.emplace_back();
            s.record_bytes = bytes;
            s.rows = group.rows.size();
            s.end_offset = end_offset;
            held_bytes_ += bytes;
            if (!alone) {
                jobs_.push_back(std::move(group));
                group = job{};
                if (!spare_jobs_.empty()) {
                    group = std::move(spare_jobs_.back());
                    spare_jobs_.pop_back();
                }
            }
        }
        if (alone) {
            if (!compute_group(group, own))
                return;
        } else {
            jobs_ready_.notify_one();
        }
    }
}

void engine::work() {
    row_state state(defaults_);
    std::unique_lock lock(m_);
    for (;;) {
        jobs_ready_.wait(lock, [&] { return stop_ || !jobs_.empty() || reading_done_; });
        if (stop_ || jobs_.empty() || dropped(jobs_.front().seq))
            return;
        if (!compute_queued(lock, state))
            return;
    }
}

bool engine::compute_queued(std::unique_lock<std::mutex>& lock, row_state& state) {
    job j = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    if (!compute_group(j, state))
        return false;
    lock.lock();
    // The group's rows keep their room for the reader's next group (no allocation there, and
    // none freed on another thread than the one that made it).
    if (spare_jobs_.size() < max_groups_)
        spare_jobs_.push_back(std::move(j));
    return true;
}

void engine::stop_with(std::exception_ptr e) {
    {
        std::lock_guard lock(m_);
        if (!error_)
            error_ = std::move(e);
        stop_ = true;
    }
    jobs_ready_.notify_all();
    space_.notify_all();
    moved_.notify_all();
}

bool engine::compute_group(const job& j, row_state& state) {
    std::exception_ptr failure;
    try {
        state.buffer.clear();
        state.buffer.reserve(group_buffer_bytes);
        state.handed = 0;
        state.errors.clear();
        state.failed = 0;
        state.not_ok = 0;
        state.stems.clear();
        for (const row_job& row : j.rows) {
            try {
                compute(j.seq, row, state);
            } catch (const stopped&) {
                throw;
            } catch (...) {  // the row's output is complete; the rows after it are not run
                failure = std::current_exception();
                break;
            }
        }
        finish(j.seq, state, failure);
    } catch (const stopped&) {  // the run stopped before this group: its output never goes out
        settle(state.stems, false);
        return false;
    } catch (...) {
        stop_with(std::current_exception());
        return false;
    }
    return !failure;
}

void engine::settle(std::vector<std::string>& stems, bool output_written) {
    if (s_.settle_files) {
        for (const std::string& stem : stems)
            s_.settle_files(stem, output_written);
    }
    stems.clear();
}

void engine::compute(std::uint64_t group, const row_job& j, row_state& state) {
    if (!j.stem.empty())  // before anything of the row is written
        state.stems.push_back(j.stem);
    section_store& store = state.store;
    store.reset();  // as a fresh window computes it, whatever row came before on this thread
    section_texts& texts = state.texts;
    const table_row& row = j.row;
    for (std::size_t k = 0; k < row.size(); ++k) {
        const column c = table_.columns()[k];
        if (formats::is_input(c))
            utf::assign_utf16(texts.text(input_of(c)), row.field(k));
    }

    const std::string_view name = name_of(row);
    std::string prefix;
    if (s_.format == output_format::csv) {
        if (name_index_ >= 0)
            formats::append_csv_text(prefix, name, delimiter_, s_.separator);
        else
            prefix += std::to_string(row.line);
        prefix += delimiter_;
    } else {
        prefix = "\"name\":";
        if (name_index_ >= 0)
            formats::append_json_string(prefix, name);
        else
            formats::append_json_string(prefix, std::string_view(std::to_string(row.line)));
        prefix += ',';
    }

    bool big = false;
    struct big_row_end {
        engine& e;
        bool& big;
        section_store& store;
        ~big_row_end() {
            if (!big)
                return;
            store.axial_forces.release();
            store.moments.release();
            std::lock_guard lock(e.m_);
            --e.big_rows_;
            e.wake_waiters();
        }
    } at_end{*this, big, store};
    const auto reserve = [&](std::int32_t length) {
        if (length > big_row_entries) {
            std::unique_lock lock(m_);
            ++movers_waiting_;
            moved_.wait(lock,
                        [&] { return dropped(group) || big_rows_ == 0 || group == first_seq_; });
            --movers_waiting_;
            if (dropped(group))
                throw stopped{};
            ++big_rows_;
            big = true;
        }
        if (s_.reserve_hook)
            s_.reserve_hook(length);
    };
    picture_maker pictures;
    if (s_.pictures) {
        pictures = [&](std::span<const double> m, std::span<const double> f, std::int32_t n) {
            s_.pictures(j.stem, m, f, n);
        };
    }

    formats::section_writer writer(
        s_.format, s_.separator, state.buffer, std::move(prefix), [&] { hand_over(group, state); },
        reserve);
    std::optional<calc::load_result> row_load;
    std::function<void(const calc::outcome&)> check_load;
    if (s_.format == output_format::csv)
        writer.expect_warnings();
    if (with_loads_) {
        writer.expect_loads();
        check_load = [&](const calc::outcome& run) {
            calc::load_check check(run, texts.view(), s_.separator);
            writer.begin_loads(check);
            const std::string_view N = row.field(std::size_t(table_.index_of(column::N)));
            const std::string_view M = row.field(std::size_t(table_.index_of(column::M)));
            if (N.empty() && M.empty())
                return;  // a row without a load
            utf::assign_utf16(state.load_N, N);
            utf::assign_utf16(state.load_M, M);
            if (name_index_ >= 0 && !name.empty())
                utf::assign_utf16(state.load_name, name);
            else
                utf::assign_utf16(state.load_name, std::to_string(row.line));
            written_load w =
                check_and_write_load(check, writer, state.load_name, {state.load_N, state.load_M},
                                     s_.separator, where_of(row, name, {}));
            if (!w.problem.empty())
                state.errors.push_back({state.handed + state.buffer.size(), std::move(w.problem)});
            if (!w.result.ok())
                ++state.not_ok;
            row_load = std::move(w.result);
        };
    }
    const section_result r =
        run_section(texts.view(), s_.separator, store, writer, pictures, check_load);

    if (!writer.warnings().empty()) {
        std::string where = where_of(row, name, {});
        if (s_.all_warnings) {
            for (const calc::warning& w : writer.warnings()) {
                state.errors.push_back(
                    {state.handed + state.buffer.size(),
                     "pmmcurve-cli: " + printable(where + "warning: " + w.text) + "\n"});
            }
        } else {  // counted, in the table's order, as they would have been written
            where.resize(where.size() - 2);  // its ": "
            state.errors.push_back(
                {state.handed + state.buffer.size(), std::move(where), writer.warnings().size()});
        }
    }
    if (r.failure) {
        state.errors.push_back({state.handed + state.buffer.size(),
                                failure_line(where_of(row, name, r.field), *r.failure)});
        ++state.failed;
    } else if (s_.reports && r.run.stopped == calc::stage::finished) {
        const std::string row_name =
            name_index_ >= 0 && !name.empty() ? std::string(name) : std::to_string(row.line);
        s_.reports(j.stem, {texts.view(), r.run, store.moments.values(),
                            store.axial_forces.values(), store.step_count, state.load_name,
                            state.load_N, state.load_M, row_load, row_name});
    }
}

std::string engine::warning_summary() const {
    if (warnings_ == 0)
        return {};
    std::string text = std::to_string(warnings_) + (warnings_ == 1 ? " warning" : " warnings") +
                       " on " + std::to_string(warned_rows_) +
                       (warned_rows_ == 1 ? " row" : " rows") + ", the first at ";
    for (std::size_t k = 0; k < first_warned_.size(); ++k) {
        text += k == 0 ? "" : ", ";
        text += first_warned_[k];
    }
    if (warned_rows_ > first_warned_.size())
        text += ", ...";
    text += s_.format == output_format::csv ? " (the output's warnings column holds them"
                                            : " (the output's warnings members hold them";
    text += "; --warnings all writes each here)";
    return "pmmcurve-cli: " + printable("warning: " + text) + "\n";
}

std::string engine::where_of(const table_row& row, std::string_view name,
                             std::string_view field) const {
    std::string where = s_.table_name.empty() ? "line " + std::to_string(row.line)
                                              : s_.table_name + ":" + std::to_string(row.line);
    if (!name.empty()) {
        where += " (";
        where += formats::shortened(name);
        where += ')';
    }
    if (!field.empty()) {
        where += ", column ";
        where += field;
    }
    where += ": ";
    return where;
}

void engine::emit_errors_up_to(slot& s, std::size_t at) {
    std::size_t k = 0;
    while (k < s.errors.size() && s.errors[k].at <= at) {
        if (s.errors[k].warnings > 0) {
            warnings_ += s.errors[k].warnings;
            ++warned_rows_;
            if (first_warned_.size() < summary_rows)
                first_warned_.push_back(std::move(s.errors[k].line));
            ++k;
            continue;
        }
        out_.flush();
        if (s_.progress != nullptr)
            s_.progress->clear();
        err_.write(s.errors[k].line);
        err_.flush();
        ++k;
    }
    s.errors.erase(s.errors.begin(), s.errors.begin() + std::ptrdiff_t(k));
}

void engine::emit(slot& s, std::string_view piece) {
    while (!s.errors.empty() && s.errors.front().at <= s.emitted + piece.size()) {
        const std::size_t before = s.errors.front().at - s.emitted;
        out_.write(piece.substr(0, before));
        s.emitted += before;
        piece.remove_prefix(before);
        emit_errors_up_to(s, s.emitted);
    }
    out_.write(piece);
    s.emitted += piece.size();
}

void engine::hand_over(std::uint64_t group, row_state& state) {
    std::unique_lock lock(m_);
    for (;;) {
        if (dropped(group))
            throw stopped{};
        slot& s = slot_of(group);
        for (error_mark& e : state.errors)
            s.errors.push_back(std::move(e));
        state.errors.clear();
        if (group == first_seq_) {  // the head writes as it goes
            for (const std::string& chunk : s.chunks) {
                emit(s, chunk);
                held_bytes_ -= chunk.size();
            }
            recycle(s.chunks);
            emit(s, state.buffer);
            state.handed += state.buffer.size();
            state.buffer.clear();
            wake_waiters();
            return;
        }
        if (held_bytes_ + state.buffer.size() <= s_.window_bytes) {
            held_bytes_ += state.buffer.size();
            state.handed += state.buffer.size();
            s.chunks.push_back(std::move(state.buffer));
            state.buffer = spare_buffer();
            return;
        }
        ++movers_waiting_;
        moved_.wait(lock);
        --movers_waiting_;
    }
}

void engine::finish(std::uint64_t group, row_state& state, std::exception_ptr failure) {
    std::lock_guard lock(m_);
    if (dropped(group))
        throw stopped{};
    if (failure) {
        failed_group_ = group;  // the earliest: a later group's is dropped above
        jobs_ready_.notify_all();
        space_.notify_all();
        moved_.notify_all();
    }
    slot& s = slot_of(group);
    s.failure = std::move(failure);
    s.stems.swap(state.stems);
    state.stems.clear();
    for (error_mark& e : state.errors)
        s.errors.push_back(std::move(e));
    state.errors.clear();
    held_bytes_ -= s.record_bytes;
    s.failed = state.failed;
    s.not_ok = state.not_ok;
    s.done = true;
    if (group == first_seq_) {
        // Written from the thread's own buffer, which keeps its room for the next group.
        for (const std::string& chunk : s.chunks) {
            emit(s, chunk);
            held_bytes_ -= chunk.size();
        }
        recycle(s.chunks);
        emit(s, state.buffer);
        state.buffer.clear();
    } else {
        held_bytes_ += state.buffer.size();
        s.chunks.push_back(std::move(state.buffer));
        state.buffer = spare_buffer();
    }
    drain();
}

void engine::recycle(std::vector<std::string>& chunks) {
    for (std::string& chunk : chunks) {
        if (spare_buffers_.size() >= max_groups_ || chunk.capacity() > 4 * group_buffer_bytes)
            break;
        chunk.clear();
        spare_buffers_.push_back(std::move(chunk));
    }
    chunks.clear();
}

std::string engine::spare_buffer() {
    std::string b;
    if (!spare_buffers_.empty()) {
        b = std::move(spare_buffers_.back());
        spare_buffers_.pop_back();
    } else {
        b.reserve(group_buffer_bytes);
    }
    return b;
}

void engine::drain() {
    bool moved = false;
    while (!slots_.empty() && slots_.front().done) {
        slot& s = slots_.front();
        for (const std::string& chunk : s.chunks) {
            emit(s, chunk);
            held_bytes_ -= chunk.size();
        }
        recycle(s.chunks);
        emit_errors_up_to(s, SIZE_MAX);
        settle(s.stems, true);
        summary_.rows += s.rows;
        summary_.failed += s.failed;
        summary_.not_ok += s.not_ok;
        if (s.failure) {  // every group before it is written, and its own output
            error_ = s.failure;
            stop_ = true;
            jobs_ready_.notify_all();
            space_.notify_all();
            moved_.notify_all();
            return;
        }
        if (s_.progress != nullptr)
            s_.progress->rows_written(summary_.rows, s.end_offset);
        slots_.pop_front();
        ++first_seq_;
        moved = true;
    }
    if (moved)
        wake_waiters();
}

void engine::wake_waiters() {
    if (movers_waiting_ > 0)
        moved_.notify_all();
    if (reader_waiting_ && (slots_.empty() || (slots_.size() <= max_groups_ / 2 &&
                                               held_bytes_ <= s_.window_bytes / 2)))
        space_.notify_one();
}

}  // namespace

batch_summary run_batch(table_reader& table, const batch_settings& settings, byte_sink& out,
                        byte_sink& err) {
    engine e(table, settings, out, err);
    return e.run();
}

}  // namespace cli
