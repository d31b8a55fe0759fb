// Messages of pmmcurve-cli for a terminal.
#pragma once

#include <string>
#include <string_view>

#include "calc/calculation.h"
#include "calc/loads.h"
#include "formats/messages.h"

namespace cli {

// A message for a terminal: what a table or an argument brings in (names, fields, values) may
// hold bytes that a terminal takes as commands. Control characters (U+0000-U+001F, U+007F,
// U+0080-U+009F) become escapes and so do bytes that are not UTF-8; the rest stays as it is
// (formats/messages.h, where the list output's load lines are escaped the same way).
//   printable("c1\x1b[31mRED") -> "c1\\x1B[31mRED"   (the four characters \x1B)
//   printable("a\nb\tc")       -> "a\\nb\\tc"
//   printable("\xc2\x85 \xff \xc3\xbc") -> "\\u0085 \\xFF \xc3\xbc" (ü kept)
using formats::printable;

// The line on standard error for a failure: "pmmcurve-cli: " + where + "CLASS: MESSAGE\n",
// MESSAGE as the message box shows it (unpaired surrogates as U+FFFD), control characters
// escaped (cli/printable.h) so that a table's names and texts cannot steer a terminal, and the
// text it quotes cut when long (formats::shortened_quote: "'" + 200 characters + "… (N
// characters)'").
//   failure_line("", {"EZeroDivide", u"Floating point division by zero"}) ->
//     "pmmcurve-cli: EZeroDivide: Floating point division by zero.\n"
std::string failure_line(std::string_view where, const calc::failure& f);

// The line on standard error for a design load whose own text did not read: `where` (which
// names the load), then the field and why in words (calc::problem_text, which cuts a long
// text); "" for a load whose texts read (whatever its verdict, a section's failure included).
//   load_text_line("load 3: ", the result of N "abc") ->
//     "pmmcurve-cli: load 3: N: 'abc' is not a number\n"
std::string load_text_line(std::string_view where, const calc::load_result& r);

}  // namespace cli
