/*
 * Builds the English UTF-16 texts about a diagram and its loads: the state of the load table,
 * verdicts, warnings, axis ranges, control points and the readout of a step. The functions keep no
 * state between calls: the callers hand over results already computed, and a new string comes
 * back. An empty result means there is nothing to say. diagram_description puts the longer text
 * together from pieces its caller has built. Load names are wrapped by isolated_name wherever a
 * sentence quotes them.
 */
#include "formats/shown_texts.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "arith/errors.h"
#include "formats/output.h"
#include "plot/diagram.h"
#include "utf/utf.h"

namespace formats {

namespace {

// A count's digits.
std::u16string digits(std::size_t n) {
    // to_string gives ASCII characters, so copying each one into a UTF-16 unit is a full
    // conversion.
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Widens byte by byte, which is right for ASCII alone: text that may hold other characters goes
// through utf::assign_utf16, as the warnings do below.
std::u16string ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// The pieces one after another (appended: g++ 12 warns of a literal + string it inlines).
std::u16string joined(std::initializer_list<std::u16string_view> pieces) {
    std::u16string out;
    for (const std::u16string_view p : pieces)
        out += p;
    return out;
}

// "1 load", "3 loads"
std::u16string loads_count(std::size_t n) {
    // The string from digits is a temporary seen through a view; it lives until joined has copied
    // it. A count of 0 takes the plural, "0 loads".
    return joined({digits(n), n == 1 ? u" load" : u" loads"});
}

// The loads named one by one in the description of those outside the diagram.
constexpr std::size_t most_named = 20;

// A name as the descriptions quote it: its first 200 units.
std::u16string_view cut_name(std::u16string_view name) {
    // substr stops at the end of a shorter name. The result is a view into the caller's text, so
    // that text must outlive it.
    return name.substr(0, 200);
}

}  // namespace

// U+2068 opens a directional isolate and U+2069 closes it, so a right-to-left name does not
// reorder the words and punctuation around it.
std::u16string isolated_name(std::u16string_view name) {
    return joined({u"\u2068", name, u"\u2069"});
}

// Returns UTF-8, unlike the texts below. A load without a name is called by its position instead,
// such as "load 7".
std::string table_warning_label(std::u16string_view name, std::size_t position) {
    if (name.empty())
        return "load " + std::to_string(position);
    std::size_t n = std::min(name.size(), shown_cell_length);
    // A cut right after a high surrogate would leave half a character, which UTF-8 cannot hold, so
    // that unit is dropped too. The first test limits this to names that are really cut.
    if (n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF)
        --n;
    return utf::to_utf8(isolated_name(name.substr(0, n)));
}

// A text of exactly shown_cell_length units is kept whole. A longer one is cut there and gets an
// ellipsis, so the result can be one unit longer than the limit.
std::u16string cell_text(std::u16string_view text) {
    if (text.size() <= shown_cell_length)
        return std::u16string(text);
    std::size_t n = shown_cell_length;
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    return joined({text.substr(0, n), u"\u2026"});
}

// The order of the tests matters: each state hides those after it, so a failed section is told
// before the count of checked loads is looked at.
std::u16string load_table_overall_text(const load_table_state& s) {
    if (s.loads == 0)
        return u"No loads: add, paste or import them.";
    // The reason counts only while there is no section; with one, the loads' own results are told.
    if (!s.has_section && !s.unchecked_reason.empty()) {
        std::u16string out = u"Not checked: the section's calculation failed (";
        out += s.unchecked_reason;
        out += u"); no load is verified.";
        return out;
    }
    if (!s.has_section)
        return u"Not checked: press Calculation to draw the diagram the loads are checked against.";
    if (s.checked == 0)
        return u"No load typed yet.";
    if (s.not_ok == 0)
        return joined({u"All ", loads_count(s.checked), u" ok."});
    // With 3 loads checked and 2 of them not ok: "2 of 3 loads not ok."
    return joined({digits(s.not_ok), u" of ", loads_count(s.checked), u" not ok."});
}

// Empty without a section or without loads, so that no verdict stands where nothing was checked.
std::u16string load_table_verdict_text(const calc::load_summary& summary, bool has_section) {
    if (!has_section || summary.total == 0)
        return {};
    return joined(
        {u"Overall: ", ascii(summary.overall_text()), u" (", ascii(summary.counts_text()), u")."});
}

// An empty utilisation leaves out its part with the comma: "(utilisation 0.93, ok)" becomes
// "(ok)".
std::u16string governing_load_text(std::u16string_view name, std::u16string_view utilisation,
                                   std::u16string_view verdict) {
    std::u16string out = u"Governing load: ";
    out += isolated_name(name);
    out += u" (";
    if (!utilisation.empty()) {
        out += u"utilisation ";
        out += utilisation;
        out += u", ";
    }
    out += verdict;
    out += u')';
    return out;
}

// shown holds the warnings to write out, total counts them all: 3 shown of 10 give four lines, the
// last one "Warning: 7 more loads as above."
std::vector<std::u16string> load_table_warning_lines(std::span<const calc::warning> shown,
                                                     std::size_t total) {
    std::vector<std::u16string> lines;
    lines.reserve(shown.size() + 1);
    for (const calc::warning& w : shown) {
        std::u16string text;
        utf::assign_utf16(text, w.text);
        lines.push_back(joined({u"Warning: ", text}));
    }
    // The test also keeps the unsigned subtraction from wrapping when total is not larger.
    if (total > shown.size())
        lines.push_back(
            joined({u"Warning: ", digits(total - shown.size()), u" more loads as above."}));
    return lines;
}

// Takes the ends of both ranges from the grid labels plot makes for this size and these values. If
// the arithmetic or the memory fails, the result is empty and the description goes without its
// ranges.
std::u16string diagram_ranges_text(std::int32_t width, std::int32_t height,
                                   std::span<const double> moments,
                                   std::span<const double> axial_forces, std::int32_t n,
                                   char16_t separator) {
    try {
        // n is the last step, counted from 0, so there are n + 1 points; the cast comes first so
        // that the addition cannot overflow an int32.
        const plot::marker_placement place(width, height, moments, axial_forces,
                                           std::size_t(n) + 1);
        const plot::grid_labels labels = plot::grid_labels_of(place, separator);
        std::u16string out = u" Moment M in kN\u00b7m across, from ";
        out += labels.moments.front();
        out += u" to ";
        out += labels.moments.back();
        out += u"; axial force N in kN up, from ";
        out += labels.forces.front();
        out += u" to ";
        out += labels.forces.back();
        out += u'.';
        return out;
    } catch (const arith::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    return {};
}

std::u16string control_points_text(const calc::control_points& cp, char16_t separator) {
    const auto moment = [&](const std::optional<double>& M) {
        return M ? moment_text(*M, separator) : std::u16string(u"none");
    };
    std::u16string out = joined({u"Control points: N_b ", force_text(cp.N_b, separator), u", M_b ",
                                 moment(cp.M_b), u"; M0 ", moment(cp.M0), u"; "});
    // The pair is left out unless both values exist, whereas a missing M_b, M0 or M_N0 is written
    // as "none".
    if (cp.N_max && cp.M_max)
        out += joined(
            {u"N_max ", force_text(*cp.N_max, separator), u", M_max ", moment(cp.M_max), u"; "});
    out += joined({u"N0 ", force_text(cp.N0, separator), u", M_u(N0) ", moment(cp.M_N0), u"."});
    return out;
}

std::u16string load_check_text(const load_check_facts& facts) {
    if (facts.checked == 0)
        return {};
    std::u16string out =
        joined({u" ", digits(facts.checked), u" design ", facts.checked == 1 ? u"load" : u"loads",
                u": ", ascii(facts.counts)});
    if (facts.governing) {
        out += u"; governing load ";
        out += isolated_name(cut_name(*facts.governing));
    }
    out += u'.';
    if (facts.outside > 0) {
        out += u" Outside the diagram, drawn at its edge with an arrow: ";
        out += facts.outside == 1 ? u"load " : u"loads ";
        // Bounded by the names given as well as by most_named, so the loop does not read past
        // outside_names.
        const std::size_t named = std::min({facts.outside, facts.outside_names.size(), most_named});
        for (std::size_t k = 0; k < named; ++k) {
            if (k > 0)
                out += u", ";
            out += isolated_name(cut_name(facts.outside_names[k]));
        }
        // With 25 loads outside and 20 names given, 20 are named and ", and 5 more" follows. The
        // rest is counted from most_named, so the caller must give at least that many names when
        // more loads are outside.
        if (facts.outside > most_named)
            out += joined({u", and ", digits(facts.outside - most_named), u" more"});
        out += u'.';
    }
    return out;
}

std::u16string diagram_description(std::int32_t n, std::u16string_view ranges,
                                   std::u16string_view load_check) {
    // An n of 100 gives "through 101 points". ranges is appended as it is and brings its own
    // leading space, as diagram_ranges_text does.
    std::u16string out =
        joined({u"Interaction curve through ", digits(std::size_t(n) + 1), u" points."});
    out += ranges;
    out += u' ';
    out += load_check;
    return out;
}

// Begins with a space because it continues a text that stands before it.
std::u16string earlier_diagram_text(std::u16string_view failure) {
    return joined({u" The last calculation failed (", failure,
                   u"); this is the diagram of the calculation before it, and no load is checked "
                   u"against it."});
}

std::u16string failed_drawing_description(std::u16string_view failure) {
    return joined({u"No diagram: its drawing failed (", failure,
                   u"); the picture holds only what was drawn before."});
}

// N is in newtons and M in newton-millimetres: force_text writes 2434800 as "2.434800E+003 kN".
std::u16string readout_text(std::int32_t step, double N, double M, char16_t separator) {
    std::u16string text;
    utf::assign_utf16(text, "Step " + std::to_string(step) + "\nN = ");
    text += force_text(N, separator);
    text += u"\nM = ";
    text += moment_text(M, separator);
    return text;
}

}  // namespace formats
