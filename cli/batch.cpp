#include "cli/batch.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/file_names.h"
#include "cli/output.h"
#include "cli/section.h"
#include "cli/utf8.h"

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

namespace {

// Thrown inside a row's thread when the run stops early; the row's output is dropped.
struct stopped {};

struct job {
    std::uint64_t seq = 0;
    table_row row;
    std::string stem;
};

struct slot {
    std::vector<std::string> chunks;  // output held until the row's turn
    std::string tail;                 // the rest of it, when done
    std::string error_line;
    std::size_t row_bytes = 0;
    std::uint64_t end_offset = 0;
    bool done = false;
    bool failed = false;
};

class engine {
  public:
    engine(table_reader& table, const batch_settings& s, byte_sink& out, byte_sink& err)
        : table_(table),
          s_(s),
          out_(out),
          err_(err),
          jobs_count_(std::max(1u, s.jobs)),
          max_rows_(std::max<std::size_t>(64, 16 * std::size_t(jobs_count_))),
          name_index_(table.index_of(column::name)),
          delimiter_(csv_delimiter(s.separator)) {}

    batch_summary run();

  private:
    void read_rows();
    void work();
    void compute(const job& j, section_store& store, section_texts& texts, std::string& buffer);
    void hand_over(std::uint64_t seq, std::string& buffer);
    void finish(std::uint64_t seq, std::string& buffer, std::string error_line, bool failed);
    void drain();  // with the lock held
    slot& slot_of(std::uint64_t seq) { return slots_[std::size_t(seq - first_seq_)]; }
    void stop_with(std::exception_ptr e);
    std::string_view name_of(const table_row& row) const {
        return name_index_ >= 0 ? row.field(std::size_t(name_index_)) : std::string_view();
    }

    table_reader& table_;
    const batch_settings& s_;
    byte_sink& out_;
    byte_sink& err_;
    const unsigned jobs_count_;
    const std::size_t max_rows_;
    const int name_index_;
    const char delimiter_;

    std::mutex m_;
    std::condition_variable jobs_ready_;  // workers wait for rows
    std::condition_variable moved_;       // the head, the window or the big rows moved
    std::deque<job> jobs_;
    std::deque<slot> slots_;       // the rows in flight, from the head on
    std::uint64_t first_seq_ = 0;  // the head: the first row not written yet
    std::size_t held_bytes_ = 0;   // fields of the rows in flight and the output they hold
    unsigned big_rows_ = 0;
    bool reading_done_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    batch_summary summary_;
};

batch_summary engine::run() {
    if (s_.format == output_format::csv)
        out_.write(csv_header(true, delimiter_));
    std::vector<std::thread> workers;
    std::exception_ptr table_failure;
    try {
        for (unsigned i = 0; i < jobs_count_; ++i)
            workers.emplace_back([this] { work(); });
        read_rows();
    } catch (...) {
        table_failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_);
        reading_done_ = true;
    }
    jobs_ready_.notify_all();
    moved_.notify_all();
    for (std::thread& t : workers)
        t.join();
    if (s_.progress != nullptr)
        s_.progress->clear();
    if (error_)
        std::rethrow_exception(error_);
    out_.flush();
    if (table_failure)
        std::rethrow_exception(table_failure);
    return summary_;
}

void engine::read_rows() {
    std::uint64_t seq = 0;
    stem_set stems;
    for (;;) {
        job j;
        if (!table_.next(j.row))
            return;
        if (s_.pictures) {
            const std::string_view name = name_of(j.row);
            j.stem = stems.claim(picture_stem(name.empty() ? std::to_string(j.row.line) : name),
                                 j.row.line);
        }
        const std::size_t bytes = j.row.bytes.size();
        std::unique_lock lock(m_);
        moved_.wait(lock, [&] {
            return stop_ || slots_.empty() ||
                   (slots_.size() < max_rows_ && held_bytes_ + bytes <= s_.window_bytes);
        });
        if (stop_)
            return;
        j.seq = seq++;
        slot& s = slots_.emplace_back();
        s.row_bytes = bytes;
        s.end_offset = j.row.end_offset;
        held_bytes_ += bytes;
        jobs_.push_back(std::move(j));
        lock.unlock();
        jobs_ready_.notify_one();
    }
}

void engine::work() {
    section_store store;
    section_texts texts;
    std::string buffer;
    for (;;) {
        job j;
        {
            std::unique_lock lock(m_);
            jobs_ready_.wait(lock, [&] { return stop_ || !jobs_.empty() || reading_done_; });
            if (stop_ || jobs_.empty())
                return;
            j = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            compute(j, store, texts, buffer);
        } catch (const stopped&) {
            return;
        } catch (...) {
            stop_with(std::current_exception());
            return;
        }
    }
}

void engine::stop_with(std::exception_ptr e) {
    {
        std::lock_guard lock(m_);
        if (!error_)
            error_ = std::move(e);
        stop_ = true;
    }
    jobs_ready_.notify_all();
    moved_.notify_all();
}

void engine::compute(const job& j, section_store& store, section_texts& texts,
                     std::string& buffer) {
    const table_row& row = j.row;
    for (std::size_t k = 0; k < row.size(); ++k) {
        std::u16string* text = nullptr;
        switch (table_.columns()[k]) {
            case column::name:
                break;
            case column::B:
                text = &texts.B;
                break;
            case column::H:
                text = &texts.H;
                break;
            case column::as1:
                text = &texts.as1;
                break;
            case column::As:
                text = &texts.As;
                break;
            case column::fcu:
                text = &texts.fcu;
                break;
            case column::Fy:
                text = &texts.Fy;
                break;
            case column::steps:
                text = &texts.steps;
                break;
        }
        if (text != nullptr)
            assign_utf16(*text, row.field(k));
    }

    const std::string_view name = name_of(row);
    std::string prefix;
    if (s_.format == output_format::csv) {
        if (name_index_ >= 0)
            append_csv_field(prefix, name, delimiter_);
        else
            prefix += std::to_string(row.line);
        prefix += delimiter_;
    } else {
        prefix = "\"name\":";
        if (name_index_ >= 0)
            append_json_string(prefix, name);
        else
            prefix += std::to_string(row.line);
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
            {
                std::lock_guard lock(e.m_);
                --e.big_rows_;
            }
            e.moved_.notify_all();
        }
    } at_end{*this, big, store};
    const auto reserve = [&](std::int32_t length) {
        if (length > big_row_entries) {
            std::unique_lock lock(m_);
            moved_.wait(lock, [&] { return stop_ || big_rows_ == 0 || j.seq == first_seq_; });
            if (stop_)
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

    buffer.clear();
    section_writer writer(
        s_.format, s_.separator, buffer, std::move(prefix), [&] { hand_over(j.seq, buffer); },
        reserve);
    const section_result r = run_section(texts.view(), s_.separator, store, writer, pictures);

    std::string error_line;
    if (r.failure) {
        std::string where = "line " + std::to_string(row.line);
        if (!name.empty()) {
            where += " (";
            where += name;
            where += ')';
        }
        where += ": ";
        error_line = failure_line(where, *r.failure);
    }
    finish(j.seq, buffer, std::move(error_line), r.failure.has_value());
}

void engine::hand_over(std::uint64_t seq, std::string& buffer) {
    std::unique_lock lock(m_);
    for (;;) {
        if (stop_)
            throw stopped{};
        if (seq == first_seq_) {  // the head writes as it goes
            slot& s = slot_of(seq);
            for (const std::string& chunk : s.chunks) {
                out_.write(chunk);
                held_bytes_ -= chunk.size();
            }
            s.chunks.clear();
            out_.write(buffer);
            buffer.clear();
            lock.unlock();
            moved_.notify_all();
            return;
        }
        if (held_bytes_ + buffer.size() <= s_.window_bytes) {
            held_bytes_ += buffer.size();
            slot_of(seq).chunks.push_back(std::move(buffer));
            buffer = std::string();
            return;
        }
        moved_.wait(lock);
    }
}

void engine::finish(std::uint64_t seq, std::string& buffer, std::string error_line, bool failed) {
    std::lock_guard lock(m_);
    slot& s = slot_of(seq);
    held_bytes_ -= s.row_bytes;
    held_bytes_ += buffer.size();
    s.tail = std::move(buffer);
    buffer = std::string();
    s.error_line = std::move(error_line);
    s.failed = failed;
    s.done = true;
    drain();
}

void engine::drain() {
    bool moved = false;
    while (!slots_.empty() && slots_.front().done) {
        slot& s = slots_.front();
        for (const std::string& chunk : s.chunks) {
            out_.write(chunk);
            held_bytes_ -= chunk.size();
        }
        out_.write(s.tail);
        held_bytes_ -= s.tail.size();
        if (!s.error_line.empty()) {
            out_.flush();
            if (s_.progress != nullptr)
                s_.progress->clear();
            err_.write(s.error_line);
            err_.flush();
        }
        ++summary_.rows;
        summary_.failed += s.failed ? 1 : 0;
        if (s_.progress != nullptr)
            s_.progress->rows_written(summary_.rows, s.end_offset);
        slots_.pop_front();
        ++first_seq_;
        moved = true;
    }
    if (moved)
        moved_.notify_all();
}

}  // namespace

batch_summary run_batch(table_reader& table, const batch_settings& settings, byte_sink& out,
                        byte_sink& err) {
    engine e(table, settings, out, err);
    return e.run();
}

}  // namespace cli
