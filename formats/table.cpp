/*
 * Reads a delimited table from a byte source row by row and turns its rows into loads. The
 * reader's constructor skips a byte order mark, settles the delimiter and reads the header; next
 * then checks each row's field count against it, and next_load picks the fields by column. Input
 * passes through fill, which keeps the unread bytes between pos_ and end_ of one buffer. Whatever
 * moves pos_ over input must move consumed_ as much, and line_ for each line feed, since errors
 * and row offsets are told from them. Bad input throws table_error with its line.
 */
#include "formats/table.h"

#include <algorithm>
#include <cstring>

#include "formats/messages.h"
#include "utf/utf.h"

namespace formats {

namespace {

// Reads take up to 64 KiB; they start at 4 KiB and double while they come full.
constexpr std::size_t read_size = 64 * 1024;

// Takes off spaces and tabs, not line breaks. It serves the header's names; the fields of later
// rows keep their spaces.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool allowed(column c, table_kind kind) {
    return kind == table_kind::sections || c == column::name || c == column::N || c == column::M;
}

// The position in column_names is used as the value of column, so both must keep the same order.
std::string column_list(table_kind kind) {
    std::string s;
    for (std::size_t c = 0; c < column_names.size(); ++c) {
        if (!allowed(column(c), kind))
            continue;
        const std::string_view name = column_names[c];
        if (!s.empty())
            s += ", ";
        s += name;
    }
    return s;
}

}  // namespace

// Gives at most chunk_ bytes a call, so a caller must cope with short reads. Once the bytes are
// used up it returns 0, which fill takes as the end.
std::size_t string_source::read(char* buffer, std::size_t size) {
    const std::size_t n = std::min({size, chunk_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
}

table_reader::table_reader(byte_source& in, std::optional<char> delimiter, table_kind kind)
    : in_(in) {
    fill(3);
    // Left in place, the mark would become part of the first column's name and make it unknown. It
    // counts in consumed_, so that offsets stay those of the input itself.
    if (end_ - pos_ >= 3 && std::string_view(buffer_.data() + pos_, 3) == "\xEF\xBB\xBF") {
        pos_ += 3;
        consumed_ += 3;
    }
    if (delimiter) {
        delimiter_ = *delimiter;
    } else {
        // The header's line: from its first character to the first line feed outside quotes.
        std::size_t k = 0, commas = 0, semicolons = 0;
        bool started = false, quoted = false;
        // Looks ahead without taking anything: pos_ stays at the start for read_record. Bytes are
        // addressed by their distance k from pos_, because fill may move them. The bound keeps an
        // input without line breaks from being buffered whole.
        while (k <= max_row_bytes && (pos_ + k < end_ || fill(k + 1))) {
            const char c = buffer_[pos_ + k++];
            if (!started && (c == '\n' || c == '\r'))
                continue;
            started = true;
            // A doubled quote inside a quoted field flips the flag twice and so leaves it as it
            // was.
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted) {
                if (c == '\n')
                    break;
                commas += c == ',';
                semicolons += c == ';';
            }
        }
        // "name;N;M" gives a semicolon; "name;N,M" and a line with neither give a comma.
        delimiter_ = semicolons > 0 && commas == 0 ? ';' : ',';
    }

    table_row header;
    if (!read_record(header))
        fail(line_, "the table is empty; its first line must name the columns (" +
                        column_list(kind) + ")");
    // Gives the column's position, or nothing if the name is unknown or not allowed in this kind
    // of table. Names must match exactly, case included.
    const auto known_column = [&](std::string_view name) {
        const auto known = std::find(column_names.begin(), column_names.end(), name);
        return known != column_names.end() && allowed(column(known - column_names.begin()), kind)
                   ? std::optional(static_cast<std::size_t>(known - column_names.begin()))
                   : std::nullopt;
    };
    // A first line of several fields (or of one that holds tabs) none of which is a column is
    // rather a row than a header (a table without one): said as such. One unknown name among
    // known ones, or alone, is rather a typing error.
    bool names_a_column = header.size() < 2 && header.field(0).find('\t') == std::string_view::npos;
    // "C1,1000,5" names no column, so the message says that a header is expected; "name,N,Mx"
    // names two, so the message is about the unknown column "Mx".
    for (std::size_t i = 0; i < header.size(); ++i)
        names_a_column = names_a_column || known_column(trimmed(header.field(i)));
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = trimmed(header.field(i));
        const std::optional<std::size_t> known = known_column(name);
        if (!known) {
            // Fields run together by tabs: the table is tab-separated, read with another
            // delimiter.
            const bool tabs = delimiter_ != '\t' && name.find('\t') != std::string_view::npos;
            std::string message;
            if (names_a_column)
                message.append("unknown column ");
            message.append(1, '"').append(shortened(name)).append(1, '"');
            if (names_a_column)
                message.append(" (the columns are ");
            else
                message.append(" is not a column: the first line of a table names its columns (");
            message.append(column_list(kind)).append(1, ')');
            if (tabs)
                message.append("; the line's fields are separated by tabs");
            throw table_error(header.line, message, true, tabs);
        }
        const std::size_t c = *known;
        // A negative index means that the column has not been seen yet.
        if (index_[c] >= 0)
            fail(header.line, "column \"" + shortened(name) + "\" named twice");
        // index_ leads from a column to its field, columns_ from a field to its column; the size
        // of columns_ is the field count next demands of each row.
        index_[c] = static_cast<int>(i);
        columns_.push_back(static_cast<column>(c));
    }
    // From here on, fail marks its errors as those of a row, not of the header.
    in_header_ = false;
}

void table_reader::fail(std::int64_t line, const std::string& message) const {
    throw table_error(line, message, in_header_);
}

// Makes at least wanted unread bytes available from pos_ on, or returns false if the input ends
// before. It may move or reallocate the buffer: pointers into it and absolute positions do not
// survive a call, distances from pos_ do.
bool table_reader::fill(std::size_t wanted) {
    while (end_ - pos_ < wanted && !at_end_) {
        if (buffer_.size() - end_ < read_room_) {
            // Room for a read: the bytes not read yet go to the front, the buffer grows only
            // when they fill it (a long row) or reads grow.
            std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
            // end_ must be lowered while pos_ still holds the distance moved.
            end_ -= pos_;
            pos_ = 0;
            // With 4096 unread bytes filling a buffer of 4096 and reads of 4096, the new size is
            // max(8192, 8192) = 8192.
            if (buffer_.size() - end_ < read_room_)
                buffer_.resize(std::max(2 * buffer_.size(), end_ + read_room_));
        }
        const std::size_t room = buffer_.size() - end_;
        const std::size_t n = in_.read(buffer_.data() + end_, room);
        end_ += n;
        // An empty read is the end for good: the loop's condition keeps the source from being read
        // again.
        at_end_ = n == 0;
        if (n == room && read_room_ < read_size)
            read_room_ *= 2;
    }
    return end_ - pos_ >= wanted;
}

// Returns the byte as 0 to 255, so that a byte above 127 cannot be mistaken for the -1 of the end.
int table_reader::peek(std::size_t ahead) {
    if (!fill(ahead + 1))
        return -1;
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

// Reads one row through a small state machine, a row possibly spanning several lines inside
// quotes. The fields go into row.bytes side by side without their quotes, and row.ends holds where
// each one stops. Returns false if nothing but empty lines is left.
bool table_reader::read_record(table_row& row) {
    row.bytes.clear();
    row.ends.clear();
    for (;;) {  // lines without any character
        const int c = peek();
        if (c < 0)
            return false;
        if (c == '\n') {
            ++pos_, ++consumed_, ++line_;
            continue;
        }
        // "\r\n" is an empty line, and a "\r" that ends the input is dropped. A "\r" before any
        // other byte belongs to a field and starts the row.
        if (c == '\r') {
            const int d = peek(1);
            if (d == '\n') {
                pos_ += 2, consumed_ += 2, ++line_;
                continue;
            }
            if (d < 0) {
                ++pos_, ++consumed_;
                continue;
            }
        }
        break;
    }
    // The line the row begins on; line_ itself moves on with each line feed inside quotes.
    row.line = line_;
    std::int64_t quote_line = 0;
    read_state state = read_state::field_start;
    bool ended_by_break = false;
    // The size is tested before the cast, so an oversized row fails rather than being stored with
    // a shortened end.
    const auto end_field = [&] {
        if (row.bytes.size() > max_row_bytes)
            fail(row.line, "a row longer than " + std::to_string(max_row_bytes >> 20) + " MiB");
        row.ends.push_back(static_cast<std::uint32_t>(row.bytes.size()));
    };
    // The row's line break at buffer_[pos_] ("\n", "\r\n", or "\r" at the end): its length.
    const auto line_break = [&](char c) -> std::size_t {
        if (c == '\n')
            return 1;
        if (c == '\r') {
            const int d = peek(1);
            if (d == '\n')
                return 2;
            if (d < 0)
                return 1;
        }
        return 0;
    };
    for (;;) {
        if (pos_ == end_ && !fill(1))
            break;
        // A copy, not a reference: peek in line_break may move the buffer.
        const char c = buffer_[pos_];
        // Comes before the tests for delimiters and line breaks, since both are plain data inside
        // quotes.
        if (state == read_state::quoted) {
            // The run of plain bytes up to the next quote, at once.
            const char* begin = buffer_.data() + pos_;
            const char* end = buffer_.data() + end_;
            const char* quote =
                static_cast<const char*>(std::memchr(begin, '"', std::size_t(end - begin)));
            // Without a quote in the buffered bytes all of them are taken, and the loop fills
            // again and goes on in the same state.
            const char* stop = quote != nullptr ? quote : end;
            row.bytes.append(begin, stop);
            line_ += std::count(begin, stop, '\n');
            const auto n = static_cast<std::size_t>(stop - begin);
            pos_ += n, consumed_ += n;
            // Tested after each run, so that a quote left open fails at the limit and does not
            // gather the whole input.
            if (row.bytes.size() > max_row_bytes)
                end_field();  // fails
            if (quote != nullptr) {
                ++pos_, ++consumed_;
                // This quote either closes the field or is the first of a doubled one; the next
                // byte tells.
                state = read_state::after_quote;
            }
            continue;
        }
        // The next field starts at once, so "a,,b" gives an empty field in the middle, and "a," an
        // empty one at the end.
        if (c == delimiter_ && state != read_state::quoted) {
            ++pos_, ++consumed_;
            end_field();
            state = read_state::field_start;
            continue;
        }
        if (const std::size_t n = line_break(c)) {
            pos_ += n, consumed_ += n;
            // A single "\r" at the end of the input closes the row but does not count as a line.
            if (c == '\n' || n == 2)
                ++line_;
            end_field();
            ended_by_break = true;
            break;
        }
        switch (state) {
            case read_state::field_start:
                ++pos_, ++consumed_;
                if (c == '"') {
                    quote_line = line_;
                    state = read_state::quoted;
                } else {
                    row.bytes += c;
                    state = read_state::unquoted;
                }
                break;
            case read_state::unquoted: {
                if (c == '"')
                    fail(line_, "a quote inside a field that does not begin with one");
                // The run of plain bytes, at once.
                std::size_t end = pos_ + 1;
                // The byte at pos_ is already known to be plain, even if it is a "\r" that breaks
                // no line. Starting after it makes each pass take at least one byte.
                while (end < end_) {
                    const char d = buffer_[end];
                    if (d == delimiter_ || d == '"' || d == '\n' || d == '\r')
                        break;
                    ++end;
                }
                row.bytes.append(buffer_, pos_, end - pos_);
                consumed_ += end - pos_;
                pos_ = end;
                if (row.bytes.size() > max_row_bytes)
                    end_field();  // fails
                break;
            }
            case read_state::after_quote:
                // A second quote right after the first stands for one quote in the text: "a""b" in
                // quotes reads as a"b. A delimiter or line break was dealt with above, so any
                // other byte is an error.
                if (c != '"')
                    fail(line_, "text after the closing quote of a field");
                ++pos_, ++consumed_;
                row.bytes += '"';
                state = read_state::quoted;
                break;
            case read_state::quoted:
                break;
        }
    }
    // A last row without a line break is still a row. An open quote is reported at the line where
    // it began, which may be far above the end of the input.
    if (!ended_by_break) {  // the input ends inside the row
        if (state == read_state::quoted)
            fail(quote_line, "a quoted field that is not closed");
        end_field();
    }
    // The offset just after the row's line break, counted from the input's first byte.
    row.end_offset = consumed_;
    // Each field on its own: the halves of a character split by a delimiter are not UTF-8,
    // although the fields' bytes side by side would be.
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::string_view f = row.field(i);
        const std::size_t valid = utf::valid_prefix(f);
        if (valid != f.size()) {
            const auto bad = row.bytes.begin() + (f.data() - row.bytes.data()) +
                             static_cast<std::ptrdiff_t>(valid);
            const auto breaks = std::count(row.bytes.begin(), bad, '\n');
            fail(row.line + breaks, "bytes that are not UTF-8 (a table must be UTF-8)");
        }
    }
    return true;
}

// A row with more or fewer fields than the header throws, so after true each index from index_of
// fits the row.
bool table_reader::next(table_row& row) {
    if (!read_record(row))
        return false;
    if (row.size() != columns_.size()) {
        fail(row.line, std::to_string(row.size()) + (row.size() == 1 ? " field" : " fields") +
                           " where the header has " + std::to_string(columns_.size()));
    }
    return true;
}

// N and M are handed on as text; whether they read as numbers is not decided here. scratch serves
// as working space that a caller can reuse from row to row. At the end of the table, load keeps
// its former content.
bool next_load(table_reader& table, table_row& scratch, load_row& load) {
    if (!table.next(scratch))
        return false;
    const auto field = [&](column c) -> std::string_view {
        // A column the header does not name gives an empty text, so a table without names still
        // yields loads.
        const int k = table.index_of(c);
        return k < 0 ? std::string_view() : scratch.field(std::size_t(k));
    };
    load.line = scratch.line;
    load.name.assign(field(column::name));
    utf::assign_utf16(load.N, field(column::N));
    utf::assign_utf16(load.M, field(column::M));
    return true;
}

// Returns the error as text, empty if both columns are there, which leaves it to the caller how to
// report it. The name column may be missing.
std::string loads_header_error(const table_reader& table) {
    if (table.index_of(column::N) < 0 || table.index_of(column::M) < 0)
        return "a table of loads needs a column N and a column M";
    return {};
}

std::vector<load_row> read_loads(byte_source& in, std::size_t max_rows,
                                 std::optional<char> delimiter) {
    table_reader table(in, delimiter, table_kind::loads);
    if (const std::string e = loads_header_error(table); !e.empty())
        throw table_error(1, e, true);
    std::vector<load_row> loads;
    table_row row;
    load_row load;
    while (next_load(table, row, load)) {
        // Tested before the load is added: exactly max_rows loads are accepted, and with a limit
        // of 2 the third one throws, at its own line.
        if (loads.size() == max_rows) {
            throw table_error(load.line,
                              "the table holds more than " + std::to_string(max_rows) + " loads",
                              false);
        }
        // load may be moved from, because next_load assigns each of its fields anew before it is
        // used again.
        loads.push_back(std::move(load));
    }
    return loads;
}

}  // namespace formats
