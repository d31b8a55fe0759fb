// The worksheet's file, NAME.pmmcurve: UTF-8 JSON holding what a user states (docs/worksheet.md
// has the format): a format version, the seven input texts as typed, the decimal separator, the
// loads and the title block. No results: they are computed from it (worksheet::compute).
//
//   {
//     "format_version": 1,
//     "inputs": {"B": "500", "H": "600", "as1": "35", "As": "5024", "fcu": "14.3",
//                "Fy": "300", "steps": "30"},
//     "separator": ".",
//     "loads": [{"name": "C1", "N": "2434.8", "M": "1084.936031"}],
//     "title_block": {"project": "Depot", "member": "C1", "calculated_by": "",
//                     "checked_by": "", "revision": "", "date": ""}
//   }
//
// Required: "format_version" and "inputs" with its seven texts; a load's "N" and "M". The rest
// may be left out: "separator" is then ".", "loads" none, a load's "name" and a title-block
// field "".
//
// This room turns a worksheet into the file's bytes and the bytes back into a worksheet; the
// front ends read and write the files themselves (each through its own writer, which writes a
// temporary file beside the file and renames it over the file once complete).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/worksheet.h"

namespace worksheet {

// The files' extension, and the format version written and the newest read.
inline constexpr std::string_view file_extension = ".pmmcurve";
inline constexpr int format_version = 1;
// What a file may hold at most: the bytes read (a larger file is refused before it is read
// whole), and its loads.
inline constexpr std::size_t max_file_bytes = std::size_t{64} << 20;  // 64 MiB
inline constexpr std::size_t max_loads = 100000;
// The deepest nesting of arrays and objects read (the format's own values are 3 deep; an
// unknown key may hold more, up to this).
inline constexpr std::size_t max_depth = 64;

// The file's bytes: the keys in the order above, two spaces of indentation, a line break at
// the end. A text that holds an unpaired surrogate is written with U+FFFD in its place (UTF-8
// has no form for it).
std::string to_file_text(const worksheet& w);

// What reading a file gives: the worksheet, or why not; and the keys it did not know.
struct read_result {
    // The worksheet read; nullopt when the file cannot be read (then `error` says why).
    std::optional<worksheet> sheet;
    // "" when read. Otherwise one line without the file's name, e.g.
    //   "line 3, column 12: not valid JSON: syntax error while parsing object key - ..."
    //   "not valid UTF-8 at line 2, column 14"
    //   "format_version 2 is newer than version 1, the newest this program reads"
    //   "inputs.B is a number; it must be a string"
    //   "inputs.fcu is missing"
    //   "loads holds 100001 loads; at most 100000 are read"
    //   "the file holds 67108865 bytes; at most 67108864 (64 MiB) are read"
    //   "line 1, column 65: nested deeper than 64 levels"
    //   "line 4, column 2: not valid JSON: a NUL byte"
    //   "inputs.B is given twice"
    // A quoted piece of the file (the parser's last token) is cut after 200 characters, its
    // length stated (utf::shortened).
    std::string error;
    // Keys the format does not have, which are left out of the worksheet, named by their place
    // in the file ("colour", "loads[2].unit", "title_block.client"), in the file's order.
    std::vector<std::string> unknown_keys;
    // One warning line for the unknown keys, "" for none:
    //   "unknown keys left out: colour, loads[2].unit"
    std::string warning() const;
};

// Reads a file's bytes (a leading UTF-8 byte-order mark is skipped). Never throws for a bad
// file: the failure is in `error`. A NUL byte and nesting deeper than max_depth are refused
// before anything is parsed; a key given twice in an object of the format (the file, "inputs",
// a load, "title_block") is refused, named by its place. Only what the format defines is kept
// while parsing (nothing of an unknown key's value, no load past max_loads), so the memory
// taken is near that of the worksheet read, beside the bytes. Throws std::bad_alloc when even
// that cannot be had.
read_result from_file_text(std::string_view bytes);

// Why a file of `bytes` bytes is not read, "" when it may be: for a front end to ask before it
// reads a file whole (from_file_text asks it of the bytes it is given).
//   size_error(67108865) -> "the file holds 67108865 bytes; at most 67108864 (64 MiB) are read"
std::string size_error(std::uint64_t bytes);
// The same for a file whose size is not known (a pipe, a device), once more than
// max_file_bytes have come from it:
//   stream_size_error() -> "the file holds more than 67108864 bytes (64 MiB), the most that is
//                           read"
std::string stream_size_error();

}  // namespace worksheet
