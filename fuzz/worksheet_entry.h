// The body of worksheet_fuzz: the worksheet file reader (worksheet/file.h) on any bytes.
//
// Every input must give a worksheet or one message, never anything else (no exception, no
// crash, no memory beyond libFuzzer's limit), and these rules must hold (worksheet_violation
// otherwise):
//   - exactly one of the worksheet and the message; no unknown keys named with a message;
//   - the message is well-formed UTF-8, not empty, and short: what it quotes of the file is
//     cut (at most max_message_bytes);
//   - a worksheet read has at most max_loads loads, and its file (to_file_text) reads back as
//     the same worksheet, without unknown keys;
//   - the same bytes after a UTF-8 byte-order mark read the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "worksheet/file.h"

namespace fuzz {

class worksheet_violation : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The longest message: a place, a few words and two quoted texts of 200 characters of up to
// four bytes each with their lengths.
inline constexpr std::size_t max_message_bytes = 2000;

worksheet::read_result worksheet_entry(std::span<const std::uint8_t> data);

}  // namespace fuzz
