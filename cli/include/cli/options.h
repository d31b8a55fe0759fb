// The command line of pmmcurve-cli.
//
//   pmmcurve-cli [--B TEXT] [--H TEXT] [--as1 TEXT] [--As TEXT] [--fcu TEXT] [--Fy TEXT]
//                [--steps TEXT] [--separator C] [--format list|csv|json]
//                [--png FILE] [--svg FILE] [--marks] [--size WxH] [--load N,M]...
//                [--loads FILE|-]
//                [--report FILE] [--title-block KEY=VALUE]... [--title-block-file FILE]
//                [--worksheet FILE] [--save-worksheet FILE]
//   pmmcurve-cli --batch FILE|- [--separator C] [--format csv|json] [--delimiter C]
//                [--pictures DIR [--svg]] [--size WxH] [--jobs N]
//                [--reports DIR] [--title-block KEY=VALUE]... [--title-block-file FILE]
//                [--warnings all|summary]
//   pmmcurve-cli --help | --version
//
// Conventions: "--name VALUE" and "--name=VALUE" are the same; a value is taken as it is, so it
// may be empty or begin with "-" ("--Fy -300", "--as1="), but a separate value that begins
// with "--" is taken for a forgotten value ("--B --H 400" is refused; write "--B=--H"); "--" ends
// the options; names are exact and case-sensitive (--As and --as1 differ); a later occurrence of an
// option replaces an earlier one; -h is --help and "-j N" / "-jN" is --jobs N. No argument other
// than options is taken. --help and --version are answered where they stand.
//
// With --batch, --svg takes no file (it asks for SVG pictures beside the PNGs); it is told
// apart by looking for --batch among the options first. The options of one form are usage
// errors in the other: a table's texts come from its columns and its pictures go to
// --pictures; --delimiter, --pictures and --jobs need --batch; --format list is one section's.
//
// Values:
//   TEXT          UTF-8 (not well-formed: a usage error), converted to UTF-16 exactly; read
//                 later as the window reads its boxes
//   --separator   one UTF-16 unit ("." by default; the locale is never asked) that
//                 separator_allowed takes; with --batch, not the table's --delimiter
//   --format      list (one section's default), csv (a table's default), json
//   --size        W x H pixels, 1 to 16384 each, written "624x523" (or "624X523"); only with
//                 a picture (--png, --svg, --pictures)
//   --marks       no value; one section's pictures get the loads' marks (--png or --svg
//                 needed), as the window's Save Picture As draws them
//   --delimiter   ",", ";" or "tab" (else found from the header)
//   --jobs        1 to 4096 (every core by default)
//   --warnings    all or summary (the default), a table's (cli::batch_settings::all_warnings)
//   --load        N and M with csv_delimiter(separator) between them, split once the separator
//                 is known: "2434.8,1084.9"; under --separator "," "2434,8;1084,9"
//   --report      one section's calculation sheet (PDF); --reports DIR: a table's, one a row
//   --png, --svg, --report: each its own file (cli::same_file: "x" and "./x" are one file)
//   --title-block KEY=VALUE (formats/title_block.h), read here, applied in order after the
//                 fields of --title-block-file; both only with --report, --reports or
//                 --save-worksheet
//   --worksheet   a worksheet file (worksheet/file.h), read before the options
//                 (worksheet_named): its texts and separator are those of the options not
//                 given, its loads come before those of --load, its title block before the
//                 fields of --title-block-file and --title-block
//   --save-worksheet  the worksheet the command line states (worksheet_of), written before the
//                 calculation; not with --loads (a table's loads are read as they are checked)
//
// Anything else is a usage_error whose message names the offending argument:
//   {"--Bx"}                 -> "unknown option --Bx"
//   {"--B"}                  -> "option --B needs a value"
//   {"--separator", "1"}     -> "--separator cannot be \"1\": a number or the output would read
//                               two ways (use \".\", \",\" or another mark)"
//   {"--separator", ",,"}    -> "--separator takes one character, not \",,\""
//   {"--batch", "t", "--B", "1"} -> "--B is for one section; a table gives B in its column"
//   {"--png", "x", "--svg", "./x"} -> "--png and --svg name the same file \"./x\""
// A value quoted back is cut after 200 characters, its length stated (formats::shortened).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "formats/output.h"
#include "formats/title_block.h"
#include "worksheet/worksheet.h"

namespace cli {

class usage_error : public std::runtime_error {
  public:
    explicit usage_error(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    explicit usage_error(const char* message) : usage_error(std::string(message)) {}
    // The whole message: it may quote a worksheet's text holding a NUL, where what() ends.
    const std::string& message() const noexcept { return message_; }

  private:
    std::string message_;
};

using formats::output_format;

// The seven texts of one section, owned; a default-made one holds the window's initial texts
// (with "." as the decimal separator: default_texts gives them for another).
struct section_texts {
    std::u16string B{calc::initial_texts.B}, H{calc::initial_texts.H}, as1{calc::initial_texts.as1},
        As{calc::initial_texts.As}, fcu{calc::initial_texts.fcu}, Fy{calc::initial_texts.Fy},
        steps{calc::initial_texts.steps};
    calc::input_texts view() const { return {B, H, as1, As, fcu, Fy, steps}; }
    // The text of input i, in the order of calc::inputs.
    std::u16string& text(std::size_t i) {
        std::u16string section_texts::*const members[] = {
            &section_texts::B,   &section_texts::H,  &section_texts::as1,  &section_texts::As,
            &section_texts::fcu, &section_texts::Fy, &section_texts::steps};
        return this->*members[i];
    }
    friend bool operator==(const section_texts&, const section_texts&) = default;
};

struct picture_size {
    std::int32_t width = 624, height = 523;  // Image1 at 96 dpi
    friend bool operator==(const picture_size&, const picture_size&) = default;
};
inline constexpr std::int32_t max_picture_side = 16384;

enum class run_mode { section, batch, help, version };

// One --title-block KEY=VALUE, read where it is given: made from its text, it throws
// usage_error("--title-block: ...") for a text that does not read.
struct title_block_field : formats::title_setting {
    title_block_field(std::string_view key_value);
    title_block_field(const char* key_value) : title_block_field(std::string_view(key_value)) {}
};

struct options {
    run_mode mode = run_mode::section;
    section_texts texts;
    char16_t separator = u'.';
    output_format format = output_format::list;
    std::string png, svg;  // one section's pictures; empty: none
    bool marks = false;    // the loads' marks on them
    picture_size size;
    std::string batch;              // the table's file, "-" for standard input
    std::optional<char> delimiter;  // the table's; empty: found from the header
    std::string pictures;           // a table's picture folder; empty: none
    bool svg_pictures = false;      // a table's: SVG beside each PNG
    unsigned jobs = 0;              // 0: every core
    bool all_warnings = false;      // a table's: --warnings all (each on standard error)
    // One section's design loads: --load N,M in order, then those of --loads FILE ("-":
    // standard input), named by position when unnamed.
    struct load_texts {
        std::u16string N, M;
        friend bool operator==(const load_texts&, const load_texts&) = default;
    };
    std::vector<load_texts> loads;
    std::string loads_file;
    // The calculation sheets: one section's file, or a table's folder; empty: none.
    std::string report;
    std::string reports;
    std::vector<title_block_field> title_block;  // --title-block KEY=VALUE, in order
    std::string title_block_file;
    std::string worksheet_file;  // --worksheet FILE; empty: none
    std::string save_worksheet;  // --save-worksheet FILE; empty: none
    friend bool operator==(const options&, const options&) = default;
};

// Whether `c` may be the decimal separator: not a character that a number's text or the output
// holds for itself (digits, letters, "+", "-", "$"), not a quote, blank or control character,
// and not ";", the csv field separator under a decimal comma.
//   separator_allowed(u'.') -> true;  separator_allowed(u'\u066B') -> true
//   separator_allowed(u'1') -> false; separator_allowed(u'e') -> false; separator_allowed(u' ')
//   -> false
bool separator_allowed(char16_t c) noexcept;

// The window's initial texts, their decimal points written as `separator`: the values a
// missing option or column takes.
//   default_texts(u',').fcu -> u"14,3"
section_texts default_texts(char16_t separator);

// Reads the arguments after the program's name. `sheet`, when given, is the worksheet that
// --worksheet names, already read: the texts and the separator not given are its own (else the
// window's initial texts and ".").
options parse_options(const std::vector<std::string_view>& args,
                      const worksheet::worksheet* sheet = nullptr);

// The file the last --worksheet names, found before the options are read (its separator is
// needed to read them): "" when none. Values of other options are skipped, "--" ends the search.
//   {"--worksheet", "c1.pmmcurve", "--B", "400"} -> "c1.pmmcurve"
//   {"--B=--worksheet", "x"}                        -> ""
std::string worksheet_named(const std::vector<std::string_view>& args);

// The worksheet a section's command line states, but for the fields of --title-block-file and
// --title-block (read by the caller, which applies them after): the texts and the separator of
// `o`; the loads of `sheet` (when given), then those of --load; the title block of `sheet`.
worksheet::worksheet worksheet_of(const options& o, const worksheet::worksheet* sheet);

// The text of --help: the usage lines and what each option does.
std::string help_text();
// The usage lines alone (after a usage error).
std::string usage_text();

}  // namespace cli
