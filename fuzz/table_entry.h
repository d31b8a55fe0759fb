// The body of table_fuzz: the table reader (formats/table.h) on any bytes.
//
// Input: a control byte, then the table's bytes.
//   control & 3: the delimiter: 0 found from the header, 1 ",", 2 ";", 3 tab
//   control >> 2: the size of the reader's reads: 0 all at once, k > 0 k bytes at a time
// So a readable seed starts with "@" (0x40: found, 16 bytes a read) or " " (0x20: found, 8).
//
// Every input must give rows or a clear error (table_error with a line and a message), never
// anything else, and these rules must hold (table_violation otherwise):
//   - the outcome is the same when the bytes come one at a time;
//   - the header names each column at most once; every row has a field for each column, its
//     fields are well-formed UTF-8, its line is after the previous row's and within the input,
//     and its end offset grows and stays within the input;
//   - an error's line is within the input and its message is not empty;
//   - the rows written back as CSV (every field quoted) read back as the same rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace fuzz {

class table_violation : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

struct table_outcome {
    std::vector<std::string> columns;  // the header's column names
    std::vector<std::int64_t> lines;   // each row's line
    std::vector<std::vector<std::string>> rows;
    std::optional<std::int64_t> error_line;
    std::string error;
    bool header_error = false;
    friend bool operator==(const table_outcome&, const table_outcome&) = default;
};

table_outcome table_entry(std::span<const std::uint8_t> data);

}  // namespace fuzz
