#include "worksheet/file.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "utf/utf.h"

namespace worksheet {

namespace {

using json = nlohmann::ordered_json;

// A file that does not read: its message (read_result::error).
struct bad_file {
    std::string message;
};

// The line and column (both from 1, the column in characters) of byte `at` of well-formed
// UTF-8 `bytes`.
std::string place_of(std::string_view bytes, std::size_t at) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at && i < bytes.size();) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
            ++i;
            continue;
        }
        ++column;
        i += std::max<std::size_t>(1, utf::sequence_length(bytes, i));
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// "a number", "an object", ...
std::string type_words(const json& v) {
    switch (v.type()) {
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::string:
            return "a string";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::null:
            return "null";
        default:
            return "a number";
    }
}

std::string joined(const std::string& parent, std::string_view key) {
    return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

const json& object_at(const json& v, const std::string& where) {
    if (!v.is_object())
        throw bad_file{(where.empty() ? std::string("the file") : where) + " is " + type_words(v) +
                       "; it must be an object"};
    return v;
}

// Names the keys of object `v` (at `where`) that are not `known` in `unknown`.
void note_unknown(const json& v, const std::string& where,
                  std::initializer_list<std::string_view> known,
                  std::vector<std::string>& unknown) {
    for (const auto& item : v.items()) {
        if (std::find(known.begin(), known.end(), item.key()) == known.end())
            unknown.push_back(joined(where, item.key()));
    }
}

// The string at `key` of object `v` as UTF-16; `fallback` when missing and not required.
std::u16string text_at(const json& v, std::string_view key, const std::string& where,
                       bool required) {
    const std::string at = joined(where, key);
    const auto found = v.find(key);
    if (found == v.end()) {
        if (required)
            throw bad_file{at + " is missing"};
        return {};
    }
    if (!found->is_string())
        throw bad_file{at + " is " + type_words(*found) + "; it must be a string"};
    std::u16string text;
    utf::assign_utf16(text, found->get_ref<const std::string&>());  // checked as UTF-8 before
    return text;
}

// The reason of a parse error without its prefix ("[json.exception.parse_error.101] parse error
// at line 1, column 2: ").
std::string parse_reason(const nlohmann::json::parse_error& e) {
    std::string_view what = e.what();
    if (const std::size_t at = what.find(": "); at != std::string_view::npos)
        what.remove_prefix(at + 2);
    return std::string(what);
}

worksheet read(std::string_view bytes, std::vector<std::string>& unknown) {
    if (std::string e = size_error(bytes.size()); !e.empty())
        throw bad_file{std::move(e)};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (const std::size_t valid = utf::valid_prefix(bytes); valid != bytes.size())
        throw bad_file{"not valid UTF-8 at " + place_of(bytes, valid)};

    json doc;
    try {
        doc = json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte is the position (from 1) of the last byte read, where the error was seen.
        throw bad_file{place_of(bytes, e.byte == 0 ? 0 : e.byte - 1) +
                       ": not valid JSON: " + parse_reason(e)};
    }
    object_at(doc, "");

    const auto version = doc.find("format_version");
    if (version == doc.end())
        throw bad_file{"format_version is missing"};
    if (!version->is_number_integer())
        throw bad_file{"format_version is " + type_words(*version) + "; it must be a whole number"};
    const bool newer = version->is_number_unsigned()
                           ? version->get<std::uint64_t>() > std::uint64_t(format_version)
                           : version->get<std::int64_t>() > format_version;
    if (newer)
        throw bad_file{"format_version " + version->dump() + " is newer than this program reads (" +
                       std::to_string(format_version) + ")"};
    if (version->get<std::int64_t>() < 1)  // within 1 .. format_version when not newer
        throw bad_file{"format_version " + version->dump() + " is not a version (1 or later)"};
    note_unknown(doc, "", {"format_version", "inputs", "separator", "loads", "title_block"},
                 unknown);

    worksheet w;
    const auto inputs = doc.find("inputs");
    if (inputs == doc.end())
        throw bad_file{"inputs is missing"};
    object_at(*inputs, "inputs");
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        w.texts[k] = text_at(*inputs, calc::inputs[k].name, "inputs", true);
    for (const auto& item : inputs->items()) {
        if (calc::find_input(item.key()) == nullptr)
            unknown.push_back(joined("inputs", item.key()));
    }

    if (doc.contains("separator")) {
        const std::u16string separator = text_at(doc, "separator", "", false);
        if (separator.size() != 1)
            throw bad_file{"separator must be one character, not \"" +
                           utf::shortened(utf::to_utf8(separator)) + "\""};
        w.separator = separator[0];
    }

    if (const auto loads = doc.find("loads"); loads != doc.end()) {
        if (!loads->is_array())
            throw bad_file{"loads is " + type_words(*loads) + "; it must be an array"};
        if (loads->size() > max_loads)
            throw bad_file{"loads holds " + std::to_string(loads->size()) + " loads; at most " +
                           std::to_string(max_loads) + " are read"};
        w.loads.reserve(loads->size());
        for (std::size_t i = 0; i < loads->size(); ++i) {
            const std::string where = "loads[" + std::to_string(i) + "]";
            const json& l = object_at((*loads)[i], where);
            w.loads.push_back({text_at(l, "name", where, false), text_at(l, "N", where, true),
                               text_at(l, "M", where, true)});
            note_unknown(l, where, {"name", "N", "M"}, unknown);
        }
    }

    if (const auto title = doc.find("title_block"); title != doc.end()) {
        object_at(*title, "title_block");
        for (const formats::title_field& f : formats::title_fields)
            w.title.*(f.text) = text_at(*title, f.key, "title_block", false);
        for (const auto& item : title->items()) {
            if (formats::find_title_field(item.key()) == nullptr)
                unknown.push_back(joined("title_block", item.key()));
        }
    }
    return w;
}

}  // namespace

std::string to_file_text(const worksheet& w) {
    json doc = json::object();
    doc["format_version"] = format_version;
    json inputs = json::object();
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        inputs[std::string(calc::inputs[k].name)] = utf::to_utf8(w.texts[k]);
    doc["inputs"] = std::move(inputs);
    doc["separator"] = utf::to_utf8(std::u16string_view(&w.separator, 1));
    json loads = json::array();
    for (const load& l : w.loads) {
        json one = json::object();
        one["name"] = utf::to_utf8(l.name);
        one["N"] = utf::to_utf8(l.N);
        one["M"] = utf::to_utf8(l.M);
        loads.push_back(std::move(one));
    }
    doc["loads"] = std::move(loads);
    json title = json::object();
    for (const formats::title_field& f : formats::title_fields)
        title[std::string(f.key)] = utf::to_utf8(w.title.*(f.text));
    doc["title_block"] = std::move(title);
    return doc.dump(2) + "\n";
}

std::string size_error(std::uint64_t bytes) {
    if (bytes <= max_file_bytes)
        return {};
    return "the file holds " + std::to_string(bytes) + " bytes; at most " +
           std::to_string(max_file_bytes) + " (64 MiB) are read";
}

std::string read_result::warning() const {
    if (unknown_keys.empty())
        return {};
    std::string text = "unknown keys left out:";
    for (std::size_t i = 0; i < unknown_keys.size(); ++i) {
        text += i == 0 ? " " : ", ";
        text += utf::shortened(unknown_keys[i]);
    }
    return text;
}

read_result from_file_text(std::string_view bytes) {
    read_result r;
    try {
        r.sheet = read(bytes, r.unknown_keys);
    } catch (const bad_file& e) {
        r.error = e.message;
        r.unknown_keys.clear();
    } catch (const nlohmann::json::exception& e) {  // the parser's depth or another limit
        r.error = std::string("not a worksheet: ") + e.what();
        r.unknown_keys.clear();
    }
    return r;
}

}  // namespace worksheet
