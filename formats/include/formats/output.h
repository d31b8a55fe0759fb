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
//   Rows end with "\n".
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
//   '\\' and the control characters (\b \f \n \r \t, else \u00XX); an unpaired surrogate is written
//   as \uXXXX, so the output is always valid UTF-8 and keeps every unit of the text.
// Output is written as the calculation runs: a writer hands its text on whenever it holds
// flush_bytes or more after a point, so a section of any length needs bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calc/calculation.h"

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
// The csv header line: "step,N_kN,M_kNm\n", or "name,step,N_kN,M_kNm\n" for a table.
std::string csv_header(bool with_name, char delimiter);
// Appends one csv field, quoted when it holds `delimiter`, '"', CR or LF.
//   append_csv_field(s, "C 1", ',') appends C 1;  append_csv_field(s, "a,\"b\"", ',') appends
//   "a,""b"""
void append_csv_field(std::string& out, std::string_view utf8, char delimiter);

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
    // After the calculation and the drawing: json closes its object with the failure, if any,
    // and the input whose text failed to read (`field`, "" for none).
    void end(const std::optional<calc::failure>& failure, std::string_view field = {});

  private:
    output_format format_;
    char16_t separator_;
    char delimiter_;
    bool quote_numbers_;  // the separator is a quote, CR or LF: csv quotes every number
    std::string& out_;
    std::string prefix_;
    std::function<void()> flush_;
    std::function<void(std::int32_t)> reserve_hook_;
    bool ratio_written_ = false;
    bool list_open_ = false;
    bool first_point_ = true;
};

}  // namespace formats
