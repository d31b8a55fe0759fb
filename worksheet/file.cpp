#include "worksheet/file.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>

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

// Keeps of a file only what the format defines, as it is parsed: the values at the format's
// keys (a container where a text belongs is kept empty, for its type), the names of the keys it
// does not know, and the number of loads. Nothing at an unknown key or past the loads' limit is
// built, so the memory stays near that of the worksheet read. A key given twice in an object of
// the format stops the reading, and so does a parse error.
class pruned_reader final : public nlohmann::json_sax<json> {
  public:
    explicit pruned_reader(std::string_view bytes) : bytes_(bytes) {}

    json doc;
    // The unknown keys by their place in the format, in the order they are named.
    std::vector<std::string> unknown_top, unknown_inputs, unknown_loads, unknown_title;
    std::size_t load_count = 0;
    std::string error;  // why the reading stopped

    bool null() override { return scalar(nullptr); }
    bool boolean(bool v) override { return scalar(v); }
    bool number_integer(number_integer_t v) override { return scalar(v); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(v); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(v); }
    bool string(string_t& v) override { return scalar(std::move(v)); }
    bool binary(binary_t&) override { return scalar(nullptr); }  // not in JSON text

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        frame& f = stack_.back();
        f.slot = nullptr;
        f.next = role::other;
        if (f.value == nullptr)
            return true;
        if (!f.keys.insert(k).second) {
            error = utf::shortened(joined(f.where, k)) + " is given twice";
            return false;
        }
        const auto keep = [&](role r) {
            f.slot = &(*f.value)[k];
            f.next = r;
        };
        switch (f.kind) {
            case role::top:
                if (k == "format_version" || k == "separator")
                    keep(role::other);
                else if (k == "inputs")
                    keep(role::inputs);
                else if (k == "loads")
                    keep(role::loads);
                else if (k == "title_block")
                    keep(role::title);
                else
                    unknown_top.push_back(k);
                break;
            case role::inputs:
                if (calc::find_input(k) != nullptr)
                    keep(role::other);
                else
                    unknown_inputs.push_back(joined(f.where, k));
                break;
            case role::load:
                if (k == "name" || k == "N" || k == "M")
                    keep(role::other);
                else
                    unknown_loads.push_back(joined(f.where, k));
                break;
            case role::title:
                if (formats::find_title_field(k) != nullptr)
                    keep(role::other);
                else
                    unknown_title.push_back(joined(f.where, k));
                break;
            default:
                break;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& e) override {
        // `position` (from 1) is that of the last byte read, where the error was seen.
        // The parser stops at a character's first byte when it cannot begin a token: the
        // quote takes the whole character, never a piece of it.
        std::string token = last_token;
        for (std::size_t at = position; at < bytes_.size() && (bytes_[at] & 0xC0) == 0x80; ++at)
            token += bytes_[at];
        error = place_of(bytes_, position == 0 ? 0 : position - 1) +
                ": not valid JSON: " + parse_reason(e.what(), last_token, token);
        return false;
    }

  private:
    // What a container or value is in the format: the file itself, "inputs", "loads", one
    // load, "title_block", or anything else (a text, or a value that is not kept).
    enum class role { top, inputs, loads, load, title, other };
    struct frame {
        role kind;
        json* value;        // the container kept; nullptr: not kept
        std::string where;  // its place for messages ("loads[2]")
        std::unordered_set<std::string> keys;
        std::size_t items = 0;
        json* slot = nullptr;  // where the value after the current key goes
        role next = role::other;
    };

    // The reason of a parse error without its prefix ("[json.exception.parse_error.101] parse
    // error at line 1, column 2: "), the text it quotes of the file cut when long.
    // `read` is the token as the parser quotes it, `whole` the same with its last character
    // whole.
    static std::string parse_reason(std::string_view what, const std::string& read,
                                    const std::string& whole) {
        if (const std::size_t at = what.find(": "); at != std::string_view::npos)
            what.remove_prefix(at + 2);
        const std::string quoted = "last read: '" + read + "'";
        const std::size_t at = what.find(quoted);
        if (at == std::string_view::npos)
            return std::string(what);
        return std::string(what.substr(0, at)) + "last read: '" + utf::shortened(whole) + "'" +
               std::string(what.substr(at + quoted.size()));
    }

    // Where the value now coming goes, and what it is.
    std::pair<json*, role> place_of_value() {
        if (stack_.empty())
            return {&doc, role::top};
        frame& f = stack_.back();
        if (f.value == nullptr)
            return {nullptr, role::other};
        if (f.kind == role::loads) {
            const std::size_t i = f.items++;
            load_count = f.items;
            if (i >= max_loads)
                return {nullptr, role::other};
            return {&f.value->emplace_back(nullptr), role::load};
        }
        return {std::exchange(f.slot, nullptr), f.next};
    }

    template <class T>
    bool scalar(T&& v) {
        if (json* slot = place_of_value().first; slot != nullptr)
            *slot = json(std::forward<T>(v));
        return true;
    }

    bool open(json::value_t type) {
        if (stack_.size() >= max_depth) {  // the scan before the parse refuses it first
            error = "nested deeper than " + std::to_string(max_depth) + " levels";
            return false;
        }
        auto [slot, kind] = place_of_value();
        std::string where;
        if (slot != nullptr) {
            *slot = json(type);
            const bool object = type == json::value_t::object;
            const bool fits = kind == role::loads ? !object : object && kind != role::other;
            if (!fits) {  // kept empty: its type is what is told
                slot = nullptr;
                kind = role::other;
            } else if (kind == role::load) {
                where = "loads[" + std::to_string(stack_.back().items - 1) + "]";
            } else {
                where = kind == role::inputs  ? "inputs"
                        : kind == role::loads ? "loads"
                        : kind == role::title ? "title_block"
                                              : "";
            }
        }
        stack_.push_back({kind, slot, std::move(where), {}});
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    std::string_view bytes_;
    std::vector<frame> stack_;
};

// Refuses a NUL byte (nothing of the file is ever cut there) and nesting deeper than
// max_depth, before anything is parsed. Brackets inside strings are not counted.
void scan(std::string_view bytes) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0')
            throw bad_file{place_of(bytes, i) + ": not valid JSON: a NUL byte"};
        if (in_string) {
            if (c == '\\')
                ++i;  // the escaped character, whatever it is (a NUL there is refused below)
            else if (c == '"')
                in_string = false;
            if (i < bytes.size() && bytes[i] == '\0')
                throw bad_file{place_of(bytes, i) + ": not valid JSON: a NUL byte"};
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth)
                throw bad_file{place_of(bytes, i) + ": nested deeper than " +
                               std::to_string(max_depth) + " levels"};
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

worksheet read(std::string_view bytes, std::vector<std::string>& unknown) {
    if (std::string e = size_error(bytes.size()); !e.empty())
        throw bad_file{std::move(e)};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (const std::size_t valid = utf::valid_prefix(bytes); valid != bytes.size())
        throw bad_file{"not valid UTF-8 at " + place_of(bytes, valid)};
    scan(bytes);

    pruned_reader reader(bytes);
    if (!json::sax_parse(bytes.begin(), bytes.end(), &reader))
        throw bad_file{reader.error};
    json& doc = reader.doc;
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
        throw bad_file{"format_version " + version->dump() + " is newer than version " +
                       std::to_string(format_version) + ", the newest this program reads"};
    if (version->get<std::int64_t>() < 1)  // within 1 .. format_version when not newer
        throw bad_file{"format_version " + version->dump() +
                       " is not a version; versions start at 1"};
    unknown = std::move(reader.unknown_top);

    worksheet w;
    const auto inputs = doc.find("inputs");
    if (inputs == doc.end())
        throw bad_file{"inputs is missing"};
    object_at(*inputs, "inputs");
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        w.texts[k] = text_at(*inputs, calc::inputs[k].name, "inputs", true);
    unknown.insert(unknown.end(), reader.unknown_inputs.begin(), reader.unknown_inputs.end());

    if (doc.contains("separator")) {
        const std::u16string separator = text_at(doc, "separator", "", false);
        if (separator.size() == 2 && utf::next_code_point(separator, 0).units == 2)
            throw bad_file{"separator \"" + utf::to_utf8(separator) +
                           "\" is beyond U+FFFF; a separator is one character up to U+FFFF"};
        if (separator.size() != 1)
            throw bad_file{"separator \"" + utf::shortened(utf::to_utf8(separator)) +
                           "\" is not one character"};
        w.separator = separator[0];
    }

    if (const auto loads = doc.find("loads"); loads != doc.end()) {
        if (!loads->is_array())
            throw bad_file{"loads is " + type_words(*loads) + "; it must be an array"};
        if (reader.load_count > max_loads)
            throw bad_file{"loads holds " + std::to_string(reader.load_count) + " loads; at most " +
                           std::to_string(max_loads) + " are read"};
        w.loads.reserve(loads->size());
        for (std::size_t i = 0; i < loads->size(); ++i) {
            const std::string where = "loads[" + std::to_string(i) + "]";
            const json& l = object_at((*loads)[i], where);
            w.loads.push_back({text_at(l, "name", where, false), text_at(l, "N", where, true),
                               text_at(l, "M", where, true)});
        }
        unknown.insert(unknown.end(), reader.unknown_loads.begin(), reader.unknown_loads.end());
    }

    if (const auto title = doc.find("title_block"); title != doc.end()) {
        object_at(*title, "title_block");
        for (const formats::title_field& f : formats::title_fields)
            w.title.*(f.text) = text_at(*title, f.key, "title_block", false);
        unknown.insert(unknown.end(), reader.unknown_title.begin(), reader.unknown_title.end());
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

std::string stream_size_error() {
    return "the file holds more than " + std::to_string(max_file_bytes) +
           " bytes (64 MiB), the most that is read";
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
