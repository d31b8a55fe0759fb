/*
 * Runs the table reader on arbitrary bytes and throws table_violation when the result breaks a
 * rule. The first byte chooses the delimiter and the size of the reads, and the rest is the table.
 * table_entry reads it with read_table, which turns a table_error into part of the outcome, then
 * reads it again one byte at a time and expects the same outcome. After the checks on lines,
 * columns and fields, a table read without error is written by quoted_csv and must read back
 * equal.
 */
#include "table_entry.h"

#include <algorithm>
#include <string_view>

#include "formats/table.h"
#include "utf/utf.h"

namespace fuzz {

namespace {

[[noreturn]] void broken(const std::string& rule) {
    throw table_violation(rule);
}

table_outcome read_table(std::string_view bytes, std::optional<char> delimiter, std::size_t chunk,
                         char* used_delimiter = nullptr) {
    table_outcome o;
    formats::string_source in(bytes, chunk);
    try {
        // The header is read here, so after a header error no columns are stored and
        // used_delimiter keeps the caller's value.
        formats::table_reader table(in, delimiter);
        if (used_delimiter != nullptr)
            *used_delimiter = table.delimiter();
        for (const formats::column c : table.columns())
            o.columns.emplace_back(formats::column_names[std::size_t(c)]);
        formats::table_row row;
        // Rows go into the outcome one by one, so those before an error are kept and can be
        // checked against its line.
        while (table.next(row)) {
            o.lines.push_back(row.line);
            std::vector<std::string>& fields = o.rows.emplace_back();
            for (std::size_t i = 0; i < row.size(); ++i)
                fields.emplace_back(row.field(i));
            if (row.end_offset > bytes.size())
                broken("a row ends beyond the input");
        }
    } catch (const formats::table_error& e) {
        o.error_line = e.line();
        o.error = e.what();
        o.header_error = e.in_header();
    }
    return o;
}

std::string quoted_csv(const table_outcome& o, char delimiter) {
    std::string out;
    const auto put_row = [&](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += delimiter;
            out += '"';
            // A quote inside a field is doubled, so a"b is written as "a""b".
            for (const char c : fields[i]) {
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        }
        out += '\n';
    };
    put_row(o.columns);
    for (const std::vector<std::string>& r : o.rows)
        put_row(r);
    return out;
}

}  // namespace

table_outcome table_entry(std::span<const std::uint8_t> data) {
    if (data.empty())
        return {};
    const std::uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()) + 1, data.size() - 1);
    std::optional<char> delimiter;
    // The low two bits choose the delimiter, and 0 leaves the choice to the reader. The upper six
    // bits are the read size, with 0 for no limit: 0x0E means a semicolon and reads of 3 bytes.
    switch (control & 3) {
        case 1:
            delimiter = ',';
            break;
        case 2:
            delimiter = ';';
            break;
        case 3:
            delimiter = '\t';
            break;
        default:
            break;
    }
    const std::size_t chunk = (control >> 2) == 0 ? SIZE_MAX : std::size_t(control >> 2);

    char used = 0;
    const table_outcome o = read_table(bytes, delimiter, chunk, &used);
    if (!(read_table(bytes, delimiter, 1) == o))
        broken("the outcome depends on the size of the reads");

    // One more than the newlines, since the last line may lack one.
    const std::int64_t lines = 1 + std::count(bytes.begin(), bytes.end(), '\n');
    if (o.error_line && (*o.error_line < 1 || *o.error_line > lines || o.error.empty()))
        broken("an error without a line in the input or without a message");
    if (o.header_error && (!o.columns.empty() || !o.rows.empty()))
        broken("a header error after the header was read");
    for (std::size_t i = 0; i < o.columns.size(); ++i) {
        if (std::count(o.columns.begin(), o.columns.end(), o.columns[i]) != 1)
            broken("a column named twice");
    }
    // Starting from 0 makes the first row's line at least 1 and each later one strictly greater.
    std::int64_t previous = 0;
    for (std::size_t r = 0; r < o.rows.size(); ++r) {
        if (o.lines[r] <= previous || o.lines[r] > lines)
            broken("a row's line is out of order or beyond the input");
        previous = o.lines[r];
        if (o.rows[r].size() != o.columns.size())
            broken("a row without a field for each column");
        for (const std::string& f : o.rows[r]) {
            if (utf::valid_prefix(f) != f.size())
                broken("a field that is not UTF-8");
        }
    }
    if (o.error_line && !o.rows.empty() && *o.error_line < o.lines.back())
        broken("an error before the last row read");

    if (!o.error_line && !o.columns.empty()) {
        // Written back with every field quoted, the rows read back the same.
        const std::string again = quoted_csv(o, used);
        table_outcome back = read_table(again, used, SIZE_MAX);
        // Line numbers are copied over, so the comparison leaves them out.
        back.lines = o.lines;
        if (!(back == o))
            broken("the rows written back as CSV read back otherwise");
    }
    return o;
}

}  // namespace fuzz
