// The point list of a section as a file or a stream, byte for byte (UTF-8): what pmmcurve-cli
// writes and what the window's "Save List As CSV..." saves.
//
// list: each line of the point list as the window's list holds it, ended by "\n":
//   0.000000E+000,7.988160E+002
//   2.434800E+002,8.677144E+002
// csv: the header "step,N_kN,M_kNm" (a table: "name,step,N_kN,M_kNm"), then one row a point,
//   the step index and the line's two numbers as the line writes them. The fields are
//   separated by "," or, when the decimal separator is ",", by ";" (so "2,434800E+002" needs
//   no quotes); a field that holds the field separator, a quote, CR or LF is quoted (RFC 4180).
//   Rows end with "\n". A text field (a table's row name, a load's name, texts and verdict) that
//   a spreadsheet would take for a formula, one that begins with "=", "+", "-", "@", a tab or a
//   CR, is written quoted with a "'" before it (append_csv_text); the numbers the program
//   writes never are.
//   0,0.000000E+000,7.988160E+002             (separator ".")
//   C1;0;0,000000E+000;7,988160E+002          (a table's row C1, separator ",")
// json: one object and "\n":
//   {"rebar_ratio":"3.349","points":[{"step":0,"N":"0.000000E+000","M":"7.988160E+002"},...],
//    "failure":null}
//   (a table's object begins with "name"). "rebar_ratio" is the ratio box's text, or null when
//   the calculation stopped before the ratio was formed; "points" is null when it stopped
//   before the list was emptied, else the points listed before it stopped; "failure" is null
//   or {"class":"EZeroDivide","message":"Floating point division by zero.","field":null}, the
//   message as the message box shows it (arith::failure_text), and "field" the input whose
//   text did not read ("B", "H", "as1", "As", "fcu", "Fy", "steps"), else null. Every number
//   is a string holding the list's digits, so that no JSON reader rounds them. Strings escape '"',
//   '\\' and the control characters (\b \f \n \r \t, else \u00XX, DEL and the C1 controls
//   U+0080-U+009F included: no terminal takes them as commands); an unpaired surrogate is written
//   as \uXXXX, so the output is always valid UTF-8 and keeps every unit of the text.
//
// Loads (a section checked against design loads, calc/loads.h) come after the points and the
// drawing, before the end:
//   list: a line of control points, then a line a load, its name and texts (and the texts
//     a failure's message quotes) escaped as messages are (formats/messages.h: printable):
//     control points: N_b 2.221863E+003, M_b 1.120153E+003, M0 7.988160E+002, N_max
//       2.145000E+003, M_max 1.120566E+003, N0 7.304400E+003, M_N0 9.530441E-001   (one line)
//     load 1: N 2434.8, M 1084.936031: M_u 1.084936E+003, utilisation 1.000, ok
//     load 2: N -5, M 1: tension
//     load 3: N x, M 1: EConvertError: 'x' is not a valid floating point value.
//     ("-" for a control point whose formula fails; "control points: -" when the section does
//     not read)
//   csv: the header gains "load,M_u_kNm,utilisation,verdict" after "M_kNm"; point rows leave
//     those four fields empty, and a load's row leaves the step empty, holds the load's N and
//     M texts as given in N_kN and M_kNm, then its name, M_u, utilisation (empty when none) and
//     verdict; the name, the texts and the verdict are text fields (append_csv_text):
//     ,2434.8,1084.936031,1,1.084936E+003,1.000,ok
//     ,-5,1,"'=HYPERLINK(1)",,,tension
//   json: after "points", "control_points":{"N_b":"2.221863E+003","M_b":...,"M0","N_max","M_max",
//     "N0","M_N0"} (null for a moment whose formula fails; the whole member null when the
//     section does not read), then "loads":[{"name":"1","N":"2434.8","M":"1084.936031",
//     "M_u":"1.084936E+003","utilisation":"1.000","ok":true,"verdict":"ok"},...] (M_u and
//     utilisation null when there are none; verdict "ok", "exceeds M_u", "exceeds N0",
//     "tension" or the failure's text).
// Warnings (calc::section_warnings of a section that ran without a failure, then
// calc::load_warning of each load, named "load NAME") change no value. json writes them before
// "failure", only when there are any: "warnings":[{"code":"xi_b","text":"xi_b = 0.55 belongs
// ..."}]; a table's csv (expect_warnings) ends the header with the column "warnings", leaves
// it empty on the point and load rows, and writes each warning of a row as a row of its own
// after them, the step, N and M (and the load columns) empty:
//   C3,,,,xi_b = 0.55 belongs to Fy = 300 MPa; at Fy = 360 MPa it is 0.518, ...
// the other forms leave them to the program (standard error).
// Output is written as the calculation runs: a writer hands its text on whenever it holds
// flush_bytes or more after a point, so a section of any length needs bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"
#include "calc/loads.h"

namespace formats {

enum class output_format { list, csv, json };

// The two numbers of a point line (calc::append_line): N's "%0.7e" form and M's, split at the
// comma that joins them (the decimal separator may be a comma as well).
//   split_point_line(u"2.434800E+002,8.677144E+002") -> {u"2.434800E+002", u"8.677144E+002"}
//   split_point_line(u"-4,940656E-327,8,677144E+002") -> {u"-4,940656E-327", u"8,677144E+002"}
struct point_texts {
    std::u16string_view N, M;
    friend bool operator==(const point_texts&, const point_texts&) = default;
};
point_texts split_point_line(std::u16string_view line);

// The field separator of csv output: ';' for the decimal separator ',', else ','.
char csv_delimiter(char16_t separator);
// The csv header line: "step,N_kN,M_kNm\n", or "name,step,N_kN,M_kNm\n" for a table; with loads,
// ",load,M_u_kNm,utilisation,verdict" before the line feed.
// With warnings (a table's), ",warnings" last.
std::string csv_header(bool with_name, char delimiter, bool with_loads = false,
                       bool with_warnings = false);

// A load's verdict in words: its calc::verdict_name ("ok", "exceeds M_u", "exceeds N0",
// "tension"), or for a load without one (verdict::failed) what stands in its place, in one of
// two forms:
//   written, as the outputs (list, csv, JSON, the sheet) write it: the failure's "CLASS: message."
//     verdict_text(a failure EConvertError "'x' is not ...") -> u"EConvertError: 'x' is not ...."
//   explained, as the window's table of loads shows it: calc::problem_text
//     verdict_text(N text "x" that did not read, verdict_form::explained)
//                                                      -> u"N: 'x' is not a number"
enum class verdict_form { written, explained };
std::u16string verdict_text(const calc::load_result& r, verdict_form form = verdict_form::written);

// A force in kN or a moment in kN·m with its unit, as the window's descriptions and its
// read-out of a point write them (text::format_exponent7 of calc::kilonewtons or
// calc::kilonewton_metres, a blank, the unit):
//   force_text(2434800.0, u'.')       -> u"2.434800E+003 kN"
//   moment_text(1084936031.0, u',')   -> u"1,084936E+003 kN\u00b7m"
inline constexpr std::u16string_view force_unit = u"kN";
inline constexpr std::u16string_view moment_unit = u"kN\u00b7m";
std::u16string force_text(double N, char16_t separator);
std::u16string moment_text(double M, char16_t separator);
// Appends one csv field, quoted when it holds `delimiter`, '"', CR or LF.
//   append_csv_field(s, "C 1", ',') appends C 1;  append_csv_field(s, "a,\"b\"", ',') appends
//   "a,""b"""
void append_csv_field(std::string& out, std::string_view utf8, char delimiter);

// Appends a text field of csv output so that a spreadsheet takes it as text: a field that
// begins with "=", "+", "-", "@", a tab or a CR is quoted, with a "'" before it (and its quotes
// doubled), else as append_csv_field. A text of a number's characters only (digits, blanks,
// "+", "-", ".", ",", "e", "E" and the decimal separator `separator`: a load's "-5" or "-1,5E2")
// is left as it is: no spreadsheet runs it.
//   append_csv_text(s, "=1+1", ',', u'.')      appends "'=1+1"
//   append_csv_text(s, "@SUM(A1)", ',', u'.')  appends "'@SUM(A1)"
//   append_csv_text(s, "-5", ',', u'.')        appends -5
//   append_csv_text(s, "-x", ',', u'.')        appends "'-x"
//   append_csv_text(s, "C=1", ',', u'.')       appends C=1
void append_csv_text(std::string& out, std::string_view utf8, char delimiter, char16_t separator);
// Whether append_csv_text puts a "'" before `utf8`.
bool csv_formula_like(std::string_view utf8, char16_t separator);

// Appends a JSON string with its quotes.
//   append_json_string(s, u"a\"b\\\n") appends "a\"b\\\n" (escaped)
//   append_json_string(s, u"\xD800") appends "\ud800"
void append_json_string(std::string& out, std::u16string_view text);
// The same for well-formed UTF-8.
void append_json_string(std::string& out, std::string_view utf8);

inline constexpr std::size_t flush_bytes = std::size_t(64) << 10;

// Writes a section's output while calc::run_calculation runs, into `out`.
class section_writer final : public calc::calculation_sink {
  public:
    // `prefix` is what a table's row adds: for csv the row's name field and the field
    // separator, put before each point's row; for json the "name" member and its comma, put
    // after the object's "{". `flush` takes the bytes of `out` (and empties it); it is called
    // after a point whenever `out` holds flush_bytes or more. `reserve_hook` is called where
    // the calculation may refuse the memory for `length` store entries (it throws
    // EOutOfMemory to refuse).
    section_writer(output_format format, char16_t separator, std::string& out,
                   std::string prefix = {}, std::function<void()> flush = {},
                   std::function<void(std::int32_t)> reserve_hook = {});

    // Before the calculation: json opens its object.
    void begin();
    void rebar_ratio(double ratio, std::u16string_view text) override;
    void list_emptied() override;
    bool reserve(std::int32_t length) override;
    bool point(std::int32_t i, const calc::point& p, std::u16string_view line) override;
    bool point_values(std::int32_t i, const calc::point& p, const arith::xf& N_kN,
                      const arith::xf& M_kNm, char16_t separator) override;
    // Before begin(): csv point rows carry the load columns (left empty).
    void expect_loads() { with_loads_ = true; }
    // Before begin(): csv rows carry the warnings column, and the warnings go into it.
    void expect_warnings() { with_warnings_ = true; }
    // After the drawing: the control points of the section checked (nullopt when it does not
    // read), then each load, its name and texts as given and its result.
    void begin_loads(const std::optional<calc::control_points>& points);
    // The same for the section of `check`, its control points formed when the format writes
    // them (csv does not).
    void begin_loads(const calc::load_check& check);
    void load(std::u16string_view name, const calc::load_texts& texts,
              const calc::load_result& result);
    // A section that ran without a failure, before its loads: its warnings
    // (calc::section_warnings), and those of the loads that follow (calc::load_warning).
    // Without it there are none.
    void section_formed(const calc::setup& su);
    // The warnings so far: the section's, then its loads' (after begin_loads(check)).
    const std::vector<calc::warning>& warnings() const { return warnings_; }
    // After the calculation and the drawing: json closes its object with the failure, if any,
    // and the input whose text failed to read (`field`, "" for none).
    void end(const std::optional<calc::failure>& failure, std::string_view field = {});

  private:
    // json: closes the points' member, writing the ratio's and the points' null when they
    // were never formed.
    void close_points();

    output_format format_;
    char16_t separator_;
    char delimiter_;
    bool quote_numbers_;    // the separator is a quote, CR or LF: csv quotes every number
    bool plain_separator_;  // printable ASCII, not '"' or '\\': no form escapes a line's text
    std::string& out_;
    std::string prefix_;
    std::function<void()> flush_;
    std::function<void(std::int32_t)> reserve_hook_;
    bool ratio_written_ = false;
    bool list_open_ = false;
    bool first_point_ = true;
    bool with_loads_ = false;
    bool with_warnings_ = false;
    bool loads_open_ = false;
    bool first_load_ = true;
    std::optional<calc::setup> loads_setup_;  // the section the loads are checked against
    std::vector<calc::warning> warnings_;
    bool warn_ = false;
};

}  // namespace formats
