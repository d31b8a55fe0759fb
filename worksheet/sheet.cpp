/*
 * Turns a sheet_source (input texts, axial forces, load results) into the content of a calculation
 * sheet. make_sheet first derives the shared facts, then hands them with one sheet_content to a
 * run of functions that each add a part. The detail helpers rebuild the setup, the step list and
 * the results from the source and write numbers with the sheet's separator. The other functions
 * choose which curve points and loads get a table row, write dates and echo how an input was read.
 * Nothing here keeps state between calls, but sheet_time depends on the environment and the clock.
 */
#include "worksheet/sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "arith/errors.h"
#include "arith/extended.h"
#include "calc/calculation.h"
#include "formats/output.h"
#include "sheet_detail.h"
#include "text/decimal_forms.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace worksheet {

namespace detail {

// Widens each char to one UTF-16 unit, which is right for ASCII only; other text has to go through
// from_utf8.
std::u16string u16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string from_utf8(std::string_view s) {
    std::u16string out;
    utf::assign_utf16(out, s);
    return out;
}

std::u16string kilonewton_text(double N, char16_t sep) {
    return text::format_exponent7(calc::kilonewtons(N), sep);
}

std::u16string kilonewton_metre_text(const std::optional<double>& M, char16_t sep) {
    return M ? text::format_exponent7(calc::kilonewton_metres(*M), sep) : u"-";
}

std::u16string decimal(std::u16string s, char16_t sep) {
    std::replace(s.begin(), s.end(), u'.', sep);
    return s;
}

// A constant of the method as the sheet writes it: its shortest decimal form of up to 15
// digits, at least one decimal ("1.0", "0.8", "0.55").
std::u16string constant_text(double v, char16_t sep) {
    // Formatted with '.' whatever the sheet uses, so that the search below works; decimal swaps in
    // the separator last.
    std::u16string s = text::format_significant(v, 15, u'.');
    // A form with an exponent is left alone, because ".0" after the exponent would spoil the
    // number.
    if (s.find(u'.') == std::u16string::npos && s.find(u'e') == std::u16string::npos)
        s += u".0";
    return decimal(s, sep);
}

std::u16string one_decimal(double v, char16_t sep) {
    return text::format_one_decimal(v, sep);
}

// Reads the input texts again through load_check; the result is empty when they give no section,
// so callers must test it.
std::optional<calc::setup> setup_of(const sheet_source& d) {
    calc::input_texts texts;
    // The k-th text goes to the member that calc::inputs[k] points to, so d.inputs must keep the
    // order of calc::inputs.
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        texts.*calc::inputs[k].text = d.inputs[k];
    return calc::load_check(texts, d.separator).section_setup();
}

// An explicit list wins. Otherwise every step from 0 to step_count inclusive is listed: a count of
// 4 gives 0, 1, 2, 3, 4, and a negative count gives an empty list.
std::vector<std::int32_t> listed_of(const sheet_source& d) {
    if (!d.listed_steps.empty())
        return d.listed_steps;
    std::vector<std::int32_t> all;
    if (d.step_count >= 0) {
        all.resize(std::size_t(d.step_count) + 1);
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = std::int32_t(i);
    }
    return all;
}

// Keeps the order of d.loads, so an index found in the results, such as the governing one, is also
// an index into d.loads.
std::vector<calc::load_result> results_of(const sheet_source& d) {
    std::vector<calc::load_result> results;
    results.reserve(d.loads.size());
    for (const sheet_load& l : d.loads)
        results.push_back(l.result);
    return results;
}

std::u16string verdict_of(const calc::load_result& r) {
    if (r.v == calc::verdict::tension || r.v == calc::verdict::failed)
        return calc::problem_text(r);
    return formats::verdict_text(r);
}

}  // namespace detail

namespace {

using detail::listed_of;
using detail::number;
using detail::results_of;
using detail::setup_of;
using detail::u16;

// The blanks a text's ends lose before it is judged a plain decimal: the white space of
// Unicode (the separators Zs, Zl, Zp and the controls 9..13 and U+0085).
bool is_blank(char16_t c) {
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Accepts a leading '-', digits and at most one separator, with at least one digit. With '.' as
// separator "-12.5" and "5." pass, while "1e3", "+5" and "-." do not.
bool plain_decimal(std::u16string_view s, char16_t sep) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    bool digit = false, point = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c == sep && !point)
            point = true;
        else if (!(i == 0 && c == u'-'))
            return false;
    }
    return digit;
}

// Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
void civil(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. Day
    // 0 of the epoch becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of
    // that year, which comes out as 1970-01-01.
    days += 719468;
    // An era is 400 years or 146097 days. The shift by 146096 makes the division round down for
    // negative days too, which keeps doe within 0..146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March: each run of five from there has 153 days, so this linear form
    // finds the month without a table.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the counted year but belong to the next civil one.
    y += m <= 2 ? 1 : 0;
}

// Expects v below 100; a larger value would give a first character that is not a digit.
std::string two(unsigned v) {
    return std::string(1, char('0' + v / 10)) + char('0' + v % 10);
}

std::string date_of(std::int64_t made) {
    // Rounds down, also before 1970: -1 gives day -1 (1969-12-31), where plain division would give
    // day 0.
    const std::int64_t days = made >= 0 ? made / 86400 : (made - 86399) / 86400;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil(days, y, m, d);
    std::string year = std::to_string(y < 0 ? -y : y);
    // Padded before the sign is added, so the minus does not count towards the four digits.
    if (year.size() < 4)
        year.insert(0, 4 - year.size(), '0');
    return (y < 0 ? "-" : "") + year + "-" + two(m) + "-" + two(d);
}

}  // namespace

std::int64_t sheet_time() {
    // SOURCE_DATE_EPOCH fixes the time for reproducible output. Only 1 to 12 digits are taken,
    // which cannot overflow the 64-bit sum below; any other value falls back to the clock.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        const std::string_view e(epoch);
        bool ok = !e.empty() && e.size() <= 12;
        for (const char c : e)
            ok = ok && c >= '0' && c <= '9';
        if (ok) {
            std::int64_t v = 0;
            for (const char c : e)
                v = v * 10 + (c - '0');
            return v;
        }
    }
    return std::int64_t(std::time(nullptr));
}

std::u16string date_text(std::int64_t made) {
    return u16(date_of(made));
}

std::u16string date_time_text(std::int64_t made) {
    // Brings the remainder into 0..86399 for negative times as well: -1 gives 86399, so 23:59:59,
    // on the day that date_of rounds down to. No time zone is applied.
    const std::int64_t in_day = ((made % 86400) + 86400) % 86400;
    return u16(date_of(made) + " " + two(unsigned(in_day / 3600)) + ":" +
               two(unsigned(in_day / 60 % 60)) + ":" + two(unsigned(in_day % 60)));
}

std::u16string shortest(double v, char16_t sep) {
    return text::format_shortest(v, sep);
}

// Returns an empty text when an echo would add nothing (a plain decimal), when the input is over
// 100 units long, or when it cannot be read.
std::u16string value_read(std::u16string_view text, char16_t sep, bool integer) {
    if (text.size() > 100 || plain_decimal(text, sep))
        return {};
    try {
        if (integer)
            return u"= " + number(text::read_int(text));
        return u"= " + shortest(arith::store(text::read_float(text, sep)), sep);
    } catch (const arith::Exception&) {
        return {};
    }
}

std::u16string joined(const phrase& p) {
    std::u16string s;
    for (const part& t : p)
        s += t.text;
    return s;
}

std::u16string unlabelled_note(std::size_t n) {
    std::u16string s = u" ";
    s += number(n);
    s += u" load marks carry no number: no free place beside them.";
    return s;
}

plot::sheet_diagram_data sheet_content::diagram() const {
    plot::sheet_diagram_data data;
    data.curve_N = curve_N;
    data.curve_M = curve_M;
    data.step_N = step_N;
    data.step_M = step_M;
    data.controls = controls;
    data.loads = load_marks;
    data.separator = separator;
    return data;
}

std::vector<table_row> point_table_rows(const sheet_source& d, const calc::control_points& cp) {
    const std::vector<std::int32_t> listed = listed_of(d);
    const std::size_t T = listed.size();
    std::map<std::size_t, std::vector<std::u16string>> marks;  // by position in the list
    // Listed values index axial_forces directly, so each must be a valid step; k itself is a
    // position in the list, not a step.
    const auto force = [&](std::size_t k) { return d.axial_forces[std::size_t(listed[k])]; };
    // Compares exactly and marks only the first position that matches. The calls for N = 0 and N0
    // ignore the result, so those names are dropped when no listed force equals them.
    const auto mark_equal = [&](double N, const std::u16string& name) {
        for (std::size_t k = 0; k < T; ++k) {
            if (force(k) == N) {
                marks[k].push_back(name);
                return true;
            }
        }
        return false;
    };
    // Without an exact match, the nearest listed forces on both sides are marked, in whatever
    // order the list runs. With forces 0, 100, 200 and N_b = 130, the row of 100 gets "< N_b" and
    // that of 200 "> N_b".
    const auto mark_around = [&](double N, const std::u16string& name) {
        if (mark_equal(N, name))
            return;
        std::optional<std::size_t> below, above;
        for (std::size_t k = 0; k < T; ++k) {
            const double f = force(k);
            if (f < N && (!below || f > force(*below)))
                below = k;
            if (f > N && (!above || f < force(*above)))
                above = k;
        }
        if (below)
            marks[*below].push_back(u"< " + name);
        if (above)
            marks[*above].push_back(u"> " + name);
    };
    // The order of these calls is the order of the names when several fall on one row.
    mark_equal(0.0, u"N = 0");
    mark_around(cp.N_b, u"N_b");
    if (cp.N_max)
        mark_around(*cp.N_max, u"N at M_max");
    mark_equal(cp.N0, u"N0");

    // The positions shown, in order: every one, or the evenly spaced ones and the marked ones.
    std::vector<std::size_t> shown;
    if (T <= max_all_rows) {
        shown.resize(T);
        for (std::size_t k = 0; k < T; ++k)
            shown[k] = k;
    } else {
        // Position k * T1 / K1 rounded to nearest, halves up, in integers; the first and last
        // positions are always hit. With K1 = 4 and T1 = 10 it gives 0, 3, 5, 8, 10. table_rows
        // must exceed 1, as K1 divides.
        const std::uint64_t K1 = table_rows - 1, T1 = T - 1;
        for (std::uint64_t k = 0; k <= K1; ++k)
            shown.push_back(std::size_t((2 * k * T1 + K1) / (2 * K1)));
        for (const auto& entry : marks)
            shown.push_back(entry.first);
        // A marked position may also be an evenly spaced one. unique drops only neighbours, so the
        // sort must come first.
        std::sort(shown.begin(), shown.end());
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    }
    std::vector<table_row> rows;
    rows.reserve(shown.size());
    for (const std::size_t k : shown) {
        std::u16string mark;
        if (const auto m = marks.find(k); m != marks.end()) {
            for (const std::u16string& name : m->second)
                mark += (mark.empty() ? u"" : u", ") + name;
        }
        rows.push_back({listed[k], std::move(mark)});
    }
    return rows;
}

// Lists every load up to max_all_loads. Beyond that it lists the first ones whose result is not
// ok, up to the same limit, and the governing load.
std::vector<std::size_t> sheet_load_rows(const sheet_source& d) {
    std::vector<std::size_t> rows;
    if (d.loads.size() <= max_all_loads) {
        rows.resize(d.loads.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = i;
        return rows;
    }
    const std::optional<std::size_t> governing = calc::summarize_loads(results_of(d)).governing;
    bool governing_in = false;
    for (std::size_t i = 0; i < d.loads.size() && rows.size() < max_all_loads; ++i) {
        if (!d.loads[i].result.ok()) {
            rows.push_back(i);
            governing_in = governing_in || governing == i;
        }
    }
    // The governing load is added even when the limit is reached, so there can be one row more;
    // sorting restores the order of the loads.
    if (governing && !governing_in) {
        rows.push_back(*governing);
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

std::vector<formula_line> sheet_formulas(const sheet_source& d) {
    const std::optional<calc::setup> su = setup_of(d);
    if (!su)
        return {};
    const std::vector<calc::load_result> results = results_of(d);
    return detail::formulas_of(
               d, *su, detail::block_load_of(results, calc::summarize_loads(results).governing))
        .first;
}

// The facts come first because the parts read them. The content is local until returned, so an
// exception from a part, such as add_curve, leaves the caller with no half-filled sheet.
sheet_content make_sheet(const sheet_source& d) {
    sheet_content c;
    const detail::sheet_facts f = detail::facts_of(d);
    detail::add_curve(c, d, f);
    detail::add_title(c, d);
    detail::add_summary(c, d, f);
    detail::add_warnings(c, f);
    detail::add_inputs_and_results(c, d, f);
    detail::add_diagram(c, d, f);
    detail::add_diagram_note(c, d, f);
    detail::add_method(c, d, f);
    detail::add_formulas(c, d, f);
    detail::add_loads(c, d, f);
    detail::add_verdicts(c, d, f);
    detail::add_points(c, d, f);
    return c;
}

}  // namespace worksheet
