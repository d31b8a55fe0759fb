/*
 * Turns command-line arguments into an options value and throws usage_error for what it cannot
 * accept. Single arguments are matched by option_of against the inputs and then the rule table;
 * the look-ahead walk and parse_options both go through it, so they share one idea of what an
 * option is. parse_options wants the worksheet already loaded, so worksheet_named can be called
 * first to find its file name in the raw arguments. parse_options then converts the values, checks
 * how they combine once the loop is done, and fills in the texts not given. worksheet_of turns the
 * outcome, with the same sheet, into a worksheet that can be saved.
 */
#include "cli/options.h"

#include "cli/io.h"
#include "formats/messages.h"
#include "formats/title_block.h"
#include "utf/utf.h"

namespace cli {

namespace {

// An id added here also needs a row in option_rules and a case in the switch of parse_options. If
// it belongs to one mode only, it must join for_section or for_table there too, or it is accepted
// in both modes without a word.
enum class option_id {
    input,  // one of the seven inputs (calc::inputs)
    separator,
    format,
    png,
    svg,
    marks,
    size,
    batch,
    delimiter,
    pictures,
    jobs,
    warnings,
    load,
    loads,
    report,
    reports,
    title_block,
    title_block_file,
    worksheet,
    save_worksheet,
    help,
    version
};

// What the readers must know about an option before they look at its value: takes_value decides
// whether the following argument belongs to it.
struct option_rule {
    std::string_view name;  // without "--"
    option_id id;
    bool takes_value;  // --svg: only without --batch
};

// The options beside the seven inputs, whose options are named after them.
constexpr option_rule input_option{"", option_id::input, true};
// Searched from the top, so the first row with a name wins. The rows "help" and "jobs" must stay:
// option_of looks them up for -h and -j without testing for null, and its callers dereference the
// rule.
constexpr option_rule option_rules[] = {
    {"separator", option_id::separator, true},
    {"format", option_id::format, true},
    {"png", option_id::png, true},
    {"svg", option_id::svg, true},
    {"marks", option_id::marks, false},
    {"size", option_id::size, true},
    {"batch", option_id::batch, true},
    {"delimiter", option_id::delimiter, true},
    {"pictures", option_id::pictures, true},
    {"jobs", option_id::jobs, true},
    {"warnings", option_id::warnings, true},
    {"load", option_id::load, true},
    {"loads", option_id::loads, true},
    {"report", option_id::report, true},
    {"reports", option_id::reports, true},
    {"title-block", option_id::title_block, true},
    {"title-block-file", option_id::title_block_file, true},
    {"worksheet", option_id::worksheet, true},
    {"save-worksheet", option_id::save_worksheet, true},
    {"help", option_id::help, false},
    {"version", option_id::version, false},
};

// An exact, case-sensitive match. The pointer is into the constant table, so it stays valid for
// the whole run and can be kept in a written_option.
const option_rule* find_option_rule(std::string_view name) {
    for (const option_rule& s : option_rules) {
        if (s.name == name)
            return &s;
    }
    // Null means no such name; option_of turns that into the "unknown option" message.
    return nullptr;
}

// A value quoted back in a message, cut when long (formats::shortened).
std::string quoted(std::string_view s) {
    return "\"" + formats::shortened(s) + "\"";
}

// The value of an option that names a file or a folder; an empty one is refused with `message`.
std::string nonempty(std::string_view value, const char* message) {
    // Since a given name is never empty after this, parse_options can use an empty string in
    // options to mean "not given" in its later checks.
    if (value.empty())
        throw usage_error(message);
    return std::string(value);
}

// `option` is the name as the user wrote it and serves the message only. The text is converted but
// not read as a number here, so "--B=abc" passes this step.
std::u16string text_value(std::string_view option, std::string_view value) {
    std::optional<std::u16string> t = utf::utf16_from_utf8(value);
    if (!t)
        throw usage_error(std::string(option) + ": the text is not valid UTF-8");
    // `*t` is an lvalue inside the optional, so returning it without the move would copy the
    // string.
    return std::move(*t);
}

// Accepts exactly one UTF-16 unit, since options keeps the separator as a char16_t. The order of
// the tests picks the message: first a character that is too high, then a wrong length or invalid
// UTF-8, then a mark that would be ambiguous.
char16_t separator_value(std::string_view value) {
    const std::optional<std::u16string> t = utf::utf16_from_utf8(value);
    // One character beyond U+FFFF arrives as two units, a surrogate pair, and gets its own message
    // because "takes one character" would puzzle someone who typed just one. Two ordinary
    // characters such as ".," also have size 2, but the first code point is then one unit long and
    // the next test refuses them.
    if (t && t->size() == 2 && utf::next_code_point(*t, 0).units == 2)
        throw usage_error("--separator cannot be " + quoted(value) +
                          ": a character beyond U+FFFF (a separator is one up to U+FFFF)");
    if (!t || t->size() != 1)
        throw usage_error("--separator takes one character, not " + quoted(value));
    if (!separator_allowed((*t)[0]))
        throw usage_error("--separator cannot be " + quoted(value) +
                          ": a number or the output would read two ways (use \".\", \",\" or "
                          "another mark)");
    return (*t)[0];
}

// Judges the word alone. "list" is accepted here even with --batch and refused in parse_options,
// where the mode is taken into account.
output_format format_value(std::string_view value) {
    if (value == "list")
        return output_format::list;
    if (value == "csv")
        return output_format::csv;
    if (value == "json")
        return output_format::json;
    throw usage_error("--format is list, csv or json, not " + quoted(value));
}

// A decimal number from `low` to `high`, digits only.
std::optional<std::int64_t> bounded_number(std::string_view s, std::int64_t low,
                                           std::int64_t high) {
    // Nine digits at most keep the running value below 10^9, so it cannot overflow before the
    // range is tested. Leading zeros count towards the nine: "008" reads as 8, while ten
    // characters are refused whatever their value.
    if (s.empty() || s.size() > 9)
        return std::nullopt;
    std::int64_t v = 0;
    for (const char c : s) {
        // Signs, blanks and points end the reading as well, so "+8" and "8 " are both refused.
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// "624x523" splits at index 3 into "624" and "523". A second x stays in the right half, where
// bounded_number refuses it as a non-digit, so "1x2x3" fails; "624x" fails on its empty half.
picture_size size_value(std::string_view value) {
    const std::size_t x = value.find_first_of("xX");
    if (x != std::string_view::npos) {
        const auto w = bounded_number(value.substr(0, x), 1, max_picture_side);
        const auto h = bounded_number(value.substr(x + 1), 1, max_picture_side);
        // Both sides have passed the range test by now, so narrowing them to 32 bits loses
        // nothing. If either failed, control falls through to the one message for a malformed
        // size.
        if (w && h)
            return {std::int32_t(*w), std::int32_t(*h)};
    }
    throw usage_error("--size is WxH, each from 1 to " + std::to_string(max_picture_side) +
                      " pixels (624x523), not " + quoted(value));
}

char delimiter_value(std::string_view value) {
    if (value == "," || value == ";")
        return value[0];
    // The word is accepted because a real tab is awkward to type in a shell; both spellings give
    // the same character.
    if (value == "tab" || value == "\t")
        return '\t';
    throw usage_error("--delimiter is \",\", \";\" or \"tab\", not " + quoted(value));
}

// The lower bound of 1 refuses "0", so the number of jobs given is at least one.
unsigned jobs_value(std::string_view value) {
    if (const auto n = bounded_number(value, 1, 4096))
        return unsigned(*n);
    throw usage_error("--jobs is a number from 1 to 4096, not " + quoted(value));
}

// One option as written: its rule, how it was named, and its inline value ("--x=v").
struct written_option {
    // Set by option_of in each value it returns; the readers dereference it without a test. The
    // views below it point into the argument, or into a literal for -j, so a written_option must
    // not outlive the arguments.
    const option_rule* rule = nullptr;
    std::string_view as_written;
    std::optional<std::string_view> inline_value;
    std::size_t input = 0;  // which input, for option_id::input
};

// The option an argument names, or nullopt for an argument that is not an option.
std::optional<written_option> option_of(std::string_view arg) {
    // The bare "--" would land here with an empty name, so both callers deal with it before they
    // call.
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] == '-') {
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> value;
        // Only the first "=" splits, which lets a value hold more of them:
        // "--title-block=project=A" gives the name "title-block" and the value "project=A".
        // "--png=" gives an empty value, which differs from no inline value at all.
        if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // The name with its dashes but without "=value", so "--B=400" is called "--B" in messages
        // and in the comparisons parse_options makes later.
        const std::string_view as_written = arg.substr(0, 2 + name.size());
        // Inputs are tried before the table, so an input would hide a table option of the same
        // name. The index comes from the distance to the start of calc::inputs and is what
        // texts.text() and given[] are indexed by.
        if (const calc::input_rule* input = calc::find_input(name))
            return written_option{&input_option, as_written, value,
                                  std::size_t(input - calc::inputs.data())};
        const option_rule* rule = find_option_rule(name);
        if (rule == nullptr)
            throw usage_error("unknown option --" + std::string(name));
        return written_option{rule, as_written, value};
    }
    if (arg == "-h")
        return written_option{find_option_rule("help"), arg, std::nullopt};
    // "-j8" carries its value "8" inline, while a bare "-j" leaves it empty so that the next
    // argument is used. "-j=8" gives "=8", which jobs_value refuses.
    if (arg.size() >= 2 && arg[0] == '-' && arg[1] == 'j') {
        std::optional<std::string_view> value;
        if (arg.size() > 2)
            value = arg.substr(2);
        return written_option{find_option_rule("jobs"), "-j", value};
    }
    // A single "-" is too short for this test and comes back as nullopt. It is of use only as a
    // value, where parse_options takes it without calling option_of.
    if (arg.size() >= 2 && arg[0] == '-')
        throw usage_error("unknown option " + std::string(arg));
    return std::nullopt;
}

// Walks the options before "--" as the reading proper reads them, the values of options that
// take one skipped, and hands `visit` each option with the index of its argument, until visit
// returns true. What does not read is left to the reading proper to report.
template <typename Visit>
void walk_options(const std::vector<std::string_view>& args, Visit visit) {
    // visit gets the index of the option itself, before any value is skipped, so a visitor finds a
    // separate value at i + 1.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--")
            return;
        std::optional<written_option> o;
        try {
            o = option_of(args[i]);
        } catch (const usage_error&) {
            continue;
        }
        if (!o)
            continue;
        if (visit(*o, i))
            return;
        // Whether --svg takes a value depends on --batch, which this walk may be looking for, so
        // the argument after it is not skipped. In "--svg --batch t.csv" that is how --batch is
        // found; in "--svg a.svg" the file name is simply passed over as a non-option.
        if (o->rule->takes_value && o->rule->id != option_id::svg && !o->inline_value)
            ++i;
    }
}

// Whether --batch is among the options (the values of other options skipped).
bool names_batch(const std::vector<std::string_view>& args) {
    bool batch = false;
    // Returning true stops the walk at the first --batch. parse_options needs the answer before
    // its own loop because --batch may stand after the --svg whose meaning it changes.
    walk_options(args, [&](const written_option& o, std::size_t) {
        batch = o.rule->id == option_id::batch;
        return batch;
    });
    return batch;
}

}  // namespace

// A separator passes if it cannot be taken for part of a number or of the output's own
// punctuation. "." and "," both reach the default branch of the switch and are allowed;
// parse_options applies the same test to a worksheet's separator.
bool separator_allowed(char16_t c) noexcept {
    if (c < 0x21 || (c >= 0x7F && c <= 0xA0) || (c >= 0xD800 && c <= 0xDFFF))
        return false;  // control characters, blanks, unpaired surrogates
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return false;  // digits, exponent marks, hexadecimal digits, INF and NAN
    // The signs could open a number and "$" opens a hexadecimal one; the quotes and ";" have a
    // meaning in the tables. The remaining cases are blanks and line breaks outside the ranges
    // tested above, and U+FEFF, the byte order mark.
    switch (c) {
        case u'+':
        case u'-':
        case u'$':
        case u'"':
        case u'\'':
        case u';':
        case u'\x1680':
        case u'\x2028':
        case u'\x2029':
        case u'\x202F':
        case u'\x205F':
        case u'\x3000':
        case u'\xFEFF':
            return false;
        default:
            return !(c >= 0x2000 && c <= 0x200B);  // the Unicode spaces
    }
}

// Starts from the texts a new section_texts holds and rewrites their points, so with "," the
// default 14.3 becomes "14,3". Without this a default would not read under the separator the user
// chose.
section_texts default_texts(char16_t separator) {
    section_texts t;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        for (char16_t& c : t.text(k)) {
            if (c == u'.')
                c = separator;
        }
    }
    return t;
}

// Built in place by title_block.emplace_back in parse_options. read_title_setting fills this
// object and returns its complaint, where an empty string means the setting was read.
title_block_field::title_block_field(std::string_view key_value) {
    if (const std::string e = formats::read_title_setting(key_value, *this); !e.empty())
        throw usage_error("--title-block: " + e);
}

// Works in three stages: the loop converts each value on its own, the checks after it look at
// combinations, and the end fills the missing texts. `sheet` may be null. Rules that involve two
// options belong after the loop, since the options can come in any order.
options parse_options(const std::vector<std::string_view>& args,
                      const worksheet::worksheet* sheet) {
    options o;
    // Set before the loop so that a --separator among the arguments replaces it.
    if (sheet != nullptr)
        o.separator = sheet->separator;
    const bool batch = names_batch(args);
    // Kept optional because the default depends on the mode: csv for a table, list for one
    // section.
    std::optional<output_format> format;
    std::vector<std::string> section_only;  // options given that only one section takes
    std::vector<std::string> table_only;
    // A flag for each input rather than a test for empty text, because "--B=" gives an empty text
    // on purpose and must not be replaced by a default.
    bool given[calc::inputs.size()] = {};  // which section texts were given
    // Needed because o.size alone does not tell whether the user asked for it.
    bool size_given = false;
    std::vector<std::u16string> load_values;  // split once the separator is known
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            if (i + 1 < args.size())
                throw usage_error("unexpected argument " + quoted(args[i + 1]));
            break;
        }
        const std::optional<written_option> w = option_of(args[i]);
        if (!w)
            throw usage_error("unexpected argument " + quoted(args[i]));
        const option_id id = w->rule->id;
        const std::string name(w->as_written);
        // With --batch, --svg is a plain switch that asks for SVG pictures beside the PNG ones;
        // without it, it names a file.
        const bool takes_value = w->rule->takes_value && !(batch && id == option_id::svg);
        std::string_view value;
        if (takes_value) {
            if (w->inline_value) {
                value = *w->inline_value;
            } else {
                if (i + 1 >= args.size())
                    throw usage_error("option " + name + " needs a value");
                // Moves i onto the value so that the loop does not read it again as an option.
                // Only two dashes are refused, so "-" for standard input and a negative number
                // such as "-400" get through.
                value = args[++i];
                // "--B --H 400" is a forgotten value, not the text "--H".
                if (value.size() >= 2 && value.substr(0, 2) == "--")
                    throw usage_error("option " + name + " needs a value (a value that begins " +
                                      "with \"--\" is written " + name + "=" +
                                      formats::shortened(value) + ")");
            }
        } else if (w->inline_value) {
            // Catches "--marks=1", and also "--svg=a.svg" when --batch is present.
            throw usage_error("option " + name + " takes no value");
        }
        switch (id) {
            case option_id::input:
                // A repeated option overwrites the earlier value, here and in most cases below.
                // --load and --title-block append instead and keep the order given.
                o.texts.text(w->input) = text_value(name, value);
                given[w->input] = true;
                break;
            case option_id::separator:
                o.separator = separator_value(value);
                break;
            case option_id::format:
                format = format_value(value);
                break;
            case option_id::png:
                o.png = nonempty(value, "--png needs a file name");
                break;
            case option_id::svg:
                if (batch) {
                    o.svg_pictures = true;
                } else {
                    o.svg = nonempty(value, "--svg needs a file name");
                }
                break;
            case option_id::marks:
                o.marks = true;
                break;
            case option_id::size:
                o.size = size_value(value);
                size_given = true;
                break;
            case option_id::batch:
                o.batch = nonempty(value, "--batch needs a file name, or - for standard input");
                break;
            case option_id::delimiter:
                o.delimiter = delimiter_value(value);
                break;
            case option_id::pictures:
                o.pictures = nonempty(value, "--pictures needs a folder");
                break;
            case option_id::jobs:
                o.jobs = jobs_value(value);
                break;
            case option_id::warnings:
                if (value != "all" && value != "summary")
                    throw usage_error("--warnings is all or summary, not " + quoted(value));
                o.all_warnings = value == "all";
                break;
            case option_id::load:
                // Kept whole for now: a --separator further along can still change which character
                // divides N from M.
                load_values.push_back(text_value(name, value));
                break;
            case option_id::loads:
                o.loads_file =
                    nonempty(value, "--loads needs a file name, or - for standard input");
                break;
            case option_id::report:
                o.report = nonempty(value, "--report needs a file name");
                break;
            case option_id::reports:
                o.reports = nonempty(value, "--reports needs a folder");
                break;
            case option_id::title_block:
                o.title_block.emplace_back(value);
                break;
            case option_id::worksheet:
                o.worksheet_file = nonempty(value, "--worksheet needs a file name");
                break;
            case option_id::save_worksheet:
                o.save_worksheet = nonempty(value, "--save-worksheet needs a file name");
                break;
            case option_id::title_block_file:
                o.title_block_file = nonempty(value, "--title-block-file needs a file name");
                break;
            // Returns at once, so nothing after --help is read and no combination is checked. An
            // error before it has already been thrown.
            case option_id::help:
                o.mode = run_mode::help;
                return o;
            case option_id::version:
                o.mode = run_mode::version;
                return o;
        }
        // Only the names are gathered here, and they are judged after the loop. That way --help
        // still works on a line that mixes options of the two modes.
        const bool for_section = id == option_id::input || id == option_id::png ||
                                 id == option_id::marks || (id == option_id::svg && !batch) ||
                                 id == option_id::load || id == option_id::loads ||
                                 id == option_id::report || id == option_id::worksheet ||
                                 id == option_id::save_worksheet;
        const bool for_table = id == option_id::delimiter || id == option_id::pictures ||
                               id == option_id::jobs || id == option_id::reports ||
                               id == option_id::warnings;
        if (for_section)
            section_only.push_back(name);
        if (for_table)
            table_only.push_back(name);
    }

    // A separator from --separator was tested when it was read, so only one from a worksheet can
    // fail. Testing after the loop lets --separator replace an unusable one and rescue the
    // command.
    if (sheet != nullptr && !separator_allowed(o.separator))
        throw usage_error("--worksheet: its separator " +
                          quoted(utf::to_utf8(std::u16string_view(&o.separator, 1))) +
                          " cannot be used: a number or the output would read two ways (give "
                          "another with --separator)");
    if (batch) {
        o.mode = run_mode::batch;
        // The first name in the list throws, so the loop never gets past one; the branches only
        // choose the advice. The last throw is left for the inputs, where substr(2) turns "--B"
        // into the column name "B".
        for (const std::string& name : section_only) {
            if (name == "--png" || name == "--svg" || name == "--marks")
                throw usage_error(name + " is for one section; a table's pictures go to " +
                                  "--pictures DIR");
            if (name == "--report")
                throw usage_error("--report is for one section; a table's reports go to " +
                                  std::string("--reports DIR"));
            if (name == "--worksheet" || name == "--save-worksheet")
                throw usage_error(name + " is for one section; a table's rows are its sections");
            if (name == "--load" || name == "--loads")
                throw usage_error(name + " is for one section; a table gives a row's load in its " +
                                  "N and M columns");
            throw usage_error(name + " is for one section; a table gives " + name.substr(2) +
                              " in its column");
        }
        // An empty optional compares unequal to list, so a batch without --format passes and
        // becomes csv.
        if (format == output_format::list)
            throw usage_error(
                "--format list is for one section; a table is written as csv or "
                "json");
        o.format = format.value_or(output_format::csv);
        if (o.svg_pictures && o.pictures.empty())
            throw usage_error("--svg with --batch needs --pictures DIR");
        if (size_given && o.pictures.empty())
            throw usage_error("--size is the pictures' size; with --batch it needs --pictures DIR");
        // Of the delimiters allowed, only "," can collide, as separator_allowed refuses ";" and
        // the tab. With both set to ",", a row holding 14,3 could be one field or two.
        if (o.delimiter && char16_t(*o.delimiter) == o.separator)
            throw usage_error("--separator cannot be the table's --delimiter");
    } else {
        for (const std::string& name : table_only)
            throw usage_error(name + " is for a table (--batch FILE)");
        o.format = format.value_or(output_format::list);
        if (size_given && o.png.empty() && o.svg.empty())
            throw usage_error("--size is the pictures' size; it needs --png FILE or --svg FILE");
        if (o.marks && o.png.empty() && o.svg.empty())
            throw usage_error(
                "--marks draws the loads on the pictures; it needs --png FILE or "
                "--svg FILE");
        // Two outputs into one file: the second would replace the first.
        const std::pair<const char*, const std::string*> files[] = {
            {"--png", &o.png},
            {"--svg", &o.svg},
            {"--report", &o.report},
            {"--save-worksheet", &o.save_worksheet}};
        // b starts after a, so each pair is compared once and no output with itself. Outputs not
        // given are empty and are skipped. An output file added to options belongs in this list,
        // which serves the check against the inputs too.
        for (std::size_t a = 0; a < std::size(files); ++a) {
            for (std::size_t b = a + 1; b < std::size(files); ++b) {
                if (!files[a].second->empty() && !files[b].second->empty() &&
                    same_file(*files[a].second, *files[b].second))
                    throw usage_error(std::string(files[a].first) + " and " + files[b].first +
                                      " name the same file " + quoted(*files[b].second));
            }
        }
        // An output over an input: the file would be lost before (or while) it is read.
        const std::pair<const char*, const std::string*> inputs[] = {
            {"--worksheet", &o.worksheet_file},
            {"--loads", &o.loads_file},
            {"--title-block-file", &o.title_block_file}};
        for (const auto& [output, output_file] : files) {
            for (const auto& [input, input_file] : inputs) {
                // "-" stands for standard input, not for a file on disk, so no output can
                // overwrite it.
                if (!output_file->empty() && !input_file->empty() && *input_file != "-" &&
                    same_file(*output_file, *input_file))
                    throw usage_error(std::string(output) + " cannot write over " +
                                      quoted(*output_file) + ", which " + input + " reads");
            }
        }
        // Follows the separator so that a decimal comma is not taken for the divider. With "." the
        // value "400,50" gives N "400" and M "50"; with "," the value "400,5;50" gives "400,5" and
        // "50".
        const char16_t between = char16_t(formats::csv_delimiter(o.separator));
        for (const std::u16string& v : load_values) {
            const std::size_t at = v.find(between);
            // Exactly one divider is required: "400" has none and "400,50,60" has two. An empty
            // half, as in "400,", passes, since the halves are only cut here and not read as
            // numbers.
            if (at == std::u16string::npos || v.find(between, at + 1) != std::u16string::npos) {
                throw usage_error("--load takes N and M with one \"" +
                                  std::string(1, char(between)) + "\" between them, not " +
                                  quoted(utf::to_utf8(v)));
            }
            o.loads.push_back({v.substr(0, at), v.substr(at + 1)});
        }
    }
    // Standard input can be read through only once, so the second reader would find it at its end.
    if (o.loads_file == "-" && o.title_block_file == "-")
        throw usage_error("--loads and --title-block-file cannot both read standard input");
    // Title fields are used by reports and by a saved worksheet; without one of these outputs they
    // would be dropped silently. The message names --title-block when both options were given.
    if ((!o.title_block.empty() || !o.title_block_file.empty()) && o.report.empty() &&
        o.reports.empty() && o.save_worksheet.empty()) {
        throw usage_error(
            std::string(o.title_block.empty() ? "--title-block-file" : "--title-block") +
            " is for a report (--report FILE, or --reports DIR with --batch)");
    }
    // worksheet_of gathers loads from the sheet and from o.loads only, so loads from a file would
    // be absent from the saved worksheet.
    if (!o.save_worksheet.empty() && !o.loads_file.empty())
        throw usage_error(
            "--save-worksheet takes the loads of --load and --worksheet, not those of --loads");
    // The texts not given are the worksheet's, else the window's initial values, written with
    // the chosen separator.
    section_texts defaults = default_texts(o.separator);
    // The sheet's texts are copied as they stand, while the defaults have had their point
    // replaced. The same loop runs in batch mode, where no input can have been given.
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        if (!given[k])
            o.texts.text(k) = sheet != nullptr ? sheet->texts[k] : defaults.text(k);
    }
    return o;
}

// Returns an empty string when no worksheet is named. It reports no errors itself: a missing or
// empty value is left for parse_options, which reads the same arguments again.
std::string worksheet_named(const std::vector<std::string_view>& args) {
    std::string file;
    walk_options(args, [&](const written_option& o, std::size_t i) {
        if (o.rule->id == option_id::worksheet) {
            // A next argument that starts with "--" is a forgotten value to parse_options, so it
            // is not taken for a file name here either.
            if (o.inline_value)
                file = *o.inline_value;
            else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
                file = args[i + 1];
        }
        // The walk goes on to the end so that the last --worksheet wins, as it does in
        // parse_options, where each one overwrites worksheet_file. Stopping at the first could
        // load one file while options named another.
        return false;
    });
    return file;
}

// Expects options that parse_options made with the same sheet: the texts and the separator are
// then already merged, and only the loads and the title still have to come from the sheet. The
// fields in o.title_block are not applied here.
worksheet::worksheet worksheet_of(const options& o, const worksheet::worksheet* sheet) {
    worksheet::worksheet w;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        w.texts[k] = o.texts.view().*(calc::inputs[k].text);
    w.separator = o.separator;
    if (sheet != nullptr) {
        w.loads = sheet->loads;
        w.title = sheet->title;
    }
    // Added after the sheet's own loads, so the loads already saved keep their positions. The
    // first member of each stays empty because --load gives only N and M.
    for (const options::load_texts& l : o.loads)
        w.loads.push_back({{}, l.N, l.M});
    return w;
}

// Kept apart from the full help, which begins with it. Nothing ties the text to option_rules, so
// an option added or renamed there must be changed here by hand.
std::string usage_text() {
    return "usage: pmmcurve-cli [--B TEXT] [--H TEXT] [--as1 TEXT] [--As TEXT] [--fcu TEXT]\n"
           "                    [--Fy TEXT] [--steps TEXT] [--separator C]\n"
           "                    [--format list|csv|json] [--png FILE] [--svg FILE] [--marks]\n"
           "                    [--size WxH] [--load N,M]... [--loads FILE|-] [--report FILE]\n"
           "                    [--title-block KEY=VALUE]... [--title-block-file FILE]\n"
           "                    [--worksheet FILE] [--save-worksheet FILE]\n"
           "       pmmcurve-cli --batch FILE|- [--separator C] [--format csv|json]\n"
           "                    [--delimiter C] [--pictures DIR [--svg]] [--size WxH] [--jobs N]\n"
           "                    [--reports DIR] [--title-block KEY=VALUE]...\n"
           "                    [--title-block-file FILE] [--warnings all|summary]\n"
           "       pmmcurve-cli --help | --version\n";
}

// Defaults, limits and exit codes are written out as plain text, among them the 16384 pixels that
// size_value takes from max_picture_side. A change to such a value has to be repeated here.
std::string help_text() {
    return usage_text() +
           "\n"
           "Computes the P-M interaction curve of a rectangular reinforced-concrete section\n"
           "exactly as the pmmcurve window does, for one section or a table of sections.\n"
           "\n"
           "One section:\n"
           "  --B, --H, --as1, --As, --fcu, --Fy TEXT\n"
           "                    width, height, face to bar centroid (mm), bar area of one\n"
           "                    face (mm^2), concrete and steel strength (MPa); read as the\n"
           "                    window reads its boxes (defaults 500 600 35 5024 14.3 300,\n"
           "                    written with the chosen separator)\n"
           "  --steps TEXT      number of axial force steps (default 30; $1E or 0x1E is hex)\n"
           "  --format FORMAT   list: the point list, one \"N,M\" line per point (kN, kN*m);\n"
           "                    csv: step,N_kN,M_kNm; json: ratio, points and failure,\n"
           "                    every number a string of the list's digits\n"
           "  --png FILE        the diagram as the window draws it (624x523 at 96 dpi)\n"
           "  --svg FILE        the same drawing as SVG\n"
           "  --marks           the loads' marks on the pictures, as the window draws them\n"
           "                    (those whose N and M read: a diamond when ok, else a cross)\n"
           "  --size WxH        another picture size, 1 to 16384 pixels each (with a picture)\n"
           "  --load N,M        check a design load: N in kN (compression positive), M in\n"
           "                    kN*m, read as the boxes are (\";\" between them with the\n"
           "                    separator \",\"); repeatable; named 1, 2, ... in order\n"
           "  --loads FILE      check the loads of a table (CSV with columns N, M and\n"
           "                    optionally name), or standard input for -\n"
           "                    Each load: its moment capacity M_u at N, the utilisation\n"
           "                    M/M_u and ok, exceeds M_u, exceeds N0 or tension; json adds\n"
           "                    the curve's control points\n"
           "  --report FILE     write the calculation sheet as PDF: title block, inputs,\n"
           "                    method, results, diagram, the loads' check and the points\n"
           "                    (about 200 of them past 210; the csv has every one)\n"
           "  --worksheet FILE  compute a worksheet (NAME.pmmcurve: the inputs as typed, the\n"
           "                    separator, the loads and the title block); the options given\n"
           "                    with it replace its inputs, --load adds loads after its own\n"
           "  --save-worksheet FILE\n"
           "                    write the worksheet this command states (with --worksheet,\n"
           "                    the merged one) before computing it; not with --loads\n"
           "\n"
           "A table (CSV with a header naming columns among name,B,H,as1,As,fcu,Fy,steps;\n"
           "a missing column takes the default; columns N and M give the row a load to\n"
           "check; quoted fields; \",\" or \";\"; UTF-8):\n"
           "  --batch FILE      read the table from FILE, or standard input for -\n"
           "  --format FORMAT   csv: name,step,N_kN,M_kNm rows; json: one object a row\n"
           "  --delimiter C     \",\", \";\" or \"tab\" (default: found from the header)\n"
           "  --pictures DIR    write NAME.png for each row into DIR, created when missing\n"
           "                    (with --svg also NAME.svg; NAME made safe as a file name)\n"
           "  -j, --jobs N      rows computed at once (default: every core); the output is\n"
           "                    the same whatever the number\n"
           "  --reports DIR     write NAME.pdf, each row's calculation sheet, into DIR (NAME\n"
           "                    as --pictures names them; the row's load from N and M)\n"
           "  --warnings WHICH  summary (default): the rows' warnings in the output only\n"
           "                    (csv: a warnings column and a row a warning; json: each\n"
           "                    row's warnings), and one line on standard error with their\n"
           "                    count and first rows; all: also each on its own line there\n"
           "\n"
           "Both:\n"
           "  --title-block KEY=VALUE\n"
           "                    a field of the reports' (and the worksheet's) title block,\n"
           "                    KEY one of project,\n"
           "                    member, calculated_by, checked_by, revision, date (default:\n"
           "                    the report's date); repeatable, after those of the file\n"
           "  --title-block-file FILE\n"
           "                    title-block fields as KEY=VALUE lines (UTF-8; # comments)\n"
           "                    Reports are dated SOURCE_DATE_EPOCH when it is set, so the\n"
           "                    same inputs give the same bytes\n"
           "  --separator C     decimal separator of every number read and written\n"
           "                    (default \".\"; the locale is never asked); with \",\" the\n"
           "                    csv fields are separated by \";\"; digits, letters, signs,\n"
           "                    quotes, \";\" and blanks are refused\n"
           "  --                ends the options (a value that begins with two dashes is\n"
           "                    joined to its option: --B=VALUE)\n"
           "  -h, --help        this text\n"
           "  --version         the version\n"
           "\n"
           "Exit status: 0 done, 1 a calculation or drawing failed (its message on standard\n"
           "error, naming the option or column whose text did not read; what came before it\n"
           "written), 2 a usage, table or file error (the rows before it written), 3 every\n"
           "calculation done but a load is not ok.\n";
}

}  // namespace cli
