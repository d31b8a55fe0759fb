// Tables (cli/batch.h): each row as one section would be, failing rows beside good ones, the
// same bytes whatever the number of threads and the size of the window, streaming of long rows.
#include "cli/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "arith/errors.h"
#include "cli/section.h"
#include "formats/output.h"
#include "plot/diagram.h"

namespace cli_test {
namespace {

using cli::output_format;

struct batch_seen {
    std::string out, err;
    cli::batch_summary summary;
    std::optional<std::string> table_error;  // "LINE: MESSAGE"
    std::optional<std::string> io_error;
};

batch_seen run_table(std::string_view table, cli::batch_settings settings,
                     std::size_t chunk = SIZE_MAX) {
    batch_seen seen;
    formats::string_source in(table, chunk);
    cli::string_sink out, err;
    try {
        formats::table_reader reader(in);
        seen.summary = cli::run_batch(reader, settings, out, err);
    } catch (const formats::table_error& e) {
        seen.table_error = std::to_string(e.line()) + ": " + e.what();
    } catch (const cli::io_error& e) {
        seen.io_error = e.what();
    }
    seen.out = out.text;
    seen.err = err.text;
    return seen;
}

cli::batch_settings settings_of(output_format format, char16_t separator = u'.',
                                unsigned jobs = 1) {
    cli::batch_settings s;
    s.format = format;
    s.separator = separator;
    s.jobs = jobs;
    return s;
}

// One section's list, as the single-section path writes it.
std::string list_of(const cli::section_texts& texts, char16_t separator = u'.') {
    std::string out;
    formats::section_writer writer(output_format::list, separator, out);
    cli::section_store store;
    cli::run_section(texts.view(), separator, store, writer, {});
    return out;
}

// A table's csv rows for one section: its list's lines with the name and step in front.
std::string csv_rows(const std::string& name, const std::string& list, char delimiter = ',') {
    std::string rows;
    std::size_t step = 0, at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find('\n', at);
        std::string line = list.substr(at, end - at);
        if (delimiter != ',') {
            // "N,M" with "," as the separator too: the joining comma is the one after "E+ddd".
            const std::size_t e = line.find('E');
            const std::size_t joint = line.find(',', e);
            line[joint] = delimiter;
        }
        // The warnings column last, empty on a point's row.
        rows += name + delimiter + std::to_string(step++) + delimiter + line + delimiter + "\n";
        at = end + 1;
    }
    return rows;
}

cli::section_texts texts(std::u16string B, std::u16string H, std::u16string as1, std::u16string As,
                         std::u16string fcu, std::u16string Fy, std::u16string steps) {
    return {std::move(B),   std::move(H),  std::move(as1),  std::move(As),
            std::move(fcu), std::move(Fy), std::move(steps)};
}

TEST(batch, good_and_bad_rows_side_by_side) {
    // BOM, CRLF, ";" found from the header, quoted decimal commas, missing columns (B, As, Fy
    // take their initial texts), blank lines, a row failing at its ratio, one at its reading,
    // one at a step.
    const std::string table =
        "\xEF\xBB\xBFname;H;as1;fcu;steps\r\n"
        "\r\n"
        "C1;600;35;\"14,3\";4\r\n"
        "\"C;2\";0;35;\"14,3\";3\r\n"
        "C3;600;35;14.3;2\r\n"
        "\r\n"
        "C4;700;\"40,5\";\"30\";$2\r\n"
        "C5;600;35;\"14,3\";0\r\n";
    const batch_seen seen = run_table(table, settings_of(output_format::csv, u','));
    EXPECT_FALSE(seen.table_error.has_value());
    const std::string c1 =
        list_of(texts(u"500", u"600", u"35", u"5024", u"14,3", u"300", u"4"), u',');
    const std::string c4 =
        list_of(texts(u"500", u"700", u"40,5", u"5024", u"30", u"300", u"$2"), u',');
    EXPECT_EQ(c1.size(), 5 * 28u);
    EXPECT_EQ(seen.out, "name;step;N_kN;M_kNm;warnings\n" + csv_rows("C1", c1, ';') +
                            csv_rows("C4", c4, ';'));
    EXPECT_EQ(seen.err,
              "pmmcurve-cli: line 4 (C;2): EZeroDivide: Floating point division by zero.\n"
              "pmmcurve-cli: line 5 (C3), column fcu: EConvertError: '14.3' is not a valid "
              "floating point value.\n"
              "pmmcurve-cli: line 8 (C5): EInvalidOp: Invalid floating point operation.\n");
    EXPECT_EQ(seen.summary.rows, 5u);
    EXPECT_EQ(seen.summary.failed, 3u);
}

TEST(batch, json_lines_carry_the_name_or_the_line_number_as_a_string) {
    struct case_t {
        const char* name;
        std::string table;
        std::string out, err;
    };
    const case_t cases[] = {
        {"names as strings", "name,B,steps\nC\"1,500,1\n\"C\"\"2\",0,1\n", "", ""},
        {"line numbers without a name column", "B,steps\n500,1\n\n0,1\n",
         "{\"name\":\"2\",\"rebar_ratio\":\"3.349\",\"points\":[{\"step\":0,\"N\":\"0.000000E+"
         "000\","
         "\"M\":\"7.988160E+002\"},{\"step\":1,\"N\":\"7.304400E+003\",\"M\":\"9.530441E-001\"}],"
         "\"failure\":null}\n"
         "{\"name\":\"4\",\"rebar_ratio\":null,\"points\":null,\"failure\":{\"class\":"
         "\"EZeroDivide\",\"message\":\"Floating point division by zero.\",\"field\":null}}\n",
         "pmmcurve-cli: line 4: EZeroDivide: Floating point division by zero.\n"},
        {"an empty name", "name,B\n,0\n",
         "{\"name\":\"\",\"rebar_ratio\":null,\"points\":null,\"failure\":{\"class\":"
         "\"EZeroDivide\",\"message\":\"Floating point division by zero.\",\"field\":null}}\n",
         "pmmcurve-cli: line 2: EZeroDivide: Floating point division by zero.\n"},
        {"a name JSON must escape", "name,B\n\"C\"\"2\n\",0\n",
         "{\"name\":\"C\\\"2\\n\",\"rebar_ratio\":null,\"points\":null,\"failure\":{\"class\":"
         "\"EZeroDivide\",\"message\":\"Floating point division by zero.\",\"field\":null}}\n",
         // On the error stream the line break is escaped, like every control character.
         "pmmcurve-cli: line 2 (C\"2\\n): EZeroDivide: Floating point division by zero.\n"},
        {"a text that does not read names its column", "name,fcu\nC1,x\x1b[31m\n",
         "{\"name\":\"C1\",\"rebar_ratio\":null,\"points\":null,\"failure\":{\"class\":"
         "\"EConvertError\",\"message\":\"'x\\u001b[31m' is not a valid floating point value.\","
         "\"field\":\"fcu\"}}\n",
         "pmmcurve-cli: line 2 (C1), column fcu: EConvertError: 'x\\x1B[31m' is not a valid "
         "floating point value.\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const batch_seen seen = run_table(c.table, settings_of(output_format::json));
        if (c.out.empty()) {  // a table error instead
            ASSERT_TRUE(seen.table_error.has_value());
            EXPECT_EQ(*seen.table_error, "2: a quote inside a field that does not begin with one");
            continue;
        }
        EXPECT_EQ(seen.out, c.out);
        EXPECT_EQ(seen.err, c.err);
    }
}

TEST(batch, csv_names_are_quoted_when_they_must_be) {
    const batch_seen seen =
        run_table("name,steps\n\"a,b\",0\n\"say \"\"x\"\"\",1\n", settings_of(output_format::csv));
    const std::string one = list_of(texts(u"500", u"600", u"35", u"5024", u"14.3", u"300", u"1"));
    EXPECT_EQ(seen.out, "name,step,N_kN,M_kNm,warnings\n" + csv_rows("\"say \"\"x\"\"\"", one));
    EXPECT_EQ(seen.err,
              "pmmcurve-cli: line 2 (a,b): EInvalidOp: Invalid floating point operation.\n");
}

TEST(batch, csv_names_never_read_as_formulas) {
    // A row's name, and the load named after it, begin with what a spreadsheet takes for a
    // formula: csv puts a "'" before them inside quotes; json and the numbers stay as they are.
    struct case_t {
        std::string name_field;  // as the table holds it
        std::string csv_name;    // as the csv writes it
        std::string json_name;   // as the json writes it
    };
    const case_t cases[] = {
        {"\"=cmd|' /C calc'!A0\"", "\"'=cmd|' /C calc'!A0\"", "\"=cmd|' /C calc'!A0\""},
        {"+1", "+1", "\"+1\""},  // a number's text: no formula runs
        {"+A1", "\"'+A1\"", "\"+A1\""},
        {"-2+3", "-2+3", "\"-2+3\""},
        {"-C1", "\"'-C1\"", "\"-C1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\"", "\"@SUM(A1)\""},
        {"\"\t=1\"", "\"'\t=1\"", "\"\\t=1\""},
        {"\"\r=1\"", "\"'\r=1\"", "\"\\r=1\""},
        {"C=1", "C=1", "\"C=1\""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name_field);
        const std::string table = "name,steps,N,M\n" + c.name_field + ",1,-5,1\n";
        const batch_seen csv = run_table(table, settings_of(output_format::csv));
        EXPECT_EQ(csv.out, "name,step,N_kN,M_kNm,load,M_u_kNm,utilisation,verdict,warnings\n" +
                               c.csv_name + ",0,0.000000E+000,7.988160E+002,,,,,\n" + c.csv_name +
                               ",1,7.304400E+003,9.530441E-001,,,,,\n" + c.csv_name + ",,-5,1," +
                               c.csv_name + ",,,tension,\n");
        const batch_seen json = run_table(table, settings_of(output_format::json));
        EXPECT_EQ(json.out.rfind("{\"name\":" + c.json_name + ",", 0), 0u) << json.out;
        EXPECT_NE(json.out.find("\"loads\":[{\"name\":" + c.json_name + ",\"N\":\"-5\""),
                  std::string::npos)
            << json.out;
    }
}

TEST(batch, warnings_go_into_the_output_and_one_line_counts_them) {
    // Rows at Fy 360 (xi_b warns) and one at 300 (none): csv rows of their own in the
    // warnings column, json's members; one line on the error stream naming the first three
    // rows, or with all_warnings each warning after its row's output, as before.
    const std::string table = "name,Fy,steps\nA,360,1\nB,300,1\nC,360,1\nD,360,1\nE,360,1\n";
    const std::string xi_b =
        "xi_b = 0.55 belongs to Fy = 300 MPa; at Fy = 360 MPa it is 0.518, so N_b is "
        "overstated by 6.25 %.";
    for (const unsigned jobs : {1u, 2u}) {
        SCOPED_TRACE(jobs);
        const batch_seen csv = run_table(table, settings_of(output_format::csv, u'.', jobs));
        const std::string A =
            csv_rows("A", list_of(texts(u"500", u"600", u"35", u"5024", u"14.3", u"360", u"1")));
        EXPECT_EQ(csv.out.substr(0, csv.out.find("B,")),
                  "name,step,N_kN,M_kNm,warnings\n" + A + "A,,,,\"" + xi_b + "\"\n");
        EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1 + 5 * 2 + 4);
        EXPECT_EQ(csv.err,
                  "pmmcurve-cli: warning: 4 warnings on 4 rows, the first at line 2 (A), line 4 "
                  "(C), line 5 (D), ... (the output's warnings column holds them; --warnings "
                  "all writes each here)\n");
        const batch_seen json = run_table(table, settings_of(output_format::json, u'.', jobs));
        EXPECT_EQ(json.out.find("\"warnings\":[{\"code\":\"xi_b\",\"text\":\"" + xi_b + "\"}]"),
                  json.out.find("\"warnings\""));
        EXPECT_NE(json.out.find("\"warnings\""), std::string::npos);
        EXPECT_EQ(json.err,
                  "pmmcurve-cli: warning: 4 warnings on 4 rows, the first at line 2 (A), line 4 "
                  "(C), line 5 (D), ... (the output's warnings members hold them; --warnings "
                  "all writes each here)\n");
        cli::batch_settings all = settings_of(output_format::csv, u'.', jobs);
        all.all_warnings = true;
        const batch_seen each = run_table(table, all);
        EXPECT_EQ(each.out, csv.out);
        std::string lines;
        for (const char* row : {"line 2 (A)", "line 4 (C)", "line 5 (D)", "line 6 (E)"})
            lines += std::string("pmmcurve-cli: ") + row + ": warning: " + xi_b + "\n";
        EXPECT_EQ(each.err, lines);
    }
    // No warnings, no line.
    EXPECT_EQ(run_table("name,steps\nA,1\n", settings_of(output_format::csv)).err, "");
}

TEST(batch, a_table_error_comes_after_the_rows_before_it) {
    const batch_seen seen =
        run_table("name,B\nA,0\nB,500\nC,1,2\nD,500\n", settings_of(output_format::csv, u'.', 4));
    ASSERT_TRUE(seen.table_error.has_value());
    EXPECT_EQ(*seen.table_error, "4: 3 fields where the header has 2");
    EXPECT_EQ(seen.out, "name,step,N_kN,M_kNm,warnings\n" + csv_rows("B", list_of({})));
    EXPECT_EQ(seen.err,
              "pmmcurve-cli: line 2 (A): EZeroDivide: Floating point division by zero.\n");
}

// A table of `rows` sections of every kind: good ones of 0 to 400 steps, failures of each
// kind, some long rows.
std::string mixed_table(int rows, unsigned seed) {
    std::mt19937 rng(seed);
    std::string t = "name,B,H,fcu,steps\n";
    for (int i = 0; i < rows; ++i) {
        const auto kind = unsigned(rng() % 10);
        std::string B = std::to_string(200 + rng() % 800), H = std::to_string(300 + rng() % 900);
        std::string fcu = std::to_string(10 + rng() % 50) + "." + std::to_string(rng() % 10);
        std::string steps = std::to_string(rng() % 400);
        if (kind == 0)
            B = "0";
        if (kind == 1)
            fcu = "x" + fcu;
        if (kind == 2)
            steps = "0";
        if (kind == 3 && i % 50 == 0)
            steps = "20000";  // about 560 kB of csv
        t += "R" + std::to_string(i) + "," + B + "," + H + "," + fcu + "," + steps + "\n";
    }
    return t;
}

TEST(batch, the_same_bytes_whatever_the_threads_and_the_window) {
    for (const output_format format : {output_format::csv, output_format::json}) {
        SCOPED_TRACE(int(format));
        const std::string table = mixed_table(600, 11);
        const batch_seen reference = run_table(table, settings_of(format, u'.', 1));
        EXPECT_EQ(reference.summary.rows, 600u);
        EXPECT_GT(reference.summary.failed, 100u);
        struct variant {
            unsigned jobs;
            std::size_t window_bytes;
            std::size_t chunk;
        };
        for (const variant v :
             {variant{8, std::size_t(64) << 20, SIZE_MAX}, variant{8, 1, 7},
              variant{3, 200000, 4096}, variant{2, formats::flush_bytes, SIZE_MAX}}) {
            SCOPED_TRACE(testing::Message() << v.jobs << " jobs, window " << v.window_bytes);
            cli::batch_settings s = settings_of(format, u'.', v.jobs);
            s.window_bytes = v.window_bytes;
            const batch_seen seen = run_table(table, s, v.chunk);
            EXPECT_TRUE(seen.out == reference.out);
            EXPECT_EQ(seen.err, reference.err);
            EXPECT_EQ(seen.summary.rows, reference.summary.rows);
            EXPECT_EQ(seen.summary.failed, reference.summary.failed);
        }
    }
}

// A row's load goes with its row: the same bytes and the same count of loads not ok at any
// number of jobs, the rows that fail included.
TEST(batch, loads_are_the_same_whatever_the_threads) {
    std::string table = "name,B,fcu,steps,N,M\n";
    std::mt19937 rng(19);
    for (int i = 0; i < 400; ++i) {
        const std::string B = i % 37 == 0 ? "x" : std::to_string(300 + rng() % 500);
        const std::string N = i % 11 == 0 ? "" : std::to_string(int(rng() % 9000) - 500);
        const std::string M = i % 11 == 0 ? "" : std::to_string(rng() % 1500);
        table += "R" + std::to_string(i) + "," + B + ",14.3," + std::to_string(rng() % 50) + "," +
                 N + "," + M + "\n";
    }
    for (const output_format format : {output_format::csv, output_format::json}) {
        const batch_seen one = run_table(table, settings_of(format, u'.', 1));
        EXPECT_GT(one.summary.not_ok, 50u);
        EXPECT_LT(one.summary.not_ok, 350u);
        EXPECT_GT(one.summary.failed, 5u);
        for (const unsigned jobs : {2u, 5u}) {
            const batch_seen seen = run_table(table, settings_of(format, u'.', jobs), 100);
            EXPECT_TRUE(seen.out == one.out);
            EXPECT_EQ(seen.err, one.err);
            EXPECT_EQ(seen.summary.not_ok, one.summary.not_ok);
        }
    }
}

// Both streams into one text, as a terminal shows them.
class shared_sink final : public cli::byte_sink {
  public:
    explicit shared_sink(std::string& text) : text_(text) {}
    void write(std::string_view bytes) override { text_ += bytes; }

  private:
    std::string& text_;
};

std::string both_streams(std::string_view table, unsigned jobs, std::size_t window_bytes) {
    std::string text;
    shared_sink out(text), err(text);
    formats::string_source in(table);
    formats::table_reader reader(in);
    cli::batch_settings s = settings_of(output_format::csv, u'.', jobs);
    s.window_bytes = window_bytes;
    s.all_warnings = true;  // each warning its own line, after its row's output
    cli::run_batch(reader, s, out, err);
    return text;
}

TEST(batch, each_error_line_follows_its_rows_output) {
    const std::string table = mixed_table(400, 5);
    const std::string reference = both_streams(table, 1, std::size_t(64) << 20);
    // The rows in order: output lines "R<i>,..." and error lines "... line <i + 2> (R<i>): ...",
    // a row's error after its output, before the next row's.
    std::size_t at = reference.find('\n') + 1;  // after the header
    int current = -1;
    bool current_failed = false;
    int errors = 0;
    while (at < reference.size()) {
        const std::size_t end = reference.find('\n', at);
        const std::string line = reference.substr(at, end - at);
        at = end + 1;
        int row = -1;
        if (line.rfind("pmmcurve-cli: line ", 0) == 0) {
            row = std::stoi(line.substr(19)) - 2;
            ASSERT_GE(row, current) << line;
            current = row;
            current_failed = true;
            ++errors;
            continue;
        }
        ASSERT_EQ(line[0], 'R') << line;
        row = std::stoi(line.substr(1));
        ASSERT_TRUE(row > current || (row == current && !current_failed)) << line;
        if (row > current)
            current_failed = false;
        current = row;
    }
    EXPECT_GT(errors, 50);
    for (const unsigned jobs : {2u, 4u, 8u}) {
        SCOPED_TRACE(jobs);
        EXPECT_TRUE(both_streams(table, jobs, std::size_t(64) << 20) == reference);
        EXPECT_TRUE(both_streams(table, jobs, 1000) == reference);
    }
}

// Counts what is written and keeps only the largest single write.
class counting_sink final : public cli::byte_sink {
  public:
    void write(std::string_view bytes) override {
        total += bytes.size();
        largest = std::max(largest, bytes.size());
    }
    std::size_t total = 0, largest = 0;
};

TEST(batch, a_long_row_streams_without_holding_its_output) {
    // One row of 300000 steps (about 11 MB of csv) between short rows, a window of 1 MB.
    std::string table = "name,steps\n";
    for (const char* group : {"A", "B"}) {
        for (int i = 0; i < 20; ++i) {
            table += group;
            table += std::to_string(i);
            table += ",30\n";
        }
        if (*group == 'A')
            table += "LONG,300000\n";
    }
    formats::string_source in(table);
    formats::table_reader reader(in);
    cli::batch_settings s = settings_of(output_format::csv, u'.', 4);
    s.window_bytes = std::size_t(1) << 20;
    counting_sink out;
    cli::string_sink err;
    const cli::batch_summary summary = cli::run_batch(reader, s, out, err);
    EXPECT_EQ(summary.rows, 41u);
    EXPECT_EQ(summary.failed, 0u);
    EXPECT_EQ(err.text, "");
    EXPECT_GT(out.total, 300001u * 30);
    EXPECT_LE(out.largest, std::size_t(2) << 20);  // handed on in pieces, never all at once
}

TEST(batch, pictures_of_finished_rows_under_their_own_stems) {
    std::mutex m;
    std::multiset<std::string> stems;
    cli::batch_settings s = settings_of(output_format::csv, u'.', 4);
    s.pictures = [&](const std::string& stem, std::span<const double> moments,
                     std::span<const double> forces, std::int32_t n) {
        EXPECT_EQ(moments.size(), std::size_t(n) + 1);
        EXPECT_EQ(forces.size(), std::size_t(n) + 1);
        {
            std::lock_guard lock(m);
            stems.insert(stem);
        }
        if (stem.rfind("bad", 0) == 0)
            arith::throw_zero_divide();
    };
    const batch_seen seen =
        run_table("name,B,steps\nC1,500,2\n../x,500,2\nC1,500,2\nzero,0,2\n,500,1\nbad,500,3\n", s);
    EXPECT_EQ(stems, (std::multiset<std::string>{"C1", "___x", "C1_line4", "6", "bad"}));
    EXPECT_EQ(seen.err,
              "pmmcurve-cli: line 5 (zero): EZeroDivide: Floating point division by zero.\n"
              "pmmcurve-cli: line 7 (bad): EZeroDivide: Floating point division by zero.\n");
    // The drawing failed after the row's points were written.
    EXPECT_NE(seen.out.find("bad,3,"), std::string::npos);
    EXPECT_EQ(seen.summary.failed, 2u);
}

TEST(batch, a_row_is_computed_as_a_fresh_window_computes_it) {
    // N0 < 0: only the last step is listed; the entries of the others stay as a fresh store
    // holds them (0), whatever row a thread computed before. The drawing then finds equal
    // moments, with or without pictures, in either order and at any number of jobs.
    const std::string negative = "731.5,-705.75,77,0,74,487,72\n";
    const std::string other = "400,400,35,1000,14.3,300,3\n";
    const std::string header = "B,H,as1,As,fcu,Fy,steps\n";
    std::vector<double> alone;  // the moments the negative row draws when it is alone
    for (const bool pictures : {false, true}) {
        for (const unsigned jobs : {1u, 2u}) {
            for (const int order : {0, 1, 2}) {
                SCOPED_TRACE(std::to_string(pictures) + " " + std::to_string(jobs) + " " +
                             std::to_string(order));
                const std::string table = header + (order == 0   ? negative
                                                    : order == 1 ? other + negative
                                                                 : negative + other);
                std::mutex m;
                std::vector<double> drawn;
                cli::batch_settings s = settings_of(output_format::csv, u'.', jobs);
                if (pictures) {
                    s.pictures = [&](const std::string&, std::span<const double> moments,
                                     std::span<const double> forces, std::int32_t n) {
                        if (n == 72) {
                            std::lock_guard lock(m);
                            drawn.assign(moments.begin(), moments.end());
                        }
                        // Throws as the drawing throws at its scales.
                        plot::marker_placement(624, 523, moments, forces, std::size_t(n) + 1);
                    };
                }
                const batch_seen seen = run_table(table, s);
                const int line = order == 1 ? 3 : 2;
                const std::string err = "pmmcurve-cli: line " + std::to_string(line) +
                                        ": EZeroDivide: Floating point division by zero.\n";
                EXPECT_EQ(seen.err, err);
                EXPECT_EQ(seen.summary.failed, 1u);
                if (pictures) {
                    if (order == 0)
                        alone = drawn;
                    EXPECT_EQ(drawn, alone);
                    ASSERT_EQ(drawn.size(), 73u);
                    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0.0), 73);
                }
            }
        }
    }
}

TEST(batch, a_picture_that_cannot_be_written_stops_after_the_rows_before_it) {
    // Whatever the number of jobs, every row before the failing one is written, then its own
    // output, then the error; nothing after it.
    std::string table = "name,steps\n";
    for (int i = 0; i < 200; ++i)
        table += "r" + std::to_string(i) + "," + std::to_string(1 + i % 5) + "\n";
    for (const int failing : {0, 2, 100, 150, 199}) {
        std::string before = "name,steps\n";
        for (int i = 0; i <= failing; ++i)
            before += "r" + std::to_string(i) + "," + std::to_string(1 + i % 5) + "\n";
        const std::string expected = run_table(before, settings_of(output_format::json)).out;
        for (const unsigned jobs : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::to_string(failing) + " with " + std::to_string(jobs) + " jobs");
            cli::batch_settings s = settings_of(output_format::json, u'.', jobs);
            const std::string stem = "r" + std::to_string(failing);
            s.pictures = [&](const std::string& row, std::span<const double>,
                             std::span<const double>, std::int32_t) {
                if (row == stem)
                    throw cli::io_error("cannot write " + row + ".png: Is a directory");
            };
            const batch_seen seen = run_table(table, s);
            EXPECT_EQ(seen.io_error, "cannot write " + stem + ".png: Is a directory");
            EXPECT_EQ(seen.out, expected);
            EXPECT_EQ(seen.err, "");
        }
    }
}

TEST(batch, files_of_rows_after_a_failing_picture_are_settled_as_never_written) {
    // Rows after the failing one that other threads computed drew their pictures; their output
    // never goes out, so their files are to go: each row drawn is told once, and only those up
    // to the failing one as written.
    std::string table = "name,steps\n";
    for (int i = 0; i < 300; ++i)
        table += "r" + std::to_string(i) + "," + std::to_string(1 + i % 3) + "\n";
    bool later_rows_drawn = false;
    for (const int failing : {0, 1, 40, 150, 299}) {
        for (const unsigned jobs : {1u, 2u, 4u}) {
            SCOPED_TRACE(std::to_string(failing) + " with " + std::to_string(jobs) + " jobs");
            std::mutex m;
            std::set<std::string> on_disk;    // the files the fake pictures wrote and kept
            std::map<std::string, int> told;  // how often each stem was settled
            std::set<std::string> drawn;
            cli::batch_settings s = settings_of(output_format::csv, u'.', jobs);
            const std::string failing_stem = "r" + std::to_string(failing);
            s.pictures = [&](const std::string& stem, std::span<const double>,
                             std::span<const double>, std::int32_t) {
                if (stem == failing_stem) {
                    // A failing disk is slow: the other threads go on with later rows meanwhile.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    throw cli::io_error("cannot write " + stem + ".png: No space left on device");
                }
                std::lock_guard lock(m);
                on_disk.insert(stem);
                drawn.insert(stem);
            };
            s.settle_files = [&](const std::string& stem, bool output_written) {
                std::lock_guard lock(m);
                ++told[stem];
                if (!output_written)
                    on_disk.erase(stem);
            };
            const batch_seen seen = run_table(table, s);
            ASSERT_EQ(seen.io_error,
                      "cannot write " + failing_stem + ".png: No space left on device");
            std::set<std::string> expected;
            for (int i = 0; i < failing; ++i)
                expected.insert("r" + std::to_string(i));
            EXPECT_EQ(on_disk, expected);
            for (const auto& [stem, times] : told)
                EXPECT_EQ(times, 1) << stem;
            for (int i = 0; i <= failing; ++i)
                EXPECT_EQ(told.count("r" + std::to_string(i)), 1u) << i;
            later_rows_drawn = later_rows_drawn || drawn.size() > expected.size();
        }
    }
    // The case this is about happened: rows after a failing one were drawn.
    EXPECT_TRUE(later_rows_drawn);
}

TEST(batch, long_stores_are_taken_one_at_a_time) {
    // Rows whose store would take more than big_row_entries entries: the memory check sees at
    // most the head and one other at once (here it refuses them all, so nothing is computed).
    std::atomic<int> inside{0}, most{0};
    std::atomic<int> checks{0};
    cli::batch_settings s = settings_of(output_format::csv, u'.', 8);
    s.reserve_hook = [&](std::int32_t length) {
        if (length <= cli::big_row_entries)
            return;
        ++checks;
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
        arith::throw_out_of_memory();
    };
    std::string table = "name,steps\n";
    for (int i = 0; i < 12; ++i)
        table += "L" + std::to_string(i) + ",2000000\nS" + std::to_string(i) + ",30\n";
    const batch_seen seen = run_table(table, s);
    EXPECT_EQ(checks.load(), 12);
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(seen.summary.failed, 12u);
    EXPECT_NE(seen.err.find("pmmcurve-cli: line 2 (L0): EOutOfMemory: Out of memory.\n"),
              std::string::npos);
}

TEST(batch, the_progress_bar_waits_a_second_then_shows_rows_and_share) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const auto read_all = [&] {
        std::string text;
        char buffer[256];
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, std::size_t(n));
        return text;
    };
    {
        cli::terminal_progress bar(fds[1], 1000);
        bar.rows_written(5, 100);
        bar.clear();  // nothing shown, nothing to take off
        EXPECT_EQ(read_all(), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        bar.rows_written(123, 450);
        EXPECT_EQ(read_all(), "\r[#########...........]   45%  123 rows\x1b[K");
        bar.rows_written(124, 460);  // within a tenth of a second of the last
        EXPECT_EQ(read_all(), "");
        bar.clear();
        EXPECT_EQ(read_all(), "\r\x1b[K");
        bar.rows_written(1, 1000);  // shown again at once after being taken off
        EXPECT_EQ(read_all(), "\r[####################]  100%  1 row\x1b[K");
    }
    {
        cli::terminal_progress unknown_size(fds[1], 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1050));
        unknown_size.rows_written(7, 450);
        EXPECT_EQ(read_all(), "\r7 rows\x1b[K");
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace cli_test
