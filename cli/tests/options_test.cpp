// The command line (cli/options.h): what each argument list sets, and the usage errors, each
// naming the offending argument.
#include "cli/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace cli_test {
namespace {

using cli::options;
using cli::output_format;
using cli::run_mode;

// One row of the table below. `expected` edits a default-made options object, so a row names just
// the fields its arguments change, and the comparison of whole objects also catches a field that
// was set without being asked for.
struct case_t {
    const char* name;
    // Views, not copies: what they point to must outlive the row. String literals do.
    std::vector<std::string_view> args;
    std::function<void(options&)> expected;  // changes from the defaults of one section
};

// Expectations include what an argument changes indirectly: --batch also moves the format to csv,
// and --separator rewrites the initial fcu text. A new default that depends on another option has
// to be added to the rows that use that option.
TEST(options, each_argument_list_sets_what_it_names) {
    const case_t cases[] = {
        {"nothing: the window's initial texts, the point list", {}, [](options&) {}},
        {"every text, both spellings",
         {"--B", "1", "--H=2", "--as1", "3", "--As=4", "--fcu", "5", "--Fy=6", "--steps", "$7"},
         [](options& o) { o.texts = {u"1", u"2", u"3", u"4", u"5", u"6", u"$7"}; }},
        {"a value may be empty or begin with -",
         {"--Fy", "-300", "--as1=", "--B", "", "--H", "-", "--steps=-1"},
         [](options& o) {
             // A single leading hyphen does not make the next argument an option, so negative
             // numbers need no "=". Just a following argument that begins with "--" is refused as
             // a value; the usage errors below hold that half of the rule.
             o.texts.Fy = u"-300";
             o.texts.as1 = u"";
             o.texts.B = u"";
             o.texts.H = u"-";
             o.texts.steps = u"-1";
         }},
        {"a value may name an option when joined by =",
         {"--B=--batch", "--H=--"},
         [](options& o) {
             // After "=" the text is the value whatever it looks like: the mode stays that of one
             // section, though the value reads "--batch".
             o.texts.B = u"--batch";
             o.texts.H = u"--";
         }},
        {"a value may hold = and blanks",
         {"--fcu= 1=2 "},
         [](options& o) { o.texts.fcu = u" 1=2 "; }},
        {"UTF-8 texts to UTF-16",
         {"--fcu",
          "14\xd9\xab"
          "3"},
         [](options& o) { o.texts.fcu = u"14\u066B3"; }},
        {"the later occurrence wins",
         {"--B", "1", "--B", "2"},
         [](options& o) { o.texts.B = u"2"; }},
        // The initial texts are values: written with the chosen separator.
        {"separator",
         {"--separator", ","},
         [](options& o) {
             o.separator = u',';
             o.texts.fcu = u"14,3";
         }},
        {"separator beyond ASCII",
         {"--separator=\xd9\xab"},
         [](options& o) {
             // One character, although two bytes long in UTF-8 (D9 AB): the length is judged after
             // decoding.
             o.separator = u'\u066B';
             o.texts.fcu = u"14\u066B3";
         }},
        {"a text given keeps its own form",
         {"--fcu", "14.3", "--separator", ","},
         [](options& o) {
             // The separator replaces the mark in initial texts, not in given ones. A typed "14.3"
             // stays "14.3" under a decimal comma.
             o.separator = u',';
             o.texts.fcu = u"14.3";
         }},
        {"formats", {"--format", "json"}, [](options& o) { o.format = output_format::json; }},
        {"csv", {"--format=csv"}, [](options& o) { o.format = output_format::csv; }},
        {"pictures of one section",
         {"--png", "a.png", "--svg=b.svg", "--size", "625x523"},
         [](options& o) {
             o.png = "a.png";
             o.svg = "b.svg";
             o.size = {625, 523};
         }},
        {"the loads' marks on the pictures",
         {"--svg", "b.svg", "--marks", "--load", "1,2"},
         [](options& o) {
             o.svg = "b.svg";
             o.marks = true;
             // With the default separator the comma parts the load's two texts. Under a decimal
             // comma the parting mark is ";", as in "3,5;4" in the worksheet test.
             o.loads = {{u"1", u"2"}};
         }},
        {"size with a capital X",
         {"--size=1X16384", "--svg", "b.svg"},
         [](options& o) {
             // Both ends of the permitted range at once: 1 and 16384 are still accepted, while 0
             // and 16385 are usage errors below.
             o.size = {1, 16384};
             o.svg = "b.svg";
         }},
        {"-- ends the options", {"--B", "7", "--"}, [](options& o) { o.texts.B = u"7"; }},
        {"a table: csv by default",
         {"--batch", "t.csv"},
         [](options& o) {
             o.mode = run_mode::batch;
             o.batch = "t.csv";
             o.format = output_format::csv;
         }},
        {"a table's warnings each on its own line",
         {"--batch", "t.csv", "--warnings", "all"},
         [](options& o) {
             o.mode = run_mode::batch;
             o.batch = "t.csv";
             o.format = output_format::csv;
             o.all_warnings = true;
         }},
        {"a table's warnings summed up, as by default",
         {"--batch", "t.csv", "--warnings=summary"},
         [](options& o) {
             // all_warnings is not touched: "summary" names the default, so the result equals that
             // of the row without --warnings, two rows up.
             o.mode = run_mode::batch;
             o.batch = "t.csv";
             o.format = output_format::csv;
         }},
        {"a table from standard input, every table option",
         {"--batch=-", "--format", "json", "--delimiter", ";", "--pictures", "out", "--svg",
          "--size", "100x80", "-j", "3", "--separator", ","},
         [](options& o) {
             o.mode = run_mode::batch;
             o.batch = "-";
             o.format = output_format::json;
             o.delimiter = ';';
             o.pictures = "out";
             // With --batch, --svg is a flag without a value. Were it read as in a run for one
             // section, it would look for a file name in the next argument, "--size".
             o.svg_pictures = true;
             o.size = {100, 80};
             o.jobs = 3;
             o.separator = u',';
             o.texts.fcu = u"14,3";
         }},
        {"--svg before --batch is still the flag",
         {"--svg", "--pictures=pics", "--batch", "table.csv", "-j8", "--delimiter=tab"},
         [](options& o) {
             // Whether --svg takes a value depends on --batch, which comes later here. The mode
             // therefore has to be known before --svg is interpreted; a single pass that decides
             // at once would report a missing file name.
             o.mode = run_mode::batch;
             o.batch = "table.csv";
             o.format = output_format::csv;
             o.pictures = "pics";
             o.svg_pictures = true;
             o.jobs = 8;
             o.delimiter = '\t';
         }},
        {"help where it stands",
         {"--B", "1", "--help", "--nonsense"},
         [](options& o) {
             // Reading stops at --help: the B given before it is kept, and the unknown option
             // after it raises no error.
             o.texts.B = u"1";
             o.mode = run_mode::help;
         }},
        {"a report with its title block, fields kept in order for after the file's",
         {"--report", "r.pdf", "--title-block", "member=C1", "--title-block-file=tb.txt",
          "--title-block", "date = 2026-12-16"},
         [](options& o) {
             o.report = "r.pdf";
             // Fields are kept as the raw texts, blanks around "=" included, and in the order
             // given. The file is kept by name alone, in a field of its own, so that its fields
             // can be applied first and these over them.
             o.title_block = {"member=C1", "date = 2026-12-16"};
             o.title_block_file = "tb.txt";
         }},
        {"a table's reports",
         {"--batch", "t", "--reports", "sheets", "--title-block=project=Depot"},
         [](options& o) {
             o.mode = run_mode::batch;
             o.format = cli::output_format::csv;
             o.batch = "t";
             o.reports = "sheets";
             // The option's name ends at the first "="; the second belongs to the value,
             // "project=Depot".
             o.title_block = {"project=Depot"};
         }},
        {"-h", {"-h"}, [](options& o) { o.mode = run_mode::help; }},
        {"version", {"--version"}, [](options& o) { o.mode = run_mode::version; }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each row, so that no change carries over to the next.
        options expected;
        c.expected(expected);
        try {
            // The comparison yields just true or false, so the trace with the row's name is what
            // tells which arguments went wrong.
            EXPECT_TRUE(cli::parse_options(c.args) == expected);
        } catch (const cli::usage_error& e) {
            // Caught here, an unexpected usage error fails its own row with its message, and the
            // remaining rows still run.
            ADD_FAILURE() << e.what();
        }
    }
}

// The full wording is compared, so changing a message in the parser means changing it here. Some
// rows also fix which of two possible errors is reported: ";" as both --delimiter and --separator
// is refused as a character no separator may be, while ",", permitted in itself, is refused for
// equalling the delimiter.
TEST(options, usage_errors_name_the_offending_argument) {
    // Declared before the table because the rows hold views of it. The messages quote its first
    // 200 characters, then an ellipsis (E2 80 A6 in UTF-8) and the full length, 1000.
    const std::string long_value(1000, '9');
    struct error_case {
        std::vector<std::string_view> args;
        // Owned text, unlike the arguments, because some messages are put together at run time.
        std::string message;
    };
    // The four-byte sample F0 9F 98 80 is a single character, so it gets the message about U+FFFF;
    // with an "x" after it there are two characters, and the count is reported instead. Paths are
    // compared after normalising: "a/../x.png" and "./x.png" both come to "x.png", and the message
    // quotes the later one as it was typed.
    const error_case cases[] = {
        // The header's examples.
        {{"--Bx"}, "unknown option --Bx"},
        {{"--B"}, "option --B needs a value"},
        {{"--separator", ",,"}, "--separator takes one character, not \",,\""},
        {{"--batch", "t", "--B", "1"}, "--B is for one section; a table gives B in its column"},
        // Names are exact.
        {{"--b", "1"}, "unknown option --b"},
        {{"--as", "1"}, "unknown option --as"},
        {{"--form=csv"}, "unknown option --form"},
        {{"-x"}, "unknown option -x"},
        {{"--fcu=14.3", "30"}, "unexpected argument \"30\""},
        {{"-"}, "unexpected argument \"-\""},
        {{"--", "--B"}, "unexpected argument \"--B\""},
        {{"--help=x"}, "option --help takes no value"},
        {{"--steps=1", "--format"}, "option --format needs a value"},
        // Values.
        {{"--B", "\xff"}, "--B: the text is not valid UTF-8"},
        {{"--separator="}, "--separator takes one character, not \"\""},
        // One character, but beyond the UTF-16 unit a separator is.
        {{"--separator", "\xf0\x9f\x98\x80"},
         "--separator cannot be \"\xf0\x9f\x98\x80\": a character beyond U+FFFF (a separator is "
         "one up to U+FFFF)"},
        {{"--separator", "\xf0\x9f\x98\x80x"},
         "--separator takes one character, not \"\xf0\x9f\x98\x80x\""},
        {{"--format", "xml"}, "--format is list, csv or json, not \"xml\""},
        {{"--size", "624"}, "--size is WxH, each from 1 to 16384 pixels (624x523), not \"624\""},
        {{"--size", "0x523"},
         "--size is WxH, each from 1 to 16384 pixels (624x523), not \"0x523\""},
        {{"--size", "16385x1"},
         "--size is WxH, each from 1 to 16384 pixels (624x523), not \"16385x1\""},
        {{"--size", "-5x5"}, "--size is WxH, each from 1 to 16384 pixels (624x523), not \"-5x5\""},
        {{"--png="}, "--png needs a file name"},
        {{"--svg", ""}, "--svg needs a file name"},
        // Options of the other mode.
        {{"--pictures", "p"}, "--pictures is for a table (--batch FILE)"},
        {{"--delimiter", ";"}, "--delimiter is for a table (--batch FILE)"},
        {{"-j", "2"}, "-j is for a table (--batch FILE)"},
        {{"--batch", "t", "--png", "a.png"},
         "--png is for one section; a table's pictures go to --pictures DIR"},
        {{"--batch", "t", "--format", "list"},
         "--format list is for one section; a table is written as csv or json"},
        {{"--batch", "t", "--svg"}, "--svg with --batch needs --pictures DIR"},
        {{"--batch", "t", "--svg=x.svg"}, "option --svg takes no value"},
        {{"--batch="}, "--batch needs a file name, or - for standard input"},
        {{"--batch", "t", "--delimiter", "|"}, "--delimiter is \",\", \";\" or \"tab\", not \"|\""},
        {{"--batch", "t", "--jobs", "0"}, "--jobs is a number from 1 to 4096, not \"0\""},
        {{"--batch", "t", "-jx"}, "--jobs is a number from 1 to 4096, not \"x\""},
        {{"--batch", "t", "--pictures="}, "--pictures needs a folder"},
        // A forgotten value is not the next option.
        {{"--B", "--H", "400"},
         "option --B needs a value (a value that begins with \"--\" is written --B=--H)"},
        {{"--steps", "--"},
         "option --steps needs a value (a value that begins with \"--\" is written --steps=--)"},
        // What the separator cannot be.
        {{"--separator", "1"},
         "--separator cannot be \"1\": a number or the output would read two ways (use \".\", "
         "\",\" or another mark)"},
        {{"--batch", "t", "--delimiter", ";", "--separator", ";"},
         "--separator cannot be \";\": a number or the output would read two ways (use \".\", "
         "\",\" or another mark)"},
        {{"--batch", "t", "--delimiter", ",", "--separator", ","},
         "--separator cannot be the table's --delimiter"},
        {{"--report="}, "--report needs a file name"},
        {{"--batch", "t", "--report", "r.pdf"},
         "--report is for one section; a table's reports go to --reports DIR"},
        {{"--reports", "d"}, "--reports is for a table (--batch FILE)"},
        {{"--batch", "t", "--reports="}, "--reports needs a folder"},
        {{"--report", "r.pdf", "--title-block", "colour=red"},
         "--title-block: unknown title-block key \"colour\" (project, member, calculated_by, "
         "checked_by, revision, date)"},
        {{"--report", "r.pdf", "--title-block", "project"},
         "--title-block: a title-block field is KEY=VALUE, not \"project\""},
        {{"--report", "r.pdf", "--title-block-file="}, "--title-block-file needs a file name"},
        // A title block without a report would be ignored.
        {{"--title-block", "project=x"},
         "--title-block is for a report (--report FILE, or --reports DIR with --batch)"},
        {{"--batch", "t", "--title-block-file", "tb.txt"},
         "--title-block-file is for a report (--report FILE, or --reports DIR with --batch)"},
        // One file for two outputs, however it is spelt; standard input read twice.
        {{"--png", "x.png", "--svg", "x.png"}, "--png and --svg name the same file \"x.png\""},
        {{"--png", "a/../x.png", "--svg", "./x.png"},
         "--png and --svg name the same file \"./x.png\""},
        {{"--svg", "r.pdf", "--report", "r.pdf"},
         "--svg and --report name the same file \"r.pdf\""},
        {{"--loads", "-", "--report", "r.pdf", "--title-block-file", "-"},
         "--loads and --title-block-file cannot both read standard input"},
        // A long value is cut, its length stated.
        {{"--batch", "t", "--jobs", std::string_view(long_value)},
         "--jobs is a number from 1 to 4096, not \"" + std::string(200, '9') +
             "\xE2\x80\xA6 (1000 characters)\""},
        {{"--report", "r.pdf", "--title-block", std::string_view(long_value)},
         "--title-block: a title-block field is KEY=VALUE, not \"" + std::string(200, '9') +
             "\xE2\x80\xA6 (1000 characters)\""},
        // Marks without a picture would be ignored; they take no value; a table has none.
        {{"--marks", "--load", "1,2"},
         "--marks draws the loads on the pictures; it needs --png FILE or --svg FILE"},
        {{"--png", "a.png", "--marks=yes"}, "option --marks takes no value"},
        {{"--batch", "t", "--marks"},
         "--marks is for one section; a table's pictures go to --pictures DIR"},
        {{"--batch", "t", "--warnings", "some"}, "--warnings is all or summary, not \"some\""},
        {{"--warnings", "all"}, "--warnings is for a table (--batch FILE)"},
        // A size without a picture would be ignored.
        {{"--size", "9x9"}, "--size is the pictures' size; it needs --png FILE or --svg FILE"},
        {{"--batch", "t", "--size", "9x9"},
         "--size is the pictures' size; with --batch it needs --pictures DIR"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            cli::parse_options(c.args);
            // Reached when parse_options returns instead of throwing. Without this line a row
            // whose error is no longer raised would pass unnoticed.
            ADD_FAILURE() << "no usage error";
        } catch (const cli::usage_error& e) {
            // The right side is a std::string, so contents are compared, not pointers. what() ends
            // at the first NUL, which is enough here as no row quotes one; the last test compares
            // message() for that case.
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(options, separator_is_no_character_a_number_or_the_output_holds) {
    // Taken: marks that appear in no number text and no output field.
    for (const char16_t c : {u'.', u',', u'\u066B', u'\u00B7', u'_', u'/', u'\u2396'}) {
        // The code as a number, since several of the characters below, such as U+00A0, could not
        // be told apart in the trace.
        SCOPED_TRACE(int(c));
        // Permission for the character alone. parse_options still refuses "," when it is also the
        // table's delimiter, which this function, given one character, cannot know.
        EXPECT_TRUE(cli::separator_allowed(c));
    }
    // Refused: digits, letters (exponents, hexadecimal, INF, NAN), signs, the hexadecimal mark,
    // quotes, the csv field separator under a decimal comma, blanks and control characters,
    // unpaired surrogates.
    for (const char16_t c : {u'0',
                             u'1',
                             u'9',
                             u'e',
                             u'E',
                             u'x',
                             u'I',
                             u'n',
                             u'+',
                             u'-',
                             u'$',
                             u'"',
                             u'\'',
                             u';',
                             u' ',
                             u'\t',
                             u'\n',
                             u'\r',
                             u'\0',
                             u'\x7F',
                             u'\x85',
                             u'\xA0',
                             u'\u2009',
                             u'\u3000',
                             u'\uFEFF',
                             char16_t(0xD800),
                             char16_t(0xDFFF)}) {
        SCOPED_TRACE(int(c));
        // A digit shows why: with "1" as the mark, "213" could be 213 or 2.3. Letters, signs and
        // "$" are refused on the same ground, as they can stand in a number's text themselves.
        EXPECT_FALSE(cli::separator_allowed(c));
    }
    // The mark inside the initial text is exchanged, and the digits stay. With "." the result
    // equals a default-made object, so both sources of initial texts must be changed together.
    EXPECT_EQ(cli::default_texts(u',').fcu, u"14,3");
    EXPECT_EQ(cli::default_texts(u'.'), cli::section_texts{});
}

TEST(options, help_lists_every_option_and_the_usage_comes_first) {
    const std::string help = cli::help_text();
    // rfind with start position 0 can match at the very beginning or not at all, so this tests
    // that the help begins with the usage text.
    EXPECT_EQ(help.rfind(cli::usage_text(), 0), 0u);
    for (const char* name :
         {"--B",    "--H",      "--as1",       "--As",          "--fcu",
          "--Fy",   "--steps",  "--separator", "--format",      "--png",
          "--svg",  "--size",   "--batch",     "--delimiter",   "--pictures",
          "--jobs", "--report", "--reports",   "--title-block", "--title-block-file",
          "--help", "--version"}) {
        SCOPED_TRACE(name);
        // The blank after the name keeps a longer option from standing in for a shorter one:
        // "--reports" does not satisfy "--report ", nor "--title-block-file" the search for
        // "--title-block ". In the help text each of these names must therefore be followed by a
        // blank, not by "=" or a line end.
        EXPECT_NE(help.find(std::string(name) + " "), std::string::npos);
    }
}

// Follows the order of calls a caller needs: worksheet_named finds the file, the caller reads it,
// parse_options takes the sheet as the source of defaults, and worksheet_of joins both into the
// sheet to be saved.
TEST(options, a_worksheet_gives_what_the_options_do_not) {
    worksheet::worksheet sheet;
    sheet.texts = worksheet::worksheet::initial_texts(u',');
    // Texts are held by position in a worksheet and by name in options: index 0 comes back as B
    // and index 1 as H. Reordering either side breaks the pairing checked below.
    sheet.texts[0] = u"450";
    sheet.separator = u',';
    sheet.loads = {{u"C1", u"1,5", u"2"}};
    sheet.title.project = u"Depot";
    // "3,5;4" can be parted correctly only if the sheet's decimal comma is already in force, as no
    // --separator is given here: N is "3,5" and M is "4".
    const std::vector<std::string_view> args{
        "--worksheet", "c1.pmmcurve",      "--H",        "700", "--load", "3,5;4", "--title-block",
        "member=C2",   "--save-worksheet", "c2.pmmcurve"};
    EXPECT_EQ(cli::worksheet_named(args), "c1.pmmcurve");
    const options o = cli::parse_options(args, &sheet);
    EXPECT_EQ(o.worksheet_file, "c1.pmmcurve");
    EXPECT_EQ(o.save_worksheet, "c2.pmmcurve");
    EXPECT_EQ(o.separator, u',');
    // Three sources in one line: B from the sheet, H from the command line, which wins over the
    // sheet, and fcu from the sheet's initial texts, already written with its comma.
    EXPECT_TRUE(o.texts.B == u"450" && o.texts.H == u"700" && o.texts.fcu == u"14,3");
    // Just the load of the command line: the sheet's own load "C1" is not copied into the options,
    // or worksheet_of would put it in twice. The size is asserted because the next line reads
    // element 0.
    ASSERT_EQ(o.loads.size(), 1u);
    EXPECT_TRUE(o.loads[0].N == u"3,5" && o.loads[0].M == u"4");

    // The worksheet the command line states: the sheet's loads first, its title block under
    // the command line's fields (applied by the caller).
    worksheet::worksheet merged = cli::worksheet_of(o, &sheet);
    // Applied after the merge, so that a field given on the command line replaces the sheet's,
    // while the others stay: member becomes "C2" and project remains "Depot".
    for (const cli::title_block_field& f : o.title_block)
        f.apply(merged.title);
    worksheet::worksheet expected = sheet;
    expected.texts[1] = u"700";
    // A load from --load has no name, hence the empty first text, and it follows the sheet's
    // loads.
    expected.loads.push_back({u"", u"3,5", u"4"});
    expected.title.member = u"C2";
    EXPECT_TRUE(merged == expected);

    // Without a worksheet: the window's texts.
    const worksheet::worksheet plain = cli::worksheet_of(cli::parse_options({}), nullptr);
    // No arguments and no sheet must give exactly a default-made worksheet, so the defaults of
    // options and of worksheet have to stay in step.
    EXPECT_TRUE(plain == worksheet::worksheet{});
}

TEST(options, the_worksheet_named_is_found_before_the_options_are_read) {
    const struct {
        std::vector<std::string_view> args;
        std::string file;
    } cases[] = {
        {{}, ""},
        {{"--worksheet=a", "--worksheet", "b"}, "b"},  // the last, as for every option
        {{"--B=--worksheet", "x"}, ""},                // a value, not the option
        {{"--title-block", "--worksheet"}, ""},        // a forgotten value: refused later
        {{"--", "--worksheet", "x"}, ""},
        {{"--svg", "s.svg", "--worksheet", "w"}, "w"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cli::worksheet_named(c.args), c.file);
}

TEST(options, worksheet_usage_errors) {
    worksheet::worksheet odd;
    // A digit can never be a separator, so the fault lies in the sheet, and the message must blame
    // --worksheet, not a --separator nobody typed.
    odd.separator = u'1';
    const struct {
        std::vector<std::string_view> args;
        // Null stands for no worksheet. The other rows' pointer refers to `odd`, which is declared
        // first and outlives the table.
        const worksheet::worksheet* sheet;
        std::string message;
    } cases[] = {
        {{"--worksheet="}, nullptr, "--worksheet needs a file name"},
        {{"--save-worksheet="}, nullptr, "--save-worksheet needs a file name"},
        {{"--batch", "t", "--save-worksheet", "w"},
         nullptr,
         "--save-worksheet is for one section; a table's rows are its sections"},
        {{"--loads", "l.csv", "--save-worksheet", "w"},
         nullptr,
         "--save-worksheet takes the loads of --load and --worksheet, not those of --loads"},
        {{"--report", "x", "--save-worksheet", "./x"},
         nullptr,
         "--report and --save-worksheet name the same file \"./x\""},
        {{"--worksheet", "w"},
         &odd,
         "--worksheet: its separator \"1\" cannot be used: a number or the output would read two "
         "ways (give another with --separator)"},
        {{"--title-block", "colour=red", "--save-worksheet", "w"},
         nullptr,
         "--title-block: unknown title-block key \"colour\" (project, member, calculated_by, "
         "checked_by, revision, date)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            cli::parse_options(c.args, c.sheet);
            ADD_FAILURE() << "no usage error";
        } catch (const cli::usage_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A title block for a worksheet needs no report.
    EXPECT_NO_THROW(cli::parse_options({"--title-block", "project=x", "--save-worksheet", "w"}));
}

TEST(options, an_output_never_names_an_input) {
    // However it is named: the same text, another spelling, a symbolic link, a hard link.
    namespace fs = std::filesystem;
    // A writable array, not a pointer to a literal: mkdtemp replaces the X's in place and creates
    // the folder under that name.
    char name[] = "/tmp/pmmcurve-options-test-XXXXXX";
    const fs::path dir = mkdtemp(name);
    // Named strings rather than temporaries, because the rows below hold views of them. `dotted`
    // names t.csv by a different text, with a "." step in the path.
    const std::string w = (dir / "w.pmmcurve").string(), t = (dir / "t.csv").string(),
                      b = (dir / "b.txt").string(), link = (dir / "link").string(),
                      hard = (dir / "hard").string(), dotted = (dir / "." / "t.csv").string();
    // The files must exist before the links are made: a hard link cannot be created to a missing
    // file. Their content plays no part.
    for (const std::string& f : {w, t, b})
        std::ofstream(f) << "x";
    fs::create_symlink(b, link);
    // A hard link is a second name of equal standing, with nothing to resolve. Comparing
    // cleaned-up paths would miss it; the two names can be matched just by asking whether they are
    // the same file.
    fs::create_hard_link(w, hard);
    // The message quotes the output as it was typed, not the input it collides with, so the user
    // finds the argument to change: "link" is quoted, not "b.txt".
    const struct {
        std::vector<std::string_view> args;
        std::string message;
    } cases[] = {
        {{"--worksheet", w, "--png", w},
         "--png cannot write over \"" + w + "\", which --worksheet reads"},
        {{"--worksheet", w, "--save-worksheet", w},
         "--save-worksheet cannot write over \"" + w + "\", which --worksheet reads"},
        {{"--loads", t, "--svg", dotted},
         "--svg cannot write over \"" + dotted + "\", which --loads reads"},
        {{"--title-block-file", b, "--report", link},
         "--report cannot write over \"" + link + "\", which --title-block-file reads"},
        {{"--worksheet", w, "--report", hard},
         "--report cannot write over \"" + hard + "\", which --worksheet reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // No sheet is passed, so the refusal has to come from the arguments alone, before
            // anything is written over.
            cli::parse_options(c.args);
            ADD_FAILURE() << "no usage error";
        } catch (const cli::usage_error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Another file, and standard input, are no input that an output could name.
    EXPECT_NO_THROW(cli::parse_options({"--worksheet", w, "--png", (dir / "w.png").string()}));
    // As an input, "-" is standard input and not a file called "-", so the equal text of the
    // output is no collision.
    EXPECT_NO_THROW(cli::parse_options({"--loads", "-", "--svg", "-"}));
    // Reached after failed expectations too, since EXPECT_ checks let the test go on.
    fs::remove_all(dir);
}

TEST(options, a_message_quoting_a_nul_is_whole) {
    worksheet::worksheet nul;
    // A NUL can come from a worksheet's separator, though not from an ordinary command-line
    // argument, which ends at one. It is refused like other control characters.
    nul.separator = u'\0';
    try {
        cli::parse_options({"--worksheet", "w"}, &nul);
        ADD_FAILURE() << "no usage error";
    } catch (const cli::usage_error& e) {
        // The NUL is appended as a char, because inside a literal it would cut off the rest on
        // conversion to std::string. message() is compared since what() would seem to end right
        // after the opening quote.
        EXPECT_EQ(e.message(), std::string("--worksheet: its separator \"") + '\0' +
                                   "\" cannot be used: a number or the output would read two "
                                   "ways (give another with --separator)");
    }
}

}  // namespace
}  // namespace cli_test
