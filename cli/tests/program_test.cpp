// The real pmmcurve-cli, run as a script runs it: arguments, standard input, exit status, both
// output streams and the files it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Runs the built command-line program as a child process and checks its exit status, both output
// streams and the files it leaves. A typical test builds a list of arguments, hands it to cli(),
// which puts the program's path in front and calls run_program(), and compares the returned result
// with exact text; tests that need a shell limit or another launcher call run_program() directly.
// Files that must outlast one run live in a scratch folder owned by the test, while the three
// streams use a folder of their own inside run_program(). The statuses expected are 0 for success,
// 1 for a failed calculation, 2 for an error of usage, table or file, and 3 for a design load that
// is not ok.
extern char** environ;

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// What one run left behind. The status starts at -1 so that a run that could not be started is not
// taken for a program that exited: a normal exit gives 0 to 255.
struct result {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out, err;
};

// Opened in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string and no error, because the iterator of a stream without a file equals the end at
// once; a test that cares whether the file exists must check that separately.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& p, std::string_view text) {
    // The temporary stream is closed, and so flushed, at the end of this statement, so a program
    // started by the next one reads the whole text. A file already there is cut to nothing first
    // and keeps its identity: a hard link to it shows the new text too.
    std::ofstream(p, std::ios::binary) << text;
}

// A fresh folder for one test's files.
class scratch {
  public:
    // mkdtemp writes the unique suffix over the six X in place and creates the folder, so the name
    // must be a writable array, not a pointer to a literal. The unique name keeps tests that run
    // at the same time out of one another's files.
    scratch() {
        char name[] = "/tmp/pmmcurve-cli-test-XXXXXX";
        dir_ = mkdtemp(name);
    }
    // The overload with an error code is needed here: the throwing one could let an exception
    // leave a destructor, which ends the test program. Symbolic links inside the folder are
    // removed themselves, not what they point to.
    ~scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }
    // Builds a path and creates nothing, so a test can also name a file that must stay absent.
    fs::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    // This object owns the folder and deletes it at the end of its life, so a helper takes a
    // scratch by reference; a copy would delete the folder when it goes.
    fs::path dir_;
};

// Runs `argv` (argv[0] is the program) with `input` on standard input and `env` on top of this
// process's environment (an empty value removes a variable).
result run_program(std::vector<std::string> argv, const std::string& input = {},
                   const std::map<std::string, std::string>& env = {}) {
    // The streams are files rather than pipes, so the child can write a large output without
    // blocking while the parent merely waits for it. The folder disappears on return, after the
    // texts have been copied into the result.
    scratch files;
    // Without input this makes an empty file, so a program that reads standard input meets its end
    // at once instead of waiting for a terminal.
    write_text(files / "in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions are carried out in the child, in this order, before the program starts; they
    // open the files as descriptors 0, 1 and 2. The call copies the path, so the temporary string
    // may end with the statement.
    posix_spawn_file_actions_addopen(&actions, 0, (files / "in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (files / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (files / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A map rather than a list, so that an override replaces the inherited variable. Two entries
    // with one name would leave it to the child which of them counts.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string s = *e;
        // The split is at the first "=", since a value may hold more of them: "A=b=c" gives the
        // name "A" and the value "b=c".
        const std::size_t eq = s.find('=');
        vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : vars)
        env_strings.push_back(k + "=" + v);
    // Both string lists must be complete before pointers into them are taken: a later push_back
    // could move the strings, and with them the characters of short ones. They must also outlive
    // the spawn call, and neither is changed after this point.
    std::vector<char*> envp, args;
    for (std::string& s : env_strings)
        envp.push_back(s.data());
    // posix_spawn takes no counts; a null pointer ends the environment here and the arguments
    // below.
    envp.push_back(nullptr);
    for (std::string& s : argv)
        args.push_back(s.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    result r;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program. It returns the
    // error number itself. A failed start is recorded as a test failure without throwing, and the
    // caller goes on with status -1 and two empty streams.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The output files are complete once the child has ended, so the wait must come before they
    // are read. There is no time limit: a program that hangs holds the test up.
    waitpid(pid, &status, 0);
    // The exit code has a meaning only after a normal exit; a child ended by a signal, as by an
    // abort, gives -1 and fails a comparison with an expected status. Where a shell starts the
    // program with exec, the code is the program's own, since exec replaces the shell.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = file_text(files / "out");
    r.err = file_text(files / "err");
    return r;
}

result cli(std::vector<std::string> args, const std::string& input = {},
           const std::map<std::string, std::string>& env = {}) {
    // The path goes in front because run_program() executes argv[0]. The list was taken by value,
    // so the caller's own list is unchanged.
    args.insert(args.begin(), PMM_CLI);
    return run_program(std::move(args), input, env);
}

// Counts newlines, not pieces of text: "a\nb" counts as 1. An expected count therefore also says
// that the last line is ended properly.
std::size_t lines_in(const std::string& s) {
    return std::size_t(std::count(s.begin(), s.end(), '\n'));
}

std::string first_line(const std::string& s) {
    // The newline is part of the result. When there is none, find gives npos, and npos + 1 wraps
    // to 0, so the result is empty: an error line that is not ended compares unequal to the
    // expected one instead of passing.
    return s.substr(0, s.find('\n') + 1);
}

// The start of the usage text. Help must begin with it on standard output; a usage error has it
// somewhere after its own line on standard error.
const std::string usage_head = "usage: pmmcurve-cli [--B TEXT]";

// Checks the eight signature bytes and the size in the header, without decoding the picture. A PNG
// begins with 8 bytes of signature, 4 of chunk length and 4 of chunk type, so the width stands at
// byte 16 and the height at byte 20; 24 bytes are the least that hold both.
bool is_png_of_size(const std::string& bytes, int width, int height) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    // Reads four bytes, the highest first. Each goes through uint8_t because char may be signed:
    // 200 is the byte C8, which would otherwise widen to FFFFFFC8 and spoil the sum. 624 is stored
    // as 00 00 02 70, that is 2 * 256 + 112.
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
               (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
    };
    return be32(16) == std::uint32_t(width) && be32(20) == std::uint32_t(height);
}

TEST(program, worked_example_in_the_three_formats) {
    // Without options the program calculates its initial section in 30 steps. The steps are
    // counted from 0, so the list has 31 lines, and N grows by 243.48 a step up to 30 * 243.48 =
    // 7304.4.
    const result list = cli({});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(lines_in(list.out), 31u);
    // A number in this form takes 13 characters, so a line takes 13 + 1 + 13 + 1 = 28. The first
    // 56 characters are the first two lines, and the last 28 are the last line.
    EXPECT_EQ(list.out.substr(0, 56), "0.000000E+000,7.988160E+002\n2.434800E+002,8.677144E+002\n");
    EXPECT_EQ(list.out.substr(list.out.size() - 28), "7.304400E+003,9.530441E-001\n");

    const result csv = cli({"--format", "csv"});
    EXPECT_EQ(csv.status, 0);
    // One line more than the list has, for the header. The JSON form below writes the whole result
    // as a single line.
    EXPECT_EQ(lines_in(csv.out), 32u);
    EXPECT_EQ(first_line(csv.out), "step,N_kN,M_kNm\n");
    // The newline in front ties the match to the start of a line, so the step number must be 30 as
    // a whole and not the end of a longer number.
    EXPECT_NE(csv.out.find("\n30,7.304400E+003,9.530441E-001\n"), std::string::npos);

    const result json = cli({"--format=json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(lines_in(json.out), 1u);
    // rfind with position 0 can match at the start and nowhere else, so comparing it with 0 asks
    // whether the text begins this way without searching the rest. The tests below use the same
    // idiom.
    EXPECT_EQ(json.out.rfind("{\"rebar_ratio\":\"3.349\",\"points\":[{\"step\":0,\"N\":"
                             "\"0.000000E+000\",\"M\":\"7.988160E+002\"},",
                             0),
              0u);
    EXPECT_NE(json.out.find(",{\"step\":30,\"N\":\"7.304400E+003\",\"M\":\"9.530441E-001\"}],"
                            "\"failure\":null}\n"),
              std::string::npos);
}

// A failed calculation must give status 1 and exactly one message, and must keep on standard
// output whatever was produced before the failure. How much that is depends on the format: the
// list may be empty where CSV already has its header and JSON still writes an object with the
// failure in it.
TEST(program, each_failure_class_exits_1_after_what_came_before_it) {
    struct case_t {
        const char* name;
        std::vector<std::string> args;
        bool small_address_space;  // run under "ulimit -v" of 900 MB
        std::string err;
        // A third form begins with "json-failure:" and is compared with the output from its
        // failure object onward, so the points before it need not be spelt out. "lines:8" for a
        // run of 10 steps stands for the points 0 to 7, written before the failure.
        std::string out;  // exact, or "lines:N"
    };
    // Declared outside the loop because the picture of one case is examined after the loop has
    // ended.
    scratch files;
    const std::string png = (files / "d.png").string();
    const case_t cases[] = {
        {"EConvertError",
         {"--fcu", "abc"},
         false,
         "pmmcurve-cli: --fcu: EConvertError: 'abc' is not a valid floating point value.\n",
         ""},
        {"EConvertError of an empty text",
         {"--B="},
         false,
         "pmmcurve-cli: --B: EConvertError: '' is not a valid floating point value.\n",
         ""},
        {"EOverflow",
         {"--H", "1E400", "--format", "json"},
         false,
         "pmmcurve-cli: --H: EOverflow: Floating point overflow.\n",
         "{\"rebar_ratio\":null,\"points\":null,\"failure\":{\"class\":\"EOverflow\","
         "\"message\":\"Floating point overflow.\",\"field\":\"H\"}}\n"},
        {"EZeroDivide",
         {"--B", "0"},
         false,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         ""},
        {"EInvalidOp",
         {"--steps", "0", "--format", "json"},
         false,
         "pmmcurve-cli: EInvalidOp: Invalid floating point operation.\n",
         "{\"rebar_ratio\":\"3.349\",\"points\":[],\"failure\":{\"class\":\"EInvalidOp\","
         "\"message\":\"Invalid floating point operation.\",\"field\":null}}\n"},
        {"ERangeError",
         {"--steps", "-2", "--format", "csv"},
         false,
         "pmmcurve-cli: ERangeError: Range check error.\n",
         "step,N_kN,M_kNm\n"},
        // The memory of a long store, checked against the address space the process may have.
        {"EOutOfMemory",
         {"--steps", "100000000"},
         true,
         "pmmcurve-cli: EOutOfMemory: Out of memory.\n",
         ""},
        {"a step failing after the steps before it",
         {"--B", "1", "--H", "5", "--as1", "1", "--As", "1", "--fcu", "1", "--Fy", "-1", "--steps",
          "10"},
         false,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         "lines:8"},
        {"the drawing failing after the list (all moments equal)",
         {"--B", "1", "--H", "2", "--as1", "1", "--As", "0", "--fcu", "1", "--steps", "1", "--png",
          png},
         false,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         "0.000000E+000,0.000000E+000\n2.000000E-003,0.000000E+000\n"},
        // The window draws after every calculation: the same failure without a picture.
        {"the drawing failing without a picture asked for",
         {"--B", "1", "--H", "2", "--as1", "1", "--As", "0", "--fcu", "1", "--steps", "1"},
         false,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         "0.000000E+000,0.000000E+000\n2.000000E-003,0.000000E+000\n"},
        {"the drawing failing, as JSON",
         {"--fcu=1", "--B=1", "--H=2", "--as1=0.5", "--As=1", "--Fy=-1", "--steps=4", "--format",
          "json"},
         false,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         "json-failure:{\"class\":\"EZeroDivide\",\"message\":\"Floating point division by "
         "zero.\",\"field\":null}}\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), PMM_CLI);
        if (c.small_address_space) {
#ifdef PMM_UNDER_ASAN
            continue;  // the sanitizer's shadow memory does not fit the limit
#endif
            // The first word after the script becomes $0, here the program, and the rest become
            // "$@", so the arguments reach it without quoting. The limit is given in units of 1024
            // bytes: 900 * 1024 = 921600. It binds the shell and the program that replaces it, not
            // the test process.
            argv.insert(argv.begin(),
                        {"/bin/sh", "-c",
                         "ulimit -v " + std::to_string(900 * 1024) + " && exec \"$0\" \"$@\""});
        }
        const result r = run_program(argv);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // The prefixes are cut off by their length: 6 characters for "lines:" and 13 for
        // "json-failure:". In the output, 11 is the length of the key with its comma, quotes and
        // colon, so the comparison starts at the opening brace of the failure object.
        if (c.out.rfind("lines:", 0) == 0)
            EXPECT_EQ(lines_in(r.out), std::stoul(c.out.substr(6)));
        else if (c.out.rfind("json-failure:", 0) == 0)
            EXPECT_EQ(r.out.substr(r.out.find(",\"failure\":") + 11), c.out.substr(13));
        else
            EXPECT_EQ(r.out, c.out);
    }
    // The picture of the failed drawing is written, with what was drawn: the background.
    EXPECT_TRUE(is_png_of_size(file_text(png), 624, 523));
}

TEST(program, the_separator_is_the_option_never_the_locale) {
    // A locale whose decimal separator is "," (where the machine has it; the program never
    // asks the C library's locale for its numbers either way).
    const std::map<std::string, std::string> german{{"LC_ALL", "de_DE.UTF-8"},
                                                    {"LANG", "de_DE.UTF-8"}};
    // The German locale is asked for through the environment alone, without --separator, and the
    // numbers must keep their point.
    const result point = cli({"--steps", "1"}, {}, german);
    EXPECT_EQ(point.status, 0);
    EXPECT_EQ(point.out, "0.000000E+000,7.988160E+002\n7.304400E+003,9.530441E-001\n");
    // With a decimal comma the CSV fields are separated by ";", since a comma would leave a line
    // such as 0,0,000000E+000 readable in more than one way.
    const result comma =
        cli({"--separator", ",", "--fcu", "14,3", "--steps", "1", "--format", "csv"});
    EXPECT_EQ(comma.status, 0);
    EXPECT_EQ(comma.out,
              "step;N_kN;M_kNm\n0;0,000000E+000;7,988160E+002\n1;7,304400E+003;9,530441E-001\n");
    // The initial fcu is the value 14.3, written with the separator asked for.
    const result by_default = cli({"--separator", ",", "--steps", "1", "--format", "csv"});
    EXPECT_EQ(by_default.status, 0);
    EXPECT_EQ(by_default.out, comma.out);
    // The table has no fcu column, so the row takes the initial value, which must again follow the
    // separator asked for. The fields of the table itself are separated by ";".
    const result table_default =
        cli({"--separator", ",", "--batch", "-", "--format", "csv"}, "name;steps\nA;1\n");
    EXPECT_EQ(table_default.status, 0);
    EXPECT_EQ(table_default.out,
              "name;step;N_kN;M_kNm;warnings\nA;0;0,000000E+000;7,988160E+002;\n"
              "A;1;7,304400E+003;9,530441E-001;\n");
    // A separator that numbers or the output hold themselves is refused, naming the option.
    for (const char* separator : {"1", "e", "-", "+", "\"", " ", ";"}) {
        SCOPED_TRACE(separator);
        // The fcu text contains the digit 1 several times, so taking "1" as the separator would
        // change what the text means. The empty output below shows that the refusal comes before a
        // calculation.
        const result refused = cli({"--separator", separator, "--fcu", "14131"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind("pmmcurve-cli: --separator cannot be ", 0), 0u);
    }
    // No delimiter is given, so the one in the message was found in the header line, "name,fcu".
    // The clash can therefore come to light only once the table's first line has been read.
    const result same_as_delimiter = cli({"--separator", ",", "--batch", "-"}, "name,fcu\nA,1\n");
    EXPECT_EQ(same_as_delimiter.status, 2);
    EXPECT_EQ(same_as_delimiter.out, "");
    EXPECT_EQ(same_as_delimiter.err,
              "pmmcurve-cli: --separator cannot be the table's delimiter \",\" (separate the "
              "fields with \";\")\n");
    // This separator is one character of two bytes, so it must be handled as text and not as a
    // single byte. The literals are cut in pieces because a hexadecimal escape takes in the
    // hexadecimal digits that follow it: "\xab3" would be one escape, not the separator and a 3.
    const result arabic = cli({"--separator=\xd9\xab", "--fcu",
                               "14\xd9\xab"
                               "3",
                               "--steps", "1"});
    EXPECT_EQ(arabic.out,
              "0\xd9\xab"
              "000000E+000,7\xd9\xab"
              "988160E+002\n7\xd9\xab"
              "304400E+003,9\xd9\xab"
              "530441E-001\n");
}

// An error of usage or of a file must leave standard output empty, so that a script never takes
// part of a result for the whole. The first line of standard error is compared exactly.
TEST(program, usage_errors_exit_2_with_one_line_and_the_usage) {
    struct case_t {
        std::vector<std::string> args;
        std::string first_line;
        bool usage;  // the usage lines follow; a file or table error is said alone
        // Left out by most of the rows, which then get an empty standard input. The last row
        // depends on this: its table really is empty.
        std::string input = {};
    };
    // Two outputs with one name are reported in the program's order, --png before --svg or
    // --report, however the options were given, and the message quotes the path given to the
    // second option it names. So "/tmp/../tmp/./x" for --png and "/tmp/x" for --svg are reported
    // as "/tmp/x".
    const case_t cases[] = {
        {{"--Bx", "1"}, "pmmcurve-cli: unknown option --Bx\n", true},
        {{"--B"}, "pmmcurve-cli: option --B needs a value\n", true},
        {{"--format", "xml"}, "pmmcurve-cli: --format is list, csv or json, not \"xml\"\n", true},
        {{"--", "x"}, "pmmcurve-cli: unexpected argument \"x\"\n", true},
        {{"--B", "--H", "400"},
         "pmmcurve-cli: option --B needs a value (a value that begins with \"--\" is written "
         "--B=--H)\n",
         true},
        {{"--size", "800x600"},
         "pmmcurve-cli: --size is the pictures' size; it needs --png FILE or --svg FILE\n",
         true},
        // What the user gave is escaped: it cannot steer the terminal.
        {{"--format", "\x1b[31mx"},
         "pmmcurve-cli: --format is list, csv or json, not \"\\x1B[31mx\"\n",
         true},
        {{"--batch", "/nonexistent/t.csv"},
         "pmmcurve-cli: --batch: cannot read /nonexistent/t.csv: No such file or directory\n",
         false},
        {{"--batch", "/"}, "pmmcurve-cli: --batch: cannot read /: Is a directory\n", false},
        // The option that gave a file is named.
        {{"--loads", "/nonexistent/l.csv"},
         "pmmcurve-cli: --loads: cannot read /nonexistent/l.csv: No such file or directory\n",
         false},
        {{"--report", "/tmp/r.pdf", "--title-block-file", "/"},
         "pmmcurve-cli: --title-block-file: cannot read /: Is a directory\n",
         false},
        // One file for two outputs, however it is spelt.
        {{"--png", "x", "--svg", "x"},
         "pmmcurve-cli: --png and --svg name the same file \"x\"\n",
         true},
        {{"--svg", "/tmp/x", "--png", "/tmp/../tmp/./x"},
         "pmmcurve-cli: --png and --svg name the same file \"/tmp/x\"\n",
         true},
        {{"--png", "r.pdf", "--report", "./r.pdf"},
         "pmmcurve-cli: --png and --report name the same file \"./r.pdf\"\n",
         true},
        // A long value is cut, its length stated.
        {{"--format", std::string(100000, 'x')},
         "pmmcurve-cli: --format is list, csv or json, not \"" + std::string(200, 'x') +
             "\xE2\x80\xA6 (100000 characters)\"\n",
         true},
        // A table without its header, a tab-separated one read with ",".
        {{"--batch", "-"},
         "pmmcurve-cli: standard input:1: \"c1\" is not a column: the first line of a table "
         "names its columns (name, B, H, as1, As, fcu, Fy, steps, N, M)\n",
         false,
         "c1,400,600\nc2,500,700\n"},
        {{"--batch", "-"},
         "pmmcurve-cli: standard input:1: \"name\\tB\" is not a column: the first line of a "
         "table names its columns (name, B, H, as1, As, fcu, Fy, steps, N, M); the line's fields "
         "are separated by tabs (read it with --delimiter tab)\n",
         false,
         "name\tB\nc1\t400\n"},
        {{"--loads", "-"},
         "pmmcurve-cli: standard input:1: \"N\\tM\" is not a column: the first line of a "
         "table names its columns (name, N, M); the line's fields are separated by tabs "
         "(separate the fields of --loads with \",\" or \";\")\n",
         false,
         "N\tM\n1\t2\n"},
        {{"--batch", "-"},
         "pmmcurve-cli: standard input:1: the table is empty; its first line must name the "
         "columns (name, B, H, as1, As, fcu, Fy, steps, N, M)\n",
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.first_line);
        const result r = cli(c.args, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(first_line(r.err), c.first_line);
        // The usage may change its wording freely: its first words are enough. Without it the
        // whole of standard error must equal the one line, which also shows that nothing follows.
        if (c.usage)
            EXPECT_NE(r.err.find(usage_head), std::string::npos);
        else
            EXPECT_EQ(r.err, c.first_line);
    }
}

// Runs the program as a user whom file permissions bind: as root, through setpriv without the
// capabilities that override them (nullopt when that cannot be done here).
std::optional<result> cli_bound_by_permissions(std::vector<std::string> args,
                                               const std::string& input = {}) {
    args.insert(args.begin(), PMM_CLI);
    // An ordinary user is bound by the permissions already and needs no wrapper.
    if (geteuid() != 0)
        return run_program(std::move(args), input);
    const std::string setpriv = "/usr/bin/setpriv";
    // Checked first because run_program() records a test failure when it cannot start a program,
    // whereas a missing tool should lead to a skipped test.
    if (!fs::exists(setpriv))
        return std::nullopt;
    // Root may write to a read-only folder by means of these capabilities, and the expected error
    // would not occur. They are taken out of the bounding set because root would otherwise gain
    // them again when the program is started.
    args.insert(args.begin(),
                {setpriv, "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all"});
    result r = run_program(std::move(args), input);
    // The tool reports its own trouble under its own name, and the program under "pmmcurve-cli:",
    // so the prefix tells a failed wrapper from a failed run.
    if (r.err.rfind("setpriv:", 0) == 0)
        return std::nullopt;
    return r;
}

TEST(program, a_folder_that_cannot_be_made_says_why) {
    scratch files;
    const fs::path locked = files / "locked";
    fs::create_directory(locked);
    // Read and enter for everybody, write for nobody: the folder can be looked into, but nothing
    // can be made in it. It stays empty, so the scratch folder can still be removed at the end.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    // An ordinary file that a case uses as if it were a folder, which gives a different reason
    // from missing permission.
    write_text(files / "plain", "");
    struct case_t {
        std::string option;
        fs::path folder;
        std::string reason;
    };
    // The second case lacks two levels, "a" and "b" inside it. The message is expected to name the
    // whole folder asked for, not the level at which the creation stopped.
    const case_t cases[] = {
        {"--pictures", locked / "pictures", "Permission denied"},
        {"--reports", locked / "a" / "b", "Permission denied"},
        {"--pictures", files / "plain" / "pictures", "Not a directory"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const std::optional<result> r =
            cli_bound_by_permissions({"--batch", "-", c.option, c.folder.string()}, "name\nC1\n");
        if (!r)
            GTEST_SKIP() << "no way to run without the capabilities that override permissions";
        // The folder is made before output begins: not even the table's header line is written
        // when it fails.
        EXPECT_EQ(r->status, 2);
        EXPECT_EQ(r->out, "");
        EXPECT_EQ(r->err, "pmmcurve-cli: " + c.option + ": cannot create the folder " +
                              c.folder.string() + ": " + c.reason + "\n");
    }
}

TEST(program, a_long_field_is_cut_in_its_message) {
    // A field of 10 MB is said in 200 characters and its length, wherever a message quotes it.
    const std::string big(10'000'000, '7');
    // The field is ten million sevens and an "x", hence 10000001 characters; the "x" is what makes
    // it unreadable as a number. The three bytes after the 200 sevens are the ellipsis character
    // in UTF-8.
    const std::string cut = std::string(200, '7') + "\xE2\x80\xA6 (10000001 characters)";
    // The long text comes through standard input because Linux limits a single argument to 128
    // KiB. That is also why the long argument in the usage test has 100000 characters.
    const result row = cli({"--batch", "-"}, "name,fcu,steps\nC1," + big + "x,1\n");
    EXPECT_EQ(row.status, 1);
    EXPECT_EQ(row.err, "pmmcurve-cli: line 2 (C1), column fcu: EConvertError: '" + cut +
                           "' is not a valid floating point value.\n");
    // Here the long text is the row's name and the failure comes from the width of 0, so the cut
    // must also apply to the part of the message that says where.
    const result name = cli({"--batch", "-"}, "name,B\n" + big + "x,0\n");
    EXPECT_EQ(name.status, 1);
    EXPECT_EQ(name.err, "pmmcurve-cli: line 2 (" + cut +
                            "): EZeroDivide: Floating point division by zero.\n");
    // The calculation succeeds and the unreadable load gives status 3. Its long M is shortened on
    // standard error, while the last check of this test finds the digits uncut in the output.
    const result load = cli({"--loads", "-", "--steps", "1"}, "N,M\n1," + big + "x\n");
    EXPECT_EQ(load.status, 3);
    // (A load's words cut its text by the same rule: calc::problem_text.)
    EXPECT_EQ(load.err, "pmmcurve-cli: load 1: M: '" + std::string(200, '7') +
                            "\xE2\x80\xA6 (10000001 characters)' is not a number\n");
    // The output holds the texts whole.
    EXPECT_NE(load.out.find(big), std::string::npos);
}

TEST(program, help_and_version) {
    const result help = cli({"--help"});
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to standard output with status 0; the same text after a usage
    // error goes to standard error.
    EXPECT_EQ(help.out.rfind(usage_head, 0), 0u);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(cli({"-h"}).out, help.out);
    const result version = cli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version macro is joined to the text at compile time, which ties the program to the
    // build's version. The next line pins the number itself, so a new version has to be entered
    // here too.
    EXPECT_EQ(version.out, "pmmcurve-cli " PMM_VERSION "\n");
    EXPECT_EQ(version.out, "pmmcurve-cli 1.0.0.0\n");
}

const std::string good_and_bad_table =
    "\xEF\xBB\xBFname;B;fcu;steps\r\n"
    "C1;500;\"14,3\";1\r\n"
    "\r\n"
    "C2;0;\"14,3\";1\r\n"
    "C3;500;\"14,3\";2\r\n";

TEST(program, a_table_from_a_file_or_standard_input) {
    scratch files;
    write_text(files / "t.csv", good_and_bad_table);
    // The beginning of the output, cut off before the M of C3's middle step: 7304.4 / 2 = 3652.2
    // is checked, the moment is not. C2 has no lines at all, and the rows after it are still
    // calculated.
    const std::string expected_out =
        "name;step;N_kN;M_kNm;warnings\n"
        "C1;0;0,000000E+000;7,988160E+002;\n"
        "C1;1;7,304400E+003;9,530441E-001;\n"
        "C3;0;0,000000E+000;7,988160E+002;\n"
        "C3;1;3,652200E+003;";
    // The table is the same both times; from standard input it is also run with two jobs. The
    // order of the rows and the message must not depend on either.
    for (const bool from_stdin : {false, true}) {
        SCOPED_TRACE(from_stdin);
        const result r =
            from_stdin ? cli({"--batch", "-", "--separator", ",", "-j", "2"}, good_and_bad_table)
                       : cli({"--batch=" + (files / "t.csv").string(), "--separator=,"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.rfind(expected_out, 0), 0u) << r.out;
        // The header, two points for C1 with its one step and three for C3 with its two steps: 1 +
        // 2 + 3 = 6.
        EXPECT_EQ(lines_in(r.out), 6u);
        // A row's message names its file.
        EXPECT_EQ(r.err,
                  "pmmcurve-cli: " +
                      (from_stdin ? std::string("line ") : (files / "t.csv").string() + ":") +
                      "4 (C2): EZeroDivide: Floating point division by zero.\n");
    }
    // In JSON a failed row keeps its place: A fails at 0 steps, yet there are two lines for two
    // rows, and the first is A's.
    const result json =
        cli({"--batch", "-", "--format", "json", "--separator", ","}, "name;steps\nA;0\nB;1\n");
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(lines_in(json.out), 2u);
    EXPECT_EQ(json.out.rfind("{\"name\":\"A\",\"rebar_ratio\":", 0), 0u);
    const result good = cli({"--batch", "-"}, "name,steps\nA,1\n");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
}

TEST(program, table_errors_exit_2_after_the_rows_before_them) {
    // An unknown column makes the whole table unusable, so the run stops before writing its own
    // header.
    const result unknown = cli({"--batch", "-"}, "name,Bx\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(first_line(unknown.err),
              "pmmcurve-cli: standard input:1: unknown column \"Bx\" (the columns are name, B, H, "
              "as1, As, fcu, Fy, steps, N, M)\n");
    EXPECT_EQ(unknown.err.find(usage_head), std::string::npos);  // the error alone

    // The second row has three fields under a header of two. Row A has been written by then with
    // its two points, and C, although well formed, does not follow.
    const result later = cli({"--batch", "-", "--delimiter", ","}, "name,steps\nA,1\nB,1,2\nC,1\n");
    EXPECT_EQ(later.status, 2);
    EXPECT_EQ(lines_in(later.out), 3u);  // the header and row A
    EXPECT_EQ(later.err, "pmmcurve-cli: standard input:3: 3 fields where the header has 2\n");
}

TEST(program, pictures_of_one_section) {
    scratch files;
    // Both pictures come from one run and share the size. Two steps give three points, and the
    // list is printed beside the pictures as usual.
    const result r = cli({"--png", (files / "a.png").string(), "--svg", (files / "a.svg").string(),
                          "--size", "300x200", "--steps", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_in(r.out), 3u);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(is_png_of_size(file_text(files / "a.png"), 300, 200));
    const std::string svg = file_text(files / "a.svg");
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("width=\"300\" height=\"200\""), std::string::npos);
    EXPECT_NE(svg.find(">Axial</text>"), std::string::npos);
    // The default size is Image1's.
    EXPECT_EQ(cli({"--png", (files / "b.png").string()}).status, 0);
    EXPECT_TRUE(is_png_of_size(file_text(files / "b.png"), 624, 523));
    // A failed calculation draws nothing.
    EXPECT_EQ(cli({"--B", "0", "--png", (files / "c.png").string()}).status, 1);
    // The absence of the file is what counts: a calculation that fails this early must not leave a
    // picture that looks like a result.
    EXPECT_FALSE(fs::exists(files / "c.png"));
    // A picture that cannot be written.
    const result unwritable = cli({"--png", (files / "no" / "d.png").string()});
    // The folder "no" does not exist and is not created for a single picture, unlike the folder of
    // --pictures, which the table tests leave to the program to make.
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "pmmcurve-cli: cannot write " + (files / "no" / "d.png").string() +
                                  ": No such file or directory\n");
}

TEST(program, a_picture_that_cannot_be_written_leaves_no_files_of_later_rows) {
    // r5.png cannot be written (a folder is in its place): the output ends with r5, and the
    // pictures that other threads drew meanwhile for later rows are removed; a file of a row
    // the run never reached stays as it was.
    std::string table = "name,steps\n";
    // With 300 rows the other threads have plenty of work after r5, so pictures of later rows are
    // likely to be drawn already when r5 fails. That is the situation under test.
    for (int i = 0; i < 300; ++i)
        table += "r" + std::to_string(i) + ",2\n";
    for (const std::string jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(jobs + " jobs");
        // A fresh folder for each number of jobs, so that pictures left by one run cannot hide or
        // imitate those of the next.
        scratch files;
        const fs::path pictures = files / "pictures";
        // A folder with the picture's name cannot be replaced by a file, and it stops root too,
        // which a missing permission would not.
        fs::create_directories(pictures / "r5.png");
        // The sentinel is a picture of the last row, far beyond the failure. Cleaning up must
        // remove what this run made and not whatever carries a later row's name.
        write_text(pictures / "r299.svg", "earlier");
        const result r =
            cli({"--batch", "-", "--pictures", pictures.string(), "--svg", "-j", jobs}, table);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "pmmcurve-cli: cannot write " + (pictures / "r5.png").string() +
                             ": Is a directory\n");
        // Two steps give three lines a row, and six rows are written: 1 + 6 * 3 = 19. Row r5 is in
        // the output because its calculation succeeded and only its picture failed.
        EXPECT_EQ(lines_in(r.out), 1u + 6u * 3u);  // the header, rows r0 to r5
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(pictures))
            names.push_back(e.path().filename().string());
        // A folder lists its entries in no particular order. Sorting is by characters, not by
        // number, so r299.svg comes between r2.svg and r3.png; r5.png in the list is the blocking
        // folder.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"r0.png", "r0.svg", "r1.png", "r1.svg", "r2.png",
                                                   "r2.svg", "r299.svg", "r3.png", "r3.svg",
                                                   "r4.png", "r4.svg", "r5.png"}));
        EXPECT_EQ(file_text(pictures / "r299.svg"), "earlier");
    }
}

TEST(program, pictures_of_a_table_stay_in_their_folder) {
    scratch files;
    const fs::path pictures = files / "pictures";
    // The names try to leave the folder, look like an option, repeat and are missing. "../up"
    // becomes "___up", one underscore for each of its three unsuitable characters, and "-rf"
    // becomes "_rf". The second C1 adds its line, C1_line5, and the row without a name is called
    // by its line, 7. Row zero fails and has no pictures.
    const result r =
        cli({"--batch", "-", "--pictures", pictures.string(), "--svg", "--size=200x150"},
            "name,steps\nC1,1\n../up,1\n-rf,1\nC1,1\nzero,0\n,1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pmmcurve-cli: line 6 (zero): EInvalidOp: Invalid floating point operation.\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(pictures))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"7.png", "7.svg", "C1.png", "C1.svg", "C1_line5.png",
                                               "C1_line5.svg", "___up.png", "___up.svg", "_rf.png",
                                               "_rf.svg"}));
    EXPECT_TRUE(is_png_of_size(file_text(pictures / "C1.png"), 200, 150));
    // Where the picture would have landed if the name "../up" had been used as it is.
    EXPECT_FALSE(fs::exists(files / "up.png"));
    // The same files, byte for byte, whatever the number of threads.
    std::string table = "name,B,steps\n";
    // The widths run from 300 to 760 and the steps from 2 to 8, so neighbouring rows have
    // different pictures, and a mix-up between threads would show.
    for (int i = 0; i < 24; ++i)
        table += "R" + std::to_string(i) + "," + std::to_string(300 + 20 * i) + "," +
                 std::to_string(2 + i % 7) + "\n";
    const fs::path one = files / "one", four = files / "four";
    const result r1 = cli({"--batch", "-", "--pictures", one.string(), "--svg", "-j", "1"}, table);
    const result r4 = cli({"--batch", "-", "--pictures", four.string(), "--svg", "-j4"}, table);
    EXPECT_EQ(r1.status, 0);
    EXPECT_EQ(r4.out, r1.out);
    // Counts the comparisons, because a loop over an empty folder would pass without checking
    // anything: 24 rows with two files each make 48.
    std::size_t compared = 0;
    for (const auto& e : fs::directory_iterator(one)) {
        SCOPED_TRACE(e.path().filename().string());
        // A plain truth check rather than EXPECT_EQ, which would print both binary files in full
        // when they differ.
        EXPECT_TRUE(file_text(e.path()) == file_text(four / e.path().filename()));
        ++compared;
    }
    EXPECT_EQ(compared, 48u);

    // A link planted where a picture goes is not followed.
    fs::remove(pictures / "C1.png");
    // The link points to a file that does not exist. Writing through it would create outside.png
    // outside the folder, so its absence at the end proves that the link was not followed.
    fs::create_symlink(files / "outside.png", pictures / "C1.png");
    const result linked = cli({"--batch", "-", "--pictures", pictures.string()}, "name\nC1\n");
    EXPECT_EQ(linked.status, 2);
    EXPECT_EQ(first_line(linked.err), "pmmcurve-cli: cannot write " +
                                          (pictures / "C1.png").string() +
                                          ": Too many levels of symbolic links\n");
    EXPECT_FALSE(fs::exists(files / "outside.png"));
}

// The proof is indirect: the first environment makes it impossible to start a Qt application, so
// success with an empty error stream means that none was started. The second leaves the plugins
// alone and takes away the display, which drawing must cope with.
TEST(program, no_display_and_no_qt_application_unless_it_draws) {
    scratch files;
    // Qt's plugins cannot be found: a Qt application could not start, the lists still work.
    const std::map<std::string, std::string> no_plugins{
        {"QT_PLUGIN_PATH", "/nonexistent"},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", "/nonexistent"},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""}};
    // One section and a table are tried separately, as both must work without the plugins.
    const result plain = cli({"--format", "json"}, {}, no_plugins);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    const result table = cli({"--batch", "-"}, "name\nA\n", no_plugins);
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.err, "");
    // Without a display, and with another platform asked for, the pictures are drawn offscreen.
    const result drawn =
        cli({"--png", (files / "a.png").string()}, {},
            {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    // An empty value in the map removes the variable, so the program ran without DISPLAY and
    // WAYLAND_DISPLAY while its environment still asked for "xcb".
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(drawn.err, "");
    EXPECT_TRUE(is_png_of_size(file_text(files / "a.png"), 624, 523));
}

TEST(program, the_text_output_loads_no_qt_library) {
    scratch files;
    // The dynamic loader names every library it loads.
    const result text = cli({"--format", "csv"}, {}, {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(text.status, 0);
    // Shows that the loader's trace is really there. Without this check, a loader that ignores
    // LD_DEBUG would make the missing "libQt" below look like a success.
    EXPECT_NE(text.err.find("libc.so"), std::string::npos);
    EXPECT_EQ(text.err.find("libQt"), std::string::npos);
    const result table = cli({"--batch", "-"}, "name\nA\n", {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.err.find("libQt"), std::string::npos);
    // A picture loads the module, and with it Qt Gui, never Qt Widgets.
    const result drawn = cli({"--png", (files / "a.png").string()}, {}, {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(drawn.status, 0);
    // The picture run must show the opposite of the text runs, which also proves that the search
    // for "libQt" can find something in such a trace.
    EXPECT_NE(drawn.err.find("pmmcurve-pictures.so"), std::string::npos);
    EXPECT_NE(drawn.err.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(drawn.err.find("libQt6Widgets"), std::string::npos);
}

TEST(program, files_are_whole_or_not_there) {
    scratch files;
    // The sorted names in a folder. Comparing the whole list reveals a leftover temporary file,
    // which a check for the picture alone would miss.
    const auto names_in = [](const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // A disk that fills at 8 KiB (the file size limit; the signal it raises ignored, so that
    // the write fails as on a full disk): the picture is not left cut short.
    const std::string png = (files / "big.png").string();
    // The limit counts blocks of 512 bytes, so 16 of them are 8 KiB. A signal ignored in the shell
    // stays ignored in the program that replaces it, which is why the trap comes first. The large
    // picture exceeds the limit, while the two lines of text, also written to a file, stay below
    // it.
    const result full =
        run_program({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16 && exec \"$0\" \"$@\"", PMM_CLI,
                     "--png", png, "--size", "2000x2000", "--steps", "1"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "pmmcurve-cli: cannot write " + png + ": File too large\n");
    EXPECT_EQ(names_in(files.dir()), std::vector<std::string>{});
    // A folder in the way of the third row's picture, two jobs: the rows before it and its
    // own are written, as with one job, then the error; no file is left half-written.
    const std::string table = "name,steps\nr0,1\nr1,1\nr2,1\nr3,1\n";
    const fs::path pictures = files / "pics";
    std::string one_job_out;
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        // Clears what the run before left, then puts the obstacle back. r2 is the third row, since
        // the names start at 0.
        fs::remove_all(pictures);
        fs::create_directories(pictures / "r2.png");
        const result r = cli({"--batch", "-", "--pictures", pictures.string(), "-j", jobs}, table);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out,
                  "name,step,N_kN,M_kNm,warnings\n"
                  "r0,0,0.000000E+000,7.988160E+002,\nr0,1,7.304400E+003,9.530441E-001,\n"
                  "r1,0,0.000000E+000,7.988160E+002,\nr1,1,7.304400E+003,9.530441E-001,\n"
                  "r2,0,0.000000E+000,7.988160E+002,\nr2,1,7.304400E+003,9.530441E-001,\n");
        EXPECT_EQ(r.err, "pmmcurve-cli: cannot write " + (pictures / "r2.png").string() +
                             ": Is a directory\n");
        const std::vector<std::string> names = names_in(pictures);
        EXPECT_TRUE(std::count(names.begin(), names.end(), "r0.png") == 1);
        EXPECT_TRUE(std::count(names.begin(), names.end(), "r1.png") == 1);
        // No name in the folder may contain ".tmp", whichever row was being written when the run
        // stopped.
        for (const std::string& name : names)
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// The examples of the README and of the manual page, run as a shell runs them: each exits 0
// with nothing on standard error, and prints the lines they show (up to a "..." line).
struct example {
    // The command without its "$ " prompt, and below it the output lines printed in the document.
    std::string command;
    std::vector<std::string> shown;
};

// "$ " lines and the lines after them, up to a blank line or the next "$ ".
std::vector<example> examples_in(const std::vector<std::string>& lines) {
    std::vector<example> found;
    // Says whether lines still belong to the last example. For the lines "$ a", "1", "", "2", "$
    // b", the command a gets "1", the "2" after the blank line is dropped, and b starts with
    // nothing shown.
    bool open = false;
    for (const std::string& line : lines) {
        if (line.rfind("$ ", 0) == 0) {
            found.push_back({line.substr(2), {}});
            open = true;
        } else if (line.empty()) {
            open = false;
        } else if (open) {
            found.back().shown.push_back(line);
        }
    }
    return found;
}

// The README's indented code blocks.
std::vector<example> readme_examples(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.rfind("    ", 0) == 0 ? line.substr(4) : std::string());
    return examples_in(lines);
}

// The manual page's .EX blocks, its escapes undone.
std::vector<example> manual_examples(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == ".EX" || line == ".EE") {
            inside = line == ".EX";
            // The empty line at both ends of a block closes the example that is open; without it,
            // output in one block could be added to the last command of an earlier one.
            lines.emplace_back();
            continue;
        }
        if (!inside)
            continue;
        std::string plain;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // After each escape the index moves on by the escape's length less one, as the loop
            // adds the last step itself. "\-\-B" thus gives "--B". Near the end of the line
            // compare looks at the few characters left, so a lone backslash there matches nothing
            // and is copied.
            if (line.compare(i, 2, "\\-") == 0) {
                plain += '-';
                ++i;
            } else if (line.compare(i, 4, "\\(aq") == 0) {
                plain += '\'';
                i += 3;
            } else if (line.compare(i, 4, "\\(pc") == 0) {
                plain += "\xc2\xb7";
                i += 3;
            } else if (line.compare(i, 2, "\\&") == 0) {
                // This escape prints nothing, so it is passed over without adding a character.
                ++i;
            } else if (line.compare(i, 2, "\\e") == 0) {
                plain += '\\';
                ++i;
            } else {
                // An escape not listed above is copied with its backslash, which would then show
                // up as a failing command or a line that differs.
                plain += line[i];
            }
        }
        lines.push_back(plain);
    }
    return examples_in(lines);
}

// Design loads: what each form writes, and the exit status (3: a load not ok; 1 and 2 first).
TEST(program, design_loads) {
    // This load lies on the curve: the utilisation is printed as 1.000 and still counts as ok.
    const std::string ok_line =
        "load 1: N 2434.8, M 1084.936031: M_u 1.084936E+003, utilisation 1.000, ok\n";
    // One run with its status and one line of each stream: the last of standard output, where the
    // verdict on the last load stands, and the first of standard error.
    struct row {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out_tail;   // the output's last line
        std::string err_first;  // the error stream's first line
    };
    // The sign of M does not matter to the verdict: 1200 / 1120.416 = 1.071 for the load of -1200.
    // Loads are numbered with the --load option first and the table after it, so the unnamed
    // second row of that table is load 3. In the warning, 1 kN over 14.3 * 500 N/mm gives the 0.14
    // mm.
    const row rows[] = {
        {"an ok load", {"--load", "2434.8,1084.936031"}, "", 0, ok_line, ""},
        {"a load not ok",
         {"--load", "2434.8,1084.936031", "--load", "2191.32,-1200"},
         "",
         3,
         "load 2: N 2191.32, M -1200: M_u 1.120416E+003, utilisation 1.071, exceeds M_u\n",
         ""},
        {"a text that does not read is that load's verdict, and said on standard error",
         {"--load", "2434.8,1084.936031", "--load", "x,1"},
         "",
         3,
         "load 2: N x, M 1: EConvertError: 'x' is not a valid floating point value.\n",
         "pmmcurve-cli: load 2: N: 'x' is not a number\n"},
        {"the field that did not read is named",
         {"--load", "1,x"},
         "",
         3,
         "load 1: N 1, M x: EConvertError: 'x' is not a valid floating point value.\n",
         "pmmcurve-cli: load 1: M: 'x' is not a number\n"},
        {"a load of a table by its name",
         {"--loads", "-"},
         "name,N,M\nC\x1b[2J,1,1\xc2\x9b\n",
         3,
         "load C\\x1B[2J: N 1, M 1\\u009B: EConvertError: '1\\u009B' is not a valid floating "
         "point value.\n",
         "pmmcurve-cli: load C\\x1B[2J: M: '1\\u009B' is not a number\n"},
        {"the list escapes what the user gave",
         {"--load", "1\x1b[2J,2"},
         "",
         3,
         "load 1: N 1\\x1B[2J, M 2: EConvertError: '1\\x1B[2J' is not a valid floating point "
         "value.\n",
         "pmmcurve-cli: load 1: N: '1\\x1B[2J' is not a number\n"},
        {"a table's row names its load's field",
         {"--batch", "-"},
         "name,steps,N,M\nA,1,1,q\n",
         3,
         "A,,1,q,A,,,EConvertError: 'q' is not a valid floating point value.,\n",
         "pmmcurve-cli: line 2 (A): M: 'q' is not a number\n"},
        {"a failing calculation comes first, and checks no load",
         {"--B", "0", "--load", "1,1"},
         "",
         1,
         "load 1: N 1, M 1: EZeroDivide: Floating point division by zero.\n",
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n"},
        {"a calculation failing at its step count checks no load",
         {"--steps", "q", "--load", "2434.8,1084.936031"},
         "",
         1,
         "load 1: N 2434.8, M 1084.936031: EConvertError: 'q' is not a valid integer value.\n",
         "pmmcurve-cli: --steps: EConvertError: 'q' is not a valid integer value.\n"},
        {"a decimal comma, csv",
         {"--separator", ",", "--format", "csv", "--load", "2434,8;1084,936031"},
         "",
         0,
         ";2434,8;1084,936031;1;1,084936E+003;1,000;ok\n",
         ""},
        {"a table of loads, named or by position",
         {"--loads", "-", "--load", "1,1", "--format", "csv", "--steps", "1"},
         "name,N,M\nC1,-3,0\n,7400,0\n",
         3,
         ",7400,0,3,,,exceeds N0\n",
         "pmmcurve-cli: warning: load 1: the compression zone x = 0.14 mm is less than 2 as1 = "
         "70 mm: the compression bars have not yielded, so M_u is overstated.\n"},
        {"a malformed table of loads stops after the loads before it",
         {"--loads", "-", "--steps", "1"},
         "N,M\n2434.8,1084.936031\n1\n",
         2,
         ok_line,
         "pmmcurve-cli: standard input:3: 1 field where the header has 2\n"},
        {"a table of loads names N and M",
         {"--loads", "-"},
         "name,N\nA,1\n",
         2,
         "",
         "pmmcurve-cli: standard input: a table of loads needs a column N and a column M\n"},
        {"--load takes two numbers",
         {"--load", "1"},
         "",
         2,
         "",
         "pmmcurve-cli: --load takes N and M with one \",\" between them, not \"1\"\n"},
        {"a table gives its loads in columns",
         {"--batch", "-", "--load", "1,1"},
         "B\n1\n",
         2,
         "",
         "pmmcurve-cli: --load is for one section; a table gives a row's load in its N and M "
         "columns\n"},
        {"a table's load needs both columns",
         {"--batch", "-"},
         "name,N\nA,1\n",
         2,
         "",
         "pmmcurve-cli: standard input: a row's load needs both columns, N and M\n"},
        {"a table's rows, one not ok",
         {"--batch", "-", "--format", "json"},
         "name,steps,N,M\nA,1,2434.8,1084.936031\nB,1,2191.32,1200\nC,1,,\n",
         3,
         "{\"name\":\"C\",\"rebar_ratio\":\"3.349\",\"points\":[{\"step\":0,\"N\":\"0.000000E+"
         "000\","
         "\"M\":\"7.988160E+002\"},{\"step\":1,\"N\":\"7.304400E+003\",\"M\":\"9.530441E-001\"}],"
         "\"control_points\":{\"N_b\":\"2.221863E+003\",\"M_b\":\"1.120153E+003\",\"M0\":"
         "\"7.988160E+002\",\"N_max\":\"2.145000E+003\",\"M_max\":\"1.120566E+003\",\"N0\":"
         "\"7.304400E+003\",\"M_N0\":\"9.530441E-001\"},\"loads\":[],\"failure\":null}\n",
         ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        const result r = cli(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        // Looks for the newline before the last line. The search starts at the character before
        // the closing newline: in "a\nb\n", of size 4, it starts at index 2, finds index 1, and
        // the last line begins at 2. For a single line there is none, and the text is taken from
        // its start.
        const std::size_t last = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
        EXPECT_EQ(r.out.empty() ? "" : r.out.substr(last == std::string::npos ? 0 : last + 1),
                  c.out_tail);
        EXPECT_EQ(first_line(r.err), c.err_first);
    }
}

// The text of a PDF as pdftotext reads it (poppler-utils), or nullopt without the tool.
std::optional<std::string> pdf_text(const fs::path& pdf, bool layout = false) {
    const std::string tool = "/usr/bin/pdftotext";
    // Without the tool the result is nullopt, and callers leave out their checks of the text
    // instead of failing.
    if (!fs::exists(tool))
        return std::nullopt;
    std::vector<std::string> args{tool};
    if (layout)
        args.push_back("-layout");
    args.push_back(pdf.string());
    // The dash sends the text to standard output, where run_program() collects it. The tool's
    // status is not passed on: a report it cannot read shows as text in which nothing is found.
    args.push_back("-");
    return run_program(args).out;
}

TEST(program, reports_of_one_section_are_reproducible_sheets) {
    scratch files;
    // The variable fixes the time written into the report, so two runs can be compared byte for
    // byte whatever the clock says.
    const std::map<std::string, std::string> epoch{{"SOURCE_DATE_EPOCH", "1797417000"}};
    // The file begins with a comment line and sets three fields. The option below gives "member"
    // again, and the longer text must win over the file's.
    write_text(files / "tb.txt", "# the job\nproject=Depot\nmember=C1\nchecked_by=B.M.\n");
    // Ends with --report and no value, so that each copy can add a path of its own.
    const std::vector<std::string> args{
        "--load",        "2434.8,1084.936031",   "--load",
        "2191.32,1200",  "--title-block-file",   (files / "tb.txt").string(),
        "--title-block", "member=C1 (grid B/4)", "--report"};
    std::vector<std::string> first = args, second = args;
    first.push_back((files / "a.pdf").string());
    second.push_back((files / "b.pdf").string());
    const result a = cli(first, {}, epoch);
    EXPECT_EQ(a.status, 3);  // load 2 is not ok
    EXPECT_EQ(a.err, "");
    // The report must not change the list: the same loads without --report and without a title
    // block give the same output.
    EXPECT_EQ(a.out, cli({"--load", "2434.8,1084.936031", "--load", "2191.32,1200"}).out);
    EXPECT_EQ(cli(second, {}, epoch).status, 3);
    const std::string pdf = file_text(files / "a.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
    EXPECT_NE(pdf.find("/CreationDate (D:20261216103000Z)"), std::string::npos);
    EXPECT_TRUE(pdf == file_text(files / "b.pdf"));  // byte for byte
    if (const std::optional<std::string> text = pdf_text(files / "a.pdf")) {
        // The values are looked for anywhere in the text, without regard to the layout: the title
        // block, the control points, the results of the loads and the overall verdict, which is
        // "not ok" because of load 2.
        for (const char* expected :
             {"Depot", "C1 (grid B/4)", "B.M.", "2026-12-16", "pmmcurve 1.0.0.0", "2.221863E+003",
              "1.120153E+003", "7.988160E+002", "2.145000E+003", "1.120566E+003", "7.304400E+003",
              "9.530441E-001", "1.084936E+003", "1.120416E+003", "1.071", "exceeds M_u",
              "Governing load: 2", "Overall: not ok"}) {
            SCOPED_TRACE(expected);
            EXPECT_NE(text->find(expected), std::string::npos);
        }
    }
    // Another date, another creation date.
    const result later = cli(first, {}, {{"SOURCE_DATE_EPOCH", "1797417001"}});
    EXPECT_EQ(later.status, 3);
    const std::string later_pdf = file_text(files / "a.pdf");
    EXPECT_NE(later_pdf.find("/CreationDate (D:20261216103001Z)"), std::string::npos);

    // A failed calculation writes no report; a title block that does not read, none either.
    const result failed = cli({"--B", "0", "--report", (files / "c.pdf").string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(fs::exists(files / "c.pdf"));
    // The first line is good and the second is not, so the message has to give the number 2.
    // Nothing is on standard output, which means the title block is read before the results are
    // written.
    write_text(files / "bad.txt", "project=x\nnonsense\n");
    const result bad = cli({"--report", (files / "c.pdf").string(), "--title-block-file",
                            (files / "bad.txt").string()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "pmmcurve-cli: " + (files / "bad.txt").string() +
                           ": line 2: a title-block field is KEY=VALUE, not \"nonsense\"\n");
    const result missing = cli({"--report", (files / "c.pdf").string(), "--title-block-file",
                                (files / "none.txt").string()});
    EXPECT_EQ(missing.status, 2);
    // Three runs have named this file by now, and none of them may have created it.
    EXPECT_FALSE(fs::exists(files / "c.pdf"));
    // A report that cannot be written.
    const result unwritable = cli({"--report", (files / "no" / "d.pdf").string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err, "pmmcurve-cli: cannot write " + (files / "no" / "d.pdf").string() +
                                  ": No such file or directory\n");
}

// A section that fails writes no report, and says so after its failure line with the input
// that failed; a file of that name made before is left as it was, and the line says so.
TEST(program, a_failing_section_says_no_report_was_written) {
    struct row {
        const char* what;
        std::vector<std::string> args;
        bool older;
        std::string failure;  // the line naming the failing input and why
        // The text in brackets in the last line. The width of 0 and the failing drawing have no
        // single input to blame, so the class stands alone there.
        std::string why;      // in the report's line: the input and the failure's class
    };
    const row rows[] = {
        {"a width of 0 (no one input to name)",
         {"--B", "0"},
         false,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         "EZeroDivide"},
        {"an fcu that does not read, an older report there",
         {"--fcu", "abc"},
         true,
         "pmmcurve-cli: --fcu: EConvertError: 'abc' is not a valid floating point value.\n",
         "--fcu: EConvertError"},
        {"a drawing that fails",
         {"--fcu=1", "--B=1", "--H=2", "--as1=0.5", "--As=1", "--Fy=-1", "--steps=4"},
         true,
         "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n",
         "EZeroDivide"},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.what);
        scratch files;
        const fs::path pdf = files / "c.pdf";
        // An older file makes the run more delicate: it must survive untouched, and the user must
        // be told that it does not belong to this run.
        if (x.older)
            write_text(pdf, "an older report");
        std::vector<std::string> args = x.args;
        args.insert(args.end(), {"--report", pdf.string()});
        const result r = cli(args);
        EXPECT_EQ(r.status, 1);
        // Put together from the case, since the path is new in each run. The part about the older
        // file is added only when one was there.
        const std::string line =
            "pmmcurve-cli: --report " + pdf.string() + ": no report written: the section failed (" +
            x.why + ")" +
            (x.older ? "; the " + pdf.string() + " there was made before and is left as it was"
                     : "") +
            ".\n";
        // Stops here if the error text is too short, because the subtraction below would wrap
        // around and substr would throw.
        ASSERT_GE(r.err.size(), line.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line) << r.err;
        // Position 0 is demanded: the reason for the failure comes first, and the remark about the
        // report follows at the end.
        EXPECT_EQ(r.err.find(x.failure), 0u) << r.err;
        if (x.older)
            EXPECT_EQ(file_text(pdf), "an older report");
        else
            EXPECT_FALSE(fs::exists(pdf));
    }
}

TEST(program, reports_of_a_table_one_a_row_with_its_load) {
    scratch files;
    const fs::path sheets = files / "sheets";
    const std::map<std::string, std::string> epoch{{"SOURCE_DATE_EPOCH", "1797417000"}};
    // C1 has a load, C2 fails at its width of 0, and C3 leaves both load columns empty, which
    // means no load rather than an error.
    const std::string table =
        "name,B,steps,N,M\nC1,500,30,2434.8,1084.936031\nC2,0,30,,\nC3,400,10,,\n";
    const result r =
        cli({"--batch", "-", "--reports", sheets.string(), "--title-block", "project=Depot", "-j2"},
            table, epoch);
    EXPECT_EQ(r.status, 1);  // C2 fails
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(sheets))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // C2 has no sheet, yet the row after it has one: a failing row does not stop the reports of
    // the others.
    EXPECT_EQ(names, (std::vector<std::string>{"C1.pdf", "C3.pdf"}));
    // The row's load is named after the row, as the table's output names it.
    const std::string row_pdf = file_text(sheets / "C1.pdf");
    EXPECT_FALSE(row_pdf.empty());
    if (const std::optional<std::string> text = pdf_text(sheets / "C1.pdf")) {
        EXPECT_NE(text->find("Governing load: C1"), std::string::npos);
        EXPECT_NE(text->find("Overall: ok"), std::string::npos);
        EXPECT_NE(text->find("Depot"), std::string::npos);
        // The tool exists, since the first text was read, so this second result holds a value as
        // well. A section without loads still gets a sheet, which says so in words.
        const std::optional<std::string> c3 = pdf_text(sheets / "C3.pdf");
        EXPECT_NE(c3->find("No design loads were given."), std::string::npos);
    }
}

TEST(program, every_example_of_the_readme_and_the_manual_runs) {
    const std::string program = PMM_CLI;
    // The folder of the built program. It is put at the front of PATH below, so that the command
    // as documented runs this program and not an installed one.
    const std::string bin = program.substr(0, program.rfind('/'));
    std::vector<example> all = readme_examples(file_text(PMM_SOURCE_DIR "/README.md"));
    const std::size_t from_readme = all.size();
    for (const example& e : manual_examples(file_text(PMM_SOURCE_DIR "/res/man/pmmcurve-cli.1")))
        all.push_back(e);
    // Least numbers of examples, so that a change in the layout of the documents cannot leave the
    // parsers with nothing and the test passing for no reason. The last check does the same for
    // the examples actually run.
    EXPECT_GE(from_readme, 3u);
    EXPECT_GE(all.size() - from_readme, 4u);
    scratch files;
    std::size_t ran = 0;
    for (const example& e : all) {
        SCOPED_TRACE(e.command);
        // Such an example is not run but turned round: the lines it shows become the file it
        // names. The examples share one folder and keep their order because a later command reads
        // that file.
        if (e.command.rfind("cat ", 0) == 0) {  // a file the next example reads
            std::string content;
            for (const std::string& line : e.shown)
                content += line + "\n";
            write_text(files / e.command.substr(4), content);
            continue;
        }
        if (e.command.find("pmmcurve-cli") == std::string::npos)
            continue;
        // The folder and the program's place are handed over as $0 and $1, but the example is
        // pasted into the script, so that the shell treats its quotes and pipes as it would for a
        // reader.
        const result r =
            run_program({"/bin/sh", "-c", "cd \"$0\" && PATH=\"$1:$PATH\" && " + e.command,
                         files.dir().string(), bin});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::istringstream out(r.out);
        for (const std::string& shown : e.shown) {
            // The rest is not compared after "...". Output beyond the lines shown is not checked
            // either, while a line that is missing reads as empty and differs from the one shown.
            if (shown == "...")
                break;
            std::string line;
            std::getline(out, line);
            EXPECT_EQ(line, shown);
        }
        ++ran;
    }
    EXPECT_GE(ran, 6u);
}

// The options of `a` followed by those of `b`.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A worksheet is what the options state: written by --save-worksheet (which changes nothing of
// the run), read by --worksheet (with only the output options given), the same bytes on both
// streams and the same status. `outputs` are options that are not the worksheet's.
struct worksheet_case {
    const char* name;
    std::vector<std::string> inputs;   // the worksheet's: texts, separator, loads
    std::vector<std::string> outputs;  // --format, the pictures, the report
};

void expect_worksheet_gives_the_options_output(const worksheet_case& c, const scratch& files,
                                               const std::map<std::string, std::string>& env) {
    SCOPED_TRACE(c.name);
    const std::string sheet = (files / "sheet.pmmcurve").string();
    // The first of three runs and the measure for the other two, whether it succeeds or fails.
    const result given = cli(joined(c.inputs, c.outputs), {}, env);
    std::map<std::string, std::string> written;  // the output files, by option
    // The sum is on the left because subtracting 1 from the size of an empty list would wrap
    // around. The value follows its option, so the last place cannot begin a pair.
    for (std::size_t i = 0; i + 1 < c.outputs.size(); ++i) {
        if (c.outputs[i] == "--png" || c.outputs[i] == "--svg" || c.outputs[i] == "--report") {
            // Read and then removed, so that the next run has to write the file anew; a file left
            // lying would match itself.
            written[c.outputs[i]] = file_text(c.outputs[i + 1]);
            fs::remove(c.outputs[i + 1]);
        }
    }
    const result saved =
        cli(joined(joined(c.inputs, c.outputs), {"--save-worksheet", sheet}), {}, env);
    EXPECT_EQ(saved.status, given.status);
    EXPECT_EQ(saved.out, given.out);
    EXPECT_EQ(saved.err, given.err);
    // The worksheet must exist even when the calculation failed, for it holds what was typed and
    // not what came out.
    ASSERT_TRUE(fs::exists(sheet));
    for (auto& [option, bytes] : written) {
        SCOPED_TRACE(option);
        const auto at = std::find(c.outputs.begin(), c.outputs.end(), option);
        EXPECT_TRUE(file_text(*(at + 1)) == bytes);
        fs::remove(*(at + 1));
    }
    const result read = cli(joined({"--worksheet", sheet}, c.outputs), {}, env);
    EXPECT_EQ(read.status, given.status);
    EXPECT_EQ(read.out, given.out);
    EXPECT_EQ(read.err, given.err);
    for (auto& [option, bytes] : written) {
        SCOPED_TRACE(option);
        const auto at = std::find(c.outputs.begin(), c.outputs.end(), option);
        EXPECT_TRUE(file_text(*(at + 1)) == bytes) << "byte for byte";
    }
    // Saved again from the worksheet alone: the same file.
    const std::string again = (files / "again.pmmcurve").string();
    // A worksheet that is read and written again must not change, so what it holds is settled
    // after the first saving.
    cli({"--worksheet", sheet, "--save-worksheet", again}, {}, env);
    EXPECT_EQ(file_text(again), file_text(sheet));
}

TEST(program, a_worksheet_gives_what_its_options_give) {
    scratch files;
    // The inputs include a leading space, "6e2" and "$13A0", which must be kept as typed and not
    // as a tidied number. Whether a text reads or not, both ways must give the same answer. The
    // last separator is split from the 3 because "\xB73" would be read as one escape.
    const worksheet_case cases[] = {
        {"the initial section", {}, {}},
        {"every text as typed, json",
         {"--B", " 450", "--H=6e2", "--as1", "35.0", "--As", "$13A0", "--fcu", "20", "--Fy", "360",
          "--steps", "7"},
         {"--format", "json"}},
        {"a decimal comma with loads, csv",
         {"--separator", ",", "--fcu", "14,3", "--load", "2434,8;1084,936031", "--load",
          "2191,32;-1200"},
         {"--format", "csv"}},
        {"loads that do not read and a tension load, json",
         {"--load", "abc,1", "--load", "-10,0", "--load", "7304.5,0", "--load", "1e99999,0"},
         {"--format", "json"}},
        {"a failure at the rebar ratio, with a load", {"--B", "0", "--load", "100,10"}, {}},
        {"a text that does not read", {"--fcu", "14,3"}, {"--format", "json"}},
        {"a failure at step 0, csv", {"--steps", "0", "--load", "1,1"}, {"--format", "csv"}},
        {"a separator of its own",
         {"--separator", "\xC2\xB7", "--fcu",
          "14\xC2\xB7"
          "3"},
         {}},
    };
    for (const worksheet_case& c : cases)
        expect_worksheet_gives_the_options_output(c, files, {});
}

TEST(program, a_worksheet_gives_the_pictures_and_report_of_its_options) {
    scratch files;
    // Needed for the comparison of the reports: their creation time would otherwise differ between
    // the runs.
    const std::map<std::string, std::string> epoch{{"SOURCE_DATE_EPOCH", "1797417000"}};
    const worksheet_case c{
        "pictures and a report with a title block",
        {"--fcu", "20", "--load", "2434.8,1084.936031", "--load", "2191.32,1200", "--title-block",
         "project=Depot", "--title-block", "member=C1 (grid B/4)"},
        {"--png", (files / "a.png").string(), "--svg", (files / "a.svg").string(), "--report",
         (files / "a.pdf").string()}};
    expect_worksheet_gives_the_options_output(c, files, epoch);
}

TEST(program, options_given_with_a_worksheet_replace_its_inputs_and_add_loads) {
    scratch files;
    const std::string sheet = (files / "c1.pmmcurve").string();
    // The comma is stored with the worksheet and so is the text "20,5". The load is stored as two
    // texts, "1" and "2", so it remains readable after a change of separator, whereas fcu has to
    // be given anew as "20.5" below.
    const std::vector<std::string> base{"--separator", ",",    "--B",    "450",
                                        "--fcu",       "20,5", "--load", "1;2"};
    ASSERT_EQ(cli(joined(base, {"--save-worksheet", sheet})).status, 0);
    // The worksheet's separator reads --load; --H and the second load are the command line's.
    const result merged =
        cli({"--worksheet", sheet, "--H", "700", "--load", "3;4", "--format", "json"});
    // The same inputs given as options alone. The worksheet's load comes first, and the one on the
    // command line follows it.
    const result options = cli(joined(base, {"--H", "700", "--load", "3;4", "--format", "json"}));
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.out, options.out);
    EXPECT_EQ(merged.err, options.err);
    // A separator given replaces the worksheet's, and the loads are then read with it.
    EXPECT_EQ(cli({"--worksheet", sheet, "--separator", ".", "--fcu", "20.5", "--load", "3,4"}).out,
              cli({"--B", "450", "--fcu", "20.5", "--load", "1,2", "--load", "3,4"}).out);
    // The merged worksheet is what --save-worksheet writes with --worksheet.
    const std::string merged_sheet = (files / "merged.pmmcurve").string();
    ASSERT_EQ(cli({"--worksheet", sheet, "--H", "700", "--load", "3;4", "--title-block",
                   "member=C1", "--save-worksheet", merged_sheet})
                  .status,
              0);
    const std::string text = file_text(merged_sheet);
    for (const char* expected :
         {"\"B\": \"450\"", "\"H\": \"700\"", "\"fcu\": \"20,5\"", "\"separator\": \",\"",
          "\"N\": \"1\"", "\"N\": \"3\"", "\"member\": \"C1\""}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos);
    }
    // The merged worksheet also has a title block, which does not appear in the JSON output, so
    // the comparison still holds.
    EXPECT_EQ(cli({"--worksheet", merged_sheet, "--format", "json"}).out, options.out);
}

TEST(program, a_worksheet_that_does_not_read_changes_nothing) {
    scratch files;
    const std::string good = (files / "good.pmmcurve").string();
    ASSERT_EQ(cli({"--B", "450", "--save-worksheet", good}).status, 0);
    // A copy to compare with: the runs below name this worksheet as the place to save to, and a
    // failed reading must not touch it.
    const std::string before = file_text(good);
    struct case_t {
        const char* name;
        std::string content;
        std::string error;  // after "pmmcurve-cli: --worksheet: FILE: "
    };
    // The column in the first case can be counted: in its second line the string "1" takes the
    // columns 18 to 20, and the error is placed at its end, 20.
    const case_t cases[] = {
        {"malformed", "{\"format_version\": 1,\n  \"inputs\": {\"B\" \"1\"}}",
         "line 2, column 20: not valid JSON: syntax error while parsing object separator - "
         "unexpected string literal; expected ':'"},
        {"newer", "{\"format_version\": 7}",
         "format_version 7 is newer than version 1, the newest this program reads"},
        {"a missing input", "{\"format_version\": 1, \"inputs\": {}}", "inputs.B is missing"},
        {"invalid UTF-8", "\xFF", "not valid UTF-8 at line 1, column 1"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = (files / "bad.pmmcurve").string();
        write_text(bad, c.content);
        // The worksheet it would have saved is left as it was.
        const result r = cli({"--worksheet", bad, "--save-worksheet", good});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "pmmcurve-cli: --worksheet: " + bad + ": " + c.error + "\n");
        EXPECT_EQ(file_text(good), before);
    }
    // A file over 64 MiB is refused by its size, before it is read.
    const std::string huge = (files / "huge.pmmcurve").string();
    write_text(huge, before);
    // Makes the file one byte too long, 64 * 1048576 + 1 = 67108865. It begins with a valid
    // worksheet, and the message must speak of the size, not of the content.
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    const result too_large = cli({"--worksheet", huge});
    EXPECT_EQ(too_large.status, 2);
    EXPECT_EQ(too_large.err, "pmmcurve-cli: --worksheet: " + huge +
                                 ": the file holds 67108865 bytes; at most 67108864 (64 MiB) are "
                                 "read\n");
    const result missing = cli({"--worksheet", (files / "none.pmmcurve").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "pmmcurve-cli: --worksheet: cannot read " +
                               (files / "none.pmmcurve").string() +
                               ": No such file or directory\n");
    // Keys it does not know: left out, named in a warning; the output is the worksheet's.
    const std::string extra = (files / "extra.pmmcurve").string();
    std::string text = before;
    // Position 1 is just behind the opening brace, so the unknown key comes before the ones that
    // are known.
    text.insert(1, "\"colour\": \"red\",");
    write_text(extra, text);
    const result warned = cli({"--worksheet", extra});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, cli({"--B", "450"}).out);
    EXPECT_EQ(warned.err, "pmmcurve-cli: warning: " + extra + ": unknown keys left out: colour\n");
    // A worksheet is one section's.
    const result table = cli({"--batch", "-", "--worksheet", good}, "B\n400\n");
    EXPECT_EQ(table.status, 2);
    EXPECT_EQ(first_line(table.err),
              "pmmcurve-cli: --worksheet is for one section; a table's rows are its sections\n");
}

// Worksheets that once crashed the program or took gigabytes: refused early, in memory near the
// file's size, under a cap of 200 MB (ulimit -v 204800); memory that runs out while reading is
// a failure of its own, never an abort.
TEST(program, huge_and_deep_worksheets_under_a_memory_cap) {
#ifdef PMM_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit the limit";
#endif
#ifdef PMM_EMULATED
    GTEST_SKIP() << "the emulator's own memory does not fit the limit";
#endif
    scratch files;
    // The greatest size that is still read. A file of exactly this size passes the check of its
    // length, so the limits on depth and on the number of loads have to stop it.
    const std::size_t most = std::size_t{64} << 20;
    const std::string brackets = (files / "brackets.pmmcurve").string();
    write_text(brackets, std::string(most, '['));
    // A complete set of inputs in an object that is still open; each file below adds its own last
    // key and the closing brace.
    const std::string head =
        "{\"format_version\":1,\"inputs\":{\"B\":\"500\",\"H\":\"600\",\"as1\":\"35\","
        "\"As\":\"5024\",\"fcu\":\"14.3\",\"Fy\":\"300\",\"steps\":\"30\"}";
    const std::string many = (files / "many.pmmcurve").string();
    std::size_t count = 0;
    {
        std::string text = head + ",\"loads\":[";
        const std::string one = "{\"N\":\"1\",\"M\":\"1\"},";
        // The extra 1 keeps room for the closing brace. The last comma then turns into the closing
        // bracket without changing the length, so the file is at most the permitted size. The
        // number of loads is kept for the message.
        while (text.size() + one.size() + 1 <= most) {
            text += one;
            ++count;
        }
        text.back() = ']';
        text += '}';
        write_text(many, text);
    }
    // The outer object is level 1, and 63 brackets after it reach level 64; the next one is
    // refused. Its column is the length of the head, 10 for the key with its comma, quotes and
    // colon, 63, and 1. Depth counts even under a key that is not used.
    const std::string deep = (files / "deep.pmmcurve").string();
    write_text(deep,
               head + ",\"colour\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
    // With 60 MiB of text the file is within the permitted size and its structure is simple, so
    // what fails is the memory, under a smaller limit than the others have.
    const std::string long_text = (files / "long.pmmcurve").string();
    write_text(long_text,
               head + ",\"title_block\":{\"project\":\"" + std::string(60u << 20, 'x') + "\"}}");
    struct case_t {
        const char* name;
        std::string file;
        const char* cap;  // kB
        int status;
        std::string err;
    };
    const std::string at = "pmmcurve-cli: --worksheet: ";
    // The device has no length to check beforehand, so its message says "more than" where an
    // ordinary file's gives the number of bytes. Running out of memory is the one case with status
    // 1; the others are refused files, with status 2.
    const case_t cases[] = {
        {"64 MiB of [", brackets, "204800", 2,
         at + brackets + ": line 1, column 65: nested deeper than 64 levels\n"},
        {"millions of loads", many, "204800", 2,
         at + many + ": loads holds " + std::to_string(count) +
             " loads; at most 100000 are read\n"},
        {"100 000 deep under an unknown key", deep, "204800", 2,
         at + deep + ": line 1, column " + std::to_string(head.size() + 10 + 63 + 1) +
             ": nested deeper than 64 levels\n"},
        {"a device that never ends", "/dev/zero", "204800", 2,
         at + "/dev/zero: the file holds more than 67108864 bytes (64 MiB), the most that is "
              "read\n"},
        {"a text of 60 MiB with too little memory to read it", long_text, "120000", 1,
         "pmmcurve-cli: EOutOfMemory: Out of memory.\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is set in the child's shell, so this process can still hold the large texts it
        // prepares.
        const result r = run_program({"/bin/sh", "-c",
                                      std::string("ulimit -v ") + c.cap + " && exec \"$0\" \"$@\"",
                                      PMM_CLI, "--worksheet", c.file});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(program, an_output_over_an_input_is_refused_and_nothing_is_written) {
    scratch files;
    const std::string w = (files / "w.pmmcurve").string();
    ASSERT_EQ(cli({"--B", "450", "--save-worksheet", w}).status, 0);
    const std::string before = file_text(w);
    const std::string t = (files / "t.csv").string();
    write_text(t, "N,M\n1,1\n");
    // A second name for the worksheet and, below, a link to the table of loads. Their paths differ
    // from the inputs', so the program has to recognise the file itself and not its name.
    fs::create_hard_link(w, files / "hard.pmmcurve");
    fs::create_symlink(t, files / "link.csv");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--worksheet", w, "--png", w},
         "--png cannot write over \"" + w + "\", which --worksheet reads"},
        {{"--worksheet", w, "--report", (files / "hard.pmmcurve").string()},
         "--report cannot write over \"" + (files / "hard.pmmcurve").string() +
             "\", which --worksheet reads"},
        {{"--worksheet", w, "--save-worksheet", w},
         "--save-worksheet cannot write over \"" + w + "\", which --worksheet reads"},
        {{"--loads", t, "--svg", (files / "link.csv").string()},
         "--svg cannot write over \"" + (files / "link.csv").string() + "\", which --loads reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const result r = cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(first_line(r.err), "pmmcurve-cli: " + c.message + "\n");
        // Both inputs are read again after each case, whichever of them it used.
        EXPECT_EQ(file_text(w), before);
        EXPECT_EQ(file_text(t), "N,M\n1,1\n");
    }
}

TEST(program, file_messages_say_what_happened) {
    scratch files;
    // A worksheet whose separator is a NUL: the message is whole, the NUL escaped.
    const std::string nul = (files / "nul.pmmcurve").string();
    write_text(nul,
               "{\"format_version\": 1, \"inputs\": {\"B\": \"500\", \"H\": \"600\", \"as1\": "
               "\"35\", \"As\": \"5024\", \"fcu\": \"14.3\", \"Fy\": \"300\", \"steps\": \"30\"}, "
               "\"separator\": \"\\u0000\"}");
    // The escape in the file becomes a real NUL in the separator. A message treated as a C string
    // would end there, so the text after it is part of the check.
    const result separator = cli({"--worksheet", nul});
    EXPECT_EQ(separator.status, 2);
    EXPECT_EQ(first_line(separator.err),
              "pmmcurve-cli: --worksheet: its separator \"\\x00\" cannot be used: a number or the "
              "output would read two ways (give another with --separator)\n");
    // A folder where a file would go.
    const result folder = cli({"--save-worksheet", files.dir().string()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err,
              "pmmcurve-cli: cannot write " + files.dir().string() + ": Is a directory\n");
    // Started inside the scratch folder, so that "." means that folder. The path "." contains no
    // file name to which a new file could be given.
    const result dot = run_program({"/bin/sh", "-c", "cd \"$1\" && exec \"$0\" --save-worksheet .",
                                    PMM_CLI, files.dir().string()});
    EXPECT_EQ(dot.status, 2);
    EXPECT_EQ(dot.err, "pmmcurve-cli: cannot write .: Is a directory\n");
}

// A table's picture named as the table itself (or a link to it) is refused: the table stays.
TEST(program, a_tables_picture_never_replaces_the_table) {
    scratch files;
    const std::string text = "name,steps\nC1,1\nC2,1\nC3,1\n";
    const fs::path pictures = files / "pics";
    fs::create_directories(pictures);
    const struct {
        const char* name;
        // The victim is the picture of the second row, so the conflict does not concern the first
        // file the run would write. In the first case the table itself bears the picture's name.
        fs::path table, victim;  // the table read, the picture it must not become
    } cases[] = {
        {"the table in the folder", pictures / "C2.png", pictures / "C2.png"},
        {"a hard link to it", files / "t.csv", pictures / "C2.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the end of the loop deletes the folder in which the
        // first table stands.
        write_text(c.table, text);
        // In the first case both paths are the same file already; in the second the link gives the
        // table another name, which a comparison of paths would not notice.
        if (c.victim != c.table)
            fs::create_hard_link(c.table, c.victim);
        const result r = cli({"--batch", c.table.string(), "--pictures", pictures.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "pmmcurve-cli: cannot write " + (pictures / "C2.png").string() +
                             ": it is a file this run reads\n");
        EXPECT_EQ(file_text(c.table), text);
        // The picture of C1 may have been written before the refusal, so the folder is emptied for
        // the next case.
        fs::remove_all(pictures);
        fs::create_directories(pictures);
    }
}

}  // namespace
}  // namespace cli_test
