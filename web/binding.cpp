// The page's one entry into the program: a worksheet's file text in, everything the page shows
// of it out, as JSON. The section runs exactly as pmmcurve-cli runs one section of a worksheet
// (cli::run_worksheet with formats::section_writer, the worksheet's loads written after the
// drawing), so the point list, the failure and the loads' lines are the tool's bytes.
//
//   pmm_compute(file_text, options) -> JSON (UTF-8, owned by the caller: pmm_free)
//
// options, JSON (every member may be left out):
//   {"format": "list" | "csv" | "json",                       the output's form, "list"
//    "svg": {"width": 624, "height": 523,                     the diagram as SVG at this size
//            "font": {"family": "'Carlito', sans-serif",      the SVG's font and the
//                     "pixel_size": 11, "ascent": 10,          metrics of the canvas font
//                     "height": 13, "default_advance": 6,      (plot/svg_canvas.h): a text's
//                     "advances": {"-": 4}}}}                  width is the sum of its units'
//   Without "svg" the diagram is drawn onto a canvas that keeps nothing, at Image1's size, as
//   the tool draws it without --svg (a drawing failure is the section's in both).
//
// The answer:
//   {"error": null | "line 3, column 12: ...",        the file did not read (nothing else set)
//    "unknown_keys": [...],
//    "output": "...",                                 standard output of pmmcurve-cli
//    "stderr": "...",                                 its standard error: the warnings, the
//                                                     loads' texts that did not read, the failure
//    "status": 0 | 1 | 3,                             its exit status
//    "failure": null | {"class", "message", "field"}, message as the message box shows it
//    "rebar_ratio": "3.349" | null,
//    "list_emptied": true | false,                    the run got as far as emptying the list
//                                                     (before it the window's list is kept)
//    "loads": [{"name", "verdict", "ok"}],            verdict as the outputs write it
//    "warnings": [{"code", "text"}],
//    "svg": null | "<?xml ..."}
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "arith/errors.h"
#include "calc/memory.h"
#include "cli/batch.h"
#include "cli/printable.h"
#include "cli/section.h"
#include "formats/output.h"
#include "plot/diagram.h"
#include "plot/svg_canvas.h"
#include "utf/utf.h"
#include "worksheet/file.h"
#include "worksheet/worksheet.h"

// The 80-bit arithmetic here is the software one: WebAssembly's long double is not the x87 type.
static_assert(std::numeric_limits<long double>::digits != 64,
              "the web build expects the software 80-bit arithmetic");

namespace {

constexpr std::string_view program = "pmmcurve-cli";

struct options {
    formats::output_format format = formats::output_format::list;
    bool svg = false;
    std::int32_t width = 624, height = 523;
    plot::svg_font font;
};

options read_options(std::string_view text) {
    options o;
    if (text.empty())
        return o;
    const nlohmann::json j = nlohmann::json::parse(text);
    const std::string format = j.value("format", std::string("list"));
    if (format == "csv")
        o.format = formats::output_format::csv;
    else if (format == "json")
        o.format = formats::output_format::json;
    if (const auto s = j.find("svg"); s != j.end() && s->is_object()) {
        o.svg = true;
        o.width = s->value("width", o.width);
        o.height = s->value("height", o.height);
        const nlohmann::json f = s->value("font", nlohmann::json::object());
        o.font.family = f.value("family", std::string("sans-serif"));
        o.font.pixel_size = f.value("pixel_size", 11);
        o.font.ascent = f.value("ascent", 10);
        o.font.height = f.value("height", 13);
        const std::int32_t fallback = f.value("default_advance", 6);
        std::unordered_map<char16_t, std::int32_t> advances;
        if (const auto a = f.find("advances"); a != f.end() && a->is_object()) {
            for (const auto& [key, value] : a->items()) {
                std::u16string unit;
                utf::assign_utf16(unit, key);
                if (unit.size() == 1)
                    advances[unit[0]] = value.get<std::int32_t>();
            }
        }
        o.font.width = [advances, fallback](std::u16string_view s) {
            std::int32_t w = 0;
            for (const char16_t c : s) {
                const auto it = advances.find(c);
                w += it == advances.end() ? fallback : it->second;
            }
            return w;
        };
    }
    return o;
}

// The memory of a big calculation is asked for before it runs, as the tool asks.
void check_memory(std::int32_t length) {
    if (length > cli::big_row_entries)
        calc::ensure_memory_for_steps(std::uint64_t(length), calc::store_bytes_per_step);
}

void add_string(std::string& out, std::u16string_view s) {
    formats::append_json_string(out, s);
}

std::string compute(std::string_view file_text, std::string_view option_text) {
    std::string answer = "{";
    worksheet::read_result read = worksheet::from_file_text(file_text);
    answer += "\"error\":";
    if (!read.error.empty()) {
        formats::append_json_string(answer, read.error);
        return answer + "}";
    }
    answer += "null,\"unknown_keys\":[";
    for (std::size_t i = 0; i < read.unknown_keys.size(); ++i) {
        if (i > 0)
            answer += ',';
        formats::append_json_string(answer, read.unknown_keys[i]);
    }
    answer += ']';
    const worksheet::worksheet& sheet = *read.sheet;
    const options o = read_options(option_text);

    std::string out;
    std::string err;
    if (o.format == formats::output_format::csv)
        out = formats::csv_header(false, formats::csv_delimiter(sheet.separator),
                                  !sheet.loads.empty());
    formats::section_writer writer(o.format, sheet.separator, out, {}, {}, check_memory);

    std::optional<std::string> svg;
    cli::picture_maker draw;
    if (o.svg) {
        draw = [&](std::span<const double> m, std::span<const double> f, std::int32_t n) {
            plot::svg_canvas canvas(o.width, o.height, o.font);
            try {
                plot::draw_diagram(canvas, o.width, o.height, m, f, n, sheet.separator);
            } catch (const arith::Exception&) {
                svg = canvas.document();
                throw;
            }
            svg = canvas.document();
        };
    }
    std::function<void(worksheet::result&)> write_loads;
    int not_ok = 0;
    if (!sheet.loads.empty()) {
        writer.expect_loads();
        write_loads = [&](worksheet::result& computed) {
            writer.begin_loads(*computed.check);
            for (std::size_t i = 0; i < sheet.loads.size(); ++i) {
                const std::u16string name = worksheet::load_name(sheet.loads[i], i + 1);
                std::string where = "load ";
                where += formats::shortened(utf::to_utf8(name));
                where += ": ";
                err +=
                    cli::write_load(writer, name, sheet.loads[i].texts(), computed.loads[i], where);
                not_ok += !computed.loads[i].ok();
            }
        };
    }
    const cli::worksheet_section s = cli::run_worksheet(sheet, writer, draw, write_loads);
    for (const calc::warning& w : writer.warnings())
        err += std::string(program) + ": warning: " + cli::printable(w.text) + "\n";
    const std::optional<calc::failure>& failure = s.section.failure;
    if (failure) {
        const std::string where =
            s.section.field.empty() ? "" : "--" + std::string(s.section.field) + ": ";
        err += cli::failure_line(where, *failure);
    }
    const int status = failure ? 1 : not_ok > 0 ? 3 : 0;

    answer += ",\"output\":";
    formats::append_json_string(answer, out);
    answer += ",\"stderr\":";
    formats::append_json_string(answer, err);
    answer += ",\"status\":" + std::to_string(status) + ",\"failure\":";
    if (failure) {
        answer += "{\"class\":";
        formats::append_json_string(answer, failure->class_name);
        answer += ",\"message\":";
        add_string(answer, arith::failure_text(failure->message));
        answer += ",\"field\":";
        if (s.section.field.empty())
            answer += "null";
        else
            formats::append_json_string(answer, s.section.field);
        answer += '}';
    } else {
        answer += "null";
    }
    answer += ",\"rebar_ratio\":";
    if (s.result.rebar_ratio.empty())
        answer += "null";
    else
        add_string(answer, s.result.rebar_ratio);
    answer += s.result.run.stopped >= calc::stage::resize ? ",\"list_emptied\":true"
                                                          : ",\"list_emptied\":false";
    answer += ",\"loads\":[";
    for (std::size_t i = 0; i < s.result.loads.size(); ++i) {
        if (i > 0)
            answer += ',';
        answer += "{\"name\":";
        add_string(answer, worksheet::load_name(sheet.loads[i], i + 1));
        answer += ",\"verdict\":";
        add_string(answer, formats::verdict_text(s.result.loads[i]));
        answer += s.result.loads[i].ok() ? ",\"ok\":true}" : ",\"ok\":false}";
    }
    answer += "],\"warnings\":[";
    bool first = true;
    for (const calc::warning& w : writer.warnings()) {
        answer += first ? "{\"code\":" : ",{\"code\":";
        first = false;
        formats::append_json_string(answer, w.code);
        answer += ",\"text\":";
        formats::append_json_string(answer, w.text);
        answer += '}';
    }
    answer += "],\"svg\":";
    if (svg)
        formats::append_json_string(answer, *svg);
    else
        answer += "null";
    return answer + "}";
}

char* copy_out(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p != nullptr)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

}  // namespace

extern "C" {

// The answer above, or {"error": "..."} for options that do not read or memory that cannot be
// had; nullptr only when not even that can be allocated.
__attribute__((used)) char* pmm_compute(const char* file_text, const char* option_text) {
    try {
        return copy_out(compute(file_text, option_text));
    } catch (const nlohmann::json::exception& e) {
        std::string a = "{\"error\":";
        formats::append_json_string(a, std::string("options: ") + e.what());
        return copy_out(a + "}");
    } catch (const std::bad_alloc&) {
        return copy_out("{\"error\":\"Out of memory\"}");
    }
}

__attribute__((used)) void pmm_free(char* p) {
    std::free(p);
}

}  // extern "C"
