/*
 * Parses KEY=VALUE texts into a title_block, reporting failure as a message and success as an
 * empty string. read_title_block cuts a text into lines and passes those that are neither blank
 * nor comments to set_title_field, which applies a setting only after read_title_setting has
 * accepted it. Reading stops at the first bad line; fields set earlier stay set.
 */
#include "formats/title_block.h"

#include <optional>

#include "formats/messages.h"
#include "utf/utf.h"

namespace formats {

namespace {

// A carriage return is not a blank here, so read_title_block has to drop it itself.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string key_list() {
    std::string list;
    for (const title_field& f : title_fields) {
        if (!list.empty())
            list += ", ";
        list += f.key;
    }
    return list;
}

}  // namespace

std::string read_title_setting(std::string_view key_value, title_setting& out) {
    const std::size_t eq = key_value.find('=');
    if (eq == std::string_view::npos)
        return "a title-block field is KEY=VALUE, not \"" + shortened(key_value) + "\"";
    const std::string_view key = trimmed(key_value.substr(0, eq));
    const title_field* f = find_title_field(key);
    if (f == nullptr)
        return "unknown title-block key \"" + shortened(key) + "\" (" + key_list() + ")";
    std::optional<std::u16string> value = utf::utf16_from_utf8(trimmed(key_value.substr(eq + 1)));
    if (!value)
        return "the title-block field " + shortened(key) + " is not valid UTF-8";
    // Written only after every check has passed, so a failure leaves out untouched.
    out.field = f;
    out.value = std::move(*value);
    return {};
}

std::string set_title_field(title_block& block, std::string_view key_value) {
    title_setting setting;
    std::string e = read_title_setting(key_value, setting);
    if (e.empty())
        setting.apply(block);
    return e;
}

std::string read_title_block(title_block& block, std::string_view text) {
    // The mark would otherwise become part of the first key.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view l = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and an unterminated last line would be
        // read again and again.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        const std::string_view t = trimmed(l);
        if (t.empty() || t.front() == '#')
            continue;
        if (std::string e = set_title_field(block, l); !e.empty())
            return "line " + std::to_string(line) + ": " + e;
    }
    return {};
}

}  // namespace formats
