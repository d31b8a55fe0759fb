// The table reader (formats/table.h): rows and errors for each form of input, the same whatever
// the size of the reads the input comes in.
#include "formats/table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace formats_test {
namespace {

using formats::column;

// Holds its own copies of a row's fields, so a row can be compared after the reader has gone on to
// the next one. The line takes part in the comparison, so right fields on a wrong line fail.
struct row_seen {
    std::int64_t line;
    std::vector<std::string> fields;
    friend bool operator==(const row_seen&, const row_seen&) = default;
};

// The parts of a table_error as plain values, kept after the exception is gone and compared in one
// step.
struct error_seen {
    std::int64_t line;
    std::string message;
    bool in_header;
    friend bool operator==(const error_seen&, const error_seen&) = default;
};

// Everything one reading gives. The defaults are also what is left when the header is refused,
// which is why the expected results of header errors begin with delimiter 0 and no columns.
struct read_result {
    char delimiter = 0;
    std::vector<column> columns;
    std::vector<row_seen> rows;
    std::optional<error_seen> error = std::nullopt;
    std::uint64_t end_offset = 0;  // of the last row
    friend bool operator==(const read_result&, const read_result&) = default;
};

// GoogleTest finds this function by the type of its argument and uses it in failure messages. It
// prints the number of columns but not their names, and it leaves out end_offset, so results that
// differ only there look alike in the output.
void PrintTo(const read_result& r, std::ostream* os) {
    *os << "delimiter '" << r.delimiter << "', " << r.columns.size() << " columns, rows:";
    for (const row_seen& row : r.rows) {
        *os << " [" << row.line << ":";
        for (const std::string& f : row.fields)
            *os << " " << testing::PrintToString(f);
        *os << "]";
    }
    if (r.error)
        *os << " error line " << r.error->line << " " << r.error->message
            << (r.error->in_header ? " (header)" : "");
}

// Reads a whole table through a source that hands out at most chunk bytes at a time. Rows read
// before an error stay in the result, so a test can check both what came through and where the
// reading stopped.
read_result read_all(std::string_view bytes, std::size_t chunk,
                     std::optional<char> delimiter = std::nullopt) {
    read_result r;
    formats::string_source in(bytes, chunk);
    try {
        // The constructor reads the header and throws if it is wrong, so delimiter and columns are
        // filled in only for an accepted header. Errors in later rows come from next.
        formats::table_reader table(in, delimiter);
        r.delimiter = table.delimiter();
        r.columns = table.columns();
        // One row object serves every call of next, which is why its fields are copied into
        // strings inside the loop.
        formats::table_row row;
        while (table.next(row)) {
            row_seen seen{row.line, {}};
            for (std::size_t i = 0; i < row.size(); ++i)
                seen.fields.emplace_back(row.field(i));
            r.rows.push_back(seen);
            // Overwritten by each row, so it ends as the offset of the last good one, and stays 0
            // if there was none.
            r.end_offset = row.end_offset;
        }
    } catch (const formats::table_error& e) {
        r.error = error_seen{e.line(), e.what(), e.in_header()};
    }
    return r;
}

// The column names in the order and spelling in which the messages list them, not the order of any
// table here. A new column must be added here too, or the expected messages no longer match.
const std::string all_columns = "name, B, H, as1, As, fcu, Fy, steps, N, M";

struct case_t {
    const char* name;
    std::string input;
    std::optional<char> delimiter;  // given; nullopt: found from the header
    read_result expected;
};

// One expected result must hold for every read size. Reads of 1, 2, 3 and 5 bytes split byte order
// marks, CRLF pairs, doubled quotes and UTF-8 characters at different places, so state that is
// lost between two reads shows up as a difference.
TEST(table, rows_and_errors_whatever_the_reads) {
    const case_t cases[] = {
        // The header's examples.
        {"plain", "B,H\n500,600\n", {}, {',', {column::B, column::H}, {{2, {"500", "600"}}}}},
        {"BOM, semicolons, CRLF, quoted decimal comma",
         "\xEF\xBB\xBFname;fcu\r\nC1;\"14,3\"\r\n",
         {},
         {';', {column::name, column::fcu}, {{2, {"C1", "14,3"}}}}},
        {"line break in a quoted field",
         "fcu\n\"1\n2\"\n7\n",
         {},
         {',', {column::fcu}, {{2, {"1\n2"}}, {4, {"7"}}}}},
        {"unknown column",
         "B,Bx\n",
         {},
         {0,
          {},
          {},
          error_seen{1, "unknown column \"Bx\" (the columns are " + all_columns + ")", true}}},
        {"too few fields",
         "B,H\n1\n",
         {},
         {',', {column::B, column::H}, {}, error_seen{2, "1 field where the header has 2", false}}},
        {"quote inside an unquoted field",
         "B\n1\"2\n",
         {},
         {',',
          {column::B},
          {},
          error_seen{2, "a quote inside a field that does not begin with one", false}}},
        {"text after a closing quote",
         "B\n\"1\"2\n",
         {},
         {',', {column::B}, {}, error_seen{2, "text after the closing quote of a field", false}}},
        {"quoted field not closed",
         "B\n\"12\n",
         {},
         {',', {column::B}, {}, error_seen{2, "a quoted field that is not closed", false}}},
        // Blank lines, line ends.
        {"blank lines anywhere, LF and CRLF",
         "\n\r\nB\r\n\r\n1\n\n\n2\r\n\r\n",
         {},
         {',', {column::B}, {{5, {"1"}}, {8, {"2"}}}}},
        {"no line break at the end", "B\n1", {}, {',', {column::B}, {{2, {"1"}}}}},
        {"CR at the very end ends the row", "B\r\n1\r", {}, {',', {column::B}, {{2, {"1"}}}}},
        {"a lone CR inside a field is the field's",
         "B,H\r\n1\r2,3\r\n",
         {},
         {',', {column::B, column::H}, {{2, {"1\r2", "3"}}}}},
        {"a blank line of blanks is a row", "B\n \n", {}, {',', {column::B}, {{2, {" "}}}}},
        {"header only", "B,H\n", {}, {',', {column::B, column::H}, {}}},
        {"empty input",
         "",
         {},
         {0,
          {},
          {},
          error_seen{
              1, "the table is empty; its first line must name the columns (" + all_columns + ")",
              true}}},
        {"only blank lines and a BOM",
         "\xEF\xBB\xBF\r\n\n",
         {},
         {0,
          {},
          {},
          error_seen{
              3, "the table is empty; its first line must name the columns (" + all_columns + ")",
              true}}},
        // Fields.
        {"empty fields and quoted empty fields",
         "B,H,fcu\n,\"\",\n",
         {},
         {',', {column::B, column::H, column::fcu}, {{2, {"", "", ""}}}}},
        {"doubled quotes, delimiters and CRLF inside quotes",
         "name,B\n\"say \"\"hi\"\", ok\",\"a\r\nb\"\n",
         {},
         {',', {column::name, column::B}, {{2, {"say \"hi\", ok", "a\r\nb"}}}}},
        {"blanks kept in fields, trimmed in the header",
         " B ;\tfcu\n 500 ; 14,3 \n",
         {},
         {';', {column::B, column::fcu}, {{2, {" 500 ", " 14,3 "}}}}},
        {"every column, any order",
         "steps,Fy,fcu,As,as1,H,B,name\n1,2,3,4,5,6,7,x\n",
         {},
         {',',
          {column::steps, column::Fy, column::fcu, column::As, column::as1, column::H, column::B,
           column::name},
          {{2, {"1", "2", "3", "4", "5", "6", "7", "x"}}}}},
        {"UTF-8 names", "name\nStütze\n", {}, {',', {column::name}, {{2, {"Stütze"}}}}},
        // The delimiter.
        {"header with both: comma",
         "B;H,fcu\n",
         {},
         {0,
          {},
          {},
          error_seen{1, "unknown column \"B;H\" (the columns are " + all_columns + ")", true}}},
        {"semicolon inside quotes does not count",
         "\"B\",H\n1,2\n",
         {},
         {',', {column::B, column::H}, {{2, {"1", "2"}}}}},
        {"only a semicolon inside quotes",
         "\"B;\"\n",
         {},
         {0,
          {},
          {},
          error_seen{1, "unknown column \"B;\" (the columns are " + all_columns + ")", true}}},
        {"given delimiter wins",
         "B;H\n1;2\n",
         ',',
         {0,
          {},
          {},
          error_seen{1, "unknown column \"B;H\" (the columns are " + all_columns + ")", true}}},
        {"tab", "B\tH\n1,5\t2\n", '\t', {'\t', {column::B, column::H}, {{2, {"1,5", "2"}}}}},
        {"header detection skips leading blank lines",
         "\n\nB;H\n1;2\n",
         {},
         {';', {column::B, column::H}, {{4, {"1", "2"}}}}},
        // Header errors.
        {"column named twice",
         "B,fcu,B\n",
         {},
         {0, {}, {}, error_seen{1, "column \"B\" named twice", true}}},
        {"names are case-sensitive",
         "b\n",
         {},
         {0,
          {},
          {},
          error_seen{1, "unknown column \"b\" (the columns are " + all_columns + ")", true}}},
        {"empty column name",
         "B,\n",
         {},
         {0,
          {},
          {},
          error_seen{1, "unknown column \"\" (the columns are " + all_columns + ")", true}}},
        {"quote error in the header",
         "B\"\n",
         {},
         {0, {}, {}, error_seen{1, "a quote inside a field that does not begin with one", true}}},
        // Row errors stop the reading after the rows before them.
        {"too many fields after a good row",
         "B\n1\n1,2\n3\n",
         {},
         {',', {column::B}, {{2, {"1"}}}, error_seen{3, "2 fields where the header has 1", false}}},
        {"not UTF-8, on the line where the byte is",
         "name,B\n\"a\nb\xff\",1\n",
         {},
         {',',
          {column::name, column::B},
          {},
          error_seen{3, "bytes that are not UTF-8 (a table must be UTF-8)", false}}},
        {"a character split by the delimiter is not UTF-8 in either field",
         "name,B\nok,1\nSt\xc3,\xbc"
         "1\n",
         {},
         {',',
          {column::name, column::B},
          {{2, {"ok", "1"}}},
          error_seen{3, "bytes that are not UTF-8 (a table must be UTF-8)", false}}},
        {"a quoted field open to the end names the line it opens on",
         "B\n1\n\"2\n3\n4\n",
         {},
         {',',
          {column::B},
          {{2, {"1"}}},
          error_seen{3, "a quoted field that is not closed", false}}},
        {"a BOM later is a character",
         "B\n\xEF\xBB\xBF"
         "1\n",
         {},
         {',',
          {column::B},
          {{2,
            {"\xEF\xBB\xBF"
             "1"}}}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // SIZE_MAX lets the source give the whole input in one read, the case the small sizes are
        // held against.
        for (const std::size_t chunk :
             {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), SIZE_MAX}) {
            SCOPED_TRACE(chunk);
            read_result got = read_all(c.input, chunk, c.delimiter);
            // The cases leave end_offset at 0, so the value read is cleared before comparing.
            // Other tests below check the offsets.
            got.end_offset = 0;
            EXPECT_EQ(got, c.expected);
        }
    }
}

// The message depends on whether any name in the line is a column. In "c1,400" none is, so the
// first name is quoted with a hint about the header; in "name,Bx" the first is known, so only "Bx"
// is reported as unknown.
TEST(table, a_first_line_that_names_no_column_says_it_names_the_columns) {
    struct header_case {
        std::string input;
        std::optional<char> delimiter;
        std::string message;
        // Whether the error also says so through tab_separated(), apart from its message. It is
        // true when tabs are in the line and the delimiter in use is another: "name\tB" is then
        // one field, because without a semicolon the comma is taken.
        bool tab_separated;
    };
    const std::string first_line =
        " is not a column: the first line of a table names its columns (" + all_columns + ")";
    // A name of 5000 characters is shown as its first 200, an ellipsis (the bytes E2 80 A6) and
    // its full length, so a huge field cannot fill the message. The cut is the same in both kinds
    // of message.
    const header_case cases[] = {
        // The header's examples: a table without its header, a tab-separated one.
        {"c1,400\n", {}, "\"c1\"" + first_line, false},
        {"name\tB\n",
         {},
         "\"name\tB\"" + first_line + "; the line's fields are separated by tabs",
         true},
        {"c1;400;600\nc2;500;700\n", {}, "\"c1\"" + first_line, false},
        {"C1\t400\t600\n", ';',
         "\"C1\t400\t600\"" + first_line + "; the line's fields are separated by tabs", true},
        // A known column among them: an unknown column, the tabs still said.
        {"name,B\tH\n",
         {},
         "unknown column \"B\tH\" (the columns are " + all_columns +
             "); the line's fields are separated by tabs",
         true},
        {"name,Bx\n", {}, "unknown column \"Bx\" (the columns are " + all_columns + ")", false},
        // The tab given as the delimiter: no tabs said.
        {"c1\t400\n", '\t', "\"c1\"" + first_line, false},
        // A long name is cut, its length stated.
        {std::string(5000, 'x') + ",1\n",
         {},
         "\"" + std::string(200, 'x') + "\xE2\x80\xA6 (5000 characters)\"" + first_line,
         false},
        {"B," + std::string(300, 'y') + "\n",
         {},
         "unknown column \"" + std::string(200, 'y') +
             "\xE2\x80\xA6 (300 characters)\" (the columns "
             "are " +
             all_columns + ")",
         false},
    };
    for (const header_case& c : cases) {
        // Only the first 40 bytes go into the trace, as one input is over 5000 long.
        SCOPED_TRACE(c.input.substr(0, 40));
        formats::string_source in(c.input);
        try {
            // Constructing the reader is enough, since these errors are thrown before any row is
            // asked for. The line after it runs only if the header was wrongly accepted.
            formats::table_reader table(in, c.delimiter);
            ADD_FAILURE() << "read";
        } catch (const formats::table_error& e) {
            EXPECT_EQ(e.line(), 1);
            EXPECT_TRUE(e.in_header());
            EXPECT_EQ(e.what(), c.message);
            EXPECT_EQ(e.tab_separated(), c.tab_separated);
        }
    }
}

// The header's examples, line for line: the rows, then every message as it stands there.
TEST(table, the_headers_examples_exactly) {
    // Here end_offset is compared too: "B,H\n" is 4 bytes and "500,600\n" is 8, which makes 12.
    EXPECT_EQ(read_all("B,H\n500,600\n", SIZE_MAX),
              (read_result{',', {column::B, column::H}, {{2, {"500", "600"}}}, {}, 12}));
    // The offset counts bytes of the input, not of the fields: 3 for the byte order mark, 10 for
    // the header with its CRLF and 11 for the row with its quotes and CRLF make 24.
    EXPECT_EQ(read_all("\xEF\xBB\xBF"
                       "name;fcu\r\nC1;\"14,3\"\r\n",
                       SIZE_MAX),
              (read_result{';', {column::name, column::fcu}, {{2, {"C1", "14,3"}}}, {}, 24}));
    // The quoted row takes 6 bytes after the 4 of the header, and the last row 2, so the reading
    // ends at 12.
    EXPECT_EQ(read_all("fcu\n\"1\n2\"\n7\n", SIZE_MAX),
              (read_result{',', {column::fcu}, {{2, {"1\n2"}}, {4, {"7"}}}, {}, 12}));

    const std::string columns = "(" + all_columns + ")";
    struct message_case {
        std::string input;
        error_seen error;
    };
    // Each input fails in its header or in its first row, so the rows must be empty in every case.
    const message_case cases[] = {
        {"", {1, "the table is empty; its first line must name the columns " + columns, true}},
        {"c1,400\n",
         {1, "\"c1\" is not a column: the first line of a table names its columns " + columns,
          true}},
        {"name\tB\n",
         {1,
          "\"name\tB\" is not a column: the first line of a table names its columns " + columns +
              "; the line's fields are separated by tabs",
          true}},
        {"B,Bx\n", {1, "unknown column \"Bx\" (the columns are " + all_columns + ")", true}},
        {"B,B\n", {1, "column \"B\" named twice", true}},
        {"B,H\n1\n", {2, "1 field where the header has 2", false}},
        {"B\n1\"2\n", {2, "a quote inside a field that does not begin with one", false}},
        {"B\n\"1\"2\n", {2, "text after the closing quote of a field", false}},
        {"B\n\"12\n", {2, "a quoted field that is not closed", false}},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.input);
        const read_result r = read_all(c.input, SIZE_MAX);
        // The optional is compared with a plain error. An empty optional is unequal to any value,
        // so a reading without an error fails here with no check of its own.
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.rows.empty());
    }
}

// The blank line between the rows belongs to the offset of the second row: 9 bytes, then 2 for
// "\r\n" and 3 for "22\n", give 14, the size of the input. The first row's offset stops before it.
TEST(table, rows_tell_how_far_the_input_is_read) {
    const std::string input =
        "\xEF\xBB\xBF"
        "B\r\n1\r\n\r\n22\n";
    formats::string_source in(input);
    formats::table_reader table(in);
    formats::table_row row;
    // ASSERT ends the test if there is no row, since the checks after it read the row's contents.
    ASSERT_TRUE(table.next(row));
    EXPECT_EQ(row.end_offset, 9u);  // BOM, "B\r\n", "1\r\n"
    ASSERT_TRUE(table.next(row));
    EXPECT_EQ(row.end_offset, input.size());
    EXPECT_FALSE(table.next(row));
}

// The same 300000 digits come once quoted and once not, so both ways of reading a field are
// carried over read borders. Even reads of 65536 bytes need at least five for one field.
TEST(table, long_fields_cross_any_number_of_reads) {
    const std::string digits(300000, '7');
    const std::string input = "name,fcu\n\"" + digits + "\"," + digits + "\n";
    for (const std::size_t chunk : {std::size_t(1000), std::size_t(65536), SIZE_MAX}) {
        const read_result r = read_all(input, chunk);
        // The rows are indexed below, so a wrong count must stop the test here.
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0].fields[0], digits);
        EXPECT_EQ(r.rows[0].fields[1], digits);
    }
}

// The row is one byte over the limit before its line break. The row "2" after it would be valid,
// but the error ends the reading and no row is returned.
TEST(table, a_row_beyond_the_limit_is_an_error_not_a_memory_hog) {
    const std::string input = "B\n" + std::string(formats::max_row_bytes + 1, '1') + "\n2\n";
    const read_result r = read_all(input, SIZE_MAX);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->line, 2);
    EXPECT_EQ(r.error->message, "a row longer than 64 MiB");
    EXPECT_TRUE(r.rows.empty());
}

// read_loads builds on the same table format but knows only name, N and M. It finds them by the
// header, needs both N and M, and leaves the numbers as text.
TEST(table, loads) {
    // The limit is passed by each caller, so a table that just fits and one that is a row too long
    // can both be tried.
    const auto read = [](std::string_view input, std::size_t max_rows) {
        formats::string_source in(input);
        return formats::read_loads(in, max_rows);
    };
    const std::vector<formats::load_row> loads =
        read("N;name;M\r\n\"2434,8\";C1;-12\r\n\n1;;2\r\n", 10);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], (formats::load_row{2, "C1", u"2434,8", u"-12"}));
    EXPECT_EQ(loads[1], (formats::load_row{4, "", u"1", u"2"}));
    // The columns are swapped, so N is the second field. One row under a limit of 1 shows that the
    // limit itself is still allowed.
    EXPECT_EQ(read("M,N\n1,2\n", 1).at(0).N, u"2");

    struct bad {
        std::string input;
        std::int64_t line;
        std::string message;
    };
    const bad cases[] = {
        {"name,N\n", 1, "a table of loads needs a column N and a column M"},
        {"N,M,B\n", 1, "unknown column \"B\" (the columns are name, N, M)"},
        {"N,M\n1,2\n3,4\n5,6\n", 4, "the table holds more than 2 loads"},
        {"N,M\n1\n", 2, "1 field where the header has 2"},
    };
    for (const bad& c : cases) {
        try {
            // The result is dropped because only the exception matters; coming back from the call
            // is itself the failure.
            read(c.input, 2);
            ADD_FAILURE() << c.input;
        } catch (const formats::table_error& e) {
            EXPECT_EQ(e.line(), c.line) << c.input;
            EXPECT_EQ(e.what(), c.message) << c.input;
        }
    }
}

}  // namespace
}  // namespace formats_test
