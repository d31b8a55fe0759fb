// Loads pasted as text: the lines a spreadsheet copies (fields separated by tabs, quoted fields
// as in a CSV), read into loads by the table reader (table.h) or refused with the reason.
//
// The rules, in order:
//   - control characters other than tab, CR and LF (binary data) refuse the whole text, with
//     the line of the first;
//   - lines without any character (a lone CR included) are skipped; nothing else: no loads;
//   - a first line that names the columns is the header: each field, blanks around it dropped
//     (Unicode spaces as well), is name, N or M in any case, with or without a unit in brackets
//     at its end ("N (kN)", "M [kN·m]"); each at most once, N and M among them;
//   - without one, 3 fields on the first line are name, N, M; 2 fields are N, M; any other count
//     refuses the text;
//   - the lines are then read as a table of loads (tab-separated, table_kind::loads): a row of
//     another field count, a misplaced quote, ... refuse the text with the reader's message;
//   - more loads than `room` refuse the text at the first line beyond it.
// A refused text gives no loads. Lines are counted in the pasted text, from 1. Unpaired
// surrogates reach the reader as "?".
//   "2434.8\t1084.936031\n2191.32\t1200\n"  -> {"", "2434.8", "1084.936031"} (line 1),
//                                             {"", "2191.32", "1200"} (line 2)
//   "Name\tM (kN·m)\tN (kN)\r\nC1\t5\t10\r\n" -> {"C1", "10", "5"} (line 2)
//   "\n\nA\t1\t2\n"                         -> {"A", "1", "2"} (line 3)
//   "1\t2\t3\t4\n"          -> refused: "line 1 has 4 fields: a load is name, N and M, or N
//                              and M, separated by tabs"
//   "1\t\x01\n"             -> refused: "line 1 holds control characters: the pasted text is
//                              not a table of loads"
//   "1\t2\n3\n"             -> refused: "line 2: 1 field where the header has 2"
//   "1\t2\n3\t4\n", room 1  -> refused: "line 2: the table has room for 1 more loads (CAPACITY
//                              in all)"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/table.h"

namespace formats {

// The loads of a pasted text, or why it was refused.
struct pasted_loads {
    std::vector<load_row> loads;  // each with its line in the pasted text
    std::string refusal;          // UTF-8; empty when the text was taken
    friend bool operator==(const pasted_loads&, const pasted_loads&) = default;
};

// `room`: the loads the table can still take, of `capacity` in all (which the refusal names).
pasted_loads read_pasted_loads(std::u16string_view text, std::size_t room, std::size_t capacity);

}  // namespace formats
