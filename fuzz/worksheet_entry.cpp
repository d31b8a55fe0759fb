/*
 * Reads the bytes as a worksheet file and holds the result against further reads. A worksheet is
 * written out and read again, and a message is checked as text. Where the size allows, the bytes
 * are also read behind a byte-order mark. The first broken rule throws, so each check can rely on
 * those before it.
 */
#include "worksheet_entry.h"

#include <string>
#include <string_view>

#include "utf/utf.h"

namespace fuzz {

namespace {

[[noreturn]] void broken(const std::string& rule) {
    throw worksheet_violation(rule);
}

}  // namespace

worksheet::read_result worksheet_entry(std::span<const std::uint8_t> data) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    worksheet::read_result r = worksheet::from_file_text(bytes);
    // Equal sides mean both or neither are present. Past this check an empty message guarantees a
    // sheet, so the else branch may dereference it.
    if (r.sheet.has_value() == !r.error.empty())
        broken("not exactly one of a worksheet and a message");
    if (!r.error.empty()) {
        if (!r.unknown_keys.empty())
            broken("unknown keys named beside a message");
        if (utf::valid_prefix(r.error) != r.error.size())
            broken("a message that is not UTF-8");
        if (r.error.size() > max_message_bytes)
            broken("a message of " + std::to_string(r.error.size()) + " bytes");
    } else {
        if (r.sheet->loads.size() > worksheet::max_loads)
            broken("more loads than are read");
        const worksheet::read_result again =
            worksheet::from_file_text(worksheet::to_file_text(*r.sheet));
        if (!again.sheet || !(*again.sheet == *r.sheet) || !again.unknown_keys.empty())
            broken("the worksheet's own file reads otherwise");
    }
    // Left out are bytes that already begin with the mark and those that three more would bring to
    // max_file_bytes or beyond.
    if (bytes.substr(0, 3) != "\xEF\xBB\xBF" && bytes.size() < worksheet::max_file_bytes - 3) {
        const worksheet::read_result marked =
            worksheet::from_file_text("\xEF\xBB\xBF" + std::string(bytes));
        if (marked.sheet != r.sheet || marked.unknown_keys != r.unknown_keys ||
            marked.error != r.error)
            broken("a byte-order mark changes what is read");
    }
    return r;
}

}  // namespace fuzz
