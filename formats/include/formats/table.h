// A table of sections or of loads: CSV as RFC 4180 describes it, read as a stream, one row at a
// time.
//
// The table is UTF-8, with or without a byte order mark. Rows end with LF or CR LF (a CR
// before the end of the input ends a row too); lines without any character are skipped
// wherever they are. Fields are separated by the delimiter, "," or ";" (or a tab when asked
// for); a field that begins with a double quote is quoted: it ends at the next lone quote, and
// in between a doubled quote stands for one, and delimiters and line breaks are part of the
// field. Fields are taken exactly as written otherwise: blanks included, nothing trimmed.
//
// The first row is the header. It names the columns, each among name, B, H, as1, As, fcu, Fy,
// steps, N and M (a table of loads: name, N and M), in any order and each at most once (blanks and
// tabs around a name are dropped; names are case-sensitive). Without a delimiter given, the header
// decides: ";" when its line holds a ";" outside quotes and no ",", else ",".
//   "B,H\n500,600\n"      -> delimiter ','; columns {B, H}; a row at line 2: "500", "600"
//   "\xEF\xBB\xBF" "name;fcu\r\nC1;\"14,3\"\r\n"
//                         -> delimiter ';'; columns {name, fcu}; a row at line 2: "C1", "14,3"
//   "fcu\n\"1\n2\"\n7\n"  -> columns {fcu}; a row at line 2: "1\n2"; a row at line 4: "7"
//
// Errors (table_error, with the line they are on; each stops the reading):
//   - of the header (table_error::in_header()): no header at all; an unknown column; a column
//     named twice. A first line of several fields none of which is a column (a table without
//     its header) is said to be no header. A name that holds tabs (a tab-separated table read
//     with "," or ";", where the line is one field) is said to be so, and
//     table_error::tab_separated() is true. A name quoted back is cut after 200 characters
//     (formats::shortened).
//   - of a row: a field count other than the header's, a quote inside an unquoted field, text
//     after a closing quote, a quoted field still open at the end, bytes that are not UTF-8, a
//     row longer than max_row_bytes.
// The messages, where COLUMNS stands for "name, B, H, as1, As, fcu, Fy, steps, N, M":
//   ""              -> line 1: the table is empty; its first line must name the columns (COLUMNS)
//   "c1,400\n"      -> line 1: "c1" is not a column: the first line of a table names its columns
//                      (COLUMNS)
//   "name\tB\n"     -> line 1: "name<tab>B" is not a column: the first line of a table names its
//                      columns (COLUMNS); the line's fields are separated by tabs
//   "B,Bx\n"        -> line 1: unknown column "Bx" (the columns are COLUMNS)
//   "B,B\n"         -> line 1: column "B" named twice
//   "B,H\n1\n"      -> line 2: 1 field where the header has 2
//   "B\n1\"2\n"     -> line 2: a quote inside a field that does not begin with one
//   "B\n\"1\"2\n"   -> line 2: text after the closing quote of a field
//   "B\n\"12\n"     -> line 2: a quoted field that is not closed
// The reading takes time linear in the input and memory bounded by the longest row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"

namespace formats {

// The name column, the seven inputs in the order of calc::inputs, named as they are, then a
// load's axial force N (kN) and moment M (kN*m).
enum class column { name, B, H, as1, As, fcu, Fy, steps, N, M };
inline constexpr std::array<std::string_view, 10> column_names{"name",
                                                               calc::inputs[0].name,
                                                               calc::inputs[1].name,
                                                               calc::inputs[2].name,
                                                               calc::inputs[3].name,
                                                               calc::inputs[4].name,
                                                               calc::inputs[5].name,
                                                               calc::inputs[6].name,
                                                               "N",
                                                               "M"};
// The input a column gives (an index into calc::inputs); only for B .. steps.
constexpr std::size_t input_of(column c) noexcept {
    return std::size_t(c) - 1;
}
constexpr bool is_input(column c) noexcept {
    return c >= column::B && c <= column::steps;
}

// What a table holds: sections (every column; N and M give the row a load), or loads (name, N
// and M only).
enum class table_kind { sections, loads };

// The longest row taken, in bytes of its fields.
inline constexpr std::size_t max_row_bytes = std::size_t(64) << 20;

class table_error : public std::runtime_error {
  public:
    table_error(std::int64_t line, const std::string& message, bool in_header,
                bool tab_separated = false)
        : std::runtime_error(message),
          line_(line),
          in_header_(in_header),
          tab_separated_(tab_separated) {}
    // The line of the input the error is on, from 1.
    std::int64_t line() const noexcept { return line_; }
    // Whether the header is at fault (a usage error: the table does not fit the tool).
    bool in_header() const noexcept { return in_header_; }
    // The header did not read because its fields are separated by tabs and the delimiter is
    // another (a front end names its way to give the tab).
    bool tab_separated() const noexcept { return tab_separated_; }

  private:
    std::int64_t line_;
    bool in_header_;
    bool tab_separated_;
};

// Where the table's bytes come from.
class byte_source {
  public:
    virtual ~byte_source() = default;
    // Up to `size` bytes into `buffer`; 0 at the end of the input. Throws on a read error.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// Bytes held in memory.
class string_source final : public byte_source {
  public:
    explicit string_source(std::string_view bytes, std::size_t chunk = SIZE_MAX)
        : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk) {}
    std::size_t read(char* buffer, std::size_t size) override;

  private:
    std::string_view bytes_;
    std::size_t chunk_;  // at most this much a read, to exercise the reader's refills
};

// One row: its fields' bytes one after another, well-formed UTF-8.
struct table_row {
    std::int64_t line = 0;            // the line of the input where the row begins
    std::uint64_t end_offset = 0;     // the input's bytes read up to the row's end
    std::string bytes;                // the fields, unquoted
    std::vector<std::uint32_t> ends;  // where each field ends in `bytes`
    std::string_view field(std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
    std::size_t size() const { return ends.size(); }
};

class table_reader {
  public:
    // Reads the header; throws table_error.
    explicit table_reader(byte_source& in, std::optional<char> delimiter = std::nullopt,
                          table_kind kind = table_kind::sections);

    char delimiter() const { return delimiter_; }
    // The header's columns, in order.
    const std::vector<column>& columns() const { return columns_; }
    // Where each column is in a row, or -1.
    int index_of(column c) const { return index_[std::size_t(c)]; }

    // Reads the next row into `row`; false at the end of the table. Throws table_error.
    bool next(table_row& row);

  private:
    enum class read_state { field_start, unquoted, quoted, after_quote };

    bool fill(std::size_t wanted);  // at least `wanted` bytes unread, unless the input ends
    int peek(std::size_t ahead = 0);
    bool read_record(table_row& row);
    [[noreturn]] void fail(std::int64_t line, const std::string& message) const;

    byte_source& in_;
    std::string buffer_;  // its size is its room; the bytes read are [0, end_)
    std::size_t end_ = 0;
    std::size_t pos_ = 0;           // the next byte to take
    std::size_t read_room_ = 4096;  // the room a read is given
    std::uint64_t consumed_ = 0;    // bytes before buffer_[pos_]
    bool at_end_ = false;
    std::int64_t line_ = 1;
    char delimiter_ = ',';
    bool in_header_ = true;
    std::vector<column> columns_;
    std::array<int, column_names.size()> index_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// One row of a table of loads: the name (empty without a name column) and the two texts.
struct load_row {
    std::int64_t line = 0;
    std::string name;  // UTF-8
    std::u16string N, M;
    friend bool operator==(const load_row&, const load_row&) = default;
};

// Reads the next load of a table read as table_kind::loads into `load`; false at the end.
// Throws table_error. The header must name N and M (checked by loads_header_error).
bool next_load(table_reader& table, table_row& scratch, load_row& load);

// The header's fault for a table of loads, or "": N and M must be columns.
//   columns {name, N} -> "a table of loads needs a column N and a column M"
std::string loads_header_error(const table_reader& table);

// A whole table of loads, at most `max_rows` of them (more: table_error "the table holds more
// than MAX loads" on the first line beyond). Throws table_error.
std::vector<load_row> read_loads(byte_source& in, std::size_t max_rows,
                                 std::optional<char> delimiter = std::nullopt);

}  // namespace formats
