/*
 * Writes a section's points and loads as a plain list, CSV rows or one JSON object, appending to
 * the caller's string; CSV and JSON also have a place for warnings, and JSON for a failure. The
 * free functions split, quote and escape text, and section_writer calls them as its methods run in
 * order: begin, ratio, list, points, loads, end. Flags record which JSON members are written or
 * still open, so a calculation that stops early still ends as closed JSON. Warnings are gathered
 * on the way and written last. The optional flush callback runs between rows, and whatever remains
 * after end() is left in the string.
 */
#include "formats/output.h"

#include <array>
#include <charconv>
#include <cstring>

#include "arith/errors.h"
#include "formats/messages.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace formats {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void put_unicode_escape(std::string& out, char16_t u) {
    out += "\\u";
    out += hex_digits[(u >> 12) & 15];
    out += hex_digits[(u >> 8) & 15];
    out += hex_digits[(u >> 4) & 15];
    out += hex_digits[u & 15];
}

// The escape of a character below 0x80 that JSON does not take as it is, or nullptr.
const char* json_escape(char16_t c) {
    switch (c) {
        case u'"':
            return "\\\"";
        case u'\\':
            return "\\\\";
        case u'\b':
            return "\\b";
        case u'\f':
            return "\\f";
        case u'\n':
            return "\\n";
        case u'\r':
            return "\\r";
        case u'\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// The point lines are ASCII but for the separator: copied unit by unit while they are.
void append_line_text(std::string& out, std::u16string_view s) {
    char ascii[64];
    if (s.size() <= sizeof ascii) {
        std::size_t i = 0;
        for (; i < s.size() && s[i] < 0x80; ++i)
            ascii[i] = static_cast<char>(s[i]);
        out.append(ascii, i);
        if (i == s.size())
            return;
        // The front unit is now the first one outside ASCII, so a surrogate pair there is still
        // whole when the rest is converted.
        s.remove_prefix(i);
    }
    utf::append_utf8(out, s);
}

// An empty field needs no quotes, so a missing value is written as nothing between two delimiters.
bool needs_csv_quotes(std::string_view field, char delimiter) {
    for (const char c : field) {
        if (c == delimiter || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

}  // namespace

// Splits at the joining comma even when the separator is a comma too: in
// "1,234567E+002,5,000000E+001" the search starts at index 13, past the comma at index 1. If no
// joining comma is found, the whole line becomes N and M stays empty.
point_texts split_point_line(std::u16string_view line) {
    const std::size_t start = !line.empty() && line[0] == u'-' ? 1 : 0;
    const std::u16string_view word = line.substr(start, 3);
    std::size_t comma = std::u16string_view::npos;
    // INF and NAN have no exponent to count past, so their comma is expected right after the three
    // letters: at index 4 in "-INF,NAN".
    if ((word == u"INF" || word == u"NAN") && line.size() > start + 3 && line[start + 3] == u',') {
        comma = start + 3;
    } else if (line.size() > start + 13) {
        // [-]D S DDDDDD E (+|-) DDD[D]: the joining comma comes after at least three exponent
        // digits; the separator, the only other place a comma can be, is before them.
        comma = line.find(u',', start + 13);
    }
    if (comma == std::u16string_view::npos)
        return {line, {}};
    return {line.substr(0, comma), line.substr(comma + 1)};
}

// A decimal comma would split each number into two fields, so it moves the delimiter to a
// semicolon. For any other separator the delimiter is a comma, so the two differ in every case.
char csv_delimiter(char16_t separator) {
    return separator == u',' ? ';' : ',';
}

// The column order is a contract with point_values(), point(), load() and end(), which place their
// values by writing delimiters themselves. A column added here has to be added to their rows and
// delimiter counts as well. In the rows, the name column has to come from the writer's prefix.
std::string csv_header(bool with_name, char delimiter, bool with_loads, bool with_warnings) {
    std::string h;
    if (with_name) {
        h += "name";
        h += delimiter;
    }
    h += "step";
    h += delimiter;
    h += "N_kN";
    h += delimiter;
    h += "M_kNm";
    if (with_loads) {
        for (const char* name : {"load", "M_u_kNm", "utilisation", "verdict"}) {
            h += delimiter;
            h += name;
        }
    }
    if (with_warnings) {
        h += delimiter;
        h += "warnings";
    }
    h += '\n';
    return h;
}

// Quotes only where needed and doubles the quotes inside: 5"x becomes "5""x".
void append_csv_field(std::string& out, std::string_view field, char delimiter) {
    if (!needs_csv_quotes(field, delimiter)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Tells whether a spreadsheet could read the field as a formula. The first character can settle
// it; after a leading sign the rest is scanned, so "-1.5E+3" stays a number while "-5+A1" counts
// as a formula because of the A. An empty field does not count as one.
bool csv_formula_like(std::string_view field, char16_t separator) {
    if (field.empty())
        return false;
    switch (field[0]) {
        case '=':
        case '@':
        case '\t':
        case '\r':
            return true;
        case '+':
        case '-':
            break;
        default:
            return false;
    }
    // A sign followed by a number's characters only stays a number (a load's "-5").
    std::size_t i = 0;
    while (i < field.size()) {
        const std::size_t n = utf::sequence_length(field, i);
        const char c = field[i];
        const bool number_character =
            n == 1 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',' ||
                       c == 'e' || c == 'E' || c == ' ');
        if (!number_character) {
            if (n == 0)
                return true;
            // A character outside the number set passes only if it is the decimal separator
            // itself: with the separator "·" the text "-1·5" is still a number. The equals and at
            // signs count as formula characters even when they are the separator.
            std::u16string unit;
            utf::assign_utf16(unit, field.substr(i, n));
            if (unit.size() != 1 || unit[0] != separator || separator == u'=' || separator == u'@')
                return true;
        }
        i += n == 0 ? 1 : n;
    }
    return false;
}

// The apostrophe goes inside the quotes so that it becomes the field's first character: =A1 is
// written as "'=A1". The quotes are written without asking needs_csv_quotes(), which does not look
// for an equals sign or a tab.
void append_csv_text(std::string& out, std::string_view field, char delimiter, char16_t separator) {
    if (!csv_formula_like(field, separator)) {
        append_csv_field(out, field, delimiter);
        return;
    }
    out += "\"'";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void append_json_string(std::string& out, std::u16string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
            out += static_cast<char>(c);
        } else if (const char* e = c < 0x80 ? json_escape(c) : nullptr) {
            out += e;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {  // C0, DEL and C1: steer terminals
            put_unicode_escape(out, c);
        } else if (const utf::code_point_at p = utf::next_code_point(text, i); p.well_formed) {
            utf::append_code_point(out, p.value);
            // The loop adds one itself, so only the extra unit of a surrogate pair is skipped
            // here.
            i += p.units - 1;
        } else {
            put_unicode_escape(out, c);  // unpaired: kept, as an escape
        }
    }
    out += '"';
}

// Works byte by byte and copies bytes from 0x80 up as they stand, apart from C1 controls. The
// result is therefore valid UTF-8 only if the input was.
void append_json_string(std::string& out, std::string_view utf8) {
    out += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const auto c = static_cast<unsigned char>(ch);
        // Past the end the next byte is read as zero, which lies outside 0x80 to 0x9F, so a final
        // C2 is not taken for the start of a control.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // a C1 control, as the escape above
            put_unicode_escape(out, char16_t(next));
            ++i;
        } else if (c >= 0x20 && c != 0x7F && c != '"' && c != '\\') {
            out += ch;
        } else if (const char* e = json_escape(c)) {
            out += e;
        } else {
            put_unicode_escape(out, c);
        }
    }
    out += '"';
}

// The prefix is written unchanged, right after the opening brace in JSON and at the start of each
// CSV row; the list form does not use it. It must therefore arrive already escaped and, unless
// empty, end with its own comma or delimiter. What depends on the separator is settled here once
// for all rows.
section_writer::section_writer(output_format format, char16_t separator, std::string& out,
                               std::string prefix, std::function<void()> flush,
                               std::function<void(std::int32_t)> reserve_hook)
    : format_(format),
      separator_(separator),
      delimiter_(csv_delimiter(separator)),
      quote_numbers_(separator == u'"' || separator == u'\r' || separator == u'\n'),
      plain_separator_(separator >= 0x20 && separator < 0x7F && separator != u'"' &&
                       separator != u'\\'),
      out_(out),
      prefix_(std::move(prefix)),
      flush_(std::move(flush)),
      reserve_hook_(std::move(reserve_hook)) {}

void section_writer::begin() {
    if (format_ == output_format::json) {
        out_ += '{';
        out_ += prefix_;
    }
}

// The trailing comma relies on "points" coming next, from list_emptied() or close_points().
// ratio_written_ keeps those two from adding a null ratio after this one. In JSON this has to be
// called before list_emptied(), or the member would land inside the array.
void section_writer::rebar_ratio(double, std::u16string_view text) {
    if (format_ != output_format::json)
        return;
    out_ += "\"rebar_ratio\":";
    append_json_string(out_, text);
    out_ += ',';
    ratio_written_ = true;
}

// Must come before the first point in JSON, since points are written as bare array elements. A
// ratio not given by now is written as null, because there is no place for it once the array is
// open.
void section_writer::list_emptied() {
    if (format_ != output_format::json)
        return;
    if (!ratio_written_) {
        out_ += "\"rebar_ratio\":null,";
        ratio_written_ = true;
    }
    out_ += "\"points\":[";
    list_open_ = true;
}

bool section_writer::reserve(std::int32_t length) {
    if (reserve_hook_)
        reserve_hook_(length);
    return true;
}

namespace {

// Copies without a terminator or a bounds check and returns the new end, so the caller's buffer
// must have the room.
char* put(char* out, std::string_view s) noexcept {
    std::memcpy(out, s.data(), s.size());
    return out + s.size();
}

}  // namespace

// The delimiter and plain_separator_ were derived from the constructor's separator, so a call with
// a different one is also left to the base class.
bool section_writer::point_values(std::int32_t i, const calc::point& p, const arith::xf& N_kN,
                                  const arith::xf& M_kNm, char16_t separator) {
    // A line holds digits, "E", signs, the comma and the separator: with a separator that needs
    // no escape in any form, its row is put together in place, in one piece, its numbers
    // written as bytes.
    if (!plain_separator_ || separator != separator_)
        return calculation_sink::point_values(i, p, N_kN, M_kNm, separator);
    // The cast loses nothing: plain_separator_ holds only for values from 0x20 to 0x7E.
    const char sep = static_cast<char>(separator);
    // The 48 bytes beyond the two numbers hold the fixed text and the step. JSON needs the most: a
    // comma 1, the step key 8, the step up to 11, the N and M keys 6 and 7, and the close 2, which
    // makes 35. Longer keys have to be counted against this limit.
    char row[2 * text::exponent7_bytes + 48];
    char* at = row;
    switch (format_) {
        case output_format::list:
            at += text::write_exponent7_ascii(at, N_kN, sep);
            *at++ = ',';
            at += text::write_exponent7_ascii(at, M_kNm, sep);
            break;
        case output_format::csv:
            // The prefix goes straight to out_, since its length is not counted in the row buffer.
            // It still precedes the row, which is appended at the end.
            out_ += prefix_;
            // A 32-bit step takes at most 11 characters with its sign, so the limit of 12 suffices
            // and the error code needs no check.
            at = std::to_chars(at, at + 12, i).ptr;
            *at++ = delimiter_;
            at += text::write_exponent7_ascii(at, N_kN, sep);
            *at++ = delimiter_;
            at += text::write_exponent7_ascii(at, M_kNm, sep);
            if (with_loads_) {
                // A point leaves the four load columns empty, but their delimiters keep the row as
                // wide as the header.
                for (int k = 0; k < 4; ++k)
                    *at++ = delimiter_;
            }
            if (with_warnings_)
                *at++ = delimiter_;
            break;
        case output_format::json:
            if (!first_point_)
                *at++ = ',';
            first_point_ = false;
            at = put(at, "{\"step\":");
            at = std::to_chars(at, at + 12, i).ptr;
            at = put(at, ",\"N\":\"");
            at += text::write_exponent7_ascii(at, N_kN, sep);
            at = put(at, "\",\"M\":\"");
            at += text::write_exponent7_ascii(at, M_kNm, sep);
            *at++ = '"';
            *at++ = '}';
            break;
    }
    if (format_ != output_format::json)
        *at++ = '\n';
    out_.append(row, static_cast<std::size_t>(at - row));
    // Tested once the row is complete, so flush_ does not run with half a point in the string.
    if (flush_ && out_.size() >= flush_bytes)
        flush_();
    return true;
}

// Builds its row from the finished line, where point_values() formats the numbers itself. Both
// write the same layout, so a change to a row's form has to be made in both.
bool section_writer::point(std::int32_t i, const calc::point&, std::u16string_view line) {
    switch (format_) {
        case output_format::list:
            append_line_text(out_, line);
            out_ += '\n';
            break;
        case output_format::csv: {
            const point_texts t = split_point_line(line);
            out_ += prefix_;
            text::append_int(out_, i);
            for (const std::u16string_view number : {t.N, t.M}) {
                out_ += delimiter_;
                // Set when the separator is a quote or a line break, which CSV cannot hold bare.
                // The number then has to go through append_csv_field().
                if (quote_numbers_) {
                    std::string field;
                    utf::append_utf8(field, number);
                    append_csv_field(out_, field, delimiter_);
                } else {
                    append_line_text(out_, number);
                }
            }
            if (with_loads_)
                out_.append(4, delimiter_);
            if (with_warnings_)
                out_ += delimiter_;
            out_ += '\n';
            break;
        }
        case output_format::json: {
            const point_texts t = split_point_line(line);
            // The comma is written before each element but the first, so closing the array needs
            // no clean-up. first_point_ is shared with point_values(), which lets the two methods
            // alternate within one list.
            out_ += first_point_ ? "{\"step\":" : ",{\"step\":";
            first_point_ = false;
            text::append_int(out_, i);
            out_ += ",\"N\":";
            append_json_string(out_, t.N);
            out_ += ",\"M\":";
            append_json_string(out_, t.M);
            out_ += '}';
            break;
        }
    }
    if (flush_ && out_.size() >= flush_bytes)
        flush_();
    return true;
}

// A failed result reads "class: message", or is worded by problem_text() in the explained form.
// Other results give the verdict's name, and so does a failed one without failure details when not
// explained. Names are widened char by char, which is correct for ASCII only.
std::u16string verdict_text(const calc::load_result& r, verdict_form form) {
    if (form == verdict_form::explained && r.v == calc::verdict::failed)
        return calc::problem_text(r);  // "N: 'x' is not a number", ...
    if (r.v != calc::verdict::failed || !r.failed) {
        const std::string_view name = calc::verdict_name(r.v);
        return std::u16string(name.begin(), name.end());
    }
    std::u16string s(r.failed->class_name.begin(), r.failed->class_name.end());
    s += u": ";
    s += arith::failure_text(r.failed->message);
    return s;
}

std::u16string force_text(double N, char16_t separator) {
    std::u16string s = text::format_exponent7(calc::kilonewtons(N), separator);
    s += u' ';
    s += force_unit;
    return s;
}

std::u16string moment_text(double M, char16_t separator) {
    std::u16string s = text::format_exponent7(calc::kilonewton_metres(M), separator);
    s += u' ';
    s += moment_unit;
    return s;
}

namespace {

std::u16string moment_number(double M, char16_t separator) {
    return text::format_exponent7(calc::kilonewton_metres(M), separator);
}

}  // namespace

// Comes after the last point and before the first load. A control point without a value is shown
// as "-" in the list and as null in JSON. CSV writes nothing here, but the loads still count as
// open.
void section_writer::begin_loads(const std::optional<calc::control_points>& points) {
    const auto force = [&](double N) {
        return text::format_exponent7(calc::kilonewtons(N), separator_);
    };
    const auto moment = [&](const std::optional<double>& M) {
        return M ? std::optional(moment_number(*M, separator_)) : std::nullopt;
    };
    // In the order written: N_b, M_b, M0, N_max, M_max, N0, M_N0.
    std::array<std::pair<const char*, std::optional<std::u16string>>, 7> members{};
    // Without points the seven entries keep null names, which is why the branches below test
    // `points` before they read `members`.
    if (points) {
        members = {{{"N_b", force(points->N_b)},
                    {"M_b", moment(points->M_b)},
                    {"M0", moment(points->M0)},
                    {"N_max", points->N_max ? std::optional(force(*points->N_max)) : std::nullopt},
                    {"M_max", moment(points->M_max)},
                    {"N0", force(points->N0)},
                    {"M_N0", moment(points->M_N0)}}};
    }
    switch (format_) {
        case output_format::list:
            out_ += "control points:";
            if (!points) {
                out_ += " -";
            } else {
                for (std::size_t k = 0; k < members.size(); ++k) {
                    out_ += k == 0 ? " " : ", ";
                    out_ += members[k].first;
                    out_ += ' ';
                    if (members[k].second)
                        append_line_text(out_, *members[k].second);
                    else
                        out_ += '-';
                }
            }
            out_ += '\n';
            break;
        case output_format::csv:
            break;
        case output_format::json:
            // Ends the points array before the next member starts. loads_open_, set below, then
            // makes end() close the loads instead; a second close_points() would write
            // "points":null after the real list.
            close_points();
            out_ += ",\"control_points\":";
            if (!points) {
                out_ += "null";
            } else {
                for (std::size_t k = 0; k < members.size(); ++k) {
                    out_ += k == 0 ? "{\"" : ",\"";
                    out_ += members[k].first;
                    out_ += "\":";
                    if (members[k].second)
                        append_json_string(out_, *members[k].second);
                    else
                        out_ += "null";
                }
                out_ += '}';
            }
            out_ += ",\"loads\":[";
            break;
    }
    loads_open_ = true;
}

void section_writer::load(std::u16string_view name, const calc::load_texts& texts,
                          const calc::load_result& r) {
    const std::optional<std::u16string> M_u =
        r.M_u ? std::optional(moment_number(*r.M_u, separator_)) : std::nullopt;
    const std::optional<std::u16string> utilisation =
        r.utilisation ? std::optional(text::format_fixed3(*r.utilisation, separator_))
                      : std::nullopt;
    const std::u16string verdict = verdict_text(r);
    switch (format_) {
        case output_format::list: {
            // What the user gave is escaped: the lines go to a terminal as often as not.
            std::string given;
            const auto put_given = [&](std::u16string_view t) {
                given.clear();
                utf::append_utf8(given, t);
                append_printable(out_, given);
            };
            out_ += "load ";
            put_given(name);
            out_ += ": N ";
            put_given(texts.N);
            out_ += ", M ";
            put_given(texts.M);
            out_ += ": ";
            // The utilisation is nested under M_u here: without M_u a list line leaves out both,
            // while CSV keeps an empty column and JSON writes null for each missing value.
            if (M_u) {
                out_ += "M_u ";
                append_line_text(out_, *M_u);
                out_ += ", ";
                if (utilisation) {
                    out_ += "utilisation ";
                    append_line_text(out_, *utilisation);
                    out_ += ", ";
                }
            }
            // The verdict is escaped like the given texts, because a failure's message can quote
            // them.
            put_given(verdict);
            out_ += '\n';
            break;
        }
        case output_format::csv: {
            out_ += prefix_;
            std::string field;
            // The texts given and the verdict are text fields; M_u and the utilisation are the
            // program's numbers.
            const auto put = [&](std::u16string_view t, bool given) {
                out_ += delimiter_;
                field.clear();
                utf::append_utf8(field, t);
                if (given)
                    append_csv_text(out_, field, delimiter_, separator_);
                else
                    append_csv_field(out_, field, delimiter_);
            };
            // Each call writes its delimiter first, so the step column stays empty. N and M come
            // before the name, unlike in the other two forms, to match the header's order.
            put(texts.N, true);
            put(texts.M, true);
            put(name, true);
            put(M_u ? std::u16string_view(*M_u) : std::u16string_view(), false);
            put(utilisation ? std::u16string_view(*utilisation) : std::u16string_view(), false);
            put(verdict, true);
            if (with_warnings_)
                out_ += delimiter_;
            out_ += '\n';
            break;
        }
        case output_format::json:
            out_ += first_load_ ? "{\"name\":" : ",{\"name\":";
            first_load_ = false;
            append_json_string(out_, name);
            out_ += ",\"N\":";
            append_json_string(out_, texts.N);
            out_ += ",\"M\":";
            append_json_string(out_, texts.M);
            out_ += ",\"M_u\":";
            if (M_u)
                append_json_string(out_, *M_u);
            else
                out_ += "null";
            out_ += ",\"utilisation\":";
            if (utilisation)
                append_json_string(out_, *utilisation);
            else
                out_ += "null";
            out_ += r.ok() ? ",\"ok\":true,\"verdict\":" : ",\"ok\":false,\"verdict\":";
            append_json_string(out_, verdict);
            out_ += '}';
            break;
    }
    // A load's warning needs two earlier calls: section_formed(), which sets warn_, and the
    // begin_loads() that takes a load_check and keeps its setup. If either is missing, or the
    // check had no setup, the load is written without forming a warning.
    if (warn_ && loads_setup_) {
        std::string label = "load ";
        utf::append_utf8(label, name);
        if (std::optional<calc::warning> w =
                calc::load_warning(*loads_setup_, r, label, separator_))
            warnings_.push_back(std::move(*w));
    }
    if (flush_ && out_.size() >= flush_bytes)
        flush_();
}

// Has to run before the first load(), since loads written earlier are not looked at again for
// warnings.
void section_writer::section_formed(const calc::setup& su) {
    warn_ = true;
    for (calc::warning& w : calc::section_warnings(su, separator_))
        warnings_.push_back(std::move(w));
}

// Completes the JSON from whichever state the calculation reached. With nothing written it adds a
// null ratio and "points":null, with only the ratio it adds "points":null, and with an open list
// it adds just the closing bracket.
void section_writer::close_points() {
    if (!ratio_written_) {
        out_ += "\"rebar_ratio\":null,";
        ratio_written_ = true;
    }
    out_ += list_open_ ? "]" : "\"points\":null";
    list_open_ = false;
}

// The setup is kept for load(), which needs it to form warnings. A check that yields no setup
// leads to "control_points":null in JSON and a lone "-" in the list.
void section_writer::begin_loads(const calc::load_check& check) {
    const std::optional<calc::setup> su = check.section_setup();
    loads_setup_ = su;
    // csv writes no control points: they are not formed for it.
    begin_loads(su && format_ != output_format::csv ? std::optional(calc::find_control_points(*su))
                                                    : std::nullopt);
}

// CSV gets its warnings as extra rows and JSON as a member, while the list form gets nothing here.
// The failure is written only in JSON, so for the other forms the caller has to report it.
void section_writer::end(const std::optional<calc::failure>& failure, std::string_view field) {
    if (format_ == output_format::csv && with_warnings_) {
        for (const calc::warning& w : warnings_) {
            out_ += prefix_;
            // Empty cells lead up to the warnings column: 3 delimiters put the text in the fourth
            // column after the prefix, and with loads 7 put it in the eighth.
            out_.append(with_loads_ ? 7 : 3, delimiter_);  // step, N, M (and the load's four)
            append_csv_text(out_, w.text, delimiter_, separator_);
            out_ += '\n';
        }
    }
    if (format_ != output_format::json)
        return;
    if (loads_open_)
        out_ += ']';
    else
        close_points();
    // The member is left out when there are no warnings, unlike "failure", which is written as
    // null when there is none.
    if (!warnings_.empty()) {
        out_ += ",\"warnings\":[";
        for (std::size_t k = 0; k < warnings_.size(); ++k) {
            out_ += k == 0 ? "{\"code\":" : ",{\"code\":";
            append_json_string(out_, std::string_view(warnings_[k].code));
            out_ += ",\"text\":";
            append_json_string(out_, std::string_view(warnings_[k].text));
            out_ += '}';
        }
        out_ += ']';
    }
    out_ += ",\"failure\":";
    if (failure) {
        out_ += "{\"class\":";
        append_json_string(out_, std::string_view(failure->class_name));
        out_ += ",\"message\":";
        append_json_string(out_, arith::failure_text(failure->message));
        out_ += ",\"field\":";
        if (field.empty())
            out_ += "null";
        else
            append_json_string(out_, field);
        out_ += '}';
    } else {
        out_ += "null";
    }
    out_ += "}\n";
}

}  // namespace formats
