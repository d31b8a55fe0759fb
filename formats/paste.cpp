#include "formats/paste.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "utf/utf.h"

namespace formats {

namespace {

// The blanks dropped around a header's field: the ASCII blanks and line breaks, U+0085, and
// Unicode's space, line and paragraph separators.
bool is_blank(char16_t c) {
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c == u' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A);
    }
}

std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// `s` equals the lower-case ASCII word `word`, letters in any case.
bool equals_in_any_case(std::u16string_view s, std::string_view word) {
    if (s.size() != word.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i] >= u'A' && s[i] <= u'Z' ? char16_t(s[i] - u'A' + u'a') : s[i];
        if (c != char16_t(word[i]))
            return false;
    }
    return true;
}

// A pasted header's column: "Name" -> "name", " N (kN) " -> "N", "M [kN·m]" -> "M"; else "".
std::string_view header_column(std::u16string_view field) {
    field = trimmed(field);
    if (!field.empty() && (field.back() == u')' || field.back() == u']')) {
        const std::size_t open = field.rfind(field.back() == u')' ? u'(' : u'[');
        if (open != std::u16string_view::npos && open > 0)
            field = trimmed(field.substr(0, open));
    }
    struct column_word {
        std::string_view column, lower;
    };
    for (const column_word c : {column_word{"name", "name"}, {"N", "n"}, {"M", "m"}}) {
        if (equals_in_any_case(field, c.lower))
            return c.column;
    }
    return {};
}

// The header line for the reader when `line` names the columns (each of name, N, M at most
// once, N and M among them), else "".
std::string pasted_header(std::u16string_view line) {
    std::vector<std::string_view> columns;
    for (;;) {
        const std::size_t tab = line.find(u'\t');
        const std::string_view c = header_column(line.substr(0, tab));
        if (c.empty() || std::find(columns.begin(), columns.end(), c) != columns.end())
            return {};
        columns.push_back(c);
        if (tab == std::u16string_view::npos)
            break;
        line.remove_prefix(tab + 1);
    }
    if (std::find(columns.begin(), columns.end(), "N") == columns.end() ||
        std::find(columns.begin(), columns.end(), "M") == columns.end())
        return {};
    std::string header;
    for (const std::string_view c : columns) {
        if (!header.empty())
            header += '\t';
        header += c;
    }
    return header;
}

// The fields of a line, tabs inside quotes not counted.
std::size_t field_count(std::u16string_view line) {
    std::size_t n = 1;
    bool quoted = false;
    for (const char16_t c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\t' && !quoted)
            ++n;
    }
    return n;
}

// The text as the reader takes it: UTF-8, an unpaired surrogate as "?" (as the window has
// always handed a pasted text over).
void append_bytes(std::string& out, std::u16string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const utf::code_point_at c = utf::next_code_point(s, i);
        if (c.well_formed)
            utf::append_code_point(out, c.value);
        else
            out += '?';
        i += c.units;
    }
}

std::string line_text(std::int64_t line) {
    return "line " + std::to_string(line) + ": ";
}

}  // namespace

pasted_loads read_pasted_loads(std::u16string_view text, std::size_t room, std::size_t capacity) {
    pasted_loads out;
    // Binary data is no table: refused before anything is read.
    std::int64_t line = 1;
    for (const char16_t u : text) {
        if (u == u'\n') {
            ++line;
        } else if ((u < 0x20 && u != u'\t' && u != u'\r') || u == 0x7F) {
            out.refusal = "line " + std::to_string(line) +
                          " holds control characters: the pasted text is not a table of loads";
            return out;
        }
    }
    // The first line with any character.
    std::size_t start = 0;
    std::int64_t skipped = 0;
    std::u16string_view first;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        first = text.substr(start, end - start);
        if (!first.empty() && first.back() == u'\r')
            first.remove_suffix(1);
        if (!first.empty())
            break;
        ++skipped;
        start = end + 1;
    }
    if (first.empty())
        return out;  // nothing to paste

    std::string body = pasted_header(first);
    std::int64_t shift = 0;  // the pasted text's line of the reader's line 0
    if (!body.empty()) {
        const std::size_t end = text.find(u'\n', start);
        body += '\n';
        if (end != std::u16string_view::npos)
            append_bytes(body, text.substr(end + 1));
        shift = skipped;
    } else {
        const std::size_t fields = field_count(first);
        if (fields == 3) {
            body = "name\tN\tM";
        } else if (fields == 2) {
            body = "N\tM";
        } else {
            out.refusal = "line " + std::to_string(skipped + 1) + " has " + std::to_string(fields) +
                          " fields: a load is name, N and M, or N and M, separated by tabs";
            return out;
        }
        body += '\n';
        append_bytes(body, text.substr(start));
        shift = skipped - 1;
    }
    try {
        string_source in(body);
        table_reader table(in, '\t', table_kind::loads);
        table_row row;
        load_row load;
        while (next_load(table, row, load)) {
            load.line += shift;
            if (out.loads.size() == room) {
                out.refusal = line_text(load.line) + "the table has room for " +
                              std::to_string(room) + " more loads (" + std::to_string(capacity) +
                              " in all)";
                break;
            }
            out.loads.push_back(std::move(load));
        }
    } catch (const table_error& e) {
        out.refusal = line_text(e.line() + shift) + e.what();
    }
    if (!out.refusal.empty())
        out.loads.clear();
    return out;
}

}  // namespace formats
