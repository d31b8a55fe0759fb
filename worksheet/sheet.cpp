#include "worksheet/sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "arith/errors.h"
#include "arith/extended.h"
#include "calc/calculation.h"
#include "formats/output.h"
#include "plot/canvas.h"
#include "plot/diagram.h"
#include "text/number_forms.h"
#include "utf/utf.h"

namespace worksheet {

namespace {

// The window's drawing of the store is run at this size for its failures: the sheet fails where
// the window would.
constexpr std::int32_t check_w = 1022, check_h = 540;

std::u16string u16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string from_utf8(std::string_view s) {
    std::u16string out;
    utf::assign_utf16(out, s);
    return out;
}

template <class Int>
std::u16string number(Int v) {
    return u16(std::to_string(v));
}

std::u16string kilonewton_text(double N, char16_t sep) {
    return text::format_exponent7(calc::kilonewtons(N), sep);
}

std::u16string kilonewton_metre_text(const std::optional<double>& M, char16_t sep) {
    return M ? text::format_exponent7(calc::kilonewton_metres(*M), sep) : u"-";
}

void replace_point(std::u16string& s, char16_t sep) {
    std::replace(s.begin(), s.end(), u'.', sep);
}

// A constant of the method as the sheet writes it: its shortest decimal form of up to 15
// digits, at least one decimal ("1.0", "0.8", "0.55").
std::u16string constant_text(double v, char16_t sep) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 15);
    std::u16string s = u16(std::string_view(buffer, std::size_t(r.ptr - buffer)));
    if (s.find(u'.') == std::u16string::npos && s.find(u'e') == std::u16string::npos)
        s += u".0";
    replace_point(s, sep);
    return s;
}

// A number with one decimal, its exact value rounded half away from zero ("341.25" -> "341.3"),
// zero without a sign: "341.2", "0.0".
std::u16string one_decimal(double v, char16_t sep) {
    if (std::isnan(v))
        return u"nan";
    if (!std::isfinite(v)) {
        char buffer[16];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return u16(std::string_view(buffer, std::size_t(r.ptr - buffer)));
    }
    // Every digit of the double (at most 1074 after the point), then rounded by hand.
    static constexpr int exact = 1100;
    std::string digits(std::size_t(exact + 400), '\0');
    const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(v),
                                 std::chars_format::fixed, exact);
    digits.resize(std::size_t(r.ptr - digits.data()));
    const std::size_t point = digits.find('.');
    std::string kept = digits.substr(0, point) + digits.substr(point + 1, 1);
    if (digits[point + 2] >= '5') {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9')
            kept[--i] = '0';
        if (i == 0)
            kept.insert(0, 1, '1');
        else
            ++kept[i - 1];
    }
    std::u16string s = v < 0 ? u"-" : u"";
    s += u16(std::string_view(kept).substr(0, kept.size() - 1));
    s += sep;
    s += char16_t(kept.back());
    return s;
}

// The blanks a text's ends lose before it is judged a plain decimal: the white space of
// Unicode (the separators Zs, Zl, Zp and the controls 9..13 and U+0085).
bool is_blank(char16_t c) {
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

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

std::optional<calc::setup> setup_of(const sheet_source& d) {
    calc::input_texts texts;
    for (std::size_t k = 0; k < calc::inputs.size(); ++k)
        texts.*calc::inputs[k].text = d.inputs[k];
    return calc::load_check(texts, d.separator).section_setup();
}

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

std::vector<calc::load_result> results_of(const sheet_source& d) {
    std::vector<calc::load_result> results;
    results.reserve(d.loads.size());
    for (const sheet_load& l : d.loads)
        results.push_back(l.result);
    return results;
}

// Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
void civil(std::int64_t days, std::int64_t& y, unsigned& m, unsigned& d) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2 ? 1 : 0;
}

std::string two(unsigned v) {
    return std::string(1, char('0' + v / 10)) + char('0' + v % 10);
}

std::string date_of(std::int64_t made) {
    const std::int64_t days = made >= 0 ? made / 86400 : (made - 86399) / 86400;
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civil(days, y, m, d);
    std::string year = std::to_string(y < 0 ? -y : y);
    if (year.size() < 4)
        year.insert(0, 4 - year.size(), '0');
    return (y < 0 ? "-" : "") + year + "-" + two(m) + "-" + two(d);
}

std::u16string verdict_of(const calc::load_result& r) {
    if (r.v == calc::verdict::tension || r.v == calc::verdict::failed)
        return calc::problem_text(r);
    return formats::verdict_text(r);
}

}  // namespace

std::int64_t sheet_time() {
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
    const std::int64_t in_day = ((made % 86400) + 86400) % 86400;
    return u16(date_of(made) + " " + two(unsigned(in_day / 3600)) + ":" +
               two(unsigned(in_day / 60 % 60)) + ":" + two(unsigned(in_day % 60)));
}

std::u16string shortest(double v, char16_t sep) {
    char buffer[400];
    const double size = std::fabs(v);
    const auto r = size == 0 || (size >= 1e-4 && size < 1e16)
                       ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed)
                       : std::to_chars(buffer, buffer + sizeof buffer, v);
    std::u16string s = u16(std::string_view(buffer, std::size_t(r.ptr - buffer)));
    replace_point(s, sep);
    return s;
}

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
    const auto force = [&](std::size_t k) { return d.axial_forces[std::size_t(listed[k])]; };
    const auto mark_equal = [&](double N, const std::u16string& name) {
        for (std::size_t k = 0; k < T; ++k) {
            if (force(k) == N) {
                marks[k].push_back(name);
                return true;
            }
        }
        return false;
    };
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
        const std::uint64_t K1 = table_rows - 1, T1 = T - 1;
        for (std::uint64_t k = 0; k <= K1; ++k)
            shown.push_back(std::size_t((2 * k * T1 + K1) / (2 * K1)));
        for (const auto& entry : marks)
            shown.push_back(entry.first);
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
    if (governing && !governing_in) {
        rows.push_back(*governing);
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

namespace {

// `pattern` with %1 .. %9 replaced by args[0] .. args[8], every place of each.
std::u16string fill(std::u16string_view pattern, std::initializer_list<std::u16string> args) {
    const std::u16string* a = args.begin();
    std::u16string s;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' &&
            pattern[i + 1] <= u'9' && std::size_t(pattern[i + 1] - u'1') < args.size()) {
            s += a[pattern[i + 1] - u'1'];
            ++i;
        } else {
            s += pattern[i];
        }
    }
    return s;
}

// The formulas of the sheet, written as curve.h evaluates them.
class formula_writer {
  public:
    formula_writer(const calc::setup& su, char16_t sep) : su_(su), sep_(sep), capacity_(su) {}

    std::vector<formula_line> lines;

    // A number of a formula: its shortest form, a negative one in parentheses.
    std::u16string n(double v) const {
        const std::u16string s = shortest(v, sep_);
        return v < 0 || (v == 0 && std::signbit(v)) ? u"(" + s + u")" : s;
    }
    std::u16string kN(double N) const { return kilonewton_text(N, sep_) + u" kN"; }
    std::u16string kNm(double M) const { return kilonewton_metre_text(M, sep_) + u" kN\u00b7m"; }

    void add(std::u16string name, std::u16string symbols, std::u16string values, double value,
             std::u16string unit, std::u16string shown = {}) {
        lines.push_back({std::move(name), std::move(symbols), std::move(values), value,
                         std::move(unit), std::move(shown)});
    }

    void capacities() {
        const calc::section& s = su_.s;
        add(u"h0", u"H - as1", fill(u"%1 - %2", {n(s.H), n(s.as1)}), su_.h0, u"mm");
        add(u"N0", u"alpha1 fcu B H + 2 As Fy",
            fill(u"%1 × %2 × %3 × %4 + 2 × %5 × %6",
                 {n(calc::alpha1), n(s.fcu), n(s.B), n(s.H), n(s.As), n(s.Fy)}),
            su_.c.N0, u"N", kN(su_.c.N0));
        add(u"N_b", u"alpha1 fcu B xi_b h0",
            fill(u"%1 × %2 × %3 × %4 × %5",
                 {n(calc::alpha1), n(s.fcu), n(s.B), n(calc::xi_b), n(su_.h0)}),
            su_.c.N_b, u"N", kN(su_.c.N_b));
    }

    // M_u at N as `name`, by its branch; with `depth`, the block's depth x first. Returns the
    // depth of the block (mm), or nullopt when the moment's formula fails.
    std::optional<double> moment(const std::u16string& name, const std::u16string& at, double N,
                                 const std::optional<double>& M, bool depth) {
        const calc::section& s = su_.s;
        if (!M)
            return std::nullopt;
        const std::u16string bars =
            fill(u"%1 × %2 × (%3 - %4)", {n(s.Fy), n(s.As), n(su_.h0), n(s.as1)});
        if (N <= su_.c.N_b) {
            const double x = N / (calc::alpha1 * s.fcu * s.B);
            if (depth)
                add(u"x at " + at, u"N / (alpha1 fcu B), N up to N_b",
                    fill(u"%1 / (%2 × %3 × %4)", {n(N), n(calc::alpha1), n(s.fcu), n(s.B)}), x,
                    u"mm");
            add(name,
                fill(u"-N² / (2 alpha1 fcu B) + N H / 2 + Fy As (h0 - as1) at N = %1 N (N up to "
                     u"N_b)",
                     {n(N)}),
                fill(u"-%1² / (2 × %2 × %3 × %4) + %1 × %5 / 2 + %6",
                     {n(N), n(calc::alpha1), n(s.fcu), n(s.B), n(s.H), bars}),
                *M, u"N\u00b7mm", kNm(*M));
            if (depth) {
                const double t1 = -(N * N) / (2 * calc::alpha1 * s.fcu * s.B), t2 = N * s.H / 2,
                             t3 = s.Fy * s.As * (su_.h0 - s.as1);
                add(name + u", term by term",
                    u"the block's couple -N² / (2 alpha1 fcu B) + N's couple N H / 2 + the bars' "
                    u"couple Fy As (h0 - as1)",
                    fill(u"%1 + %2 + %3", {n(t1), n(t2), n(t3)}), *M, u"N\u00b7mm", kNm(*M));
            }
            return x;
        }
        double slope = 0, offset = 0;
        try {
            slope = capacity_.xi_slope();
            offset = capacity_.xi_offset();
        } catch (const arith::Exception&) {
            return std::nullopt;
        }
        if (!xi_written_) {
            const double D =
                calc::alpha1 * s.fcu * s.B * su_.h0 * (calc::beta1 - calc::xi_b) + s.Fy * s.As;
            add(u"D", u"alpha1 fcu B h0 (beta1 - xi_b) + Fy As",
                fill(u"%1 × %2 × %3 × %4 × (%5 - %6) + %7 × %8",
                     {n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(calc::beta1), n(calc::xi_b),
                      n(s.Fy), n(s.As)}),
                D, u"N");
            add(u"xi's slope", u"(beta1 - xi_b) / D",
                fill(u"(%1 - %2) / %3", {n(calc::beta1), n(calc::xi_b), n(D)}), slope, u"1/N");
            add(u"xi's offset", u"xi_b Fy As / D",
                fill(u"%1 × %2 × %3 / %4", {n(calc::xi_b), n(s.Fy), n(s.As), n(D)}), offset, {});
            xi_written_ = true;
        }
        const double xi = slope * N + offset;
        add(u"xi at " + at, u"slope N + offset, N above N_b",
            fill(u"%1 × %2 + %3", {n(slope), n(N), n(offset)}), xi, {});
        if (depth)
            add(u"x at " + at, u"xi h0", fill(u"%1 × %2", {n(xi), n(su_.h0)}), xi * su_.h0, u"mm");
        add(name,
            fill(u"alpha1 fcu B h0² (xi - xi² / 2) - (H / 2 - as1) N + Fy As (h0 - as1) at N = %1 "
                 u"N (N above N_b)",
                 {n(N)}),
            fill(u"%1 × %2 × %3 × %4² × (%5 - %5² / 2) - (%6 / 2 - %7) × %8 + %9",
                 {n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(xi), n(s.H), n(s.as1), n(N),
                  bars}),
            *M, u"N\u00b7mm", kNm(*M));
        if (depth) {
            const double t1 = calc::alpha1 * s.fcu * s.B * su_.h0 * su_.h0 * (xi - xi * xi / 2),
                         t2 = -(s.H / 2 - s.as1) * N, t3 = s.Fy * s.As * (su_.h0 - s.as1);
            add(name + u", term by term",
                u"the block's couple alpha1 fcu B h0² (xi - xi² / 2) + N's couple -(H / 2 - as1) "
                u"N + the bars' couple Fy As (h0 - as1)",
                fill(u"%1 + %2 + %3", {n(t1), n(t2), n(t3)}), *M, u"N\u00b7mm", kNm(*M));
        }
        return xi * su_.h0;
    }

    void largest(const calc::control_points& cp) {
        if (!cp.N_max || !cp.M_max)
            return;
        const calc::section& s = su_.s;
        const double N = *cp.N_max;
        const std::u16string name = u"N at M_max";
        const std::u16string why =
            u" (the largest of the moments at 0, N_b, N0 and where dM_u/dN = 0)";
        double stationary = std::nan("");
        try {
            stationary = arith::store((((arith::xf(calc::alpha1) * s.fcu) * s.B) * s.H) / 2);
        } catch (const arith::Exception&) {
        }
        if (N == stationary && N <= su_.c.N_b) {
            add(name, u"alpha1 fcu B H / 2, where dM_u/dN = 0 up to N_b",
                fill(u"%1 × %2 × %3 × %4 / 2", {n(calc::alpha1), n(s.fcu), n(s.B), n(s.H)}), N,
                u"N", kN(N));
        } else if (N == 0 || N == su_.c.N0 || N == su_.c.N_b) {
            add(name,
                std::u16string(N == 0          ? u"0"
                               : N == su_.c.N0 ? u"N0"
                                               : u"N_b") +
                    why,
                n(N), N, u"N", kN(N));
        } else {
            double slope = 0, offset = 0;
            try {
                slope = capacity_.xi_slope();
                offset = capacity_.xi_offset();
            } catch (const arith::Exception&) {
                return;
            }
            const double block = calc::alpha1 * s.fcu * s.B * su_.h0 * su_.h0;
            const double xi = 1 - (s.H / 2 - s.as1) / (block * slope);
            add(u"xi at M_max",
                u"1 - (H / 2 - as1) / (alpha1 fcu B h0² slope), where dM_u/dN = 0 above N_b",
                fill(u"1 - (%1 / 2 - %2) / (%3 × %4 × %5 × %6² × %7)",
                     {n(s.H), n(s.as1), n(calc::alpha1), n(s.fcu), n(s.B), n(su_.h0), n(slope)}),
                xi, {});
            add(name, u"(xi - offset) / slope",
                fill(u"(%1 - %2) / %3", {n(xi), n(offset), n(slope)}), N, u"N", kN(N));
        }
        (void)moment(u"M_max", u"M_max", N, cp.M_max, false);
    }

  private:
    const calc::setup& su_;
    char16_t sep_;
    calc::moment_capacity capacity_;
    bool xi_written_ = false;
};

// The load whose M_u the sheet writes out and whose stress block it shades: the governing one,
// or, when that one exceeds N0 (no M_u), the worst of the loads within N0 by the same rule.
struct block_load {
    std::size_t index = 0;
    bool beside_governing = false;  // the worst within N0, the governing load exceeding N0
};
std::optional<block_load> block_load_of(const std::vector<calc::load_result>& results,
                                        const std::optional<std::size_t>& g) {
    if (!g)
        return std::nullopt;
    if (results[*g].v != calc::verdict::exceeds_N0)
        return block_load{*g, false};
    std::vector<calc::load_result> within;
    std::vector<std::size_t> index;
    within.reserve(results.size());
    index.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].checked() && results[i].v != calc::verdict::exceeds_N0) {
            within.push_back(results[i]);
            index.push_back(i);
        }
    }
    const std::optional<std::size_t> w = calc::summarize_loads(within).governing;
    if (!w)
        return std::nullopt;
    return block_load{index[*w], true};
}

// The formulas, and the depth of the stress block (mm) at `block` when formed.
std::pair<std::vector<formula_line>, std::optional<double>> formulas_of(
    const sheet_source& d, const calc::setup& su, const std::optional<block_load>& block) {
    std::optional<formula_writer> writer;
    try {
        writer.emplace(su, d.separator);
    } catch (const arith::Exception&) {
        return {};
    }
    formula_writer& w = *writer;
    std::optional<double> depth;
    try {
        w.capacities();
        const calc::control_points cp = calc::find_control_points(su);
        (void)w.moment(u"M0", u"N = 0", 0.0, cp.M0, false);
        (void)w.moment(u"M_b", u"N_b", cp.N_b, cp.M_b, false);
        (void)w.moment(u"M at N0", u"N0", cp.N0, cp.M_N0, false);
        w.largest(cp);
        if (block) {
            const calc::load_result& r = d.loads[block->index].result;
            if (r.N && r.M_u) {
                const std::u16string at = u"load " + number(block->index + 1);
                depth = w.moment(u"M_u at " + at, at, *r.N, r.M_u, true);
            }
        }
    } catch (const arith::Exception&) {
        // a formula that fails ends the list; the results say "-"
    }
    return {std::move(w.lines), depth};
}

}  // namespace

std::vector<formula_line> sheet_formulas(const sheet_source& d) {
    const std::optional<calc::setup> su = setup_of(d);
    if (!su)
        return {};
    const std::vector<calc::load_result> results = results_of(d);
    return formulas_of(d, *su, block_load_of(results, calc::summarize_loads(results).governing))
        .first;
}

sheet_content make_sheet(const sheet_source& d) {
    sheet_content c;
    const char16_t sep = d.separator;
    const std::optional<calc::setup> su = setup_of(d);
    std::optional<calc::control_points> cp;
    if (su)
        cp = calc::find_control_points(*su);
    const std::vector<table_row> rows =
        cp ? point_table_rows(d, *cp) : point_table_rows(d, calc::control_points{});
    const std::vector<calc::load_result> results = results_of(d);
    const calc::load_summary summary = calc::summarize_loads(results);
    // Counted as the overall line counts them: not ok (exceeds M_u or N0) and not checked.
    const std::size_t not_ok_count = summary.exceeds_M_u + summary.exceeds_N0,
                      unchecked_count = summary.tension + summary.failed,
                      listed_count = not_ok_count + unchecked_count;
    const std::vector<std::size_t> load_rows = sheet_load_rows(d);
    std::vector<formula_line> formulas;
    std::optional<double> block_depth;  // mm, at block_load_of
    const std::optional<block_load> block = block_load_of(results, summary.governing);
    std::vector<calc::warning> section_warnings, load_warnings;
    if (su) {
        auto [lines, depth] = formulas_of(d, *su, block);
        formulas = std::move(lines);
        block_depth = depth;
        section_warnings = calc::section_warnings(*su, sep);
        for (std::size_t i = 0; i < results.size(); ++i) {
            const std::string label = "load " + std::to_string(i + 1);
            if (std::optional<calc::warning> w = calc::load_warning(*su, results[i], label, sep))
                load_warnings.push_back(std::move(*w));
        }
        // The curve: 600 forces evenly over 0 .. N0, N_b and the force just above it, each
        // moment from the load check's own function.
        try {
            calc::moment_capacity capacity(*su);
            const double lo = std::fmin(0.0, su->c.N0), hi = std::fmax(0.0, su->c.N0);
            std::vector<double> forces;
            constexpr int samples = 600;
            for (int k = 0; k <= samples; ++k)
                forces.push_back(k == samples ? hi : lo + (hi - lo) * k / samples);
            if (su->c.N_b > lo && su->c.N_b < hi) {
                forces.push_back(su->c.N_b);
                forces.push_back(std::nextafter(su->c.N_b, hi));
            }
            if (cp && cp->N_max)
                forces.push_back(*cp->N_max);
            std::sort(forces.begin(), forces.end());
            for (const double N : forces) {
                c.curve_N.push_back(N);
                try {
                    c.curve_M.push_back(capacity.at(N));
                } catch (const arith::Exception&) {
                    c.curve_M.push_back(std::nan(""));  // a gap in the curve
                }
            }
        } catch (const arith::Exception&) {
            c.curve_N.clear();
            c.curve_M.clear();
        }
    }
    for (const std::int32_t i : listed_of(d)) {
        const std::size_t k = std::size_t(i);
        if (k < d.axial_forces.size() && k < d.moments.size()) {
            c.step_N.push_back(d.axial_forces[k]);
            c.step_M.push_back(d.moments[k]);
        }
    }
    // The window's drawing of the same store, for its failures.
    {
        plot::null_canvas none;
        plot::draw_diagram(none, check_w, check_h, d.moments, d.axial_forces, d.step_count, sep);
    }

    // The title block, the page's header and footer.
    for (std::size_t k = 0; k < formats::title_fields.size(); ++k) {
        const formats::title_field& f = formats::title_fields[k];
        c.title[k].label = f.label;
        c.title[k].text = d.title.*f.text;
        if (f.key == "date" && c.title[k].text.empty())
            c.title[k].text = date_text(d.made);
    }
    const auto field = [](std::u16string_view label, const std::u16string& v) {
        return std::u16string(label) + (v.empty() ? u"-" : v);
    };
    c.page_header = field(u"Project: ", d.title.project) + u"   " +
                    field(u"Member: ", d.title.member) + u"   " +
                    field(u"Revision: ", d.title.revision);
    const auto field_part = [](const std::u16string& v) {
        return part{v.empty() ? u"-" : v, cut::rest_of_line};
    };
    c.header = {{u"Project: "},     field_part(d.title.project),
                {u"   Member: "},   field_part(d.title.member),
                {u"   Revision: "}, field_part(d.title.revision)};
    c.made = date_time_text(d.made);
    c.footer = {{u"pmmcurve "},
                {d.version, cut::version},
                {u"  \u00b7  P-M interaction curve  \u00b7  made " + c.made + u" UTC"}};

    // The summary box.
    using line = summary_line;
    c.summary.push_back({line::style::heading, line::tone::plain, {{u"Summary"}}});
    const auto input = [&](std::size_t k) { return part{d.inputs[k], cut::input}; };
    c.summary.push_back({line::style::body,
                         line::tone::plain,
                         {{u"Section: B "},
                          input(0),
                          {u" mm, H "},
                          input(1),
                          {u" mm, as1 "},
                          input(2),
                          {u" mm, As "},
                          input(3),
                          {u" mm\u00b2 on each face, fcu "},
                          input(4),
                          {u" MPa, Fy "},
                          input(5),
                          {u" MPa; reinforcement ratio "},
                          {d.rebar_ratio, cut::ratio},
                          {u" %."}}});
    if (d.loads.empty()) {
        c.summary.push_back({line::style::body,
                             line::tone::plain,
                             {{u"No design loads were given: nothing is checked."}}});
    } else {
        // "Governing load: 2 (NAME): N 2191.32 kN, M 1200 kN·m, M_u ..., utilisation 1.071:
        // exceeds M_u"
        const auto load_line = [&](std::u16string_view heading, std::size_t gi) {
            const sheet_load& g = d.loads[gi];
            const calc::load_result& r = g.result;
            phrase about{{std::u16string(heading) + number(gi + 1)}};
            if (g.name != number(gi + 1))
                about.insert(about.end(), {{u" ("}, {g.name, cut::name}, {u")"}});
            about.insert(about.end(), {{u": N "},
                                       {g.N, cut::load_text},
                                       {u" kN, M "},
                                       {g.M, cut::load_text},
                                       {u" kN\u00b7m"}});
            std::u16string rest;
            if (r.M_u)
                rest += u", M_u " + kilonewton_metre_text(r.M_u, sep) + u" kN\u00b7m";
            if (r.utilisation)
                rest += u", utilisation " + text::format_fixed3(*r.utilisation, sep);
            rest += u": " + verdict_of(r);
            if (r.v == calc::verdict::exceeds_N0)
                rest += u" (N0 = " + kilonewton_text(d.capacities.N0, sep) + u" kN)";
            about.push_back({rest});
            return about;
        };
        if (summary.governing) {
            c.summary.push_back({line::style::bold, line::tone::plain,
                                 load_line(u"Governing load: ", *summary.governing)});
            if (block && block->beside_governing)
                c.summary.push_back({line::style::body, line::tone::plain,
                                     load_line(u"Worst load within N0: ", block->index)});
        } else {
            c.summary.push_back({line::style::bold,
                                 line::tone::plain,
                                 {{u"Governing load: none, no load is checked."}}});
        }
        c.summary.push_back({line::style::body,
                             line::tone::plain,
                             {{u"Loads: " + number(summary.total) + u" (" +
                               from_utf8(summary.counts_text()) + u")."}}});
        c.summary.push_back({line::style::heading,
                             summary.verdict == calc::load_summary::overall::ok
                                 ? line::tone::ok
                                 : line::tone::not_ok,
                             {{u"Overall verdict: " + u16(summary.overall_text()) + u"."}}});
    }
    const std::size_t warnings = section_warnings.size() + load_warnings.size();
    c.summary.push_back({line::style::bold,
                         line::tone::plain,
                         {{warnings == 0 ? std::u16string(u"Warnings: none.")
                                         : u"Warnings: " + number(warnings) + u"."}}});
    for (const calc::warning& w : section_warnings)
        c.summary.push_back(
            {line::style::body, line::tone::plain, {{u"\u2013 " + from_utf8(w.text)}}});
    constexpr std::size_t load_lines = 4;
    for (std::size_t i = 0; i < load_warnings.size() && i < load_lines; ++i)
        c.summary.push_back({line::style::body,
                             line::tone::plain,
                             {{u"\u2013 " + from_utf8(load_warnings[i].text)}}});
    if (load_warnings.size() > load_lines)
        c.summary.push_back(
            {line::style::body,
             line::tone::plain,
             {{u"\u2013 and " + number(load_warnings.size() - load_lines) +
               u" more loads whose block depth x is less than 2 as1 (the json output lists "
               u"every warning)."}}});

    // The inputs and the results.
    for (std::size_t k = 0; k < calc::inputs.size(); ++k) {
        const calc::input_rule& in = calc::inputs[k];
        // The sheet writes "mm²" everywhere, the inputs' unit too (the boxes' labels say "mm2").
        const std::string_view unit = in.unit == "mm2" ? std::string_view("mm\u00b2") : in.unit;
        c.inputs.push_back({in.name, unit, d.inputs[k],
                            value_read(d.inputs[k], sep, k + 1 == calc::inputs.size())});
    }
    c.separator = sep;
    c.separator_text = std::u16string(u"\"") + sep + u"\"";
    const auto force = [&](double N) { return kilonewton_text(N, sep); };
    const auto moment = [&](const std::optional<double>& M) {
        return kilonewton_metre_text(M, sep);
    };
    c.results.push_back({u"Reinforcement ratio 2 As / (B H) (%)", d.rebar_ratio});
    c.results.push_back({u"N0, axial capacity (kN)", force(d.capacities.N0)});
    c.results.push_back({u"N_b, balanced axial force (kN)", force(d.capacities.N_b)});
    if (cp) {
        c.results.push_back({u"M_b, moment at N_b (kN\u00b7m)", moment(cp->M_b)});
        c.results.push_back({u"M0, moment at N = 0 (kN\u00b7m)", moment(cp->M0)});
        c.results.push_back({u"M_max, largest moment (kN\u00b7m)", moment(cp->M_max)});
        c.results.push_back(
            {u"N at M_max, its axial force (kN)", cp->N_max ? force(*cp->N_max) : u"-"});
        c.results.push_back({u"M_u at N0 (kN\u00b7m)", moment(cp->M_N0)});
    }

    // The diagram and the section sketch.
    if (cp) {
        if (cp->M0)
            c.controls.push_back({0.0, *cp->M0, u"M0"});
        if (cp->M_b)
            c.controls.push_back({cp->N_b, *cp->M_b, u"M_b"});
        if (cp->N_max && cp->M_max)
            c.controls.push_back({*cp->N_max, *cp->M_max, u"M_max"});
        if (cp->M_N0)
            c.controls.push_back({cp->N0, *cp->M_N0, u"N0"});
    }
    std::vector<bool> numbered(d.loads.size(), false);
    for (const std::size_t i : load_rows)
        numbered[i] = true;
    // Only checked loads are marked, as in the window: a load that is not checked has no
    // capacity to stand against, and a third kind of mark would read as a verdict.
    c.load_marks.reserve(d.loads.size());
    for (std::size_t i = 0; i < d.loads.size(); ++i) {
        const calc::load_result& r = d.loads[i].result;
        if (r.N && r.M && r.checked())
            c.load_marks.push_back(
                {*r.N, *r.M, r.ok(), numbered[i] ? number(i + 1) : std::u16string()});
    }
    if (su) {
        section_sketch s;
        s.B = su->s.B;
        s.H = su->s.H;
        s.as1 = su->s.as1;
        s.texts.B = u"B " + shortest(s.B, sep);
        s.texts.H = u"H " + shortest(s.H, sep);
        s.texts.as1 = u"as1 " + shortest(s.as1, sep);
        s.texts.As = u"As " + shortest(su->s.As, sep) + u" mm\u00b2";
        if (block_depth && block) {
            s.block_depth = *block_depth;
            s.texts.block = u"x " + one_decimal(*block_depth, sep) + u" (load " +
                            number(block->index + 1) + u")";
        }
        c.sketch = std::move(s);
    }
    c.diagram_note =
        u"Curve: M_u(N) from 0 to N0, the function the loads are checked with; the red squares "
        u"are the listed steps. Loads are numbered as in the loads' table. The sketch is to "
        u"scale, in mm";
    // The sketch shades a block of positive depth alone (plot::draw_section_sketch).
    const bool shaded =
        c.sketch && block && block_depth && *block_depth > 0 && std::isfinite(*block_depth);
    if (shaded && !block->beside_governing)
        c.diagram_note += u", its shaded part the stress block at the governing load.";
    else if (shaded)
        c.diagram_note += u", its shaded part the stress block at load " +
                          number(block->index + 1) +
                          u", the worst within N0 (the governing load exceeds N0).";
    else if (block_depth && block)
        c.diagram_note += u"; the stress block at load " + number(block->index + 1) +
                          u" has no depth, so nothing is shaded.";
    else
        c.diagram_note += u"; no checked load within 0 to N0 governs, so no stress block is shown.";
    if (d.loads.size() > load_rows.size())
        c.diagram_note_end = u" Only the loads the table lists are numbered.";
    if (unchecked_count > 0)
        c.diagram_note_end +=
            u" Loads that are not checked (" + number(unchecked_count) + u") are not drawn.";

    // The method.
    const auto decimal = [&](std::u16string s) {
        replace_point(s, sep);
        return s;
    };
    const std::u16string strain = decimal(u"0.0033");
    c.method.push_back(
        u"Rectangular stress block of stress alpha1 fcu and depth x = beta1 x_n, x_n the depth of "
        u"the neutral axis (x is the block's depth throughout: formulas, warnings, sketch), with "
        u"alpha1 = " +
        constant_text(calc::alpha1, sep) + u" and beta1 = " + constant_text(calc::beta1, sep) +
        u"; relative depth xi = x / h0, balanced at xi_b = " + constant_text(calc::xi_b, sep) +
        u", so that N_b = alpha1 fcu B xi_b h0 with h0 = H - as1. Equal bars As on both faces, "
        u"both at Fy. N0 = fcu B H + 2 As Fy: the bars' area is not deducted from the concrete, "
        u"and no reduction factors are applied. Step i of n takes N = (i / n) N0 and the moment "
        u"capacity M_u at it: the large-eccentricity formula up to N_b, the small-eccentricity "
        u"one above. Compression only: there is no tension branch. Signs and units: N "
        u"compression positive, in kN; M about mid-depth, in kN\u00b7m. fcu and Fy are used as "
        u"typed: whether they are characteristic or design values is the user's decision.");
    c.method.push_back(
        u"Limits. The curve does not close at N0: M_u(N0) = " +
        (cp ? kilonewton_metre_text(cp->M_N0, sep) : u"-") +
        u" kN\u00b7m, not 0, so a load at N0 with a small moment is \"ok\". xi_b = " +
        constant_text(calc::xi_b, sep) +
        u" belongs to Fy = 300 MPa: with Es = 2\u00b710^5 MPa and a concrete strain of " + strain +
        u", xi_b = beta1 / (1 + Fy / (Es " + strain + u")) is " + decimal(u"0.518") +
        u" at 360 MPa and " + decimal(u"0.482") +
        u" at 435 MPa, so for a higher Fy N_b is overstated. Where the block's depth x is less "
        u"than 2 as1 the "
        u"compression bars have not yielded and the formula overstates M_u. Bars at or beyond "
        u"mid-depth (as1 >= H / 2) and unusual reinforcement ratios lie outside the method. A "
        u"load in tension (N < 0) is not checked.");

    // The formulas.
    if (!formulas.empty())
        c.formulas_note =
            u"In N, mm and N\u00b7mm. Each value is the shortest decimal that reads back as the "
            u"number the calculation holds (so the last digit of a sum may differ); each result "
            u"also in the list's digits. alpha1 = " +
            constant_text(calc::alpha1, sep) + u", beta1 = " + constant_text(calc::beta1, sep) +
            u", xi_b = " + constant_text(calc::xi_b, sep) + u".";
    for (const formula_line& f : formulas) {
        const std::u16string value = shortest(f.value, sep);
        std::u16string s = f.name + u" = " + f.symbols + u" = " + f.values;
        if (f.values != value)
            s += u" = " + value;
        if (!f.unit.empty())
            s += u" " + f.unit;
        if (!f.shown.empty())
            s += u" = " + f.shown;
        c.formula_texts.push_back(std::move(s));
    }
    c.formulas = std::move(formulas);

    // The loads.
    c.no_loads = d.loads.empty();
    if (!d.loads.empty() && load_rows.size() < d.loads.size()) {
        c.loads_note = number(d.loads.size()) + u" loads. The table lists the " +
                       number(not_ok_count) + u" loads that are not ok";
        if (unchecked_count > 0)
            c.loads_note += u", the " + number(unchecked_count) + u" not checked";
        if (listed_count > max_all_loads)
            c.loads_note += u" (the first " + number(max_all_loads) + u" of " +
                            (unchecked_count > 0 ? u"these " + number(listed_count) : u"them") +
                            u")";
        c.loads_note +=
            u" and the governing one; the csv and json outputs (pmmcurve-cli "
            u"--format csv, --format json) hold every load.";
    }
    for (const std::size_t i : load_rows) {
        const sheet_load& l = d.loads[i];
        const calc::load_result& r = l.result;
        load_row row;
        row.index = i;
        row.number = number(i + 1);
        row.name = l.name;
        row.N = l.N;
        row.M = l.M;
        row.N_read = value_read(l.N, sep);
        row.M_read = value_read(l.M, sep);
        row.M_u = kilonewton_metre_text(r.M_u, sep);
        row.utilisation = r.utilisation ? text::format_fixed3(*r.utilisation, sep) : u"-";
        row.verdict = verdict_of(r);
        row.governing = summary.governing == i;
        c.load_rows.push_back(std::move(row));
    }
    if (!d.loads.empty()) {
        if (summary.governing) {
            const std::size_t gi = *summary.governing;
            const sheet_load& g = d.loads[gi];
            std::u16string about = verdict_of(g.result);
            if (g.result.utilisation)
                about = u"utilisation " + text::format_fixed3(*g.result.utilisation, sep) + u", " +
                        about;
            // Named as the front end names it; its number in the table when that differs.
            if (number(gi + 1) != g.name)
                about = u"load " + number(gi + 1) + u", " + about;
            c.governing =
                phrase{{u"Governing load: "}, {g.name, cut::rest_of_line}, {u" (" + about + u")"}};
        }
        const std::size_t n = summary.total;
        const std::u16string loads_word = n == 1 ? u"load" : u"loads";
        const std::size_t not_ok = summary.exceeds_M_u + summary.exceeds_N0,
                          unchecked = summary.tension + summary.failed;
        if (summary.verdict == calc::load_summary::overall::ok)
            c.overall = u"Overall: ok (all " + number(n) + u" " + loads_word + u" ok).";
        else if (summary.verdict == calc::load_summary::overall::not_ok)
            c.overall =
                u"Overall: not ok (" + number(not_ok) + u" of " + number(n) + u" " + loads_word +
                u" not ok" +
                (unchecked > 0 ? u", " + number(unchecked) + u" not checked" : std::u16string()) +
                u").";
        else
            c.overall = u"Overall: not verified (" + number(unchecked) + u" of " + number(n) +
                        u" " + loads_word + u" not checked).";
    }

    // The point table.
    const std::size_t listed = d.listed_steps.empty() && d.step_count >= 0
                                   ? std::size_t(d.step_count) + 1
                                   : d.listed_steps.size();
    c.points_note = listed == std::size_t(d.step_count) + 1
                        ? number(listed) + u" points: steps 0 to " + number(d.step_count) + u"."
                        : number(listed) + u" of the steps 0 to " + number(d.step_count) +
                              u" listed (the others are skipped).";
    if (rows.size() < listed)
        c.points_note += u" Shown: " + number(rows.size()) +
                         u" of them, evenly spaced over the steps, with every marked row. The "
                         u"CSV file holds every one (the window's Save List As CSV..., or "
                         u"pmmcurve-cli --format csv).";
    else
        c.points_note += u" Shown: every one (also in the CSV file).";
    c.points_note +=
        u" Marked: the rows at N = 0 and at N0, and for N_b and N at M_max the step on it, or "
        u"the steps just below (<) and above (>) it.";
    std::int32_t widest = 0;
    for (const table_row& t : rows) {
        widest = std::max(widest, t.step);
        const std::size_t i = std::size_t(t.step);
        c.points.push_back({number(t.step), kilonewton_text(d.axial_forces[i], sep),
                            kilonewton_metre_text(d.moments[i], sep), t.mark});
    }
    c.widest_step = number(widest);
    return c;
}

namespace {

// Keeps every call; measures texts on another canvas.
class recording_canvas final : public plot::canvas {
  public:
    recording_canvas(std::vector<canvas_call>& calls, plot::canvas& measure)
        : calls_(calls), measure_(measure) {}
    void set_pen_color(plot::rgb c) override { add(canvas_call::kind::pen_color, c); }
    void set_brush_color(plot::rgb c) override { add(canvas_call::kind::brush_color, c); }
    void set_brush_clear() override { add(canvas_call::kind::brush_clear); }
    void rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        add(canvas_call::kind::rectangle, {}, x1, y1, x2, y2);
    }
    void move_to(std::int32_t x, std::int32_t y) override {
        add(canvas_call::kind::move_to, {}, x, y);
    }
    void line_to(std::int32_t x, std::int32_t y) override {
        add(canvas_call::kind::line_to, {}, x, y);
    }
    void text_out(std::int32_t x, std::int32_t y, std::u16string_view s) override {
        add(canvas_call::kind::text_out, {}, x, y);
        calls_.back().text = s;
    }
    std::int32_t text_width(std::u16string_view s) override { return measure_.text_width(s); }
    std::int32_t text_height(std::u16string_view s) override { return measure_.text_height(s); }
    void circle(std::int32_t x, std::int32_t y, std::int32_t r) override {
        add(canvas_call::kind::circle, {}, x, y, r);
    }

  private:
    void add(canvas_call::kind op, plot::rgb c = {}, std::int32_t a = 0, std::int32_t b = 0,
             std::int32_t cc = 0, std::int32_t d = 0) {
        canvas_call call;
        call.op = op;
        call.colour = c;
        call.a = a;
        call.b = b;
        call.c = cc;
        call.d = d;
        calls_.push_back(std::move(call));
    }
    std::vector<canvas_call>& calls_;
    plot::canvas& measure_;
};

}  // namespace

void replay(std::span<const canvas_call> calls, plot::canvas& on) {
    for (const canvas_call& k : calls) {
        switch (k.op) {
            case canvas_call::kind::pen_color:
                on.set_pen_color(k.colour);
                break;
            case canvas_call::kind::brush_color:
                on.set_brush_color(k.colour);
                break;
            case canvas_call::kind::brush_clear:
                on.set_brush_clear();
                break;
            case canvas_call::kind::rectangle:
                on.rectangle(k.a, k.b, k.c, k.d);
                break;
            case canvas_call::kind::move_to:
                on.move_to(k.a, k.b);
                break;
            case canvas_call::kind::line_to:
                on.line_to(k.a, k.b);
                break;
            case canvas_call::kind::text_out:
                on.text_out(k.a, k.b, k.text);
                break;
            case canvas_call::kind::circle:
                on.circle(k.a, k.b, k.c);
                break;
        }
    }
}

drawn_diagram draw_diagram(const sheet_content& content, plot::canvas& measure, std::int32_t width,
                           std::int32_t height, std::int32_t sketch_width) {
    drawn_diagram out;
    {
        recording_canvas canvas(out.diagram, measure);
        out.layout = plot::draw_sheet_diagram(canvas, width, height, content.diagram());
    }
    if (content.sketch) {
        recording_canvas canvas(out.sketch, measure);
        const section_sketch& s = *content.sketch;
        plot::draw_section_sketch(canvas, 0, 0, sketch_width, height, s.B, s.H, s.as1,
                                  s.block_depth, s.texts);
    }
    return out;
}

}  // namespace worksheet
